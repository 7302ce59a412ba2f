// The parameters as the loaded module declares them to the host, field by
// field, for each host and interface version; a refused entry; and how the
// module reads the values back at render time (the indices it checks out,
// in order, after one set-up or several).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "support/ModuleHost.h"

namespace {

using vorlith::host::EffectHost;
using vorlith::host::EffectHostOptions;
using vorlith::host::EffectParam;
using vorlith::host::FrameReport;
using vorlith::host::HostApp;
using vorlith::host::HostCall;
using vorlith::host::HostCallKind;
using vorlith::host::HostWorld;

// Kind selects which part of a declared PF_ParamDef ExpectRow compares against a row. Group
// markers check only the param type. Popup and Colour rows reuse the numeric columns for item
// count and channels.
enum Kind { Popup, GroupStart, GroupEnd, Fixed, Float, Angle, Colour, Checkbox };

// Short names for the flag bits so each kTable row fits on one line. A row's flags must equal the
// module's d.flags exactly, so the combination written in a row is the whole set the module
// declares for that entry.
constexpr A_long SUPERVISE = PF_ParamFlag_SUPERVISE;
constexpr A_long CANNOT_TIME_VARY = PF_ParamFlag_CANNOT_TIME_VARY;
constexpr A_long COLLAPSE = PF_ParamFlag_COLLAPSE_TWIRLY;
constexpr A_long CANNOT_INTERP = PF_ParamFlag_CANNOT_INTERP;
// PCT marks rows whose sliders show as percentages. ExpectRow turns it into
// PF_ValueDisplayFlag_PERCENT, and expects 0 in display_flags for a row without it.
constexpr bool PCT = true;

// The effect's parameter table, in the order of adding. For popups min is
// the item count and def the 1-based default item; for colours min/max/def
// hold red, green and blue.
struct Row {
    // id is compared with uu.id, and it is what the ValueReads tests map indices back to. Ids do
    // not follow table order (44 sits between 23 and 24, 42 comes first). The table position, not
    // the id, sets the parameter's index.
    A_long id;
    const char* name;
    Kind kind;
    // For sliders these are the valid range and the default, compared through Fix or float
    // depending on kind. Angle, Checkbox and group rows carry zeros here that ExpectRow never
    // reads.
    double min, max, def;
    // Display precision, compared only for Fixed and Float rows.
    int decimals;
    bool percent;
    // Compared whole against d.flags for every kind, group markers included.
    A_long flags;
    // The popup's item names joined by '|', compared as one string against namesptr. Null for
    // every other kind and never read for them.
    const char* items;
};

// ExpectRow walks this table position by position, so rows must stay in the module's adding order.
// An inserted or moved row shifts the check of every later entry. "Source Color Mix" appears twice
// (ids 22 and 41), which is why the name lookups below need a group path.
const Row kTable[] = {
    {42, "Preset", Popup, 12, 0, 1, 0, false, SUPERVISE | CANNOT_TIME_VARY,
     "Simple Contours|Abstract|Abstract Halo|Pencil Overdrawn|Strokes #1|Strokes #2 Overlay|Abstract "
     "Impressionist|Dashes|Just Outline|Very Minimalist|Extreme Organic|Polygonal"},
    {2, "Canny Edge Detection", GroupStart, 0, 0, 0, 0, false, 0, nullptr},
    {3, "Image Smoothing", Fixed, 0, 20, 6, 0, false, 0, nullptr},
    {4, "Low Limit", Fixed, 0, 2000, 150, 0, false, 0, nullptr},
    {5, "High Limit", Fixed, 0, 2000, 500, 0, false, 0, nullptr},
    {6, "", GroupEnd, 0, 0, 0, 0, false, 0, nullptr},
    {7, "Curve Style", GroupStart, 0, 0, 0, 0, false, 0, nullptr},
    {8, "Width", Float, 0.25, 100, 2.5, 2, false, COLLAPSE, nullptr},
    {9, "Minimum Length", Fixed, 0, 500, 0, 0, false, 0, nullptr},
    {10, "Smoothing", Fixed, 0, 64, 10, 0, false, 0, nullptr},
    {11, "Additional Smoothing", Fixed, 0, 16, 0, 0, false, 0, nullptr},
    {12, "Detail", Float, 0, 100, 100, 0, PCT, COLLAPSE, nullptr},
    {13, "Line Style", Popup, 2, 0, 1, 0, false, 0, "Solid|Dashed"},
    {14, "Line Style Length", Fixed, 2, 64, 2, 0, false, 0, nullptr},
    {15, "Line Style Phase", Angle, 0, 0, 0, 0, false, COLLAPSE, nullptr},
    {16, "Line Ending Length", Float, 0, 100, 50, 2, PCT, COLLAPSE, nullptr},
    {17, "Line Ending Width", Float, 0, 100, 0, 2, PCT, COLLAPSE, nullptr},
    {18, "", GroupEnd, 0, 0, 0, 0, false, 0, nullptr},
    {19, "Main Contour", GroupStart, 0, 0, 0, 0, false, 0, nullptr},
    {20, "Main Color", Colour, 141, 144, 152, 0, false, 0, nullptr},
    {21, "Main Opacity", Float, 0, 100, 100, 1, PCT, COLLAPSE, nullptr},
    {22, "Source Color Mix", Float, 0, 100, 0, 2, PCT, COLLAPSE, nullptr},
    {23, "Lighting Coverage", Fixed, 0, 100, 60, 0, PCT, 0, nullptr},
    {44, "Lighting Width Scale", Float, 10, 300, 100, 2, PCT, COLLAPSE, nullptr},
    {24, "Lighting Angle", Angle, 0, 0, 0, 0, false, COLLAPSE, nullptr},
    {25, "Lighting Color", Colour, 205, 168, 30, 0, false, 0, nullptr},
    {26, "Lighting Opacity", Float, 0, 100, 100, 1, PCT, COLLAPSE, nullptr},
    {27, "", GroupEnd, 0, 0, 0, 0, false, 0, nullptr},
    {28, "Sketch Contour", GroupStart, 0, 0, 0, 0, false, 0, nullptr},
    {29, "Sketching Steps", Fixed, 0, 4, 0, 0, false, 0, nullptr},
    {30, "Sketch Smoothing", Fixed, 1, 50, 1, 0, false, 0, nullptr},
    {31, "Sketch Color", Colour, 77, 77, 77, 0, false, 0, nullptr},
    {32, "Sketch Opacity", Float, 0, 100, 100, 1, PCT, COLLAPSE, nullptr},
    {41, "Source Color Mix", Float, 0, 100, 0, 2, PCT, COLLAPSE, nullptr},
    {33, "", GroupEnd, 0, 0, 0, 0, false, 0, nullptr},
    {45, "Ghosting", GroupStart, 0, 0, 0, 0, false, 0, nullptr},
    {46, "Strength", Fixed, 0, 3, 0, 0, false, 0, nullptr},
    {47, "Color", Colour, 92, 24, 164, 0, false, 0, nullptr},
    {48, "Opacity (first)", Float, 0, 100, 80, 1, PCT, COLLAPSE, nullptr},
    {49, "Opacity (last)", Float, 0, 100, 50, 1, PCT, COLLAPSE, nullptr},
    {50, "Stepping Unit", Popup, 2, 0, 1, 0, false, 0, "Second|Frame"},
    {51, "Time Step [seconds]", Float, -5, 5, -0.05, 3, false, 0, nullptr},
    {52, "Time Step [frames]", Float, -256, 256, -2, 1, false, 0, nullptr},
    {53, "Edge Time Mode", Popup, 3, 0, 2, 0, false, 0, "Repeat Last|Wrap|Mirror"},
    {54, "", GroupEnd, 0, 0, 0, 0, false, 0, nullptr},
    {34, "Rendering", GroupStart, 0, 0, 0, 0, false, 0, nullptr},
    {43, "Skip Frame(s)", Float, 0, 30, 0, 1, false, COLLAPSE, nullptr},
    {35, "Halo Main", Float, 0, 100, 0, 1, PCT, COLLAPSE, nullptr},
    {36, "Halo Highlight Bias", Float, 0, 100, 0, 1, PCT, COLLAPSE, nullptr},
    {37, "Halo Size", Float, 0, 8, 8, 1, false, COLLAPSE, nullptr},
    {38, "Composite On Original", Checkbox, 0, 0, 0, 0, false, CANNOT_INTERP, nullptr},
    {39, "Blending", Popup, 2, 0, 1, 0, false, 0, "Normal|Additive"},
    {40, "", GroupEnd, 0, 0, 0, 0, false, 0, nullptr},
};
// The count comes from the array, and the static_assert pins it at 53, so a row added or removed
// without updating the assert fails to compile.
constexpr int kTableRows = sizeof kTable / sizeof kTable[0];
static_assert(kTableRows == 53, "the table has 53 entries");

// The order in which the values are read for one frame, by id.
const std::vector<A_long> kReadOrder = {3,  4,  5,  8,  22, 41, 10, 11, 12, 20, 21, 9,  35, 37,
                                        29, 30, 31, 32, 23, 44, 24, 25, 26, 36, 38, 39, 13, 14,
                                        15, 17, 16, 43, 46, 50, 51, 52, 53, 47, 48, 49};

// Converts to 16.16 fixed point by scaling by 65536 and rounding to nearest, e.g. Low Limit's
// default 150 becomes 9830400.
PF_Fixed Fix(double v)
{
    return static_cast<PF_Fixed>(std::lround(v * 65536.0));
}

// Checks one declared entry against its row: the fields every kind shares first, then the union
// member for the kind. Each ASSERT on param_type returns from this void helper before the union is
// read through the wrong member, so a type mismatch reports once.
void ExpectRow(const Row& row, const PF_ParamDef& d)
{
    EXPECT_EQ(d.uu.id, row.id);
    EXPECT_STREQ(d.name, row.name);
    EXPECT_EQ(d.flags, row.flags);
    // No table entry declares ui flags or a ui size; only the banner entry, checked in the test
    // below, has them.
    EXPECT_EQ(d.ui_flags, 0);
    EXPECT_EQ(d.ui_width, 0);
    EXPECT_EQ(d.ui_height, 0);
    const PF_ValueDisplayFlags display = row.percent ? PF_ValueDisplayFlag_PERCENT : 0;
    switch (row.kind) {
    case GroupStart:
        EXPECT_EQ(d.param_type, PF_Param_GROUP_START);
        break;
    case GroupEnd:
        EXPECT_EQ(d.param_type, PF_Param_GROUP_END);
        break;
    case Popup:
        ASSERT_EQ(d.param_type, PF_Param_POPUP);
        // Popup rows keep their item count in min. Both the default and the current value must
        // equal the 1-based default item, e.g. Edge Time Mode's 2, "Wrap".
        EXPECT_EQ(d.u.pd.num_choices, row.min);
        EXPECT_EQ(d.u.pd.dephault, row.def);
        EXPECT_EQ(d.u.pd.value, row.def);
        ASSERT_NE(d.u.pd.u.namesptr, nullptr);
        EXPECT_STREQ(d.u.pd.u.namesptr, row.items);
        break;
    case Fixed:
        ASSERT_EQ(d.param_type, PF_Param_FIX_SLIDER);
        // Fixed sliders declare identical valid and slider ranges, both in 16.16, e.g. Low Limit
        // 0..2000 becomes 0..131072000.
        EXPECT_EQ(d.u.fd.valid_min, Fix(row.min));
        EXPECT_EQ(d.u.fd.valid_max, Fix(row.max));
        EXPECT_EQ(d.u.fd.slider_min, Fix(row.min));
        EXPECT_EQ(d.u.fd.slider_max, Fix(row.max));
        EXPECT_EQ(d.u.fd.dephault, Fix(row.def));
        EXPECT_EQ(d.u.fd.value, Fix(row.def));
        EXPECT_EQ(d.u.fd.precision, row.decimals);
        EXPECT_EQ(d.u.fd.display_flags, display);
        // STREQ tells a null pointer from "", so these fields must point at empty strings.
        EXPECT_STREQ(d.u.fd.value_str, "");
        EXPECT_STREQ(d.u.fd.value_desc, "");
        break;
    case Float:
        ASSERT_EQ(d.param_type, PF_Param_FLOAT_SLIDER);
        // Limits and default are stored as float, so the row's double is narrowed the same way
        // before an exact comparison, e.g. Width's 0.25.
        EXPECT_EQ(d.u.fs_d.valid_min, float(row.min));
        EXPECT_EQ(d.u.fs_d.valid_max, float(row.max));
        EXPECT_EQ(d.u.fs_d.slider_min, float(row.min));
        EXPECT_EQ(d.u.fs_d.slider_max, float(row.max));
        EXPECT_EQ(d.u.fs_d.dephault, float(row.def));
        EXPECT_EQ(d.u.fs_d.value, row.def);  // the double default, -0.05 included
        EXPECT_EQ(d.u.fs_d.precision, row.decimals);
        EXPECT_EQ(d.u.fs_d.display_flags, display);
        // Every float slider declares a curve tolerance of 0.05f, no fs_flags and zero phase.
        EXPECT_EQ(d.u.fs_d.curve_tolerance, 0.05f);
        EXPECT_EQ(d.u.fs_d.fs_flags, 0u);
        EXPECT_EQ(d.u.fs_d.phase, 0.0);
        EXPECT_STREQ(d.u.fs_d.value_desc, "");
        break;
    case Angle:
        // Angle entries are checked for an all-zero value, default and valid range; the row's
        // numeric columns are not used.
        ASSERT_EQ(d.param_type, PF_Param_ANGLE);
        EXPECT_EQ(d.u.ad.value, 0);
        EXPECT_EQ(d.u.ad.dephault, 0);
        EXPECT_EQ(d.u.ad.valid_min, 0);
        EXPECT_EQ(d.u.ad.valid_max, 0);
        break;
    case Colour: {
        ASSERT_EQ(d.param_type, PF_Param_COLOR);
        // The expected colour is opaque (alpha 255) with red, green and blue taken from min, max
        // and def, e.g. Main Color 141, 144, 152. PF_Pixel is a plain C struct with no ==, so the
        // current value and the default are compared channel by channel.
        const PF_Pixel expected{255, A_u_char(row.min), A_u_char(row.max), A_u_char(row.def)};
        for (const PF_Pixel& c : {d.u.cd.value, d.u.cd.dephault}) {
            EXPECT_EQ(c.alpha, expected.alpha);
            EXPECT_EQ(c.red, expected.red);
            EXPECT_EQ(c.green, expected.green);
            EXPECT_EQ(c.blue, expected.blue);
        }
        break;
    }
    case Checkbox:
        ASSERT_EQ(d.param_type, PF_Param_CHECKBOX);
        // The checkbox starts unchecked, and its nameptr must be non-null and point at an empty
        // label.
        EXPECT_EQ(d.u.bd.value, 0);
        EXPECT_EQ(d.u.bd.dephault, 0);
        ASSERT_NE(d.u.bd.u.nameptr, nullptr);
        EXPECT_STREQ(d.u.bd.u.nameptr, "");
        break;
    }
}

// One host configuration. banner says whether the module adds a banner entry ahead of the table;
// bannerName and bannerUiFlags are what that entry must then declare.
struct HostCase {
    const char* what;
    HostApp app;
    PF_SpecVersion version;
    bool banner;
    const char* bannerName;
    A_long bannerUiFlags;
};

// After Effects 13.27 and 13.23 get the banner, with different names and ui flags; 13.8 and
// Premiere Pro do not. So index 1 holds either the banner or the Preset popup.
const HostCase kHosts[] = {
    {"After Effects 13.27", HostApp::AfterEffects, {13, 27}, true, "", PF_PUI_TOPIC},
    {"After Effects 13.23", HostApp::AfterEffects, {13, 23}, true, "About", PF_PUI_CONTROL},
    {"After Effects 13.8", HostApp::AfterEffects, {13, 8}, false, nullptr, 0},
    {"Premiere Pro", HostApp::PremierePro, {13, 27}, false, nullptr, 0},
};

// Copies only the application and version from a case; every other option keeps its default.
EffectHostOptions OptionsFor(const HostCase& c)
{
    EffectHostOptions options;
    options.app = c.app;
    options.version = c.version;
    return options;
}

using ParameterTable = ModuleTest;

TEST_F(ParameterTable, EveryEntryAsDeclaredForEachHost)
{
    for (const HostCase& c : kHosts) {
        SCOPED_TRACE(c.what);
        auto fx = Instance(OptionsFor(c));
        // Index 0 is the input layer. first is where the table starts: 2 when the banner takes
        // index 1, otherwise 1.
        const int first = c.banner ? 2 : 1;
        // paramCount and the count reported to the host include the layer, e.g. 55 with the
        // banner. The add calls leave the layer out: 54 with the banner, 53 without.
        ASSERT_EQ(fx->paramCount(), std::size_t(first + kTableRows));
        EXPECT_EQ(fx->reportedParamCount(), first + kTableRows);
        EXPECT_EQ(fx->addParamCalls(), first - 1 + kTableRows);
        EXPECT_EQ(fx->params()[0].type, PF_Param_LAYER);

        if (c.banner) {
            const PF_ParamDef& b = fx->params()[1].def;
            EXPECT_EQ(b.param_type, PF_Param_NO_DATA);
            EXPECT_EQ(b.uu.id, 1);
            EXPECT_STREQ(b.name, c.bannerName);
            EXPECT_EQ(b.ui_flags, c.bannerUiFlags);
            EXPECT_EQ(b.ui_width, 320);
            EXPECT_EQ(b.ui_height, 17);
            EXPECT_EQ(b.flags, 66);
            EXPECT_EQ(fx->registerUiCalls(), 1);
            const PF_CustomUIInfo& ui = fx->customUi();
            // The registered custom UI info must set events to 0xFF and leave every other field
            // zero. Clearing events in a copy lets a single AllZero call cover the rest.
            EXPECT_EQ(ui.events, 0xFF);
            PF_CustomUIInfo rest = ui;
            rest.events = 0;
            EXPECT_TRUE(AllZero(&rest, sizeof rest));
        } else {
            // Without the banner the module registers no custom UI at all.
            EXPECT_EQ(fx->registerUiCalls(), 0);
        }
        for (int p = 0; p < kTableRows; ++p) {
            SCOPED_TRACE(kTable[p].name);
            SCOPED_TRACE(kTable[p].id);
            // The p-th row is compared with the entry at first + p, so indices must run from first
            // with no gaps.
            const EffectParam& param = fx->params()[static_cast<std::size_t>(first + p)];
            EXPECT_EQ(param.index, first + p);
            ExpectRow(kTable[p], param.def);
        }
    }
}

TEST_F(ParameterTable, HostSeesNamesGroupsAndClampsValues)
{
    auto fx = Instance();
    // The two "Source Color Mix" entries are told apart by their group.
    EXPECT_THROW(fx->param("Source Color Mix"), std::invalid_argument);
    // A group-prefixed name picks the entry inside that group. The default host has the banner, so
    // table rows 21 and 33 sit at indices 23 and 35.
    EXPECT_EQ(fx->param("Main Contour/Source Color Mix").id, 22);
    EXPECT_EQ(fx->param("Sketch Contour/Source Color Mix").id, 41);
    EXPECT_EQ(fx->param("Main Contour/Source Color Mix").index, 23);
    EXPECT_EQ(fx->param("Sketch Contour/Source Color Mix").index, 35);
    // A group path also resolves a name that is unique anyway.
    EXPECT_EQ(fx->param("Ghosting/Color").id, 47);
    EXPECT_THROW(fx->param("No Such Parameter"), std::invalid_argument);

    const EffectParam& edge = fx->param("Edge Time Mode");
    // The host splits namesptr at '|' into popupItems; the value is the 1-based item number.
    EXPECT_EQ(edge.popupItems, (std::vector<std::string>{"Repeat Last", "Wrap", "Mirror"}));
    EXPECT_EQ(fx->value(edge.index), 2);  // "Wrap"

    struct Case {
        const char* name;
        double set;
        double expected;
    };
    // Out-of-range numbers clamp to the declared range: Strength 7 becomes 3, Width 0 becomes
    // 0.25. Popups clamp to 1 through their item count (9 becomes 3, 0 becomes 1), and the
    // checkbox turns 5 into 1. The angle keeps 725.5 unchanged.
    const Case cases[] = {
        {"Strength", 7.0, 3.0},           {"Strength", -1.0, 0.0},     {"Strength", 2.5, 2.5},
        {"Width", 0.0, 0.25},             {"Width", 1000.0, 100.0},    {"Time Step [seconds]", -9, -5},
        {"Edge Time Mode", 9.0, 3.0},     {"Edge Time Mode", 0.0, 1.0}, {"Composite On Original", 5, 1},
        {"Line Style Length", 0.0, 2.0},  {"Lighting Angle", 725.5, 725.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.set));
        fx->setValue(c.name, c.set);
        EXPECT_DOUBLE_EQ(fx->value(fx->param(c.name).index), c.expected);
    }
    // A colour entry takes no single number, and NaN throws rather than clamping.
    EXPECT_THROW(fx->setValue("Main Color", 1.0), std::invalid_argument);
    EXPECT_THROW(fx->setValue("Width", std::nan("")), std::invalid_argument);
}

