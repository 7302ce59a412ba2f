// The presets as data, and the enable rules.
#include "presets.h"

#include "paramReading.h"
#include "paramTable.h"
#include "pluginUtils.h"

// clang-format off
const int32_t presets_id[kPresetEntryCount] = {
    kParamImageSmoothing, kParamLowLimit, kParamHighLimit, kParamWidth, kParamMinimumLength,
    kParamSmoothing, kParamAdditionalSmoothing, kParamDetail, kParamLineStyle, kParamLineStyleLength,
    kParamLineEndingLength, kParamLineEndingWidth, kParamMainOpacity, kParamMainSourceColorMix,
    kParamLightingCoverage, kParamLightingAngle, kParamLightingOpacity, kParamSketchingSteps,
    kParamSketchSmoothing, kParamSketchOpacity, kParamSketchSourceColorMix, kParamSkipFrames,
    kParamHaloMain, kParamHaloHighlightBias, kParamHaloSize, kParamCompositeOnOriginal, kParamBlending,
    kParamGhostingStrength, kParamGhostingOpacityFirst, kParamGhostingOpacityLast, kParamSteppingUnit,
    kParamTimeStepSeconds, kParamTimeStepFrames, kParamEdgeTimeMode,
};

const int32_t presets_id_types[kPresetEntryCount] = {
    kPresetFixed, kPresetFixed, kPresetFixed, kPresetHundredths, kPresetFixed,
    kPresetFixed, kPresetFixed, kPresetFloat, kPresetPopup, kPresetFixed,
    kPresetFloat, kPresetFloat, kPresetFloat, kPresetFloat,
    kPresetFixed, kPresetAngle, kPresetFloat, kPresetFixed,
    kPresetFixed, kPresetFloat, kPresetFloat, kPresetFloat,
    kPresetFloat, kPresetFloat, kPresetHundredths, kPresetCheckbox, kPresetPopup,
    kPresetFixed, kPresetFloat, kPresetFloat, kPresetPopup,
    kPresetHundredths, kPresetHundredths, kPresetPopup,
};

// Columns as in presets_id. "Halo Size" 8 is 0.08 in the first two looks,
// and "High Limit" 0 (below "Low Limit") in the last two, as designed.
const int32_t presets[kPresetCount][kPresetEntryCount] = {
    //  3    4    5    8    9  10  11   12 13 14  16   17   21   22   23 24   26 29  30   32   41 43   35 36   37 38 39 46 48 49 50  51    52 53
    {6, 150, 500, 250,   0, 10,  0, 100, 0, 2,  50,   0, 100,   0,  60, 0, 100, 0,  1, 100,   0, 0,   0, 0,   8, 0, 0, 0, 80, 50, 0, -5, -200, 1},  // Simple Contours
    {6, 340, 250, 250, 128, 18,  0, 100, 0, 2,  50,   0, 100,   0,  60, 0, 100, 0,  1, 100,   0, 0,  15, 0,   8, 0, 0, 0, 80, 50, 0, -5, -200, 1},  // Abstract
    {2, 130, 200, 180,  24,  3,  2, 100, 0, 2,  50,   0, 100, 100, 100, 0, 100, 1,  1, 100,   0, 0, 100, 0, 580, 0, 0, 0, 80, 50, 0, -5, -200, 1},  // Abstract Halo
    {6, 130, 200, 200,  24,  6,  2, 100, 0, 2,  50,   0, 100,   5, 100, 0, 100, 4,  4, 100,   0, 0,  50, 0, 580, 0, 0, 0, 80, 50, 0, -5, -200, 1},  // Pencil Overdrawn
    {6, 130, 200, 690,  50,  6,  0, 100, 0, 2,   0, 100, 100,   0, 100, 0, 100, 0,  1, 100,   0, 0, 100, 0, 580, 0, 0, 0, 80, 50, 0, -5, -200, 1},  // Strokes #1
    {0, 240,  40, 410,   0,  0,  3, 100, 0, 2,   0, 100, 100,   0, 100, 0, 100, 0,  1, 100,   0, 0, 100, 0, 800, 1, 0, 0, 80, 50, 0, -5, -200, 1},  // Strokes #2 Overlay
    {0, 240,  40, 410,   0,  3,  0, 100, 0, 2,   0, 100, 100,   0, 100, 0, 100, 3, 12, 100,  32, 0, 100, 0, 800, 0, 0, 0, 80, 50, 0, -5, -200, 1},  // Abstract Impressionist
    {6, 120, 810, 195,   0,  3,  0, 100, 1, 8,   0, 100, 100,   0, 100, 0, 100, 1, 15, 100,  32, 0,  43, 0, 600, 0, 0, 0, 80, 50, 0, -5, -200, 1},  // Dashes
    {5, 120, 140, 200, 240,  6,  0, 100, 0, 2,   0,   0, 100,   0, 100, 0, 100, 3,  6, 100,  50, 0,  43, 0, 600, 0, 0, 0, 80, 50, 0, -5, -200, 1},  // Just Outline
    {5, 210, 130, 195, 244,  6,  2, 100, 0, 2,   0,   0, 100,   0, 100, 0, 100, 0,  6, 100,  42, 0,  43, 0, 750, 0, 1, 0, 80, 50, 0, -5, -200, 1},  // Very Minimalist
    {6, 170,   0, 215,   0,  1, 16, 100, 0, 2, 100, 100, 100,  50,  60, 0, 100, 3,  9, 100, 100, 0,   5, 0, 800, 0, 0, 0, 80, 50, 0, -5, -200, 1},  // Extreme Organic
    {1, 170,   0, 215,   0,  0,  0,  67, 0, 2, 100, 100, 100,   0,  60, 0, 100, 1,  3, 100,   5, 3,  42, 0, 800, 0, 0, 0, 80, 50, 0, -5, -200, 1},  // Polygonal
};
// clang-format on

