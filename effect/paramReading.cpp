// Parameter values and layer checkout.
#include "paramReading.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "frameTime.h"
#include "paramTable.h"
#include "pluginUtils.h"

namespace {

// Every loop over the ghost arrays in this file is bounded by this count, so no index ever passes
// ghostLayers[2] or ghostLayerDefs[2].
constexpr int kMaxGhosts = 3;  // ParamValues holds three ghost frames

// The 16.16 value with its fraction dropped (all these sliders are >= 0).
int32_t fixedValue(const PF_ParamDef& def)
{
    // The arithmetic shift drops the low 16 bits. For example, 6.75 is stored as 442368, and
    // 442368 >> 16 gives 6.
    return def.u.fd.value >> 16;
}

// The 16.16 value rounded to the nearest integer, halves up.
int32_t roundedFixedValue(const PF_ParamDef& def)
{
    // Widening to 64 bits before adding half a unit keeps values near INT32_MAX from overflowing.
    // For example, 2.5 is 163840, plus 32768 is 196608, and >> 16 gives 3; 2.25 gives 2.
    return static_cast<int32_t>((static_cast<int64_t>(def.u.fd.value) + 32768) >> 16);
}

// The 1-based popup item as a 0-based one.
int32_t popupValue(const PF_ParamDef& def)
{
    // Working in 64 bits and flooring at INT32_MIN keeps an INT32_MIN item from wrapping when 1 is
    // taken off. Item 1 becomes 0 and item 2 becomes 1.
    return static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(def.u.pd.value) - 1, INT32_MIN));
}

// Reads one value after the other through one scratch record, checking each
// checked-out value in again as soon as it is taken.
class ValueReader {
public:
    // The scratch record starts zeroed, so a checkout fills a blank record rather than leftovers.
    ValueReader(PF_InData* in_data, PF_ParamDef* params[]) : in_data_(in_data), params_(params)
    {
        std::memset(&scratch_, 0, sizeof scratch_);
    }

    // Each read finishes with the scratch record before the next one begins, which is why one
    // scratch record serves every parameter.
    template <typename Convert>
    auto read(int id, Convert convert)
    {
        // This is either the host array's entry or scratch_ filled by a checkout at the current
        // time. A failed checkout throws here, with nothing to check in.
        PF_ParamDef* def = getParam(in_data_, params_, id, &scratch_);
        // The value is copied out before the check-in below, because the record is not read
        // afterwards.
        const auto value = convert(*def);
        // Only the no-array path checked anything out, so only that path checks it back in.
        // Checking in an array entry would return a record the host never lent.
        if (params_ == nullptr)
            in_data_->inter.checkin_param(in_data_->effect_ref, def);
        return value;
    }

    // These three bind the 16.16 and popup conversions defined above to the one read path.
    int32_t fixed(int id) { return read(id, fixedValue); }
    int32_t roundedFixed(int id) { return read(id, roundedFixedValue); }
    int32_t popup(int id) { return read(id, popupValue); }
    double number(int id)
    {
        // Float sliders carry a double, which is returned unchanged.
        return read(id, [](const PF_ParamDef& def) { return def.u.fs_d.value; });
    }
    int32_t angle(int id)
    {
        // The angle's raw stored value is returned without shifting or rounding.
        return read(id, [](const PF_ParamDef& def) { return def.u.ad.value; });
    }
    int32_t checkbox(int id)
    {
        return read(id, [](const PF_ParamDef& def) { return def.u.bd.value; });
    }
    PF_PixelFloat color(int id)
    {
        // The colour is converted to floats while the record is still checked out.
        return read(id, [](const PF_ParamDef& def) {
            PF_PixelFloat color;
            readPFColor(&def, &color);
            return color;
        });
    }

private:
    PF_InData* in_data_;
    // A null array switches every read into checkout mode.
    PF_ParamDef** params_;
    // This single record is reused for every read.
    PF_ParamDef scratch_;
};

