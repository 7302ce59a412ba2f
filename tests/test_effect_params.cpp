// Parameter set-up and the registry, and the reading of parameter values and
// ghost frames into ParamValues, against a recording host.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "paramReading.h"
#include "paramTable.h"
#include "params.h"
#include "pluginUtils.h"
#include "support/RecordingHost.h"

namespace {

using ParamSetup = RecordingHost;

// One host identity and the banner it should get: bannerName and bannerUiFlags are only checked
// when banner is true, so the non-banner rows carry nullptr and 0.
struct HostCase {
    const char* what;
    A_long appl_id;
    A_short major;
    A_short minor;
    bool banner;
    const char* bannerName;
    PF_ParamUIFlags bannerUiFlags;
};

// A banner at index 1 pushes every table entry one index later. The registry holds one id fewer
// than out.num_params because index 0, the input layer, has no id. That gives 54 / 53 without the
// banner and 55 / 54 with it.
TEST_F(ParamSetup, DeclaresTheBannerOnlyWhereTheHostShowsIt)
{
    // Only After Effects 13.23 expects the banner named "About" with PF_PUI_CONTROL. The other
    // banner hosts expect an empty name with PF_PUI_TOPIC, and 13.8 and Premiere Pro expect no
    // banner.
    const HostCase cases[] = {
        {"After Effects 13.27", 0, 13, 27, true, "", PF_PUI_TOPIC},
        {"After Effects 13.23", 0, 13, 23, true, "About", PF_PUI_CONTROL},
        {"After Effects 14.0", 0, 14, 0, true, "", PF_PUI_TOPIC},
        {"After Effects 13.8", 0, 13, 8, false, nullptr, 0},
        {"Premiere Pro 13.27", PF_FOURCC('P', 'r', 'M', 'r'), 13, 27, false, nullptr, 0},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.what);
        in.appl_id = c.appl_id;
        in.version = {c.major, c.minor};
        // Cleared per case so the size check below sees only this set-up's interface registration,
        // not those of earlier cases.
        uiRegistrations.clear();
        ASSERT_EQ(declareParams(), PF_Err_NONE);
        // b is the index shift. For example, kParamPreset sits at 1 without the banner and at 2
        // with it, and id 40, the last entry, sits at 53 or 54.
        const int b = c.banner ? 1 : 0;
        EXPECT_EQ(out.num_params, 54 + b);
        EXPECT_EQ(declared.size(), static_cast<size_t>(54 + b));
        EXPECT_EQ(paramIdToIndex.size(), static_cast<size_t>(53 + b));
        EXPECT_EQ(getParamIndexFromId(kParamBanner), b);
        EXPECT_EQ(getParamIndexFromId(kParamPreset), 1 + b);
        EXPECT_EQ(getParamIndexFromId(40), 53 + b);
        EXPECT_EQ(getParamIndexFromId(kParamMainSourceColorMix), 22 + b);
        EXPECT_EQ(getParamIndexFromId(kParamSketchSourceColorMix), 34 + b);
        ASSERT_EQ(uiRegistrations.size(), static_cast<size_t>(b));
        if (c.banner) {
            // Index 0 is the input layer, so the banner, when declared, is the first definition
            // after it.
            const PF_ParamDef& banner = declared[1];
            EXPECT_EQ(banner.param_type, PF_Param_NO_DATA);
            EXPECT_EQ(banner.uu.id, kParamBanner);
            EXPECT_STREQ(banner.name, c.bannerName);
            EXPECT_EQ(banner.ui_flags, c.bannerUiFlags);
            EXPECT_EQ(banner.ui_width, 320);
            EXPECT_EQ(banner.ui_height, 17);
            EXPECT_EQ(banner.flags, 66);
            EXPECT_EQ(uiRegistrations[0].events, 0xFF);
        }
        // Every entry stands at its table position, with its id.
        for (size_t p = 0; p < kParamRowCount; ++p)
            EXPECT_EQ(declared[p + 1 + b].uu.id, kParamTable[p].id) << "position " << p + 1;
    }
}

// The fixture's default host shows the banner, hence 54 registry entries. A lookup of an unknown
// id answers 0, the input layer's index, and the size check shows the lookup did not insert the
// id.
TEST_F(ParamSetup, LookupsOfUnknownIdsGiveTheInputLayerAndAddNothing)
{
    ASSERT_EQ(declareParams(), PF_Err_NONE);
    for (int id : {0, 55, -1, 1000})
        EXPECT_EQ(getParamIndexFromId(id), 0) << id;
    EXPECT_EQ(paramIdToIndex.size(), 54u);
}

