// Frames of an effect instance: After Effects' smart pre-render and smart
// render, Premiere Pro's render command with the parameter array. Each frame
// has its own context and records, so frames render on several threads at
// once.
#include <limits>

#include "EffectHostContext.h"

namespace vorlith {
namespace host {

namespace {

// Maps the render's pixel format to bits per channel for the pre-render input: 64-bit ARGB gives
// 16, 128-bit ARGB gives 32, and ARGB32 or any other format falls to 8.
A_short bitDepthOf(PF_PixelFormat format)
{
    switch (format) {
    case PF_PixelFormat_ARGB64:
        return 16;
    case PF_PixelFormat_ARGB128:
        return 32;
    default:
        return 8;
    }
}

// After Effects: pre-render, then (when it succeeded) the render, then the
// pre-render block's deletion routine exactly once, whenever the block was
// handed over.
PF_Err renderAfterEffects(const EffectHost& instance, const PF_InData& inTemplate, FrameState& frame)
{
    // Read here only for the nullPreRenderData fault, which decides what the smart render sees as
    // its pre-render block.
    const HostFaults& faults = instance.faults();
    PF_PreRenderInput preIn{};
    preIn.output_request = frame.request;
    preIn.bitdepth = bitDepthOf(frame.format);
    PF_PreRenderOutput preOut{};
    PF_PreRenderCallbacks preCallbacks = EffectHost::Internal::preRenderCallbacks();
    PF_PreRenderExtra preExtra{&preIn, &preOut, &preCallbacks};

    PF_InData in = inTemplate;
    PF_OutData out{};
    // The pre-render gets no parameter array and no output world; everything it needs arrives
    // through preExtra.
    PF_Err err = instance.module().call(PF_Cmd_SMART_PRE_RENDER, &in, &out, nullptr, nullptr, &preExtra);
    // The report keeps the pre-render's output data; outData is overwritten below if the render is
    // sent.
    frame.report.preRenderResult = err;
    frame.report.preRenderOutput = preOut;
    frame.report.outData = out;

    // The smart render runs only after a pre-render returning PF_Err_NONE; otherwise the
    // pre-render's error is what this function returns.
    if (err == PF_Err_NONE) {
        PF_SmartRenderInput renderIn{};
        renderIn.output_request = frame.request;
        renderIn.bitdepth = preIn.bitdepth;
        // With the fault set, the render sees a null block, yet the module's real block is still
        // deleted below.
        renderIn.pre_render_data = faults.nullPreRenderData ? nullptr : preOut.pre_render_data;
        PF_SmartRenderCallbacks renderCallbacks = EffectHost::Internal::smartRenderCallbacks();
        PF_SmartRenderExtra renderExtra{&renderIn, &renderCallbacks};
        in = inTemplate;
        out = PF_OutData{};
        err = instance.module().call(PF_Cmd_SMART_RENDER, &in, &out, nullptr, nullptr, &renderExtra);
        frame.report.renderSent = true;
        frame.report.renderResult = err;
        frame.report.outData = out;
    }
    // Runs whether or not the render was sent or succeeded, so a block handed over is freed
    // exactly once per frame; a null block or a null routine means nothing is called or counted.
    if (preOut.pre_render_data != nullptr && preOut.delete_pre_render_data_func != nullptr) {
        preOut.delete_pre_render_data_func(preOut.pre_render_data);
        ++frame.report.deletionCalls;
    }
    return err;
}

// Premiere Pro: the render command with the parameter array, index 0 the input
// layer at the current time in the render's format.
PF_Err renderPremiere(const EffectHost& instance, const PF_InData& inTemplate, FrameState& frame,
                      PF_ProgPtr effect_ref)
{
    // Index 0 of the parameter array is rebuilt per frame from the clip, at the frame's own time
    // and in the output's format.
    std::unique_ptr<HostWorld> input = EffectHost::Internal::layerWorld(frame, frame.currentTime, frame.format);
    // Writes into the frame's copy of the values, which renderAtTime took from values_, so the
    // instance's own values keep their index 0.
    PF_ParamDef& layer = frame.values[0];
    layer = PF_ParamDef{};
    layer.param_type = PF_Param_LAYER;
    layer.u.ld = *input->world();
    // Lets world functions called on the input layer find this frame's context.
    layer.u.ld.reserved0 = effect_ref;
    // Kept in the frame so the world behind layer.u.ld stays alive until renderAtTime returns.
    frame.ownWorlds.push_back(std::move(input));

    std::vector<PF_ParamDef*> params;
    for (PF_ParamDef& def : frame.values) {
        params.push_back(&def);
    }
    PF_InData in = inTemplate;
    PF_OutData out{};
    const PF_Err err =
        instance.module().call(PF_Cmd_RENDER, &in, &out, params.data(), frame.output->world(), nullptr);
    frame.report.renderSent = true;
    frame.report.renderResult = err;
    frame.report.outData = out;
    return err;
}

}  // namespace

// Builds a world the size of the clip and fills it with the clip frame that frameAt picks for this
// time and the instance's frame duration.
std::unique_ptr<HostWorld> EffectHost::Internal::layerWorld(FrameState& frame, A_long time, PF_PixelFormat format)
{
    auto world = std::make_unique<HostWorld>(frame.clip->width(), frame.clip->height(), format);
    frame.clip->fillFrame(frame.clip->frameAt(time, frame.instance->options().frameDuration), *world);
    return world;
}

PF_Err EffectHost::render(const Clip& clip, A_long frame, HostWorld& output, FrameReport* report) const
{
    if (frame < 0 || frame >= clip.frameCount()) {
        throw std::out_of_range("frame " + std::to_string(frame) + " outside the clip's 0.." +
                                std::to_string(clip.frameCount() - 1));
    }
    // Computed in 64 bits before the range check; for example frame 100 with a frame duration of
    // 100 gives time 10000.
    const long long time = static_cast<long long>(frame) * options_.frameDuration;
    if (time > std::numeric_limits<A_long>::max()) {
        throw std::out_of_range("frame " + std::to_string(frame) + " lies beyond the host's 32-bit time");
    }
    return renderAtTime(clip, static_cast<A_long>(time), output, report);
}

PF_Err EffectHost::renderAtTime(const Clip& clip, A_long time, HostWorld& output, FrameReport* report) const
{
    if (output.width() != clip.width() || output.height() != clip.height()) {
        throw std::invalid_argument("output of " + std::to_string(output.width()) + " x " +
                                    std::to_string(output.height()) + " does not match the clip's " +
                                    std::to_string(clip.width()) + " x " + std::to_string(clip.height()));
    }
    // The whole clip's length must fit A_long too, because it becomes in.total_time, even when
    // this frame's time fits.
    const long long total = static_cast<long long>(clip.frameCount()) * options_.frameDuration;
    if (total > std::numeric_limits<A_long>::max()) {
        throw std::invalid_argument("a clip of " + std::to_string(clip.frameCount()) +
                                    " frames is longer than the host's 32-bit time");
    }

    // A fresh state per call, with no sharing between frames, is what lets several frames render
    // at once.
    FrameState frame;
    frame.instance = this;
    frame.clip = &clip;
    frame.output = &output;
    frame.format = output.format();
    frame.currentTime = time;
    const PF_LRect& part = faults_.requestRect;
    // The fault's rectangle is used only when non-empty; an all-zero rectangle fails left < right
    // and requests the full clip frame.
    const bool partial = part.left < part.right && part.top < part.bottom;
    frame.request.rect = partial ? part : PF_LRect{0, 0, clip.width(), clip.height()};
    frame.request.channel_mask = 0xF;
    {
        // Copied under the lock so a concurrent change to values_ cannot tear this frame's
        // snapshot.
        std::lock_guard<std::mutex> guard(valuesMutex_);
        frame.values = values_;
    }

    // Lives on this stack frame, so effect_ref is valid only until renderAtTime returns.
    PF_ProgressInfo context;
    context.frame = &frame;
    PF_InData in = makeInData();
    in.effect_ref = &context;
    in.current_time = time;
    in.total_time = static_cast<A_long>(total);
    in.width = clip.width();
    in.height = clip.height();

    // The output is handed out for this frame only.
    struct HandedOut {
        // The destructor clears reserved0 on return and on exceptions alike, so after the frame
        // the output world no longer leads to a dead context.
        PF_LayerDef& def;
        ~HandedOut() { def.reserved0 = nullptr; }
    } handedOut{*output.world()};
    handedOut.def.reserved0 = &context;
    const PF_Err err = options_.app == HostApp::PremierePro ? renderPremiere(*this, in, frame, &context)
                                                            : renderAfterEffects(*this, in, frame);

    // What the module left checked out, the host takes back now.
    long open = static_cast<long>(frame.layerPixels.size() + frame.layerParams.size());
    // Each pixel or layer-parameter checkout still held counts one, and each value checkout adds
    // its open count; two held layers plus one value with three open checkouts give 5.
    for (const auto& entry : frame.valueCheckouts) {
        open += entry.second;
    }
    frame.report.checkoutsNotReturned = open;
    // The count is made either way; the report is moved out only when the caller asks for it.
    if (report != nullptr) {
        *report = std::move(frame.report);
    }
    return err;
}

}  // namespace host
}  // namespace vorlith