// ---------------------------------------------------------------------------
// What the module checks out, observed at render time
// ---------------------------------------------------------------------------
class ValueReads : public ModuleTest {
protected:
    // Renders frame 5 of a small clip and returns what the host saw.
    FrameReport RenderFrame(const EffectHost& fx, A_long frame = 5)
    {
        // The output matches the clip's 48×32 in 8-bit ARGB. These checks use EXPECT rather than
        // ASSERT because gtest's fatal assertions can only return from void functions.
        HostWorld output(clip->width(), clip->height(), PF_PixelFormat_ARGB32);
        FrameReport report;
        EXPECT_EQ(fx.render(*clip, frame, output, &report), 0);
        EXPECT_EQ(report.checkoutsNotReturned, 0);
        return report;
    }

    // The ids of the values checked out, each checked in right away.
    static std::vector<A_long> ValueIdsReadInPairs(const EffectHost& fx, const FrameReport& report)
    {
        // Walks the call log and skips checkouts of index 0, the input layer. Each parameter index
        // is mapped to its id through params(), so the result compares across hosts whether or not
        // the banner shifts indices. Each checkout must be followed immediately by a checkin of
        // the same index.
        std::vector<A_long> ids;
        for (std::size_t i = 0; i < report.calls.size(); ++i) {
            const HostCall& c = report.calls[i];
            if (c.kind != HostCallKind::CheckoutParam || c.which == 0)
                continue;
            ids.push_back(fx.params().at(static_cast<std::size_t>(c.which)).id);
            // Guards the look-ahead: a checkout that is the last call is reported without reading
            // past the end.
            EXPECT_LT(i + 1, report.calls.size());
            if (i + 1 < report.calls.size()) {
                EXPECT_EQ(report.calls[i + 1].kind, HostCallKind::CheckinParam) << "after id " << ids.back();
                EXPECT_EQ(report.calls[i + 1].which, c.which);
            }
        }
        return ids;
    }

