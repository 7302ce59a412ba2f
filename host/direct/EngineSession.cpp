/*
 * Runs the engine against one Host's records: construction does global set-up, destruction global
 * set-down, and render gives each frame its own copy of the in record before calling RenderCommon.
 */
#include "EngineSession.h"

#include "render.h"

namespace vorlith {
namespace host {

EngineSession::EngineSession(Host& host) : host_(host)
{
    initRender(host_.inData(), host_.outData());
}

EngineSession::~EngineSession()
{
    cleanUpRender(host_.inData(), host_.outData());
}

int EngineSession::render(FrameRequest& request)
{
    // Each render gets records of its own, as a host hands each render call.
    PF_InData in = *host_.inData();
    // A layer size of 0 falls back to the output world, so 0 with a 1920-wide output gives
    // in.width 1920.
    in.width = request.layerWidth != 0 ? request.layerWidth : request.output->width();
    in.height = request.layerHeight != 0 ? request.layerHeight : request.output->height();
    // Cleared so the caller reads only what this render wrote.
    request.outData = PF_OutData{};

    // A missing ghost becomes a null layer.
    for (size_t i = 0; i < request.ghosts.size(); ++i)
        request.params.ghostLayers[i] = request.ghosts[i] != nullptr ? request.ghosts[i]->world() : nullptr;

    AEGP_SuiteHandler suites(in.pica_basicP);
    return RenderCommon(&in, &request.outData, request.input->world(), request.output->world(), suites,
                        request.input->format(), &request.params);
}

}  // namespace host
}  // namespace vorlith
