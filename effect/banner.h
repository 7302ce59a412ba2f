// The banner among the effect's controls, the interface events (clicks and
// drawing), and the About box, which is a host script built from the stored
// template.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Host.h"

struct drawControlData;

// One interface event. A click on the banner row bannerIndex that follows
// the last single click by fewer than 32 host ticks completes a double click
// and sets *openAbout (when given); clicks are remembered process-wide, over
// every instance. Draw events draw the banner (title area, or control area
// at interface version 13.23) or the first of the `controlCount` controls
// whose row is the event's. Returns the drawing's result, or 0.
PF_Err HandleCustomUIEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                           PF_EventExtra* extra, int bannerIndex, void* bannerPixels, int* openAbout,
                           int controlCount, drawControlData** controls);

// Draws the 320 x 17 banner (B, G, R, A, straight) at the event's area with
// the host's Drawbot suites; marks the event handled on success. Everything
// acquired is released on every path.
PF_Err DrawUIHeader(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                    PF_EventExtra* extra, void* pixels);

// Fills the About template with the effect's name and the About picture's
// text (read up to its NUL, and never past aboutImageLimit bytes) and hands
// the script to the host. A missing host suite is thrown as the int 516.
PF_Err ShowAboutDialogFancy(PF_InData* in_data, PF_OutData* out_data, unsigned char* aboutImage,
                            std::size_t aboutImageLimit = SIZE_MAX);

// The text with every occurrence of needle replaced, left to right, without
// overlaps and without scanning inserted text again. An empty needle
// replaces nothing.
std::string strReplace(std::string text, std::string needle, std::string replacement);