// Requests (pre-render) or checks out (as a parameter) the layer at `time`.
void checkoutLayerAt(int paramId, int checkoutId, int time, PF_InData* in_data, PF_LayerDef** image,
                     PF_ParamDef* def, PF_PreRenderExtra* extra)
{
    // The parameter id is turned into the host index that both checkout calls expect.
    const PF_ParamIndex index = getParamIndexFromId(paramId);
    PF_Err err;
    // With a pre-render extra, the frame is only requested. The result record is zeroed and then
    // discarded, and *image is left untouched.
    if (extra != nullptr) {
        PF_CheckoutResult result;
        std::memset(&result, 0, sizeof result);
        // The input's output_request is passed, so the frame is requested for the same render
        // request the host gave this pre-render.
        err = extra->cb->checkout_layer(in_data->effect_ref, index, checkoutId, &extra->input->output_request, time,
                                        in_data->time_step, in_data->time_scale, &result);
    } else {
        err = in_data->inter.checkout_param(in_data->effect_ref, index, time, in_data->time_step,
                                            in_data->time_scale, def);
        // *image is pointed at the record's layer only after a successful checkout, so it never
        // refers to a failed record.
        if (err == PF_Err_NONE)
            *image = &def->u.ld;
    }
    // The host's code is thrown as a PF_Err, so callers can unwind and check in what they already
    // hold.
    if (err != PF_Err_NONE)
        throw err;
}

}  // namespace

PF_ParamDef* getParam(PF_InData* in_data, PF_ParamDef* params[], int id, PF_ParamDef* scratch)
{
    const PF_ParamIndex index = getParamIndexFromId(id);
    if (params != nullptr) {
        // A host that hands a shorter array than it reports, or a hole in it,
        // is refused rather than read past.
        if ((in_data->num_params > 0 && index >= in_data->num_params) || params[index] == nullptr)
            throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
        return params[index];
    }
    return getLayerParam(in_data, id, scratch);
}

PF_ParamDef* getLayerParam(PF_InData* in_data, int id, PF_ParamDef* scratch)
{
    // The checkout is always at the current time; ghost frames at other times go through
    // checkoutLayerAt instead.
    const PF_Err err = in_data->inter.checkout_param(in_data->effect_ref, getParamIndexFromId(id),
                                                     in_data->current_time, in_data->time_step,
                                                     in_data->time_scale, scratch);
    if (err != PF_Err_NONE)
        throw err;
    return scratch;
}

void readPFColor(const PF_ParamDef* def, PF_PixelFloat* color)
{
    const PF_Pixel& pixel = def->u.cd.value;
    // Each 8-bit channel maps to the range 0 to 1: 255 becomes 1.0 and 128 becomes about 0.502.
    color->alpha = pixel.alpha / 255.0f;
    color->red = pixel.red / 255.0f;
    color->green = pixel.green / 255.0f;
    color->blue = pixel.blue / 255.0f;
}

bool FrameTimeUsed(const ParamValues* values)
{
    // A Skip Frame(s) value of zero means no frame hold.
    return values->skipFrames != 0.0;
}

int GetFrameTime(const PF_InData* in_data, const ParamValues* values)
{
    return GetFrameSkipTime(in_data->current_time, values->skipFrames, in_data->time_step);
}

int checkoutLayer(int paramId, int checkoutId, double offset, int offsetInTimeUnits, int edgeMode, double skip,
                  PF_InData* in_data, PF_LayerDef** image, PF_ParamDef* def, PF_PreRenderExtra* extra)
{
    // The offset is in time units when offsetInTimeUnits is non-zero, and in seconds otherwise.
    int time = OffsetTime(in_data->current_time, offset, offsetInTimeUnits != 0, in_data->time_scale);
    // The hold is applied before the edge mode, so the held time is the one brought back inside
    // the layer.
    if (skip != 0.0)
        time = GetFrameSkipTime(time, skip, in_data->time_step);
    // The edge mode comes last, so the final time depends on the layer's total_time whatever the
    // offset and hold produced.
    time = ApplyEdgeTimeMode(time, edgeMode, in_data->total_time, in_data->time_step);
    checkoutLayerAt(paramId, checkoutId, time, in_data, image, def, extra);
    // This always returns 0, because every failure is thrown instead.
    return PF_Err_NONE;
}

