// Custom-drawn parameter controls: a parameter whose control area the effect
// paints itself, and the drawing of such a control for a draw event.
#pragma once

#include <cstdint>

#include "Host.h"

struct drawControlData;

// Paints a control's picture into pixels (width x height, B, G, R, A,
// straight, width * 4 bytes a row); non-zero when the buffer holds one.
typedef int (*ControlDrawFunction)(unsigned char* pixels, PF_InData* in_data, PF_ParamDef* params[],
                                   drawControlData* control);
// The bit mask of marker passes a curve graph draws (asked with 4).
typedef int (*ControlMarkerFunction)(PF_InData* in_data, PF_ParamDef* params[], int which);

constexpr int kControlParamIdCount = 9;

// One custom control.
struct drawControlData {
    int32_t paramIndex;  // host index of the control's parameter
    int32_t width;       // picture size in pixels
    int32_t height;
    ControlDrawFunction drawFunction;
    ControlMarkerFunction markerFunction;  // may be null
    int32_t paramIds[kControlParamIdCount];  // ids of the values a painter shows
};

// Appends a parameter whose control area the effect paints (a no-data
// parameter in After Effects, an arbitrary-data one in Premiere Pro) and
// registers the custom interface events for it.
PF_Err AddUICustomParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], int id, char* name,
                        int width, int height, int flags);

// Paints the control and, for a draw event in its control area, draws the
// picture at the area's top left. Marks the event handled when the host's
// calls succeeded.
PF_Err DrawUIControl(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                     PF_EventExtra* extra, drawControlData* control);
