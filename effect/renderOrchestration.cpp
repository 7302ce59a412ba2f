// Render orchestration: everything a frame needs from the host, prepared
// for the engine's RenderCommon, and returned to the host afterwards.
//
// Every path returns what it took: a locked handle is unlocked, a checked-out
// frame checked in and an acquired suite released, also when a host call
// fails half-way and its code is thrown.
#include "renderOrchestration.h"

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "paramReading.h"
#include "params.h"
#include "render.h"

namespace {

constexpr PF_ParamIndex kInputLayerIndex = 0;

// Runs a clean-up step when the scope ends, unless it already ran.
template <typename Step>
class OnExit {
public:
    explicit OnExit(Step step) : step_(std::move(step)) {}
    ~OnExit() { now(); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

    void now()
    {
        if (armed_) {
            armed_ = false;
            step_();
        }
    }

private:
    Step step_;
    bool armed_ = true;
};

// The pre-render blocks handed to the host and not yet deleted, each with the
// basic suite through which its deletion reaches the host's handle suite
// (the routine receives nothing but the block). An entry is taken out when
// the block is disposed, so each block is disposed exactly once.
std::mutex& handedOverMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<void*, const SPBasicSuite*>& handedOverBlocks()
{
    static std::map<void*, const SPBasicSuite*> blocks;
    return blocks;
}

void rememberBlock(PF_Handle block, const SPBasicSuite* pica)
{
    std::lock_guard<std::mutex> lock(handedOverMutex());
    handedOverBlocks()[block] = pica;
}

// Takes the block out of the table; false when it was not (or no longer) there.
bool forgetBlock(void* block, const SPBasicSuite** pica)
{
    std::lock_guard<std::mutex> lock(handedOverMutex());
    const auto found = handedOverBlocks().find(block);
    if (found == handedOverBlocks().end())
        return false;
    if (pica != nullptr)
        *pica = found->second;
    handedOverBlocks().erase(found);
    return true;
}

// Downsample factor num / den in single precision; 1 when the host gives no
// denominator.
float downsampleFactor(const PF_RationalScale& scale)
{
    return scale.den == 0 ? 1.0f : static_cast<float>(scale.num) / static_cast<float>(scale.den);
}

void renderToHook(PF_PixelFormat worldCode, PF_LayerDef* input, PF_LayerDef* output, const ParamValues& values,
                  float factor)
{
    switch (worldCode) {
    case PF_PixelFormat_ARGB32:
        renderARGB8(input, output, values, factor);
        break;
    case PF_PixelFormat_ARGB64:
        renderARGB16(input, output, values, factor);
        break;
    default:
        renderARGB32(input, output, values, factor);
        break;
    }
}

bool isWorldCode(PF_PixelFormat format)
{
    return format == PF_PixelFormat_ARGB32 || format == PF_PixelFormat_ARGB64 || format == PF_PixelFormat_ARGB128;
}

bool validSmartRenderExtra(const PF_SmartRenderExtra* extra)
{
    return extra != nullptr && extra->input != nullptr && extra->cb != nullptr;
}

// The record in the pre-render block the host hands back at smart render,
// locked; null when there is no block or it cannot be locked.
ParamValues* lockPreRenderBlock(const AEFX_SuiteScoper<PF_HandleSuite1>& handles, PF_Handle block)
{
    return block == nullptr ? nullptr : static_cast<ParamValues*>(handles->host_lock_handle(block));
}

// Premiere Pro: the world code of the output's pixel format (8-bit when the
// query fails). A format outside the table sets err to 514, replacing any
// earlier error.
PF_PixelFormat premiereWorldCode(const AEFX_SuiteScoper<PF_PixelFormatSuite>& formats, PF_LayerDef* output,
                                 PF_Err& err)
{
    PrPixelFormat format = PrPixelFormat_ARGB_4444_8u;
    formats->GetPixelFormat(output, &format);  // a failed query leaves 8-bit
    PF_PixelFormat worldCode = PF_PixelFormat_INVALID;
    if (!MapPremierePixelFormat(format, &worldCode))
        err = PF_Err_UNRECOGNIZED_PARAM_TYPE;
    return worldCode;
}

// Premiere Pro: checks the input held at an earlier time back in, whatever
// happened since; its result becomes err only while err is 0.
void checkinHeldInput(PF_InData* in_data, bool checkedOut, PF_ParamDef& inputDef, PF_Err& err)
{
    if (!checkedOut)
        return;
    const PF_Err checkinErr = in_data->inter.checkin_param(in_data->effect_ref, &inputDef);
    if (err == PF_Err_NONE)
        err = checkinErr;
}

}  // namespace

void DeletePreRenderData(void* pre_render_data)
{
    const SPBasicSuite* pica = nullptr;
    if (pre_render_data == nullptr || !forgetBlock(pre_render_data, &pica))
        return;
    if (pica == nullptr || pica->AcquireSuite == nullptr)
        return;
    const void* suite = nullptr;
    if (pica->AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion1, &suite) != kSPNoError || suite == nullptr)
        return;
    static_cast<const PF_HandleSuite1*>(suite)->host_dispose_handle(static_cast<PF_Handle>(pre_render_data));
    if (pica->ReleaseSuite != nullptr)
        pica->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion1);
}