namespace {

constexpr PF_ParamUIFlags kGreyedOut = PF_PUI_DISABLED;

// Pushes entries to the host until one push fails; the first failure is kept
// and later pushes are skipped, while the array itself goes on changing.
// The suite is acquired on the first push.
class ParamUiPusher {
public:
    explicit ParamUiPusher(PF_InData* in_data) : in_data_(in_data), suites_(in_data->pica_basicP) {}

    void push(int id, const PF_ParamDef* def)
    {
        if (err_ != PF_Err_NONE)
            return;
        err_ = suites_.ParamUtilsSuite3()->PF_UpdateParamUI(in_data_->effect_ref, getParamIndexFromId(id), def);
    }
    PF_Err result() const { return err_; }

private:
    PF_InData* in_data_;
    AEGP_SuiteHandler suites_;
    PF_Err err_ = PF_Err_NONE;
};

// The host's array entry of a parameter. An id the registry does not hold
// (no parameter set-up yet) would name the input layer at index 0, which is
// never to be written: refused like a bad array.
PF_ParamDef& entry(PF_InData* in_data, PF_ParamDef* params[], int id)
{
    if (getParamIndexFromId(id) == 0)
        throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
    return *getParam(in_data, params, id, nullptr);
}

// The 16.16 value rounded to the nearest integer, halves up.
int64_t rounded(const PF_ParamDef& def)
{
    return (static_cast<int64_t>(def.u.fd.value) + 32768) >> 16;
}

bool greyedOut(const PF_ParamDef& def)
{
    return def.ui_flags == kGreyedOut;
}

// Gives one parameter its wanted state (whole fields, as the host keeps
// them) and pushes it.
void setEnabled(PF_InData* in_data, PF_ParamDef* params[], ParamUiPusher& pusher, int id, bool greyOut)
{
    PF_ParamDef& def = entry(in_data, params, id);
    def.ui_flags = greyOut ? kGreyedOut : 0;
    def.flags = PF_ParamFlag_COLLAPSE_TWIRLY;
    pusher.push(id, &def);
}

// One rule: when the representative's state differs from the wanted one,
// every listed parameter gets the wanted state.
template <std::size_t N>
void applyRule(PF_InData* in_data, PF_ParamDef* params[], ParamUiPusher& pusher, bool greyOut,
               int representative, const int (&ids)[N])
{
    if (greyedOut(entry(in_data, params, representative)) == greyOut)
        return;
    for (int id : ids)
        setEnabled(in_data, params, pusher, id, greyOut);
}

// Writes one preset value into its parameter by the entry's kind.
void writePresetValue(PF_ParamDef& def, int32_t kind, int32_t v)
{
    switch (kind) {
    case kPresetFixed:
        def.u.fd.value = static_cast<PF_Fixed>(static_cast<int64_t>(v) * 65536);
        break;
    case kPresetHundredths:
        def.u.fs_d.value = static_cast<double>(static_cast<float>(v)) / 100.0;
        break;
    case kPresetFloat:
        def.u.fs_d.value = static_cast<double>(static_cast<float>(v));
        break;
    case kPresetPopup:
        def.u.pd.value = v + 1;
        break;
    case kPresetAngle:
        def.u.ad.value = v;
        break;
    case kPresetCheckbox:
        def.u.bd.value = v;
        break;
    default:
        break;
    }
}

}  // namespace