    // Keeps only the calls of one kind, in log order.
    static std::vector<HostCall> CallsOf(const FrameReport& report, HostCallKind kind)
    {
        std::vector<HostCall> out;
        for (const HostCall& c : report.calls)
            if (c.kind == kind)
                out.push_back(c);
        return out;
    }

    // Ten frames at 48×32. GhostTimesFollowTheStepAndTheEdgeMode relies on that length for
    // wrapping and mirroring.
    std::unique_ptr<vorlith::host::MemoryClip> clip = SampleClip("coffee.png", 10, 48, 32);
};

TEST_F(ValueReads, PreRenderReadsEveryValueInOrderAndChecksEachIn)
{
    // Premiere reads values from the parameter array, so only After Effects cases are compared.
    // With or without the banner they must read the same ids in the same order.
    for (const HostCase& c : kHosts) {
        if (c.app != HostApp::AfterEffects)
            continue;
        SCOPED_TRACE(c.what);
        auto fx = Instance(OptionsFor(c));
        const FrameReport report = RenderFrame(*fx);
        EXPECT_EQ(ValueIdsReadInPairs(*fx, report), kReadOrder);
        for (const HostCall& call : CallsOf(report, HostCallKind::CheckoutParam))
            EXPECT_EQ(call.time, 5 * 1001);  // at the current time
    }
}