int checkoutLayerFrameOffset(int paramId, int checkoutId, int offset, int edgeMode, PF_InData* in_data,
                             PF_LayerDef** image, PF_ParamDef* def, PF_PreRenderExtra* extra)
{
    // The offset is counted in whole frames of time_step. No frame hold is applied here.
    int time = OffsetTimeByFrames(in_data->current_time, offset, in_data->time_step);
    time = ApplyEdgeTimeMode(time, edgeMode, in_data->total_time, in_data->time_step);
    checkoutLayerAt(paramId, checkoutId, time, in_data, image, def, extra);
    return PF_Err_NONE;
}

PF_LayerDef* checkoutLayerPixels(int checkoutId, PF_InData* in_data, PF_SmartRenderExtra* extra)
{
    // The pointer starts null, so the caller sees null if the host succeeds without giving pixels.
    PF_EffectWorld* pixels = nullptr;
    const PF_Err err = extra->cb->checkout_layer_pixels(in_data->effect_ref, checkoutId, &pixels);
    if (err != PF_Err_NONE)
        throw err;
    return pixels;
}

PF_Err checkinLayer(int checkoutId, PF_ParamDef* def, PF_InData* in_data, PF_SmartRenderExtra* extra)
{
    // At smart render, frames are returned by checkout id; otherwise the parameter record checked
    // out earlier is returned.
    if (extra != nullptr)
        return extra->cb->checkin_layer_pixels(in_data->effect_ref, checkoutId);
    return in_data->inter.checkin_param(in_data->effect_ref, def);
}