PF_Err UIOnParamsUpdated(PF_InData* in_data, PF_OutData* /*out_data*/, PF_ParamDef* params[])
{
    // The rules change the host's own array entries; without an array there
    // is nothing to change.
    if (params == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    ParamUiPusher pusher(in_data);

    const bool solid = entry(in_data, params, kParamLineStyle).u.pd.value == 1;
    applyRule(in_data, params, pusher, solid, kParamLineStyleLength, {kParamLineStyleLength, kParamLineStylePhase});

    const bool noSketch = rounded(entry(in_data, params, kParamSketchingSteps)) == 0;
    applyRule(in_data, params, pusher, noSketch, kParamSketchSmoothing,
              {kParamSketchSmoothing, kParamSketchColor, kParamSketchOpacity, kParamSketchSourceColorMix});

    const int64_t strength = rounded(entry(in_data, params, kParamGhostingStrength));
    applyRule(in_data, params, pusher, strength == 0, kParamGhostingColor,
              {kParamGhostingColor, kParamGhostingOpacityFirst, kParamGhostingOpacityLast, kParamSteppingUnit,
               kParamTimeStepSeconds, kParamTimeStepFrames, kParamEdgeTimeMode});
    if (strength == 0)
        return pusher.result();

    // With one ghost frame there is no last one to fade to.
    applyRule(in_data, params, pusher, strength < 2, kParamGhostingOpacityLast, {kParamGhostingOpacityLast});

    // Exactly one of the two time steps is usable, by the stepping unit.
    const bool seconds = entry(in_data, params, kParamSteppingUnit).u.pd.value == 1;
    const bool secondsShown = !greyedOut(entry(in_data, params, kParamTimeStepSeconds));
    const bool framesShown = !greyedOut(entry(in_data, params, kParamTimeStepFrames));
    if (secondsShown != seconds || framesShown == seconds) {
        setEnabled(in_data, params, pusher, kParamTimeStepSeconds, !seconds);
        setEnabled(in_data, params, pusher, kParamTimeStepFrames, seconds);
    }
    return pusher.result();
}

PF_Err UIOnUserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                            PF_UserChangedParamExtra* extra)
{
    if (extra == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    const PF_Err err = UIOnParamsUpdated(in_data, out_data, params);
    if (err != PF_Err_NONE)
        return err;
    if (extra->param_index != getParamIndexFromId(kParamPreset))
        return PF_Err_NONE;
    const int64_t preset = static_cast<int64_t>(entry(in_data, params, kParamPreset).u.pd.value) - 1;
    if (preset < 0 || preset >= kPresetCount)
        return PF_Err_NONE;

    ParamUiPusher pusher(in_data);
    for (int k = 0; k < kPresetEntryCount; ++k) {
        PF_ParamDef& def = entry(in_data, params, presets_id[k]);
        writePresetValue(def, presets_id_types[k], presets[preset][k]);
        def.uu.change_flag = PF_ChangeFlag_CHANGED_VALUE;
        def.flags |= PF_ParamFlag_COLLAPSE_TWIRLY;
        pusher.push(presets_id[k], &def);
    }
    return pusher.result();
}