TEST_F(ValueReads, ASecondSetUpMovesEveryIndex)
{
    // A set-up whose "Smoothing" (the tenth entry) the host refuses...
    EffectHostOptions options;
    // With set-up off, the instance is not set up, so the calls below drive global and parameter
    // set-up by hand.
    options.setUp = false;
    auto fx = Instance(options);
    ASSERT_EQ(fx->globalSetup(), 0);
    vorlith::host::HostFaults faults;
    faults.refuseAddParamAt = 10;  // the banner is call 0
    faults.refuseAddParamWith = PF_Err_OUT_OF_MEMORY;
    fx->setFaults(faults);
    // The refusal's error comes back from paramsSetup and no count reaches the host. The ten
    // entries added before it stay: the banner, Preset and ids 2 through 9.
    EXPECT_EQ(fx->paramsSetup(), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(fx->reportedParamCount(), 0);
    std::vector<A_long> added;
    // Starts at 1 to skip the input layer.
    for (std::size_t i = 1; i < fx->paramCount(); ++i)
        added.push_back(fx->params()[i].id);
    EXPECT_EQ(added, (std::vector<A_long>{1, 42, 2, 3, 4, 5, 6, 7, 8, 9}));

    // ...then a full one, then one without the banner on the same loaded
    // module: the values are read by the indices of the latest set-up.
    fx->setFaults({});
    // paramsSetup runs again on the same instance after the refused pass. A read order that still
    // matches kReadOrder shows the reads use this pass's indices.
    ASSERT_EQ(fx->paramsSetup(), 0);
    ASSERT_EQ(fx->sequenceSetup(), 0);
    EXPECT_EQ(ValueIdsReadInPairs(*fx, RenderFrame(*fx)), kReadOrder);
    fx.reset();

    // A 13.8 host has no banner, so every table index is one lower; the last instance has the
    // banner again. The same id order each time shows the indices are taken afresh from each
    // set-up.
    EffectHostOptions old;
    old.version = PF_SpecVersion{13, 8};
    auto noBanner = Instance(old);
    EXPECT_EQ(ValueIdsReadInPairs(*noBanner, RenderFrame(*noBanner)), kReadOrder);
    noBanner.reset();
    fx = Instance();
    EXPECT_EQ(ValueIdsReadInPairs(*fx, RenderFrame(*fx)), kReadOrder);
}

TEST_F(ValueReads, GhostsAreRequestedBeforeTheInputByStrength)
{
    struct Case {
        double strength;
        std::vector<A_long> requests;  // checkout ids in order
    };
    // Strength rounds half up: 0.49 asks for no ghost, 0.5 for one, 2.5 for three.
    const Case cases[] = {
        {0.0, {0}},  {0.49, {0}}, {0.5, {1024, 0}}, {2.0, {1024, 1025, 0}}, {2.5, {1024, 1025, 1026, 0}},
    };
    // One instance serves every case, and only Strength changes between renders.
    auto fx = Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        fx->setValue("Strength", c.strength);
        const FrameReport report = RenderFrame(*fx);
        std::vector<A_long> ids;
        for (const HostCall& call : CallsOf(report, HostCallKind::CheckoutLayer)) {
            ids.push_back(call.which);
            // Every layer request names parameter index 0, the input layer. Ghost requests carry
            // ids from 1024 upward, and the input carries 0 and comes last.
            EXPECT_EQ(call.index, 0);
        }
        EXPECT_EQ(ids, c.requests);
        // No layer is checked out as a parameter in After Effects.
        for (const HostCall& call : CallsOf(report, HostCallKind::CheckoutParam))
            EXPECT_NE(call.which, 0);
        // Each requested frame is fetched and checked in at render time.
        EXPECT_EQ(CallsOf(report, HostCallKind::CheckoutLayerPixels).size(), c.requests.size());
        EXPECT_EQ(CallsOf(report, HostCallKind::CheckinLayerPixels).size(), c.requests.size());
    }
}