void LoadParamValues(PF_InData* in_data, PF_ParamDef* params[], PF_PreRenderExtra* extra, ParamValues* values)
{
    // Zero-filling leaves every ghost slot beyond the strength null. It also sets any field not
    // read below to zero.
    std::memset(values, 0, sizeof *values);
    ValueReader in(in_data, params);
    ParamValues& v = *values;

    // The order of reads is the host's order of checkouts.
    v.imageSmoothing = in.fixed(kParamImageSmoothing);
    v.lowLimit = in.fixed(kParamLowLimit);
    v.highLimit = in.fixed(kParamHighLimit);
    // Resolution and width bias are not read from the host; they are set to 100 and 0.
    v.resolution = 100.0;
    v.width = in.number(kParamWidth);
    v.widthBias = 0.0;
    v.mainSourceColorMix = in.number(kParamMainSourceColorMix);
    v.sketchSourceColorMix = in.number(kParamSketchSourceColorMix);
    v.smoothing = in.fixed(kParamSmoothing);
    v.additionalSmoothing = in.fixed(kParamAdditionalSmoothing);
    v.detail = in.number(kParamDetail);
    v.mainColor = in.color(kParamMainColor);
    v.mainOpacity = in.number(kParamMainOpacity);
    v.minimumLength = in.fixed(kParamMinimumLength);
    v.haloMain = in.number(kParamHaloMain);
    v.haloSize = in.number(kParamHaloSize);
    v.sketchingSteps = in.roundedFixed(kParamSketchingSteps);
    v.sketchSmoothing = in.fixed(kParamSketchSmoothing);
    v.sketchColor = in.color(kParamSketchColor);
    v.sketchOpacity = in.number(kParamSketchOpacity);
    v.lightingCoverage = in.fixed(kParamLightingCoverage);
    v.lightingWidthScale = in.number(kParamLightingWidthScale);
    v.lightingAngle = in.angle(kParamLightingAngle);
    v.lightingColor = in.color(kParamLightingColor);
    v.lightingOpacity = in.number(kParamLightingOpacity);
    v.haloHighlightBias = in.number(kParamHaloHighlightBias);
    v.compositeOnOriginal = in.checkbox(kParamCompositeOnOriginal);
    v.blending = in.popup(kParamBlending);
    v.lineStyle = in.popup(kParamLineStyle);
    v.lineStyleLength = in.fixed(kParamLineStyleLength);
    v.lineStylePhase = in.angle(kParamLineStylePhase);
    v.lineEndingWidth = in.number(kParamLineEndingWidth);
    v.lineEndingLength = in.number(kParamLineEndingLength);
    v.skipFrames = in.number(kParamSkipFrames);
    // Clamped to the three ghost entries the record holds, whatever the host sends.
    v.ghostingStrength = std::clamp(in.roundedFixed(kParamGhostingStrength), 0, kMaxGhosts);
    v.steppingUnit = in.popup(kParamSteppingUnit);
    v.timeStepSeconds = in.number(kParamTimeStepSeconds);
    v.timeStepFrames = in.number(kParamTimeStepFrames);
    v.edgeTimeMode = in.popup(kParamEdgeTimeMode);
    v.ghostingColor = in.color(kParamGhostingColor);
    v.ghostingOpacityFirst = in.number(kParamGhostingOpacityFirst);
    v.ghostingOpacityLast = in.number(kParamGhostingOpacityLast);

    // With no ghosts there is nothing to request or check out.
    if (v.ghostingStrength == 0)
        return;

    // "Frame" steps are in time units already, "Second" steps in seconds.
    const bool inTimeUnits = v.steppingUnit != 0;
    // Example: a step of -0.05 seconds puts ghosts 0, 1 and 2 at -0.05, -0.10 and -0.15 seconds
    // from now. In Frame mode, time_step times -2 frames is used in time units instead.
    const double step = inTimeUnits ? static_cast<double>(in_data->time_step) * v.timeStepFrames : v.timeStepSeconds;
    for (int i = 0; i < v.ghostingStrength; ++i) {
        try {
            // Ghost i uses checkout id 1024 + i, so it never collides with the input frame's id 0.
            checkoutLayer(kParamInputLayer, kGhostCheckoutId + i, step * (i + 1), inTimeUnits ? 1 : 0,
                          v.edgeTimeMode, v.skipFrames, in_data, &v.ghostLayers[i], &v.ghostLayerDefs[i], extra);
        } catch (...) {
            // Ghost frames checked out as parameters are returned before the
            // failure travels on; pre-render requests hold nothing.
            if (extra == nullptr) {
                // Only ghosts 0 to i - 1 succeeded; the failed ghost i holds nothing to return.
                for (int j = 0; j < i; ++j)
                    checkinLayer(kGhostCheckoutId + j, &v.ghostLayerDefs[j], in_data, nullptr);
            }
            // The original host code travels on to the caller unchanged.
            throw;
        }
    }
}

void LoadLayerParamsAE(PF_InData* in_data, PF_SmartRenderExtra* extra, ParamValues* values)
{
    // The count is clamped again here, so the loop stays within three entries whatever the record
    // holds.
    const int count = std::clamp(values->ghostingStrength, 0, kMaxGhosts);
    for (int i = 0; i < count; ++i) {
        try {
            // The host may give null pixels for a ghost; the null is stored as it is.
            values->ghostLayers[i] = checkoutLayerPixels(kGhostCheckoutId + i, in_data, extra);
        } catch (...) {
            // Ghosts taken before the failure are checked in by id before the error is rethrown.
            for (int j = 0; j < i; ++j)
                checkinLayer(kGhostCheckoutId + j, &values->ghostLayerDefs[j], in_data, extra);
            throw;
        }
    }
}

void CleanupLayerParams(PF_InData* in_data, PF_ParamDef* /*params*/[], PF_SmartRenderExtra* extra,
                        ParamValues* values, int ghostCount)
{
    // A negative count checks in nothing, and a count above three is cut to three.
    const int count = std::clamp(ghostCount, 0, kMaxGhosts);
    for (int i = 0; i < count; ++i)
        checkinLayer(kGhostCheckoutId + i, &values->ghostLayerDefs[i], in_data, extra);
}
