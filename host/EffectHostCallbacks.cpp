// The host's callbacks and suites for an effect instance: parameter and layer
// checkouts, the smart pre-render and smart render callbacks, add_param,
// register_ui, abort, and the world, pixel-format and utility suites. Each
// finds its instance and frame through effect_ref (EffectHostContext.h),
// records what it was asked, and misbehaves where the instance's faults say.
#include <algorithm>
#include <exception>
#include <new>

#include "EffectHostContext.h"

namespace vorlith {
namespace host {

namespace {

FrameState* frameOf(PF_ProgPtr effect_ref)
{
    return effect_ref != nullptr ? effect_ref->frame : nullptr;
}

// The error a fault switch gives this call, or 0.
PF_Err injected(const FrameState& frame, HostCallKind kind, A_long which)
{
    // Entries are checked in order and the first one of this kind whose `which` is -1 or equal to
    // the call's wins. For example, {CheckoutLayerPixels, -1, PF_Err_OUT_OF_MEMORY} fails every
    // pixel checkout of the frame. The faults are read without a lock, which is why they must be
    // set before rendering.
    for (const HostFaults::CallFailure& f : frame.instance->faults().failCalls) {
        if (f.kind == kind && (f.which == -1 || f.which == which)) {
            return f.err;
        }
    }
    return PF_Err_NONE;
}

PF_Err recorded(FrameState& frame, HostCallKind kind, A_long which, A_long index, A_long time, PF_Err result)
{
    // Every callback ends here with frame->mutex held, so the report's call list keeps the order
    // in which the module made its calls even when they come from several threads. The result is
    // passed through so a callback can record and return it in one statement.
    HostCall call{kind, which, index, time, result};
    frame.report.calls.push_back(call);
    return result;
}

// A world the host hands out is marked with the frame it belongs to, so the
// world suites can find the frame (see EffectHostContext.h).
void markForFrame(PF_LayerDef& def, PF_ProgPtr effect_ref)
{
    // reserved0 carries effect_ref so that frameOfWorld can later get from a bare world record
    // back to its frame.
    def.reserved0 = effect_ref;
}

// The clip's frame at time as a new world; a failure becomes a host error
// code, since nothing may be thrown into the plug-in.
PF_Err makeLayerWorld(FrameState& frame, A_long time, PF_PixelFormat format, std::unique_ptr<HostWorld>& world)
{
    // `world` is assigned only on success. On an exception it keeps what it held, and the caller
    // decides whether to drop the slot.
    try {
        world = EffectHost::Internal::layerWorld(frame, time, format);
        return PF_Err_NONE;
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (const std::exception&) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}

// ----- Interaction callbacks ----------------------------------------------

PF_Err CheckoutParam(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time, A_long /*time_step*/,
                     A_u_long /*time_scale*/, PF_ParamDef* param)
{
    FrameState* frame = frameOf(effect_ref);
    if (frame == nullptr || param == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::lock_guard<std::mutex> guard(frame->mutex);
    *param = PF_ParamDef{};
    // The record is cleared before any check, so a failed checkout hands back an empty definition.
    // An injected fault wins over the range check and is recorded even for an index that does not
    // exist.
    if (const PF_Err err = injected(*frame, HostCallKind::CheckoutParam, index)) {
        return recorded(*frame, HostCallKind::CheckoutParam, index, index, what_time, err);
    }
    // frame->values is the frame's own copy of the parameter list, so its size bounds the valid
    // indices, input layer included.
    if (index < 0 || static_cast<std::size_t>(index) >= frame->values.size()) {
        return recorded(*frame, HostCallKind::CheckoutParam, index, index, what_time, PF_Err_BAD_CALLBACK_PARAM);
    }
    if (index == 0) {
        // The input layer at that time: in Premiere Pro in the render's own
        // format once the effect asked for it, else 8-bit.
        PF_PixelFormat format = frame->format;
        // Premiere Pro gives an 8-bit layer until the effect has called the utility suite's
        // matching-format function. After Effects always uses the frame's format.
        if (frame->instance->options().app == HostApp::PremierePro &&
            !EffectHost::Internal::wantsMatchingFormat(*frame->instance)) {
            format = PF_PixelFormat_ARGB32;
        }
        std::unique_ptr<HostWorld> world;
        if (const PF_Err err = makeLayerWorld(*frame, what_time, format, world)) {
            return recorded(*frame, HostCallKind::CheckoutParam, index, index, what_time, err);
        }
        // The world's descriptor is copied into the record. The HostWorld itself is kept in
        // layerParams under its own address, so the pixels outlive this call until CheckinParam
        // finds it again through the record's platform_ref.
        param->param_type = PF_Param_LAYER;
        param->u.ld = *world->world();
        markForFrame(param->u.ld, effect_ref);
        frame->layerParams[world.get()] = std::move(world);
    } else {
        *param = frame->values[static_cast<std::size_t>(index)];
        // Counts open checkouts per index, and CheckinParam decrements the count. Checking out the
        // same value twice needs two check-ins.
        ++frame->valueCheckouts[index];
    }
    return recorded(*frame, HostCallKind::CheckoutParam, index, index, what_time, PF_Err_NONE);
}

// A record is known by what the host wrote into it: a layer by its world, a
// value by its id.
PF_Err CheckinParam(PF_ProgPtr effect_ref, PF_ParamDef* param)
{
    FrameState* frame = frameOf(effect_ref);
    if (frame == nullptr || param == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::lock_guard<std::mutex> guard(frame->mutex);
    // A layer record is found through platform_ref. erase returns 1 only the first time, so
    // checking in the same layer twice fails the second time.
    if (param->param_type == PF_Param_LAYER) {
        const auto* world = static_cast<const HostWorld*>(param->u.ld.platform_ref);
        const bool known = frame->layerParams.erase(world) == 1;
        return recorded(*frame, HostCallKind::CheckinParam, 0, 0, 0, known ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM);
    }
    // Index 0 is skipped because it is the layer. The first value with the same id and type is
    // taken. A check-in with no open checkout is still recorded with its index, but as an error. A
    // record matching nothing is recorded with which and index -1.
    for (std::size_t i = 1; i < frame->values.size(); ++i) {
        const PF_ParamDef& def = frame->values[i];
        if (def.uu.id == param->uu.id && def.param_type == param->param_type) {
            const auto index = static_cast<PF_ParamIndex>(i);
            long& open = frame->valueCheckouts[index];
            const PF_Err err = open > 0 ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM;
            if (open > 0) {
                --open;
            }
            return recorded(*frame, HostCallKind::CheckinParam, index, index, 0, err);
        }
    }
    return recorded(*frame, HostCallKind::CheckinParam, -1, -1, 0, PF_Err_BAD_CALLBACK_PARAM);
}

PF_Err AddParam(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def)
{
    // When effect_ref yields no instance, or def is null, the call fails before the instance sees
    // it, so that add_param call is not passed on to the instance.
    EffectHost* instance = EffectHost::Internal::setupInstance(effect_ref);
    if (instance == nullptr || def == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return EffectHost::Internal::addParam(*instance, index, *def);
}

PF_Err Abort(PF_ProgPtr effect_ref)
{
    // Outside a frame abort reports no error and records nothing. Inside one it returns the fault
    // value, which is 0 unless a test set abortWith.
    FrameState* frame = frameOf(effect_ref);
    if (frame == nullptr) {
        return PF_Err_NONE;
    }
    std::lock_guard<std::mutex> guard(frame->mutex);
    return recorded(*frame, HostCallKind::Abort, 0, 0, 0, frame->instance->faults().abortWith);
}

// Progress is accepted and ignored.
PF_Err Progress(PF_ProgPtr /*effect_ref*/, A_long /*current*/, A_long /*total*/)
{
    return PF_Err_NONE;
}

PF_Err RegisterUi(PF_ProgPtr effect_ref, PF_CustomUIInfo* cust_info)
{
    EffectHost* instance = EffectHost::Internal::setupInstance(effect_ref);
    if (instance == nullptr || cust_info == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return EffectHost::Internal::registerUi(*instance, *cust_info);
}

// ----- Smart pre-render and smart render ----------------------------------

PF_Err CheckoutLayer(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_idL, const PF_RenderRequest* req,
                     A_long what_time, A_long /*time_step*/, A_u_long /*time_scale*/,
                     PF_CheckoutResult* checkout_result)
{
    FrameState* frame = frameOf(effect_ref);
    if (frame == nullptr || req == nullptr || checkout_result == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::lock_guard<std::mutex> guard(frame->mutex);
    *checkout_result = PF_CheckoutResult{};
    // Faults come first, as in CheckoutParam. A refused checkout leaves checkout_result zeroed and
    // stores no request, so a later pixel checkout of that id fails.
    if (const PF_Err err = injected(*frame, HostCallKind::CheckoutLayer, checkout_idL)) {
        return recorded(*frame, HostCallKind::CheckoutLayer, checkout_idL, index, what_time, err);
    }
    // Index 0 is the only layer; a checkout id names one request per frame.
    if (index != 0 || frame->requests.count(checkout_idL) != 0) {
        return recorded(*frame, HostCallKind::CheckoutLayer, checkout_idL, index, what_time,
                        PF_Err_BAD_CALLBACK_PARAM);
    }
    // The request is stored before the rectangle is worked out, so the id counts as used even when
    // the intersection is empty. The rectangle is the request clipped to the clip's bounds. For a
    // 1920x1080 clip, {-10, 0, 500, 2000} becomes {0, 0, 500, 1080}, and {2000, 0, 2100, 100} has
    // left >= right and becomes all zeros.
    frame->requests[checkout_idL] = LayerRequest{index, what_time};
    const PF_LRect layer{0, 0, frame->clip->width(), frame->clip->height()};
    PF_LRect rect{std::max(req->rect.left, layer.left), std::max(req->rect.top, layer.top),
                  std::min(req->rect.right, layer.right), std::min(req->rect.bottom, layer.bottom)};
    if (rect.left >= rect.right || rect.top >= rect.bottom) {
        rect = PF_LRect{};
    }
    checkout_result->result_rect = rect;
    checkout_result->max_result_rect = layer;
    // Square pixels, and since the layer starts at 0,0, its right and bottom edges are the clip's
    // width and height.
    checkout_result->par = PF_RationalScale{1, 1};
    checkout_result->ref_width = layer.right;
    checkout_result->ref_height = layer.bottom;
    return recorded(*frame, HostCallKind::CheckoutLayer, checkout_idL, index, what_time, PF_Err_NONE);
}

PF_Err CheckoutLayerPixels(PF_ProgPtr effect_ref, A_long checkout_idL, PF_EffectWorld** pixels)
{
    FrameState* frame = frameOf(effect_ref);
    if (frame == nullptr || pixels == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *pixels = nullptr;
    std::lock_guard<std::mutex> guard(frame->mutex);
    const auto request = frame->requests.find(checkout_idL);
    // The time is looked up before the fault check, so even an injected failure is recorded with
    // the requested time. An id that was never requested is recorded with time 0.
    const A_long time = request != frame->requests.end() ? request->second.time : 0;
    if (const PF_Err err = injected(*frame, HostCallKind::CheckoutLayerPixels, checkout_idL)) {
        return recorded(*frame, HostCallKind::CheckoutLayerPixels, checkout_idL, 0, time, err);
    }
    if (request == frame->requests.end()) {
        return recorded(*frame, HostCallKind::CheckoutLayerPixels, checkout_idL, 0, time, PF_Err_BAD_CALLBACK_PARAM);
    }
    // With noPixelsFor set for this id, the call succeeds but *pixels stays null, which the effect
    // has to handle.
    if (frame->instance->faults().noPixelsFor.count(checkout_idL) == 0) {
        // One world per checkout id: a repeated checkout returns the same pixels. On failure the
        // empty slot is erased so a later call can try again.
        std::unique_ptr<HostWorld>& world = frame->layerPixels[checkout_idL];
        if (!world) {
            if (const PF_Err err = makeLayerWorld(*frame, time, frame->format, world)) {
                frame->layerPixels.erase(checkout_idL);
                return recorded(*frame, HostCallKind::CheckoutLayerPixels, checkout_idL, 0, time, err);
            }
            markForFrame(*world->world(), effect_ref);
        }
        *pixels = world->world();
    }
    // Only a successful pixel checkout records the layer index from the matching CheckoutLayer
    // request. The earlier failures record 0.
    return recorded(*frame, HostCallKind::CheckoutLayerPixels, checkout_idL, request->second.index, time,
                    PF_Err_NONE);
}

PF_Err CheckinLayerPixels(PF_ProgPtr effect_ref, A_long checkout_idL)
{
    FrameState* frame = frameOf(effect_ref);
    if (frame == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::lock_guard<std::mutex> guard(frame->mutex);
    if (const PF_Err err = injected(*frame, HostCallKind::CheckinLayerPixels, checkout_idL)) {
        return recorded(*frame, HostCallKind::CheckinLayerPixels, checkout_idL, 0, 0, err);
    }
    // Pixels are dropped whether or not the id is known. The answer depends only on whether the id
    // was requested in pre-render, so checking in a requested id without a pixel checkout still
    // succeeds. The request itself stays, so a new pixel checkout builds a fresh world.
    const bool requested = frame->requests.count(checkout_idL) != 0;
    frame->layerPixels.erase(checkout_idL);
    return recorded(*frame, HostCallKind::CheckinLayerPixels, checkout_idL, 0, 0,
                    requested ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM);
}

PF_Err CheckoutOutput(PF_ProgPtr effect_ref, PF_EffectWorld** output)
{
    FrameState* frame = frameOf(effect_ref);
    if (frame == nullptr || output == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *output = nullptr;
    std::lock_guard<std::mutex> guard(frame->mutex);
    if (const PF_Err err = injected(*frame, HostCallKind::CheckoutOutput, 0)) {
        return recorded(*frame, HostCallKind::CheckoutOutput, 0, 0, 0, err);
    }
    // With noOutputPixels the call reports success but *output stays null.
    if (!frame->instance->faults().noOutputPixels) {
        *output = frame->output->world();
    }
    return recorded(*frame, HostCallKind::CheckoutOutput, 0, 0, frame->currentTime, PF_Err_NONE);
}

// ----- Suites ---------------------------------------------------------------

// The host world behind a world record and the frame it was handed out for.
const HostWorld* hostWorldOf(const PF_EffectWorld* world)
{
    // platform_ref of every world this host hands out holds its HostWorld.
    return world != nullptr ? static_cast<const HostWorld*>(world->platform_ref) : nullptr;
}

const FrameState* frameOfWorld(const PF_EffectWorld* world)
{
    // Called only after hostWorldOf returned non-null, so `world` is non-null here. A world whose
    // reserved0 holds no effect_ref gives no frame, and then no fault applies.
    return frameOf(static_cast<PF_ProgPtr>(world->reserved0));
}

PF_Err WorldGetPixelFormat(const PF_EffectWorld* effect_worldP, PF_PixelFormat* pixel_formatP)
{
    const HostWorld* world = hostWorldOf(effect_worldP);
    if (world == nullptr || pixel_formatP == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    const FrameState* frame = frameOfWorld(effect_worldP);
    // A pixel-format fault applies only when the world can be traced back to a frame.
    if (frame != nullptr && frame->instance->faults().worldPixelFormatWith != PF_Err_NONE) {
        return frame->instance->faults().worldPixelFormatWith;
    }
    *pixel_formatP = world->format();
    return PF_Err_NONE;
}

PF_Err AddSupportedPixelFormat(PF_ProgPtr effect_ref, PrPixelFormat pixelFormat)
{
    EffectHost* instance = EffectHost::Internal::setupInstance(effect_ref);
    if (instance == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Only recorded; nothing in this callback changes how later frames are rendered.
    // pixelFormatCalls() reads these records.
    EffectHost::Internal::recordPixelFormatCall(*instance, pixelFormat);
    return PF_Err_NONE;
}

PF_Err ClearSupportedPixelFormats(PF_ProgPtr effect_ref)
{
    // Recorded as format 0, the value pixelFormatCalls() uses for a clear.
    return AddSupportedPixelFormat(effect_ref, 0);
}

// Premiere Pro's name for the world's format; the frame's fault switch may
// report another one for its output.
PF_Err PremiereGetPixelFormat(PF_EffectWorld* inWorld, PrPixelFormat* pixelFormat)
{
    const HostWorld* world = hostWorldOf(inWorld);
    if (world == nullptr || pixelFormat == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    const FrameState* frame = frameOfWorld(inWorld);
    // The override applies only to the frame's output world, never to its input layers.
    if (frame != nullptr && world == frame->output && frame->instance->faults().premiereOutputFormat != 0) {
        *pixelFormat = frame->instance->faults().premiereOutputFormat;
        return PF_Err_NONE;
    }
    // 16-bit becomes ARGB_4444_16u, float becomes ARGB_4444_32f, and anything else is reported as
    // 8-bit.
    switch (world->format()) {
    case PF_PixelFormat_ARGB64:
        *pixelFormat = PrPixelFormat_ARGB_4444_16u;
        break;
    case PF_PixelFormat_ARGB128:
        *pixelFormat = PrPixelFormat_ARGB_4444_32f;
        break;
    default:
        *pixelFormat = PrPixelFormat_ARGB_4444_8u;
        break;
    }
    return PF_Err_NONE;
}

PF_Err EffectWantsMatchingFormat(PF_ProgPtr effect_ref)
{
    EffectHost* instance = EffectHost::Internal::setupInstance(effect_ref);
    if (instance == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Counted per instance. Its first call also switches CheckoutParam's Premiere Pro layer to the
    // render's format.
    EffectHost::Internal::recordWantsMatchingFormat(*instance);
    return PF_Err_NONE;
}

// The suites as the hosts lay them out; the slots this host does not serve
// stay null.
const PF_WorldSuite2 kWorldSuite2 = [] {
    // The suite is value-initialised and only the named slots are set. The immediately invoked
    // lambda builds it once, at static initialisation.
    PF_WorldSuite2 suite{};
    suite.PF_GetPixelFormat = WorldGetPixelFormat;
    return suite;
}();

const PF_PixelFormatSuite kPixelFormatSuite = [] {
    PF_PixelFormatSuite suite{};
    suite.AddSupportedPixelFormat = AddSupportedPixelFormat;
    suite.ClearSupportedPixelFormats = ClearSupportedPixelFormats;
    suite.GetPixelFormat = PremiereGetPixelFormat;
    return suite;
}();

const PF_UtilitySuite4 kUtilitySuite4 = [] {
    PF_UtilitySuite4 suite{};
    suite.EffectWantsCheckedOutFramesToMatchRenderPipelinePixelFormat = EffectWantsMatchingFormat;
    return suite;
}();

}  // namespace

void EffectHost::Internal::fillInteractCallbacks(PF_InteractCallbacks& inter)
{
    // Only these six slots are written; any other members of the record keep whatever the caller
    // put there.
    inter.checkout_param = CheckoutParam;
    inter.checkin_param = CheckinParam;
    inter.add_param = AddParam;
    inter.abort = Abort;
    inter.progress = Progress;
    inter.register_ui = RegisterUi;
}

PF_PreRenderCallbacks EffectHost::Internal::preRenderCallbacks()
{
    // Only checkout_layer is set, and every other pre-render callback stays null.
    PF_PreRenderCallbacks callbacks{};
    callbacks.checkout_layer = CheckoutLayer;
    return callbacks;
}

PF_SmartRenderCallbacks EffectHost::Internal::smartRenderCallbacks()
{
    // Aggregate initialisation follows the struct's member order: pixel checkout, pixel check-in,
    // then output checkout.
    return PF_SmartRenderCallbacks{CheckoutLayerPixels, CheckinLayerPixels, CheckoutOutput};
}

const PF_WorldSuite2* worldSuite2()
{
    // The suites are file-level constants, so the pointers stay valid for the whole program and
    // can be shared by every instance and thread.
    return &kWorldSuite2;
}

const PF_PixelFormatSuite* pixelFormatSuite()
{
    return &kPixelFormatSuite;
}

const PF_UtilitySuite4* utilitySuite4()
{
    return &kUtilitySuite4;
}

}  // namespace host
}  // namespace vorlith
