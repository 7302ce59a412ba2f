// The host with the records an effect hands it, as the record probe sees
// them: no byte written outside a record, every record and out-value the
// host hands back written in full, in both host modes; and the probe's
// findings reach the test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/RecordProbe.h"

namespace {

using vorlith::host::EffectHost;
using vorlith::host::FrameReport;
using vorlith::host::HostApp;
using vorlith::host::HostFaults;
using vorlith::host::HostWorld;
using vorlith::host::PluginModule;

const PluginModule& Probe()
{
    static PluginModule module(VORLITH_PROBE_MODULE_PATH);
    return module;
}

TEST(HostRecords, AfterEffectsLeavesTheGuardsAndFillsWhatItHandsBack)
{
    ExpectProbeCommandsSucceed(Probe(), HostApp::AfterEffects);
}

TEST(HostRecords, PremiereProLeavesTheGuardsAndFillsWhatItHandsBack)
{
    ExpectProbeCommandsSucceed(Probe(), HostApp::PremierePro);
}

// A host that answers wrong is named by the probe, in the frame's out record.
TEST(HostRecords, TheProbeNamesTheCallThatAnsweredWrong)
{
    struct Case {
        HostApp app;
        HostFaults faults;
        const char* message;
    };
    HostFaults worldFormatFails;
    worldFormatFails.worldPixelFormatWith = PF_Err_OUT_OF_MEMORY;
    HostFaults otherOutputFormat;
    otherOutputFormat.premiereOutputFormat = PrPixelFormat_BGRA_4444_8u;
    const Case cases[] = {
        {HostApp::AfterEffects, worldFormatFails, "PF_GetPixelFormat returned 4"},
        {HostApp::PremierePro, otherOutputFormat, "GetPixelFormat gave 0x61726762 where 0x62677261 was expected"},
    };
    const auto clip = ProbeClip();
    for (const Case& c : cases) {
        vorlith::host::Host host;
        EffectHost fx(Probe(), host, ProbeOptions(c.app));
        fx.setFaults(c.faults);
        HostWorld output(clip->width(), clip->height(), PF_PixelFormat_ARGB32);
        FrameReport report;
        EXPECT_EQ(fx.render(*clip, 0, output, &report), PF_Err_INTERNAL_STRUCT_DAMAGED) << c.message;
        EXPECT_STREQ(report.outData.return_msg, c.message);
        EXPECT_NE(report.outData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
    }
}

}  // namespace