bool MapPremierePixelFormat(PrPixelFormat format, PF_PixelFormat* worldCode)
{
    switch (format) {
    case PrPixelFormat_ARGB_4444_8u:
        *worldCode = PF_PixelFormat_ARGB32;
        return true;
    case PrPixelFormat_ARGB_4444_16u:
        *worldCode = PF_PixelFormat_ARGB64;
        return true;
    case PrPixelFormat_ARGB_4444_32f:
        *worldCode = PF_PixelFormat_ARGB128;
        return true;
    default:
        return false;
    }
}

PF_Err SmartPreRender(PF_InData* in_data, PF_OutData* out_data, PF_PreRenderExtra* extra)
{
    if (extra == nullptr || extra->input == nullptr || extra->output == nullptr || extra->cb == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    const PF_RenderRequest request = extra->input->output_request;
    AEFX_SuiteScoper<PF_HandleSuite1> handles(in_data, kPFHandleSuite, kPFHandleSuiteVersion1, out_data);

    PF_Handle block = handles->host_new_handle(sizeof(ParamValues));
    if (block == nullptr)
        return PF_Err_OUT_OF_MEMORY;
    auto* values = static_cast<ParamValues*>(handles->host_lock_handle(block));
    if (values == nullptr) {
        handles->host_dispose_handle(block);
        return PF_Err_OUT_OF_MEMORY;
    }
    try {
        LoadParamValues(in_data, nullptr, extra, values);
        rememberBlock(block, in_data->pica_basicP);
    } catch (...) {
        // Not handed over yet: the block is still ours to dispose.
        handles->host_unlock_handle(block);
        handles->host_dispose_handle(block);
        throw;
    }
    extra->output->pre_render_data = block;
    extra->output->delete_pre_render_data_func = DeletePreRenderData;

    PF_CheckoutResult result;
    std::memset(&result, 0, sizeof result);
    const PF_Err err =
        extra->cb->checkout_layer(in_data->effect_ref, kInputLayerIndex, kInputCheckoutId, &request,
                                  GetFrameTime(in_data, values), in_data->time_step, in_data->time_scale, &result);
    if (err == PF_Err_NONE) {
        UnionLRect(&result.result_rect, &extra->output->result_rect);
        UnionLRect(&result.max_result_rect, &extra->output->max_result_rect);
    }
    handles->host_unlock_handle(block);

    if (err != PF_Err_NONE) {
        // Whether a host deletes the block of a failed pre-render is not
        // certain, so the effect takes it back: the host sees no block and
        // the block is disposed here, once.
        extra->output->pre_render_data = nullptr;
        extra->output->delete_pre_render_data_func = nullptr;
        forgetBlock(block, nullptr);
        handles->host_dispose_handle(block);
    }
    return err;
}

PF_Err SmartRenderCustom(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                         PF_SmartRenderExtra* extra)
{
    if (!validSmartRenderExtra(extra))
        return PF_Err_BAD_CALLBACK_PARAM;
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    AEFX_SuiteScoper<PF_HandleSuite1> handles(in_data, kPFHandleSuite, kPFHandleSuiteVersion1, out_data);
    PF_Handle block = static_cast<PF_Handle>(extra->input->pre_render_data);
    ParamValues* values = lockPreRenderBlock(handles, block);
    if (values == nullptr)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    OnExit unlockBlock([&] { handles->host_unlock_handle(block); });

    PF_EffectWorld* input = nullptr;
    PF_EffectWorld* output = nullptr;
    PF_Err err = extra->cb->checkout_layer_pixels(in_data->effect_ref, kInputCheckoutId, &input);
    const bool inputCheckedOut = err == PF_Err_NONE;
    OnExit checkinInput([&] {
        if (inputCheckedOut)
            extra->cb->checkin_layer_pixels(in_data->effect_ref, kInputCheckoutId);
    });
    if (err == PF_Err_NONE)
        err = extra->cb->checkout_output(in_data->effect_ref, &output);
    if (input == nullptr || output == nullptr)
        return err;

    LoadLayerParamsAE(in_data, extra, values);
    const int ghosts = values->ghostingStrength;  // before the engine lowers it
    OnExit checkinGhosts([&] { CleanupLayerParams(in_data, params, extra, values, ghosts); });

    PF_WorldSuite2* worldSuite = nullptr;
    if (err == PF_Err_NONE)
        err = AEFX_AcquireSuite(in_data, out_data, kPFWorldSuite, kPFWorldSuiteVersion2, "Couldn't load suite.",
                                &worldSuite);
    OnExit releaseWorldSuite([&] {
        if (worldSuite != nullptr)
            AEFX_ReleaseSuite(in_data, out_data, kPFWorldSuite, kPFWorldSuiteVersion2, "Couldn't release suite.");
    });

    if (err == PF_Err_NONE) {
        PF_PixelFormat format = PF_PixelFormat_INVALID;
        const PF_Err formatErr = worldSuite->PF_GetPixelFormat(input, &format);
        if (formatErr != PF_Err_NONE)
            throw formatErr;
        err = RenderCommon(in_data, out_data, input, output, suites, format, values);
    }
    checkinGhosts.now();
    // A host that asks to stop hears its own code, though the frame is done.
    if (err == PF_Err_NONE && in_data->inter.abort != nullptr)
        err = in_data->inter.abort(in_data->effect_ref);
    releaseWorldSuite.now();
    checkinInput.now();
    unlockBlock.now();
    return err;
}

PF_Err PremiereRenderCustom(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output)
{
    if (!IsPremiere(in_data))
        return PF_Err_NONE;
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    ParamValues values;
    LoadParamValues(in_data, params, nullptr, &values);
    const int ghosts = values.ghostingStrength;  // before the engine lowers it
    OnExit checkinGhosts([&] { CleanupLayerParams(in_data, params, nullptr, &values, ghosts); });
    AEFX_SuiteScoper<PF_PixelFormatSuite> formats(in_data, kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1,
                                                  out_data);

    // With Skip Frame(s) the input is checked out at the held time; otherwise
    // it is the layer the host passed.
    PF_Err err = PF_Err_NONE;
    PF_ParamDef inputDef;
    std::memset(&inputDef, 0, sizeof inputDef);
    bool inputCheckedOut = false;
    PF_LayerDef* input = nullptr;
    if (FrameTimeUsed(&values)) {
        err = in_data->inter.checkout_param(in_data->effect_ref, kInputLayerIndex, GetFrameTime(in_data, &values),
                                            in_data->time_step, in_data->time_scale, &inputDef);
        inputCheckedOut = err == PF_Err_NONE;
        input = &inputDef.u.ld;
    } else if (params != nullptr && params[kInputLayerIndex] != nullptr) {
        input = &params[kInputLayerIndex]->u.ld;
    } else {
        err = PF_Err_BAD_CALLBACK_PARAM;
    }

    const PF_PixelFormat worldCode = premiereWorldCode(formats, output, err);
    if (err == PF_Err_NONE)
        err = RenderCommon(in_data, out_data, input, output, suites, worldCode, &values);

    checkinGhosts.now();
    checkinHeldInput(in_data, inputCheckedOut, inputDef, err);
    return err;
}

PF_Err Render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output)
{
    if (!IsPremiere(in_data))
        return PF_Err_NONE;
    ParamValues values;
    LoadParamValues(in_data, params, nullptr, &values);
    const int ghosts = values.ghostingStrength;
    OnExit checkinGhosts([&] { CleanupLayerParams(in_data, params, nullptr, &values, ghosts); });
    AEFX_SuiteScoper<PF_PixelFormatSuite> formats(in_data, kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1,
                                                  out_data);

    PF_ParamDef inputDef;
    std::memset(&inputDef, 0, sizeof inputDef);
    PF_Err err = in_data->inter.checkout_param(in_data->effect_ref, kInputLayerIndex, GetFrameTime(in_data, &values),
                                               in_data->time_step, in_data->time_scale, &inputDef);
    const bool inputCheckedOut = err == PF_Err_NONE;
    const float factor = downsampleFactor(in_data->downsample_x);

    const PF_PixelFormat worldCode = premiereWorldCode(formats, output, err);
    if (err == PF_Err_NONE)
        renderToHook(worldCode, &inputDef.u.ld, output, values, factor);

    checkinGhosts.now();
    checkinHeldInput(in_data, inputCheckedOut, inputDef, err);
    return err;
}

