// Drives the engine directly with the host's records, the way the host glue
// does: global set-up when the session starts, frames through RenderCommon
// (on any thread, several at once), global set-down when it ends. Used until
// the plug-in's own entry point exists.
#pragma once

#include <array>

#include "HostInstance.h"
#include "HostWorld.h"
#include "paramValues.h"

namespace vorlith {
namespace host {

// One frame to render and what the host got back for it.
struct FrameRequest {
    HostWorld* input = nullptr;
    HostWorld* output = nullptr;
    ParamValues params{};
    // Ghost frame i + 1 steps away, or null when the host has no pixels for it.
    std::array<HostWorld*, 3> ghosts{};
    // The layer's size as PF_InData reports it; 0 takes the output's size
    // (a full-resolution render).
    A_long layerWidth = 0;
    A_long layerHeight = 0;

    // After the render: the out record the engine wrote into.
    PF_OutData outData{};
};

class EngineSession {
public:
    explicit EngineSession(Host& host);  // global set-up
    ~EngineSession();                    // global set-down
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    // Renders one frame on the calling thread; returns the host error code.
    int render(FrameRequest& request);

private:
    Host& host_;
};

}  // namespace host
}  // namespace vorlith