TEST_F(ParamSetup, ARefusedEntryEndsTheSetUpWithTheHostsError)
{
    // The count is zero-based, so the eleventh add is refused.
    failAddParamAt = 10;  // banner, Preset, ids 2 to 9, then "Smoothing"
    // A value no set-up would write, to show that a failed set-up leaves out.num_params as it was.
    out.num_params = -7;
    EXPECT_EQ(declareParams(), addParamErr);
    EXPECT_EQ(out.num_params, -7);
    std::vector<int> recorded;
    // The ten ids registered before the refusal stay in the registry. They are collected in its
    // iteration order, which the expected list gives ascending.
    for (const auto& entry : paramIdToIndex)
        recorded.push_back(entry.first);
    EXPECT_EQ(recorded, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 42}));
}

TEST_F(ParamSetup, ARefusedBannerLeavesTheEntriesAtTheHostsIndices)
{
    // Refusing the first add, the banner, does not fail the set-up, unlike a refusal of a later
    // entry. The entries then start at index 1 and no interface is registered.
    failAddParamAt = 0;
    ASSERT_EQ(declareParams(), PF_Err_NONE);
    EXPECT_EQ(out.num_params, 54);
    EXPECT_EQ(getParamIndexFromId(kParamBanner), 0);
    EXPECT_EQ(getParamIndexFromId(kParamPreset), 1);
    EXPECT_TRUE(uiRegistrations.empty());

    // A banner taken as a parameter but refused its interface stays.
    failAddParamAt = -1;
    // An interface registration error is tolerated: the banner still counts, so num_params is 55
    // and Preset moves to 2.
    registerUiErr = 1010;
    ASSERT_EQ(declareParams(), PF_Err_NONE);
    EXPECT_EQ(out.num_params, 55);
    EXPECT_EQ(getParamIndexFromId(kParamPreset), 2);
}

TEST_F(ParamSetup, ASecondSetUpMapsIdsToTheNewList)
{
    // The second set-up rebuilds the registry rather than adding to it. With the banner gone, its
    // id falls back to 0 and no stale index points past the new count.
    ASSERT_EQ(declareParams(), PF_Err_NONE);  // with the banner
    in.version = {13, 8};
    ASSERT_EQ(declareParams(), PF_Err_NONE);  // without it
    EXPECT_EQ(paramIdToIndex.size(), 53u);
    EXPECT_EQ(getParamIndexFromId(kParamBanner), 0);
    EXPECT_EQ(getParamIndexFromId(kParamPreset), 1);
    EXPECT_EQ(getParamIndexFromId(40), 53);
    for (const auto& entry : paramIdToIndex)
        EXPECT_LT(entry.second, out.num_params) << "id " << entry.first;
}

