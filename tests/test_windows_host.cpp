// The Windows host driving Vorlith.aex: the effect registered from the
// property list in the DLL and checked against PluginDataEntryFunction,
// modules whose list is missing, cut off or disagrees refused by name, the
// sample photograph rendered in both host modes and all three depths against
// the stored references, the per-instance block of the Windows build, and
// frames rendered on four threads at once exactly as one by one, and the
// record probe's guarded records in both host modes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/ModuleHost.h"
#include "support/RecordProbe.h"
#include "support/ReferenceImages.h"
#include "support/SamplePhoto.h"

namespace {

using vorlith::host::EffectHost;
using vorlith::host::EffectHostOptions;
using vorlith::host::FrameReport;
using vorlith::host::HostApp;
using vorlith::host::HostWorld;
using vorlith::host::MemoryClip;
using vorlith::host::PluginModule;

constexpr std::size_t kBlockSize = 848;  // one parameter record of the Windows build

// ---- registration ----------------------------------------------------------------

TEST(WindowsRegistration, PropertyListInTheModuleEqualsItsRegistration)
{
    // The registration checks that follow compare the property list read from the module's
    // resources against what its entry point reported when it registered.
    const PluginModule& module = LoadedModule();
    ASSERT_TRUE(module.propertyList().has_value());
    const auto& list = *module.propertyList();
    const auto& registered = module.registration();
    // The module's registration function must have been called exactly once, so a second
    // registration would fail here.
    EXPECT_EQ(module.registrationCalls(), 1);
    EXPECT_EQ(list.kind, registered.kind);
    EXPECT_EQ(list.name, registered.name);
    EXPECT_EQ(list.matchName, registered.matchName);
    EXPECT_EQ(list.category, registered.category);
    EXPECT_EQ(list.entryPointName, registered.entryPointName);
    EXPECT_EQ(list.specVersionMajor, registered.apiVersionMajor);
    EXPECT_EQ(list.specVersionMinor, registered.apiVersionMinor);
    // reservedInfo is the one field not compared: the list must hold 0 while the registration
    // reports 8.
    EXPECT_EQ(list.reservedInfo, 0);
    EXPECT_EQ(registered.reservedInfo, 8);
    EXPECT_EQ(registered.name, "Vorlith");
    EXPECT_EQ(registered.entryPointName, "EffectMain");
    EXPECT_NE(module.entryPoint(), nullptr);
}

TEST(WindowsRegistration, GlobalSetUpReportsTheListsVersionAndFlags)
{
    vorlith::host::Host host;
    // The constructor runs global set-up and throws std::runtime_error when the reported out flags
    // differ from the list, as RefusesGlobalFlagsThatDifferFromTheList shows, so reaching the next
    // line already means they agreed.
    EffectHost fx(LoadedModule(), host);  // refuses a difference
    EXPECT_EQ(fx.globalOutFlags(), LoadedModule().propertyList()->outFlags);
}

// Returns the message of the std::runtime_error the PluginModule constructor throws, or an empty
// string when the module loads; any other exception type passes through to the test.
std::string LoadRefusal(const std::string& path)
{
    try {
        PluginModule module(path);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(WindowsRegistration, RefusesModulesWhoseListIsMissingCutOffOrDisagrees)
{
    struct Case {
        std::string file;
        std::string refusal;
    };
    // VORLITH_FIXTURE_DIR is a string literal, so it joins with "/" at compile time; every
    // expected message below contains this full path.
    const std::string dir = VORLITH_FIXTURE_DIR "/";
    const Case cases[] = {
        {"no_such_module.aex", "cannot load plug-in " + dir + "no_such_module.aex: error 126"},
        {"fixture_no_pipl.dll",
         "plug-in " + dir + "fixture_no_pipl.dll has no property list (resource PIPL 16000, language 1033)"},
        {"fixture_short_pipl.dll", "plug-in " + dir +
                                       "fixture_short_pipl.dll has a malformed property list: it is 4 bytes long, "
                                       "shorter than its 10-byte header"},
        {"fixture_other_name.dll", "plug-in " + dir +
                                       "fixture_other_name.dll registers name \"Vorlith Copy\" where its property "
                                       "list holds \"Vorlith\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string refusal = LoadRefusal(dir + c.file);
        // Only the first c.refusal.size() characters of the actual message are compared, so text
        // after the expected part is allowed; a shorter or empty message fails, because substr
        // then returns the whole string.
        EXPECT_EQ(refusal.substr(0, c.refusal.size()), c.refusal) << refusal;
    }
}

TEST(WindowsRegistration, RefusesGlobalFlagsThatDifferFromTheList)
{
    const std::string path = VORLITH_FIXTURE_DIR "/fixture_other_flags.dll";
    PluginModule module(path);  // registers as its list says
    vorlith::host::Host host;
    try {
        EffectHost fx(module, host);
        // Reached only when set-up did not throw, which means the differing flags were accepted.
        ADD_FAILURE() << "set up";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "plug-in " + path +
                      " reports at global set-up out_flags2 0x0 where its property list holds 0x8801410");
    }
    // Checked after the catch, so a refused set-up must still release every handle it allocated.
    EXPECT_EQ(host.liveHandles(), 0);
}

// ---- records between guard bytes ------------------------------------------------

// The record probe under the Windows packing: no byte written outside a
// record, every record and out-value handed back written in full.
TEST(WindowsHostRecords, BothHostsLeaveTheGuardsAndFillWhatTheyHandBack)
{
    const PluginModule probe(VORLITH_FIXTURE_DIR "/fixture_record_probe.dll");
    // The same probe commands are run in both host modes, each under its own trace label.
    for (HostApp app : {HostApp::AfterEffects, HostApp::PremierePro}) {
        SCOPED_TRACE(app == HostApp::AfterEffects ? "After Effects" : "Premiere Pro");
        ExpectProbeCommandsSucceed(probe, app);
    }
}

// ---- whole frames against the Linux references ---------------------------------------

// The photograph the reference renders are made of, as a one-frame clip.
std::unique_ptr<MemoryClip> PhotoClip()
{
    // A 160 by 106 image in OpenCV's BGR byte order.
    const cv::Mat bgr = SamplePhoto("coffee.png", 160, 106);
    vorlith::host::ClipFrame frame(bgr.cols, bgr.rows);
    for (int y = 0; y < bgr.rows; ++y)
        for (int x = 0; x < bgr.cols; ++x) {
            const cv::Vec3b c = bgr.at<cv::Vec3b>(y, x);
            float* p = frame.pixel(x, y);
            // Each float pixel is stored alpha first, then red, green and blue taken from BGR
            // indices 2, 1 and 0 and scaled to 0..1; a byte of 51 becomes 0.2. Alpha is fully
            // opaque.
            p[0] = 1.0f;
            p[1] = c[2] / 255.0f;
            p[2] = c[1] / 255.0f;
            p[3] = c[0] / 255.0f;
        }
    std::vector<vorlith::host::ClipFrame> frames;
    frames.push_back(std::move(frame));
    return std::make_unique<MemoryClip>(std::move(frames));
}

// Pairs a host mode with one of the shared format objects; the pointer is not owned, and the
// objects it points at outlive every test.
struct ReferenceCase {
    HostApp app;
    const Format* format;
};

// Lets gtest print a parameter in failure output as, for example, "Premiere Pro, " followed by the
// format name, rather than as raw bytes.
void PrintTo(const ReferenceCase& c, std::ostream* os)
{
    *os << (c.app == HostApp::AfterEffects ? "After Effects, " : "Premiere Pro, ") << c.format->name;
}

class WindowsReferenceRenders : public ModuleTest, public ::testing::WithParamInterface<ReferenceCase> {};

TEST_P(WindowsReferenceRenders, MatchTheStoredReference)
{
    const ReferenceCase& c = GetParam();
    EffectHostOptions options;
    options.app = c.app;
    auto fx = Instance(options);
    const std::unique_ptr<MemoryClip> clip = PhotoClip();
    HostWorld output(clip->width(), clip->height(), c.format->format);
    FrameReport report;
    // A non-zero error stops the test, since the later checks would only report on an unrendered
    // world.
    ASSERT_EQ(fx->render(*clip, 0, output, &report), 0);
    // Every input layer checked out during the render must have been checked in again.
    EXPECT_EQ(report.checkoutsNotReturned, 0);
    // The output world's bytes outside its pixel rows must be unchanged.
    EXPECT_TRUE(output.paddingIntact());
    EXPECT_TRUE(matchesStoredReference(bgraOf(output, *c.format), std::string("coffee_") + c.format->name,
                                       "test_windows_host_output"));
}

// Six cases: both host modes at each of the three depths.
INSTANTIATE_TEST_SUITE_P(Photo, WindowsReferenceRenders,
                         ::testing::Values(ReferenceCase{HostApp::AfterEffects, &k8Bit},
                                           ReferenceCase{HostApp::AfterEffects, &k16Bit},
                                           ReferenceCase{HostApp::AfterEffects, &kFloat},
                                           ReferenceCase{HostApp::PremierePro, &k8Bit},
                                           ReferenceCase{HostApp::PremierePro, &k16Bit},
                                           ReferenceCase{HostApp::PremierePro, &kFloat}),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) {
                             // The names read like "AfterEffects_" plus the format name, so format
                             // names must contain only characters gtest accepts in test names.
                             return std::string(info.param.app == HostApp::AfterEffects ? "AfterEffects_"
                                                                                        : "PremierePro_") +
                                    info.param.format->name;
                         });

// ---- the per-instance block ----------------------------------------------------------

class WindowsSequenceData : public ModuleTest {
protected:
    // fx is destroyed first so that the instance disposes its handles before the host's counts are
    // checked; otherwise the still-alive instance would leave live handles.
    void TearDown() override
    {
        fx.reset();
        EXPECT_EQ(host.liveHandles(), 0);
        EXPECT_EQ(host.invalidHandleCalls(), 0);
    }

    // The host's own utility callbacks are used, so sizes and disposals go through the same handle
    // table that liveHandles counts.
    PF_UtilCallbacks& utils() { return *host.inData()->utils; }


    std::unique_ptr<EffectHost> fx;
};

TEST_F(WindowsSequenceData, BlockAndItsFlatFormAreOneWindowsRecord)
{
    fx = Instance();
    PF_Handle block = fx->sequenceData();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(utils().host_get_handle_size(block), kBlockSize);
    // A freshly set-up instance starts with an all-zero block.
    EXPECT_TRUE(AllZero(*block, kBlockSize));
    // The flat size the effect reports must equal the block size.
    EXPECT_EQ(fx->lastOutData().flat_sdata_size, A_long(kBlockSize));

    PF_Handle flat = nullptr;
    // The flattened copy is a separate handle owned by the caller, hence the explicit dispose
    // below; the live block must stay in place.
    ASSERT_EQ(fx->getFlattenedSequenceData(&flat), 0);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(utils().host_get_handle_size(flat), kBlockSize);
    EXPECT_TRUE(AllZero(*flat, kBlockSize));
    utils().host_dispose_handle(flat);
    EXPECT_EQ(fx->sequenceData(), block);
}

TEST_F(WindowsSequenceData, ResetupKeepsABlockFromALinuxProject)
{
    EffectHostOptions options;
    // Set-up is left to the test so it can install its own block between global set-up and
    // sequence re-setup.
    options.setUp = false;
    fx = Instance(options);
    ASSERT_EQ(fx->globalSetup(), 0);
    // 872 bytes: 24 more than one Windows record, standing for a block saved by the Linux build.
    PF_Handle block = PatternBlock(utils(), 872);
    fx->setSequenceData(block);
    // Re-setup must keep the foreign block as it is, with the same handle, size and bytes.
    ASSERT_EQ(fx->sequenceResetup(), 0);
    EXPECT_EQ(fx->sequenceData(), block);
    EXPECT_EQ(utils().host_get_handle_size(block), 872u);
    EXPECT_TRUE(HoldsPattern(block, 872));

    // Its flat form is a copy of one Windows record of it.
    ASSERT_EQ(fx->sequenceFlatten(), 0);
    PF_Handle flat = fx->sequenceData();
    ASSERT_NE(flat, nullptr);
    EXPECT_NE(flat, block);
    EXPECT_EQ(utils().host_get_handle_size(flat), kBlockSize);
    EXPECT_TRUE(HoldsPattern(flat, kBlockSize));
    // Only the flat handle is left live, so flattening must have disposed the 872-byte block.
    EXPECT_EQ(host.liveHandles(), 1);
}

// ---- render threads ------------------------------------------------------------------

class WindowsRenderThreads : public ModuleTest {};

TEST_F(WindowsRenderThreads, FourThreadsGiveTheFramesOfOne)
{
    constexpr int kFrames = 8;
    const auto clip = SampleClip("coffee.png", kFrames, 64, 48);
    auto fx = Instance();
    fx->setValue("Strength", 2);  // two ghosts, so frames read their neighbours
    fx->setValue("Sketching Steps", 1);
    // Alternate depths so that frames of different formats are in flight together.
    const auto formatOf = [](int frame) {
        // Frames 0 to 7 get 8-bit, 16-bit, float, 8-bit, 16-bit, float, 8-bit and 16-bit output.
        return frame % 3 == 0 ? PF_PixelFormat_ARGB32 : frame % 3 == 1 ? PF_PixelFormat_ARGB64 : PF_PixelFormat_ARGB128;
    };
    // alone holds the one-by-one reference renders; together gives each threaded frame its own
    // world so that no two threads write the same output.
    std::vector<std::unique_ptr<HostWorld>> alone, together;
    for (int frame = 0; frame < kFrames; ++frame) {
        alone.push_back(std::make_unique<HostWorld>(64, 48, formatOf(frame)));
        together.push_back(std::make_unique<HostWorld>(64, 48, formatOf(frame)));
        ASSERT_EQ(fx->render(*clip, frame, *alone.back()), 0);
    }

    // -1 marks a frame that no thread rendered, so it fails the check below.
    std::vector<PF_Err> results(kFrames, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int frame = t; frame < kFrames; frame += 4)
                results[frame] = fx->render(*clip, frame, *together[frame]);
        });
    // All threads are joined before results and worlds are read.
    for (std::thread& thread : threads)
        thread.join();

    for (int frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(results[frame], 0);
        EXPECT_TRUE(SameImage(*alone[frame], *together[frame]));
    }
    // After concurrent rendering, exactly one handle is still live, none is left locked and no
    // suite is still held.
    EXPECT_EQ(host.liveHandles(), 1);
    EXPECT_EQ(host.lockedHandles(), 0);
    EXPECT_EQ(host.suitesHeld(), 0);
}

}  // namespace