PF_Err SmartRender(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_SmartRenderExtra* extra)
{
    if (!validSmartRenderExtra(extra))
        return PF_Err_BAD_CALLBACK_PARAM;
    AEFX_SuiteScoper<PF_HandleSuite1> handles(in_data, kPFHandleSuite, kPFHandleSuiteVersion1, out_data);
    PF_Handle block = static_cast<PF_Handle>(extra->input->pre_render_data);
    ParamValues* values = lockPreRenderBlock(handles, block);
    if (values == nullptr)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    OnExit unlockBlock([&] { handles->host_unlock_handle(block); });

    PF_EffectWorld* input = nullptr;
    PF_EffectWorld* output = nullptr;
    PF_Err err = extra->cb->checkout_layer_pixels(in_data->effect_ref, kInputCheckoutId, &input);
    bool inputCheckedOut = err == PF_Err_NONE;
    OnExit checkinInput([&] {
        if (inputCheckedOut)
            extra->cb->checkin_layer_pixels(in_data->effect_ref, kInputCheckoutId);
    });
    if (err == PF_Err_NONE)
        err = extra->cb->checkout_output(in_data->effect_ref, &output);
    if (input == nullptr || output == nullptr)
        return err;

    LoadLayerParamsAE(in_data, extra, values);
    const int ghosts = values->ghostingStrength;
    OnExit checkinGhosts([&] { CleanupLayerParams(in_data, params, extra, values, ghosts); });
    const float factor = downsampleFactor(in_data->downsample_x);

    AEFX_SuiteScoper<PF_WorldSuite2> worlds(in_data, kPFWorldSuite, kPFWorldSuiteVersion2, out_data);
    PF_PixelFormat format = PF_PixelFormat_INVALID;
    if (err == PF_Err_NONE)
        err = worlds->PF_GetPixelFormat(input, &format);
    if (err == PF_Err_NONE) {
        if (isWorldCode(format))
            renderToHook(format, input, output, *values, factor);
        else
            err = PF_Err_UNRECOGNIZED_PARAM_TYPE;
    }

    checkinGhosts.now();
    if (inputCheckedOut) {
        inputCheckedOut = false;
        const PF_Err checkinErr = extra->cb->checkin_layer_pixels(in_data->effect_ref, kInputCheckoutId);
        if (err == PF_Err_NONE)
            err = checkinErr;
    }
    unlockBlock.now();
    return err;
}
