// The effect's interface through the plug-in module as our host loads it:
// the assets the build scrambled come out as their sources after global
// set-up (sent twice), the banner lands on the host's canvas, a double click
// runs the About script, and a preset reaches the host's copy.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "HostDrawbot.h"
#include "HostInstance.h"
#include "HostParamUtils.h"
#include "HostScripts.h"
#include "PluginModule.h"

namespace {

using namespace vorlith::host;

// Reads a whole asset file as bytes; a file that cannot be opened yields an empty string.
std::string readAsset(const std::string& name)
{
    std::ifstream in(std::string(VORLITH_ASSETS_DIR) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class InterfaceModule : public ::testing::Test {
protected:
    // Starts from the host's in-data and swaps in its own add_param, which copies each declared
    // definition into declared by casting effect_ref back to the fixture; register_ui just
    // accepts.
    InterfaceModule()
    {
        in = *host.inData();
        in.inter.add_param = [](PF_ProgPtr ref, PF_ParamIndex, PF_ParamDefPtr def) {
            reinterpret_cast<InterfaceModule*>(ref)->declared.push_back(*def);
            return PF_Err(PF_Err_NONE);
        };
        in.inter.register_ui = [](PF_ProgPtr, PF_CustomUIInfo*) { return PF_Err(PF_Err_NONE); };
        in.effect_ref = reinterpret_cast<PF_ProgPtr>(this);
        in.version = {13, 27};
        in.appl_id = PF_FOURCC('F', 'X', 'T', 'C');
        clearExecutedScripts();
    }

    // Rebuilds the pointer array before each command because values may have been reassigned or
    // resized since the last call; with no values the module gets a null array.
    PF_Err call(PF_Cmd cmd, void* extra = nullptr)
    {
        array.clear();
        for (PF_ParamDef& def : values)
            array.push_back(&def);
        in.num_params = static_cast<A_long>(array.size());
        return module.call(cmd, &in, &out, array.empty() ? nullptr : array.data(), nullptr, extra);
    }

    // Index of the parameter with this name (the first one).
    PF_ParamIndex indexOf(const std::string& name) const
    {
        // Returns -1 when no parameter has the name.
        for (std::size_t i = 0; i < values.size(); ++i)
            if (name == values[i].name)
                return static_cast<PF_ParamIndex>(i);
        return -1;
    }

    Host host;
    PluginModule module{VORLITH_MODULE_PATH};
    PF_InData in{};
    PF_OutData out{};
    std::vector<PF_ParamDef> declared;
    std::vector<PF_ParamDef> values;
    std::vector<PF_ParamDef*> array;
    // The host's copy of the parameters, which the parameter-utility suite updates.
    HostParamList list;
    // Declared after list so that list is built before the binding takes it; the binding maps this
    // fixture's address, the same effect_ref the module passes, to list.
    ParamUiBinding binding{reinterpret_cast<PF_ProgPtr>(this), list};
};

TEST_F(InterfaceModule, BannerAboutAndPresetsAfterTwoGlobalSetUps)
{
    ASSERT_EQ(call(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    ASSERT_EQ(call(PF_Cmd_GLOBAL_SETUP), PF_Err_NONE);
    // Slot 0 stands for the input layer, so each add_param appends after it and indices into
    // declared match parameter indices.
    declared.assign(1, PF_ParamDef{});
    ASSERT_EQ(call(PF_Cmd_PARAMS_SETUP), PF_Err_NONE);
    values = declared;
    list.setParams(declared);

    // The banner, drawn at its title area.
    DrawbotCanvas canvas(330, 20);
    // The title area from 5 to 325 across and 2 to 19 down is 320 by 17 pixels, the size the loop
    // below compares.
    PF_EventExtra draw = drawEvent(canvas, 1, PF_EA_PARAM_TITLE, {0, 0, 0, 0}, {5, 2, 325, 19});
    ASSERT_EQ(call(PF_Cmd_EVENT, &draw), PF_Err_NONE);
    EXPECT_EQ(draw.evt_out_flags, PF_EO_HANDLED_EVENT);
    const cv::Mat banner = cv::imread(std::string(VORLITH_ASSETS_DIR) + "/banner.png", cv::IMREAD_UNCHANGED);
    int differing = 0;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 320; ++x) {
            const cv::Vec4b s = banner.at<cv::Vec4b>(y, x);
            const uint8_t* p = canvas.pixel(5 + x, 2 + y);
            // The banner decodes as B, G, R, A and the canvas stores R, G, B, A, hence the swapped
            // channels; colour is compared only where the banner is not fully transparent, and
            // alpha everywhere.
            if (p[3] != s[3] || (s[3] != 0 && (p[0] != s[2] || p[1] != s[1] || p[2] != s[0])))
                ++differing;
        }
    EXPECT_EQ(differing, 0);

    // A double click on the banner opens the About box.
    TickClock clock(100000);
    PF_EventExtra click = clickEvent(1, clock);
    ASSERT_EQ(call(PF_Cmd_EVENT, &click), PF_Err_NONE);
    // Two clicks 12 ticks apart make one double click, which must run exactly one script.
    clock.advance(12);
    click = clickEvent(1, clock);
    ASSERT_EQ(call(PF_Cmd_EVENT, &click), PF_Err_NONE);
    ASSERT_EQ(executedScripts().size(), 1u);
    const std::string script = executedScripts()[0];
    const std::string dialog = readAsset("aboutDialog.jsx");
    const std::size_t picture = dialog.find("$FXI$");
    ASSERT_NE(picture, std::string::npos);
    EXPECT_NE(script.find("About Vorlith"), std::string::npos);
    // No placeholder starting with $FX is left in the sent script, and the image text sits quoted
    // in it.
    EXPECT_EQ(script.find("$FX"), std::string::npos);
    EXPECT_EQ(script.substr(0, 10), dialog.substr(0, 10));
    EXPECT_NE(script.find("\"" + readAsset("aboutImage.txt") + "\""), std::string::npos);
    // The handle that held the script's result has been freed again.
    EXPECT_EQ(liveMemHandles(), 0);

    // "Dashes" chosen in the Preset popup reaches the host's copy.
    const PF_ParamIndex preset = indexOf("Preset");
    values[static_cast<std::size_t>(preset)].u.pd.value = 8;
    PF_UserChangedParamExtra changed{preset};
    ASSERT_EQ(call(PF_Cmd_USER_CHANGED_PARAM, &changed), PF_Err_NONE);
    EXPECT_EQ(list.param(indexOf("Line Style")).u.pd.value, 2);
    // 8 * 65536 is 8.0 in 16.16 fixed point.
    EXPECT_EQ(list.param(indexOf("Line Style Length")).u.fd.value, 8 * 65536);

    EXPECT_EQ(call(PF_Cmd_GLOBAL_SETDOWN), PF_Err_NONE);
    // Set-down leaves no suite held.
    EXPECT_EQ(host.suitesHeld(), 0);
}

}  // namespace
