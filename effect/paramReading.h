// Reading the host's parameter values into ParamValues for one frame, and
// checking out and in the earlier frames of the input layer drawn as ghosts,
// in After Effects (smart render protocol) and Premiere Pro (layer
// parameters).
//
// A failed host checkout is thrown as an int carrying the host's code; what
// was checked out before it is checked in first.
#pragma once

#include "Host.h"
#include "paramValues.h"

// Checkout id of the input frame, and of ghost frame i (i = 0, 1, 2).
constexpr A_long kInputCheckoutId = 0;
constexpr A_long kGhostCheckoutId = 1024;

// The parameter's definition: the array's entry when the host gave an array
// (nothing checked out), else `scratch` filled by a checkout at the current
// time, which the caller checks in once it has the value.
PF_ParamDef* getParam(PF_InData* in_data, PF_ParamDef* params[], int id, PF_ParamDef* scratch);

// `scratch` filled by a checkout of the parameter at the current time.
PF_ParamDef* getLayerParam(PF_InData* in_data, int id, PF_ParamDef* scratch);

// The colour parameter's 8-bit channels divided by 255.
void readPFColor(const PF_ParamDef* def, PF_PixelFloat* color);

// Whether "Skip Frame(s)" holds frames, and the time of the input frame: the
// current time held on the Skip Frame(s) grid.
bool FrameTimeUsed(const ParamValues* values);
int GetFrameTime(const PF_InData* in_data, const ParamValues* values);

// Checks the layer `paramId` out at the current time + offset (in seconds,
// or in time units when offsetInTimeUnits), held on the Skip Frame(s) grid
// and brought into the layer by the edge mode. With a pre-render extra the
// frame is requested for render time under checkoutId and *image is left
// alone; without one it is checked out into `def` and *image points at its
// image. Returns 0; a host failure is thrown.
int checkoutLayer(int paramId, int checkoutId, double offset, int offsetInTimeUnits, int edgeMode, double skip,
                  PF_InData* in_data, PF_LayerDef** image, PF_ParamDef* def, PF_PreRenderExtra* extra);

// As checkoutLayer, at the current time + offset whole frames, without the
// frame hold.
int checkoutLayerFrameOffset(int paramId, int checkoutId, int offset, int edgeMode, PF_InData* in_data,
                             PF_LayerDef** image, PF_ParamDef* def, PF_PreRenderExtra* extra);

// The pixels the host gives at smart render for checkoutId, possibly null.
PF_LayerDef* checkoutLayerPixels(int checkoutId, PF_InData* in_data, PF_SmartRenderExtra* extra);

// Checks a frame back in: by checkout id at smart render, else its record.
PF_Err checkinLayer(int checkoutId, PF_ParamDef* def, PF_InData* in_data, PF_SmartRenderExtra* extra);

// Zero-fills the record and reads every parameter into it at the current
// time: from the array when given, else by checkout (each value checked in
// right after). Then requests (pre-render extra given) or checks out (no
// extra) the ghost frames below the ghosting strength, which is clamped to
// the three the record holds. On return values->ghostingStrength is the
// number of ghost frames requested or checked out.
void LoadParamValues(PF_InData* in_data, PF_ParamDef* params[], PF_PreRenderExtra* extra, ParamValues* values);

// At smart render: the ghost frames' pixels, into values->ghostLayers.
void LoadLayerParamsAE(PF_InData* in_data, PF_SmartRenderExtra* extra, ParamValues* values);

// Checks in ghost frames 0 to ghostCount - 1: the count checked out, taken
// before the engine lowers values->ghostingStrength to the frames it used.
// Results are ignored.
void CleanupLayerParams(PF_InData* in_data, PF_ParamDef* params[], PF_SmartRenderExtra* extra,
                        ParamValues* values, int ghostCount);
