// The host's render commands turned into engine renders: smart pre-render
// and smart render in After Effects, the render command in Premiere Pro.
#pragma once

#include "Host.h"

PF_Err SmartPreRender(PF_InData* in_data, PF_OutData* out_data, PF_PreRenderExtra* extra);
PF_Err SmartRenderCustom(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                         PF_SmartRenderExtra* extra);
PF_Err PremiereRenderCustom(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output);

// The same two paths handing the frame to the per-depth hooks instead of the
// engine; no host command reaches them.
PF_Err Render(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output);
PF_Err SmartRender(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_SmartRenderExtra* extra);

// The deletion routine handed to the host with the pre-render block: it
// disposes the block once; a second call, or a call with a block it was not
// given, does nothing.
void DeletePreRenderData(void* pre_render_data);

// The world code the engine takes for a Premiere Pro pixel format; false for
// a format outside the three the effect declares.
bool MapPremierePixelFormat(PrPixelFormat format, PF_PixelFormat* worldCode);