TEST_F(ParamSetup, DefinitionsCarryTheTablesKindsRangesAndDefaults)
{
    // A host version without the banner, so the definitions are read from a list with no banner.
    in.version = {13, 8};
    ASSERT_EQ(declareParams(), PF_Err_NONE);

    const PF_ParamDef& preset = param(kParamPreset);
    EXPECT_EQ(preset.param_type, PF_Param_POPUP);
    EXPECT_EQ(preset.u.pd.num_choices, 12);
    EXPECT_EQ(preset.u.pd.value, 1);
    EXPECT_EQ(preset.u.pd.dephault, 1);
    EXPECT_EQ(std::string(preset.u.pd.u.namesptr).rfind("Simple Contours|Abstract|", 0), 0u);
    EXPECT_EQ(preset.flags, PF_ParamFlag_SUPERVISE | PF_ParamFlag_CANNOT_TIME_VARY);
    EXPECT_EQ(param(kParamEdgeTimeMode).u.pd.value, 2);
    EXPECT_STREQ(param(kParamEdgeTimeMode).u.pd.u.namesptr, "Repeat Last|Wrap|Mirror");

    const PF_ParamDef& length = param(kParamLineStyleLength);
    EXPECT_EQ(length.param_type, PF_Param_FIX_SLIDER);
    // PF_Fixed is 16.16 fixed point: 2 << 16 is 2.0 and 64 << 16 is 64.0.
    EXPECT_EQ(length.u.fd.value, 2 << 16);
    EXPECT_EQ(length.u.fd.valid_min, 2 << 16);
    EXPECT_EQ(length.u.fd.slider_max, 64 << 16);
    EXPECT_EQ(param(kParamLightingCoverage).u.fd.display_flags, PF_ValueDisplayFlag_PERCENT);

    const PF_ParamDef& seconds = param(kParamTimeStepSeconds);
    EXPECT_EQ(seconds.param_type, PF_Param_FLOAT_SLIDER);
    // The float slider's value is a double, compared with the double -0.05, while dephault and
    // curve_tolerance are floats compared with float literals.
    EXPECT_EQ(seconds.u.fs_d.value, -0.05);
    EXPECT_EQ(seconds.u.fs_d.dephault, -0.05f);
    EXPECT_EQ(seconds.u.fs_d.precision, 3);
    EXPECT_EQ(seconds.flags, 0);
    EXPECT_EQ(seconds.u.fs_d.curve_tolerance, 0.05f);
    EXPECT_EQ(param(kParamWidth).flags, PF_ParamFlag_COLLAPSE_TWIRLY);
    EXPECT_EQ(param(kParamDetail).u.fs_d.precision, 0);

    const PF_ParamDef& mainColor = param(kParamMainColor);
    EXPECT_EQ(mainColor.param_type, PF_Param_COLOR);
    EXPECT_EQ(mainColor.u.cd.value.alpha, 255);
    EXPECT_EQ(mainColor.u.cd.dephault.red, 141);
    EXPECT_EQ(mainColor.u.cd.dephault.blue, 152);

    EXPECT_EQ(param(kParamCompositeOnOriginal).flags, PF_ParamFlag_CANNOT_INTERP);
    EXPECT_STREQ(param(kParamCompositeOnOriginal).u.bd.u.nameptr, "");
    EXPECT_EQ(param(kParamLightingAngle).param_type, PF_Param_ANGLE);
    // Ids 2 and 6 open and close the "Canny Edge Detection" group; the group end carries an empty
    // name.
    EXPECT_EQ(param(2).param_type, PF_Param_GROUP_START);
    EXPECT_STREQ(param(2).name, "Canny Edge Detection");
    EXPECT_EQ(param(6).param_type, PF_Param_GROUP_END);
    EXPECT_STREQ(param(6).name, "");
    EXPECT_STREQ(param(kParamSkipFrames).name, "Skip Frame(s)");
}

// verifyNumParams accepts a count one above the number of recorded ids, making room for the input
// layer: two ids pass with 3 and throw std::logic_error with 4 or 2. The registry is global, so it
// is cleared on both sides to keep other tests unaffected.
TEST(ParamRegistry, CountCheckComparesRecordedIdsWithTheReportedCount)
{
    clearParams();
    addParam(42);
    addParam(2);
    EXPECT_NO_THROW(verifyNumParams(3));
    EXPECT_THROW(verifyNumParams(4), std::logic_error);
    EXPECT_THROW(verifyNumParams(2), std::logic_error);
    clearParams();
}

// ---------------------------------------------------------------------------
// Reading values
// ---------------------------------------------------------------------------

class ParamValuesLoad : public RecordingHost {
protected:
    // Every test here starts from the fixture's default host, which shows the banner.
    void SetUp() override { ASSERT_EQ(declareParams(), PF_Err_NONE); }
};

// The conversions traced here: fixed values 6.99 → 6 (truncated) for smoothing but 2.5 → 3 for
// sketching steps; colour bytes divided by 255 (141 → 141/255); 1-based popup items become 0-based
// (2 → 1, 1 → 0); and the angle stays in 16.16.
TEST_F(ParamValuesLoad, ConvertsEachValueIntoTheEnginesUnits)
{
    setFixed(kParamImageSmoothing, 6.99);  // the fraction is dropped
    setFixed(kParamSketchingSteps, 2.5);   // rounded, halves up
    param(kParamMainColor).u.cd.value = PF_Pixel{255, 141, 144, 152};
    setPopup(kParamSteppingUnit, 2);        // "Frame"
    setPopup(kParamEdgeTimeMode, 1);        // "Repeat Last"
    setFloat(kParamHaloSize, 3.25);
    param(kParamLightingAngle).u.ad.value = 45 << 16;
    param(kParamCompositeOnOriginal).u.bd.value = 1;

    ParamValues v;
    // A parameter array with no pre-render extra is the Premiere Pro path, which reads values
    // straight from the array.
    LoadParamValues(&in, paramArray(), nullptr, &v);
    EXPECT_EQ(v.imageSmoothing, 6);
    EXPECT_EQ(v.sketchingSteps, 3);
    EXPECT_EQ(v.mainColor.alpha, 1.0f);
    EXPECT_EQ(v.mainColor.red, 141 / 255.0f);
    EXPECT_EQ(v.mainColor.green, 144 / 255.0f);
    EXPECT_EQ(v.mainColor.blue, 152 / 255.0f);
    EXPECT_EQ(v.steppingUnit, 1);
    EXPECT_EQ(v.edgeTimeMode, 0);
    EXPECT_EQ(v.haloSize, 3.25);
    EXPECT_EQ(v.lightingAngle, 45 << 16);
    EXPECT_EQ(v.compositeOnOriginal, 1);
    EXPECT_EQ(v.resolution, 100.0);
    EXPECT_EQ(v.widthBias, 0.0);
    // The table's defaults elsewhere.
    EXPECT_EQ(v.lowLimit, 150);
    EXPECT_EQ(v.highLimit, 500);
    EXPECT_EQ(v.width, 2.5);
    EXPECT_EQ(v.lineStyleLength, 2);
    EXPECT_EQ(v.blending, 0);
    EXPECT_EQ(v.timeStepSeconds, -0.05);
    EXPECT_EQ(v.ghostingOpacityFirst, 80.0);
    EXPECT_EQ(v.lightingWidthScale, 100.0);
}

