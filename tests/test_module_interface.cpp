// The effect's interface as our host drives it through the loaded module:
// a user's change of the Preset popup leaves the look's values with the
// host, the rows the effect greys out follow the values through
// PF_UpdateParamUI, and the banner and About box answer the host's events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostDrawbot.h"
#include "HostScripts.h"
#include "support/ModuleHost.h"

namespace {

using vorlith::host::DrawbotCanvas;
using vorlith::host::EffectHost;
using vorlith::host::EffectHostOptions;
using vorlith::host::EffectParam;
using vorlith::host::FrameReport;
using vorlith::host::HostWorld;

class EffectInterface : public ModuleTest {
protected:
    static PF_ParamIndex Index(const EffectHost& fx, const std::string& name) { return fx.param(name).index; }
    static double Value(const EffectHost& fx, const std::string& name) { return fx.value(Index(fx, name)); }
    static bool Greyed(const EffectHost& fx, const std::string& name) { return fx.greyedOut(Index(fx, name)); }
};

TEST_F(EffectInterface, ChoosingAPresetLeavesItsValuesWithTheHostAndFramesStillRender)
{
    auto fx = Instance();
    fx->setValue("Line Style Phase", 45.0);
    const long before = fx->updateParamUiCalls();

    fx->setChoice("Preset", "Polygonal");
    EXPECT_DOUBLE_EQ(Value(*fx, "Skip Frame(s)"), 3.0);
    EXPECT_NEAR(Value(*fx, "Detail"), 67.0, 1e-6);
    EXPECT_DOUBLE_EQ(Value(*fx, "High Limit"), 0.0);
    EXPECT_DOUBLE_EQ(Value(*fx, "Line Style Phase"), 45.0);  // outside the look
    EXPECT_DOUBLE_EQ(Value(*fx, "Preset"), 12.0);
    // Every one of the look's 34 values is pushed, besides the enable rules.
    EXPECT_GE(fx->updateParamUiCalls() - before, 34);

    fx->setChoice("Preset", "Dashes");
    EXPECT_DOUBLE_EQ(Value(*fx, "Skip Frame(s)"), 0.0);
    EXPECT_DOUBLE_EQ(Value(*fx, "Line Style"), 2.0);
    EXPECT_DOUBLE_EQ(Value(*fx, "Line Style Length"), 8.0);

    // The effect marks the changed entries in uu, which the host's ids share:
    // the host keeps each id, so the values still check in by it.
    for (const EffectParam& p : fx->params()) {
        if (p.index != 0) {
            EXPECT_EQ(fx->paramDef(p.index).uu.id, p.id) << p.name;
        }
    }
    auto clip = SampleClip("coffee.png", 2, 32, 24);
    for (const EffectHostOptions& options : {EffectHostOptions{}, Premiere()}) {
        fx.reset();
        fx = Instance(options);
        fx->setChoice("Preset", "Abstract Halo");
        HostWorld output(clip->width(), clip->height(), PF_PixelFormat_ARGB32);
        FrameReport report;
        EXPECT_EQ(fx->render(*clip, 1, output, &report), PF_Err_NONE);
        EXPECT_EQ(report.checkoutsNotReturned, 0);
    }
}

TEST_F(EffectInterface, GreyedOutRowsFollowTheValuesAndAnUnchangedStateIsNotPushedAgain)
{
    auto fx = Instance();
    // After set-up: "Solid" lines and no ghosting.
    EXPECT_TRUE(Greyed(*fx, "Line Style Length"));
    EXPECT_TRUE(Greyed(*fx, "Line Style Phase"));
    EXPECT_TRUE(Greyed(*fx, "Ghosting/Color"));
    EXPECT_TRUE(Greyed(*fx, "Edge Time Mode"));
    EXPECT_FALSE(Greyed(*fx, "Strength"));

    // A change that moves no rule makes no push: the host kept the state.
    const long settled = fx->updateParamUiCalls();
    fx->setValue("Width", 3.0);
    EXPECT_EQ(fx->updateParamUiCalls(), settled);
    EXPECT_EQ(fx->updateParamsUI(), PF_Err_NONE);
    EXPECT_EQ(fx->updateParamUiCalls(), settled);

    struct Step {
        const char* name;
        double value;
        std::vector<const char*> greyed;
        std::vector<const char*> shown;
    };
    const Step steps[] = {
        {"Line Style", 2, {}, {"Line Style Length", "Line Style Phase"}},
        {"Strength", 2.6, {"Time Step [frames]"}, {"Ghosting/Color", "Opacity (last)", "Time Step [seconds]"}},
        {"Stepping Unit", 2, {"Time Step [seconds]"}, {"Time Step [frames]"}},
        {"Strength", 1.4, {"Opacity (last)"}, {"Ghosting/Color", "Opacity (first)"}},
        {"Strength", 0.4, {"Ghosting/Color", "Opacity (first)", "Time Step [frames]"}, {"Strength"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.name) + " " + std::to_string(step.value));
        fx->setValue(step.name, step.value);
        for (const char* name : step.greyed)
            EXPECT_TRUE(Greyed(*fx, name)) << name;
        for (const char* name : step.shown)
            EXPECT_FALSE(Greyed(*fx, name)) << name;
    }
}

struct BannerCase {
    PF_SpecVersion version;
    PF_EffectArea drawnIn;  // the area the banner shows in
    PF_EffectArea other;    // the area where nothing is drawn
};

TEST_F(EffectInterface, BannerDrawsInItsAreaAndADoubleClickHandsTheHostTheAboutScript)
{
    const BannerCase cases[] = {{{13, 27}, PF_EA_PARAM_TITLE, PF_EA_CONTROL},
                                {{13, 23}, PF_EA_CONTROL, PF_EA_PARAM_TITLE}};
    for (const BannerCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.version.major) + "." + std::to_string(c.version.minor));
        EffectHostOptions options;
        options.version = c.version;
        auto fx = Instance(options);
        const PF_ParamIndex banner = fx->paramById(1).index;
        const PF_Rect at{10, 2, 330, 19};

