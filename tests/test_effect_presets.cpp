// The "Preset" popup's twelve looks and the enable rules, sent through
// EffectMain as the user-changed and update-interface commands; the host's
// copy of the parameters changes only through PF_UpdateParamUI.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "paramTable.h"
#include "presets.h"
#include "support/InterfaceHost.h"

namespace {

// How a look value is stored in the definition: Fixed and Angle in 16.16, Hundredths and Float as
// the float slider's double, Popup as the 1-based item, Checkbox as 0 or 1.
enum Kind { Fixed, Hundredths, Float, Popup, Angle, Checkbox };

// Each entry a preset sets, with the value the user sees in each look
// (popup items by number, the checkbox as 0 / 1, angles in degrees).
struct PresetEntry {
    // The parameter id the preset writes.
    int id;
    // Picks the union member and the scaling expectValue checks against.
    Kind kind;
    // One value per preset item, indexed by item - 1.
    double look[12];
};

// clang-format off
const PresetEntry kLooks[34] = {
    { 3, Fixed,      {6, 6, 2, 6, 6, 0, 0, 6, 5, 5, 6, 1}},
    { 4, Fixed,      {150, 340, 130, 130, 130, 240, 240, 120, 120, 210, 170, 170}},
    { 5, Fixed,      {500, 250, 200, 200, 200, 40, 40, 810, 140, 130, 0, 0}},
    { 8, Hundredths, {2.5, 2.5, 1.8, 2, 6.9, 4.1, 4.1, 1.95, 2, 1.95, 2.15, 2.15}},
    { 9, Fixed,      {0, 128, 24, 24, 50, 0, 0, 0, 240, 244, 0, 0}},
    {10, Fixed,      {10, 18, 3, 6, 6, 0, 3, 3, 6, 6, 1, 0}},
    {11, Fixed,      {0, 0, 2, 2, 0, 3, 0, 0, 0, 2, 16, 0}},
    {12, Float,      {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 67}},
    {13, Popup,      {1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1}},
    {14, Fixed,      {2, 2, 2, 2, 2, 2, 2, 8, 2, 2, 2, 2}},
    {16, Float,      {50, 50, 50, 50, 0, 0, 0, 0, 0, 0, 100, 100}},
    {17, Float,      {0, 0, 0, 0, 100, 100, 100, 100, 0, 0, 100, 100}},
    {21, Float,      {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}},
    {22, Float,      {0, 0, 100, 5, 0, 0, 0, 0, 0, 0, 50, 0}},
    {23, Fixed,      {60, 60, 100, 100, 100, 100, 100, 100, 100, 100, 60, 60}},
    {24, Angle,      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {26, Float,      {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}},
    {29, Fixed,      {0, 0, 1, 4, 0, 0, 3, 1, 3, 0, 3, 1}},
    {30, Fixed,      {1, 1, 1, 4, 1, 1, 12, 15, 6, 6, 9, 3}},
    {32, Float,      {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}},
    {41, Float,      {0, 0, 0, 0, 0, 0, 32, 32, 50, 42, 100, 5}},
    {43, Float,      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}},
    {35, Float,      {0, 15, 100, 50, 100, 100, 100, 43, 43, 43, 5, 42}},
    {36, Float,      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {37, Hundredths, {0.08, 0.08, 5.8, 5.8, 5.8, 8, 8, 6, 6, 7.5, 8, 8}},
    {38, Checkbox,   {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
    {39, Popup,      {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1}},
    {46, Fixed,      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {48, Float,      {80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80}},
    {49, Float,      {50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50}},
    {50, Popup,      {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {51, Hundredths, {-0.05, -0.05, -0.05, -0.05, -0.05, -0.05, -0.05, -0.05, -0.05, -0.05, -0.05, -0.05}},
    {52, Hundredths, {-2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2}},
    {53, Popup,      {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
};
// clang-format on

class Presets : public InterfaceHost {
protected:
    // Each preset entry's value is overwritten with 0x11 bytes, so even a look value equal to the
    // declared default shows up as written by the preset.
    void SetUp() override
    {
        ASSERT_EQ(declareParams(), PF_Err_NONE);
        // Something other than every look's value, to see each one written.
        for (const PresetEntry& e : kLooks)
            change(e.id, [](PF_ParamDef& def) { std::memset(&def.u, 0x11, sizeof def.u); });
    }

    // Sets the popup in the host's copy, then sends the user-changed command naming Preset's
    // index, as the host does after the user picks an item.
    PF_Err choose(int item)
    {
        change(kParamPreset, [item](PF_ParamDef& def) { def.u.pd.value = item; });
        PF_UserChangedParamExtra extra{getParamIndexFromId(kParamPreset)};
        return send(PF_Cmd_USER_CHANGED_PARAM, &extra);
    }

    // Compares the whole value union byte for byte, so any write to it counts as a change, even
    // one that leaves the value equal.
    bool sameValue(int id, const std::vector<PF_ParamDef>& before) const
    {
        const PF_ParamDef now = held(id);
        return std::memcmp(&now.u, &before[getParamIndexFromId(id)].u, sizeof now.u) == 0;
    }

    // Fixed and Angle values are scaled by 65536 and truncated: 2.5 becomes 163840 and 45 degrees
    // becomes 2949120. Hundredths values are compared as plain doubles, exactly as Float values
    // are.
    static void expectValue(const PresetEntry& e, const PF_ParamDef& def, double v)
    {
        switch (e.kind) {
        case Fixed: EXPECT_EQ(def.u.fd.value, static_cast<PF_Fixed>(v * 65536)); break;
        case Hundredths:
        case Float: EXPECT_EQ(def.u.fs_d.value, v); break;
        case Popup: EXPECT_EQ(def.u.pd.value, static_cast<A_long>(v)); break;
        case Angle: EXPECT_EQ(def.u.ad.value, static_cast<A_long>(v * 65536)); break;
        case Checkbox: EXPECT_EQ(def.u.bd.value, static_cast<A_long>(v)); break;
        }
    }
};

// For each of the twelve items the snapshot is restored first, so one look cannot satisfy the next
// by leftover values. Each written entry must also keep PF_ParamFlag_COLLAPSE_TWIRLY. Every suite
// acquired must be released again, so none may still be held.
TEST_F(Presets, EachLookLeavesTheHostHoldingItsValuesAndNothingElseChanged)
{
    std::set<int> inTable;
    for (const PresetEntry& e : kLooks)
        inTable.insert(e.id);
    const std::vector<PF_ParamDef> before = list.params();
    for (int item = 1; item <= 12; ++item) {
        SCOPED_TRACE(item);
        list.setParams(before);
        ASSERT_EQ(choose(item), PF_Err_NONE);
        for (const PresetEntry& e : kLooks) {
            SCOPED_TRACE(e.id);
            expectValue(e, held(e.id), e.look[item - 1]);
            EXPECT_NE(held(e.id).flags & PF_ParamFlag_COLLAPSE_TWIRLY, 0);
        }
        // The colours, "Line Style Phase", "Lighting Width Scale", the popup
        // itself and the banner keep their values.
        for (const auto& entry : paramIdToIndex) {
            if (inTable.count(entry.first) != 0)
                continue;
            const PF_ParamDef now = list.param(entry.second);
            PF_ParamDef was = before[static_cast<std::size_t>(entry.second)];
            // choose() itself set the popup, so that one value is expected to differ from the
            // snapshot.
            if (entry.first == kParamPreset)
                was.u.pd.value = item;
            EXPECT_EQ(std::memcmp(&now.u, &was.u, sizeof now.u), 0) << "id " << entry.first;
        }
        EXPECT_EQ(host.suitesHeld(), 0);
    }
}

// The values in the command's own array must be marked PF_ChangeFlag_CHANGED_VALUE, shown here for
// the last look, 12.
TEST_F(Presets, TheCommandArrayCarriesTheChangeFlagOfEveryValueWritten)
{
    ASSERT_EQ(choose(12), PF_Err_NONE);
    for (const PresetEntry& e : kLooks) {
        const PF_ParamDef& def = command[static_cast<std::size_t>(getParamIndexFromId(e.id))];
        EXPECT_EQ(def.uu.change_flag, PF_ChangeFlag_CHANGED_VALUE) << e.id;
    }
}

// Items 0, 13 and -1 lie outside 1..12 and are accepted without error, but no entry's value may
// change.
TEST_F(Presets, AnItemOutsideTheListOrAnotherParameterAppliesNoLook)
{
    const std::vector<PF_ParamDef> before = list.params();
    for (int item : {0, 13, -1}) {
        list.setParams(before);
        EXPECT_EQ(choose(item), PF_Err_NONE) << item;
        for (const PresetEntry& e : kLooks)
            EXPECT_TRUE(sameValue(e.id, before)) << e.id;
    }
    // A user change of "Width" with "Preset" at a real look only applies the
    // enable rules.
    list.setParams(before);
    change(kParamPreset, [](PF_ParamDef& def) { def.u.pd.value = 3; });
    PF_UserChangedParamExtra extra{getParamIndexFromId(kParamWidth)};
    EXPECT_EQ(send(PF_Cmd_USER_CHANGED_PARAM, &extra), PF_Err_NONE);
    for (const PresetEntry& e : kLooks)
        EXPECT_TRUE(sameValue(e.id, before)) << e.id;
    // The rules ran: the stepping unit, not "Second", leaves only the frames step.
    EXPECT_EQ(held(kParamTimeStepSeconds).ui_flags, PF_PUI_DISABLED);
}

// The first update leaves the rules applied, so the next push counted is the look's first. After
// that push fails, no further push is tried, yet every entry in the command array still holds look
// 8's values.
TEST_F(Presets, AFailedPushStopsPushesButNotWrites)
{
    // The rules have nothing to do once applied; then the first push of the
    // look fails.
    ASSERT_EQ(send(PF_Cmd_UPDATE_PARAMS_UI), PF_Err_NONE);
    const long ruleCalls = list.updateCalls();
    list.failUpdateAt(ruleCalls, 1234);
    EXPECT_EQ(choose(8), 1234);
    EXPECT_EQ(list.updateCalls(), ruleCalls + 1);
    for (const PresetEntry& e : kLooks)
        expectValue(e, command[static_cast<std::size_t>(getParamIndexFromId(e.id))], e.look[7]);
    EXPECT_EQ(host.suitesHeld(), 0);
}

// ---------------------------------------------------------------------------
// Enable rules
// ---------------------------------------------------------------------------
class EnableRules : public InterfaceHost {
protected:
    void SetUp() override { ASSERT_EQ(declareParams(), PF_Err_NONE); }

    // Stores v as 16.16 fixed point, truncated toward zero.
    void setFixed(int id, double v)
    {
        change(id, [v](PF_ParamDef& def) { def.u.fd.value = static_cast<PF_Fixed>(v * 65536); });
    }
    void setPopup(int id, int item)
    {
        change(id, [item](PF_ParamDef& def) { def.u.pd.value = item; });
    }
    // Greyed means ui_flags is exactly PF_PUI_DISABLED, with no other interface flag set.
    bool greyed(int id) const { return held(id).ui_flags == PF_PUI_DISABLED; }
};

// The first update pushes thirteen entries: the two dash parameters, the four sketch parameters
// and the seven ghosting parameters. Greying Phase keeps its collapse flag. A repeat update pushes
// nothing. Switching to line style 2 pushes just the two dash entries back to shown.
TEST_F(EnableRules, SolidGreysTheDashParametersOnceAndASecondUpdateChangesNothing)
{
    // As declared: "Solid", no sketching, no ghosting, everything shown.
    ASSERT_EQ(send(PF_Cmd_UPDATE_PARAMS_UI), PF_Err_NONE);
    EXPECT_TRUE(greyed(kParamLineStyleLength));
    EXPECT_TRUE(greyed(kParamLineStylePhase));
    EXPECT_EQ(held(kParamLineStylePhase).flags, PF_ParamFlag_COLLAPSE_TWIRLY);
    const std::vector<PF_ParamIndex> first = list.updated();
    EXPECT_EQ(first.front(), getParamIndexFromId(kParamLineStyleLength));
    EXPECT_EQ(first[1], getParamIndexFromId(kParamLineStylePhase));
    EXPECT_EQ(first.size(), 2u + 4u + 7u);

    ASSERT_EQ(send(PF_Cmd_UPDATE_PARAMS_UI), PF_Err_NONE);
    EXPECT_EQ(list.updated().size(), first.size());

    setPopup(kParamLineStyle, 2);
    ASSERT_EQ(send(PF_Cmd_UPDATE_PARAMS_UI), PF_Err_NONE);
    EXPECT_FALSE(greyed(kParamLineStyleLength));
    EXPECT_FALSE(greyed(kParamLineStylePhase));
    EXPECT_EQ(list.updated().size(), first.size() + 2);
}

// The cases run one after another on the same values, so each update must also restore what the
// previous case greyed. For example, the 0.5 case keeps strength 0 from the case before it.
TEST_F(EnableRules, DriversGreyOutWhatHasNoEffect)
{
    const int ghosting[] = {kParamGhostingColor, kParamGhostingOpacityFirst, kParamGhostingOpacityLast,
                            kParamSteppingUnit, kParamTimeStepSeconds, kParamTimeStepFrames, kParamEdgeTimeMode};
    const int sketch[] = {kParamSketchSmoothing, kParamSketchColor, kParamSketchOpacity, kParamSketchSourceColorMix};
    struct Case {
        const char* name;
        double strength;
        int steppingUnit;
        double sketchingSteps;
        std::set<int> greyedOut;  // among the ghosting and sketch parameters
    };
    const Case cases[] = {
        {"Strength 2.6 rounds to 3", 2.6, 1, 1, {kParamTimeStepFrames}},
        {"Strength 1.4 rounds to 1", 1.4, 1, 1, {kParamGhostingOpacityLast, kParamTimeStepFrames}},
        {"Frame unit", 3, 2, 1, {kParamTimeStepSeconds}},
        {"Strength 0.4 rounds to 0", 0.4, 2, 1, {ghosting, ghosting + 7}},
        {"Sketching Steps 0.5 rounds to 1", 0, 1, 0.5, {ghosting, ghosting + 7}},
        {"Sketching Steps 0.4 rounds to 0", 3, 1, 0.4,
         {kParamTimeStepFrames, kParamSketchSmoothing, kParamSketchColor, kParamSketchOpacity,
          kParamSketchSourceColorMix}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setFixed(kParamGhostingStrength, c.strength);
        setPopup(kParamSteppingUnit, c.steppingUnit);
        setFixed(kParamSketchingSteps, c.sketchingSteps);
        ASSERT_EQ(send(PF_Cmd_UPDATE_PARAMS_UI), PF_Err_NONE);
        for (int id : ghosting)
            EXPECT_EQ(greyed(id), c.greyedOut.count(id) == 1) << id;
        for (int id : sketch)
            EXPECT_EQ(greyed(id), c.greyedOut.count(id) == 1) << id;
        // A second update finds every rule satisfied.
        const long calls = list.updateCalls();
        ASSERT_EQ(send(PF_Cmd_UPDATE_PARAMS_UI), PF_Err_NONE);
        EXPECT_EQ(list.updateCalls(), calls);
    }
}

// From strength 3, which greys the frames step, dropping to 0 costs exactly seven pushes, one per
// ghosting parameter. Changing the stepping unit adds no time-step push of its own.
TEST_F(EnableRules, StrengthZeroSkipsTheLaterRules)
{
    setFixed(kParamGhostingStrength, 3);
    ASSERT_EQ(send(PF_Cmd_UPDATE_PARAMS_UI), PF_Err_NONE);
    ASSERT_TRUE(greyed(kParamTimeStepFrames));
    const long calls = list.updateCalls();
    setFixed(kParamGhostingStrength, 0.4);
    setPopup(kParamSteppingUnit, 2);  // would flip the time steps if rule 5 ran
    ASSERT_EQ(send(PF_Cmd_UPDATE_PARAMS_UI), PF_Err_NONE);
    EXPECT_EQ(list.updateCalls(), calls + 7);
}

TEST_F(EnableRules, AFailedPushStopsFurtherPushesButNotChanges)
{
    // The very first push fails: its error is returned and no second push is attempted.
    list.failUpdateAt(0, 77);
    EXPECT_EQ(send(PF_Cmd_UPDATE_PARAMS_UI), 77);
    EXPECT_EQ(list.updateCalls(), 1);
    // All thirteen entries of the command's array changed all the same.
    for (int id : {kParamLineStyleLength, kParamLineStylePhase, kParamSketchSmoothing, kParamSketchSourceColorMix,
                   kParamGhostingColor, kParamEdgeTimeMode})
        EXPECT_EQ(command[static_cast<std::size_t>(getParamIndexFromId(id))].ui_flags, PF_PUI_DISABLED) << id;
    EXPECT_EQ(host.suitesHeld(), 0);
}

TEST_F(EnableRules, AMissingParamUtilsSuiteIs516OnlyWhenAnUpdateIsDue)
{
    // With the parameter utils suite refused, both commands fail while an interface update is due.
    // Once the rules are applied, a refused suite no longer matters, because with nothing to push
    // the suite is not needed.
    host.refuseSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3);
    EXPECT_EQ(send(PF_Cmd_UPDATE_PARAMS_UI), PF_Err_BAD_CALLBACK_PARAM);
    PF_UserChangedParamExtra extra{getParamIndexFromId(kParamPreset)};
    EXPECT_EQ(send(PF_Cmd_USER_CHANGED_PARAM, &extra), PF_Err_BAD_CALLBACK_PARAM);
    host.resetFailures();
    ASSERT_EQ(send(PF_Cmd_UPDATE_PARAMS_UI), PF_Err_NONE);
    host.refuseSuite(kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3);
    EXPECT_EQ(send(PF_Cmd_UPDATE_PARAMS_UI), PF_Err_NONE);  // nothing to push
    EXPECT_EQ(host.suitesHeld(), 0);
}

// Each refused record must fail with PF_Err_BAD_CALLBACK_PARAM: a null parameter array, a
// user-changed command with no extra record, and a num_params shorter than the registry's indices.
TEST_F(EnableRules, BadRecordsFromTheHostAreRefused)
{
    EXPECT_EQ(EffectMain(PF_Cmd_UPDATE_PARAMS_UI, &in, &out, nullptr, nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(send(PF_Cmd_USER_CHANGED_PARAM, nullptr), PF_Err_BAD_CALLBACK_PARAM);
    PF_ParamDef** array = commandArray();
    in.num_params = 10;  // shorter than the registry's indices
    EXPECT_EQ(EffectMain(PF_Cmd_UPDATE_PARAMS_UI, &in, &out, array, nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM);
    // Before any parameter set-up no id is known: the input layer is never written.
    clearParams();
    // With the registry cleared, every lookup answers 0. The update is refused and entry 0 of the
    // command array stays byte-identical to the host's input layer.
    EXPECT_EQ(send(PF_Cmd_UPDATE_PARAMS_UI), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(std::memcmp(&command[0], &list.params()[0], sizeof(PF_ParamDef)), 0);
}

}  // namespace