TEST_F(ParamValuesLoad, StrengthRoundsToTheNearestFrameCountWithinTheRecordsThree)
{
    const struct {
        double strength;
        int expected;
    } cases[] = {{2.5, 3}, {0.5, 1}, {0.49, 0}, {3.0, 3}, {7.0, 3}, {-2.0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strength);
        setFixed(kParamGhostingStrength, c.strength);
        ParamValues v;
        LoadParamValues(&in, paramArray(), nullptr, &v);
        EXPECT_EQ(v.ghostingStrength, c.expected);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(v.ghostLayers[i] != nullptr, i < c.expected) << "ghost " << i;
        CleanupLayerParams(&in, array.data(), nullptr, &v, v.ghostingStrength);
        EXPECT_EQ(outstandingParams(), 0);
    }
}

TEST_F(ParamValuesLoad, StrengthZeroChecksOutNoFrame)
{
    ParamValues v;
    // Filling v with non-zero bytes shows that loading at strength zero clears ghostLayers and
    // ghostLayerDefs itself rather than leaving what was there.
    std::memset(&v, 0xCD, sizeof v);
    LoadParamValues(&in, paramArray(), nullptr, &v);
    EXPECT_TRUE(paramCheckoutOrder.empty());
    PF_ParamDef zero;
    std::memset(&zero, 0, sizeof zero);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v.ghostLayers[i], nullptr);
        EXPECT_EQ(std::memcmp(&v.ghostLayerDefs[i], &zero, sizeof zero), 0);
    }
}

// A null array with the pre-render extra is the After Effects path, where each value is checked
// out and back in. The expected order is given by id and mapped to indices, since the banner
// shifts them.
TEST_F(ParamValuesLoad, AfterEffectsChecksEachValueOutInOrderAndBackInAndRequestsTheGhosts)
{
    setFixed(kParamGhostingStrength, 3);
    setPopup(kParamSteppingUnit, 2);  // frames
    setFloat(kParamTimeStepFrames, -2);
    setPopup(kParamEdgeTimeMode, 1);  // Repeat Last
    const int readOrder[] = {3,  4,  5,  8,  22, 41, 10, 11, 12, 20, 21, 9,  35, 37, 29, 30, 31, 32, 23, 44, 24,
                             25, 26, 36, 38, 39, 13, 14, 15, 17, 16, 43, 46, 50, 51, 52, 53, 47, 48, 49};
    std::vector<PF_ParamIndex> expected;
    for (int id : readOrder)
        expected.push_back(getParamIndexFromId(id));

    ParamValues v;
    LoadParamValues(&in, nullptr, &preRenderExtra, &v);
    EXPECT_EQ(paramCheckoutOrder, expected);
    EXPECT_EQ(outstandingParams(), 0);
    ASSERT_EQ(layerRequests.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(layerRequests[i].index, 0);
        EXPECT_EQ(layerRequests[i].checkoutId, 1024 + i);
        // A frame is 1001 time units. A step of -2 frames puts ghost i at current_time - 2 * 1001
        // * (i + 1), for example 2002, 4004 and 6006 back for i = 0, 1, 2. Each request is against
        // index 0 with checkout ids 1024, 1025 and 1026.
        EXPECT_EQ(layerRequests[i].time, in.current_time - 2002 * (i + 1));
        EXPECT_EQ(v.ghostLayers[i], nullptr);  // the pixels come at render time
    }
}