        DrawbotCanvas idle(340, 24);
        PF_EventOutFlags flags = PF_EO_NONE;
        EXPECT_EQ(fx->draw(idle, banner, c.other, at, at, &flags), PF_Err_NONE);
        EXPECT_EQ(flags, PF_EO_NONE);
        EXPECT_TRUE(idle.draws().empty());

        DrawbotCanvas canvas(340, 24);
        EXPECT_EQ(fx->draw(canvas, banner, c.drawnIn, at, at, &flags), PF_Err_NONE);
        EXPECT_EQ(flags, PF_EO_HANDLED_EVENT);
        ASSERT_EQ(canvas.draws().size(), 1u);
        EXPECT_EQ(canvas.draws()[0].width, 320);
        EXPECT_EQ(canvas.draws()[0].height, 17);
        EXPECT_EQ(canvas.draws()[0].x, 10.0f);
        EXPECT_EQ(canvas.draws()[0].y, 2.0f);
        EXPECT_EQ(canvas.liveImages(), 0);

        // Two clicks 31 ticks apart on the host's clock make a double click.
        vorlith::host::clearExecutedScripts();
        fx->clock().advance(100000);
        ASSERT_EQ(fx->click(banner), PF_Err_NONE);
        fx->clock().advance(31);
        ASSERT_EQ(fx->click(banner), PF_Err_NONE);
        ASSERT_EQ(vorlith::host::executedScripts().size(), 1u);
        EXPECT_NE(vorlith::host::executedScripts()[0].find("Vorlith"), std::string::npos);
        // The About command hands over the same script.
        ASSERT_EQ(fx->about(), PF_Err_NONE);
        ASSERT_EQ(vorlith::host::executedScripts().size(), 2u);
        EXPECT_EQ(vorlith::host::executedScripts()[1], vorlith::host::executedScripts()[0]);
        EXPECT_EQ(vorlith::host::liveMemHandles(), 0);
    }
}

}  // namespace