TEST_F(ValueReads, GhostTimesFollowTheStepAndTheEdgeMode)
{
    // 30000 units a second, 1001 a frame, frame 5 at 5005; the clip is 10
    // frames (10010 units) long.
    struct Case {
        const char* unit;
        double step;  // seconds or frames
        const char* edge;
        A_long frame;
        std::vector<A_long> times;  // ghosts 1024.., then the input
    };
    // First case: 0.05 s is 1500 units, so from 5005 the ghosts fall at 3505, 2005 and 505, all
    // inside the clip, and Wrap changes nothing. Third: from 1001, steps of -2002 fall below 0,
    // and Repeat Last holds all three at 0.
    const Case cases[] = {
        {"Second", -0.05, "Wrap", 5, {3505, 2005, 505, 5005}},
        // -1001 wraps to one frame before the last: 9009 - 1001.
        {"Frame", -2, "Wrap", 5, {3003, 1001, 8008, 5005}},
        {"Frame", -2, "Repeat Last", 1, {0, 0, 0, 1001}},
        // 11011, 14014 and 17017 mirror at the last frame (9009).
        {"Frame", 3, "Mirror", 8, {7007, 4004, 1001, 8008}},
    };
    auto fx = Instance();
    // Strength 3 gives three ghosts in every case.
    fx->setValue("Strength", 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.edge);
        fx->setChoice("Stepping Unit", c.unit);
        // Only the slider for the chosen unit is set; the other keeps whatever an earlier case
        // left.
        fx->setValue(std::string(c.unit) == "Second" ? "Time Step [seconds]" : "Time Step [frames]", c.step);
        fx->setChoice("Edge Time Mode", c.edge);
        std::vector<A_long> times;
        // Times in request order: the three ghosts first, then the input.
        for (const HostCall& call : CallsOf(RenderFrame(*fx, c.frame), HostCallKind::CheckoutLayer))
            times.push_back(call.time);
        EXPECT_EQ(times, c.times);
    }
}