TEST_F(ParamValuesLoad, AFailedValueCheckoutLeavesNothingCheckedOut)
{
    // The eleventh value checkout fails. It is still recorded, hence 11 entries. The error arrives
    // as a thrown int, every earlier checkout is released, and no ghost frame is requested.
    failParamCheckoutAt = 10;
    ParamValues v;
    try {
        LoadParamValues(&in, nullptr, &preRenderExtra, &v);
        FAIL() << "no error";
    } catch (int err) {
        EXPECT_EQ(err, paramCheckoutErr);
    }
    EXPECT_EQ(paramCheckoutOrder.size(), 11u);
    EXPECT_EQ(outstandingParams(), 0);
    EXPECT_TRUE(layerRequests.empty());
}

// On this path values come from the array, so the only checkouts are the ghost frames. The third
// fails, and the two already taken are checked back in before the error is thrown.
TEST_F(ParamValuesLoad, PremiereChecksEarlierGhostsBackInWhenALaterOneFails)
{
    setFixed(kParamGhostingStrength, 3);
    failParamCheckoutAt = 2;  // the third ghost frame
    ParamValues v;
    try {
        LoadParamValues(&in, paramArray(), nullptr, &v);
        FAIL() << "no error";
    } catch (int err) {
        EXPECT_EQ(err, paramCheckoutErr);
    }
    EXPECT_EQ(paramCheckouts, 2);
    EXPECT_EQ(outstandingParams(), 0);
}

TEST_F(ParamValuesLoad, GhostFramesAreHeldOnTheSkipGridAndBroughtIntoTheLayer)
{
    setFixed(kParamGhostingStrength, 3);
    setFloat(kParamSkipFrames, 1.0);   // every second frame
    setPopup(kParamEdgeTimeMode, 3);   // Mirror
    in.current_time = 2 * 1001;        // frame 2; ghosts at frames 1, 0, -1 -> held 0, 0, 0
    setFloat(kParamTimeStepSeconds, -1001.0 / 30000.0 * 1.5);  // 1.5 frames back
    ParamValues v;
    LoadParamValues(&in, paramArray(), nullptr, &v);
    // -1.5, -3, -4.5 frames from frame 2: 0.5, -1, -2.5 frames; held on the
    // two-frame grid toward zero: 0, 0, -2 frames; mirrored: 0, 0, 2.
    EXPECT_EQ(layerCheckoutTimes, (std::vector<A_long>{0, 0, 2002}));
    // Each ghost layer pointer refers into the same ParamValues' ghostLayerDefs entry, so the
    // pointers belong to v itself.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(v.ghostLayers[i], &v.ghostLayerDefs[i].u.ld);
    CleanupLayerParams(&in, array.data(), nullptr, &v, 3);
    EXPECT_EQ(outstandingParams(), 0);
}

// A NaN skip count and an infinite time step must not push the frame time or the ghost times out
// of range: the frame time stays the current time and each ghost time stays within [0,
// total_time).
TEST_F(ParamValuesLoad, ValuesThatAreNotNumbersReadWithoutHarm)
{
    setFixed(kParamGhostingStrength, 2);
    setFloat(kParamSkipFrames, std::nan(""));
    setFloat(kParamTimeStepSeconds, HUGE_VAL);
    ParamValues v;
    LoadParamValues(&in, paramArray(), nullptr, &v);
    EXPECT_TRUE(FrameTimeUsed(&v));
    EXPECT_EQ(GetFrameTime(&in, &v), in.current_time);
    ASSERT_EQ(layerCheckoutTimes.size(), 2u);
    for (A_long t : layerCheckoutTimes) {
        EXPECT_GE(t, 0);
        EXPECT_LT(t, in.total_time);
    }
    CleanupLayerParams(&in, array.data(), nullptr, &v, 2);
}

TEST_F(ParamValuesLoad, AShortParameterArrayIsRefused)
{
    PF_ParamDef** params = paramArray();
    // A null entry where a declared parameter should be makes loading throw an int.
    params[getParamIndexFromId(kParamDetail)] = nullptr;
    ParamValues v;
    EXPECT_THROW(LoadParamValues(&in, params, nullptr, &v), int);
    // Rebuilding the array restores the missing entry, so only the short num_params is left to be
    // refused.
    paramArray();
    in.num_params = 20;
    EXPECT_THROW(LoadParamValues(&in, array.data(), nullptr, &v), int);
}

}  // namespace
