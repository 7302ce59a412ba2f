// The host's per-command context, which PF_InData::effect_ref points at, and
// the state of one frame in flight. Private to the host library.
//
// Every callback and suite function that receives an effect_ref finds its
// instance (and, during a render, its frame) here, so nothing of a command
// lives in global state and frames render on several threads at once. World
// functions, which receive only a world, find the frame through the world:
// PF_LayerDef::platform_ref is the HostWorld, reserved0 the context of
// the frame the world was handed out for (null outside a frame).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "EffectHost.h"

namespace vorlith {
namespace host {

// One layer request of a smart pre-render: which layer, at what time.
struct LayerRequest {
    PF_ParamIndex index = 0;
    A_long time = 0;
};

struct FrameState {
    const EffectHost* instance = nullptr;
    const Clip* clip = nullptr;
    HostWorld* output = nullptr;
    PF_PixelFormat format = PF_PixelFormat_ARGB32;  // the depth of the render
    A_long currentTime = 0;
    PF_RenderRequest request{};
    std::vector<PF_ParamDef> values;  // the parameter values of this frame, by index

    std::mutex mutex;  // the module may call back from any thread of the frame
    FrameReport report;
    std::map<A_long, LayerRequest> requests;                       // by checkout id
    std::map<A_long, std::unique_ptr<HostWorld>> layerPixels;      // checked out, by checkout id
    std::map<const HostWorld*, std::unique_ptr<HostWorld>> layerParams;  // layer parameters checked out
    std::map<PF_ParamIndex, long> valueCheckouts;                  // value checkouts not yet checked in
    std::vector<std::unique_ptr<HostWorld>> ownWorlds;             // the input of the parameter array
};

// Host callbacks and suites, with access to the instance's records.
struct EffectHost::Internal {
    static void fillInteractCallbacks(PF_InteractCallbacks& inter);
    static PF_PreRenderCallbacks preRenderCallbacks();
    static PF_SmartRenderCallbacks smartRenderCallbacks();

    // Set-up commands: the instance may change.
    static EffectHost* setupInstance(PF_ProgPtr effect_ref);
    static PF_Err addParam(EffectHost& instance, PF_ParamIndex index, const PF_ParamDef& def);
    static PF_Err registerUi(EffectHost& instance, const PF_CustomUIInfo& info);
    static void recordPixelFormatCall(EffectHost& instance, PrPixelFormat format);
    static void recordWantsMatchingFormat(EffectHost& instance);
    static bool wantsMatchingFormat(const EffectHost& instance);

    // A layer world of the clip's frame at time, in format.
    static std::unique_ptr<HostWorld> layerWorld(FrameState& frame, A_long time, PF_PixelFormat format);
};

}  // namespace host
}  // namespace vorlith

// The host's per-command context (opaque to the module).
struct PF_ProgressInfo {
    vorlith::host::EffectHost* setupInstance = nullptr;  // set-up and other instance commands
    vorlith::host::FrameState* frame = nullptr;          // frames
};

namespace vorlith {
namespace host {

// The suite records the broker hands out ("PF World Suite" 2, "PF Pixel
// Format Suite" 1, "PF Utility Suite" 4).
const PF_WorldSuite2* worldSuite2();
const PF_PixelFormatSuite* pixelFormatSuite();
const PF_UtilitySuite4* utilitySuite4();

}  // namespace host
}  // namespace vorlith