TEST_F(ValueReads, SkipFrameHoldsTheInputAtTheEarlierTime)
{
    auto fx = Instance();
    fx->setValue("Skip Frame(s)", 1);
    const FrameReport report = RenderFrame(*fx);
    const auto requests = CallsOf(report, HostCallKind::CheckoutLayer);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].time, 4004);  // frame 5 held on frame 4
    for (const HostCall& call : CallsOf(report, HostCallKind::CheckoutParam))
        EXPECT_EQ(call.time, 5005);  // values still at the current time
}

// Premiere Pro reads the values from the parameter array; the ghosts and a
// held input are checked out as layer parameters and checked in again.
TEST_F(ValueReads, PremiereChecksOutOnlyLayers)
{
    // Strength 2 asks for two ghosts; Skip Frame(s) 1 holds times on a two-frame grid.
    auto fx = Instance(Premiere());
    fx->setValue("Strength", 2);
    fx->setValue("Skip Frame(s)", 1);
    const FrameReport report = RenderFrame(*fx);
    std::vector<A_long> times;
    for (const HostCall& call : CallsOf(report, HostCallKind::CheckoutParam)) {
        EXPECT_EQ(call.which, 0);
        times.push_back(call.time);
    }
    // Ghosts 0.05 s apart (3505, 2005) and the input (5005), each held on
    // the grid of two frames.
    EXPECT_EQ(times, (std::vector<A_long>{2002, 2002, 4004}));
    // One checkin for each of the three layer checkouts. The After Effects layer-request call is
    // not used at all.
    EXPECT_EQ(CallsOf(report, HostCallKind::CheckinParam).size(), 3u);
    EXPECT_TRUE(CallsOf(report, HostCallKind::CheckoutLayer).empty());
}

}  // namespace
