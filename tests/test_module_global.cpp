// The plug-in module as the host loads it: registration, the command
// dispatch, global set-up, and the per-instance block through set-up,
// re-setup, flatten and set-down.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "support/ModuleHost.h"

namespace {

using vorlith::host::EffectCommandError;
using vorlith::host::EffectHost;
using vorlith::host::EffectHostOptions;
using vorlith::host::PluginModule;

constexpr std::size_t kBlockSize = 872;  // one parameter record, the per-instance block
constexpr A_long kPrMr = 0x50724D72;

// ---------------------------------------------------------------------------
// Loading and registration
// ---------------------------------------------------------------------------
TEST(ModuleLoading, RegistersTheNineValuesOnce)
{
    // Registration runs when the module loads, so it is checked on the shared loaded module and
    // must have happened exactly once.
    const PluginModule& module = LoadedModule();
    const auto& r = module.registration();
    EXPECT_EQ(module.registrationCalls(), 1);
    EXPECT_TRUE(r.registrationPointerReturned);
    EXPECT_EQ(r.name, "Vorlith");
    EXPECT_EQ(r.matchName, "OlvenraVorlith");
    EXPECT_EQ(r.category, "Olvenra");
    EXPECT_EQ(r.entryPointName, "EffectMain");
    EXPECT_EQ(r.kind, 0x65464B54);  // 'eFKT'
    EXPECT_EQ(r.apiVersionMajor, 13);
    EXPECT_EQ(r.apiVersionMinor, 27);
    EXPECT_EQ(r.reservedInfo, 8);
    EXPECT_NE(module.entryPoint(), nullptr);
}

// The registration pointer and the callback's result travel unchanged.
struct Answer {
    // How often the callback ran and the result it is to return.
    int calls = 0;
    PF_Err result = 0;
};

// Gets back the Answer the test passed as plug-in data, which shows that the pointer arrived
// unchanged.
PF_Err AnsweringCallback(PF_PluginDataPtr inPtr, const A_u_char*, const A_u_char*, const A_u_char*,
                         const A_u_char*, A_long, A_long, A_long, A_long)
{
    auto* answer = static_cast<Answer*>(inPtr);
    ++answer->calls;
    return answer->result;
}

TEST(ModuleLoading, PluginDataEntryFunctionReturnsTheCallbacksResult)
{
    // Zero, a positive value, a host error and -1 each come back as given, so the entry function
    // neither maps nor drops a result.
    for (PF_Err result : {PF_Err(0), PF_Err(7), PF_Err(PF_Err_OUT_OF_MEMORY), PF_Err(-1)}) {
        SCOPED_TRACE(result);
        Answer answer;
        answer.result = result;
        EXPECT_EQ(LoadedModule().dataEntryFunction()(&answer, AnsweringCallback, nullptr, "host", "1"), result);
        EXPECT_EQ(answer.calls, 1);
    }
}

TEST(ModuleLoading, FailuresNameTheFile)
{
    try {
        // A missing path must raise, with the path in the message.
        PluginModule missing("/nonexistent/Vorlith.so");
        FAIL() << "loaded a missing file";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/Vorlith.so"), std::string::npos) << e.what();
    }
    // A library that is no plug-in: it has no PluginDataEntryFunction.
    try {
        // The system finds and loads libm, but it lacks the entry symbol, so the error must name
        // both the library and the symbol.
        PluginModule notAPlugin("libm.so.6");
        FAIL() << "loaded a library without PluginDataEntryFunction";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("libm.so.6"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("PluginDataEntryFunction"), std::string::npos) << e.what();
    }
}

// ---------------------------------------------------------------------------
// Global set-up and the dispatch
// ---------------------------------------------------------------------------
using GlobalSetup = ModuleTest;

TEST_F(GlobalSetup, AfterEffectsGetsVersionAndFlagsAndNoPixelFormats)
{
    // With setUp off, the instance is made without set-up so that global set-up can be sent and
    // checked on its own.
    EffectHostOptions options;
    options.setUp = false;
    auto fx = Instance(options);
    ASSERT_EQ(fx->globalSetup(), 0);
    EXPECT_EQ(fx->lastOutData().my_version, 0x88601u);
    EXPECT_EQ(fx->lastOutData().out_flags, 0x8000 | 0x2000000 | 0x4000000);
    EXPECT_EQ(fx->lastOutData().out_flags2, 0x8801410);
    // In After Effects mode the module makes no pixel-format calls and acquires neither the
    // pixel-format suite nor the utility suite.
    EXPECT_TRUE(fx->pixelFormatCalls().empty());
    EXPECT_EQ(host.suiteAcquisitions("PF Pixel Format Suite", 1), 0);
    EXPECT_EQ(host.suiteAcquisitions("PF Utility Suite", 4), 0);
    EXPECT_EQ(fx->globalSetdown(), 0);
    EXPECT_EQ(host.suitesHeld(), 0);
}

TEST_F(GlobalSetup, PremiereClearsThenDeclaresTheThreeFormatsInOrder)
{
    EffectHostOptions options = Premiere();
    options.setUp = false;
    auto fx = Instance(options);
    ASSERT_EQ(fx->globalSetup(), 0);
    // Premiere's sequence is one clear followed by the 8-bit, 16-bit and 32-bit float ARGB
    // formats, in that order.
    const std::vector<PrPixelFormat> expected = {0, PrPixelFormat_ARGB_4444_8u, PrPixelFormat_ARGB_4444_16u,
                                                 PrPixelFormat_ARGB_4444_32f};
    EXPECT_EQ(fx->pixelFormatCalls(), expected);  // 0 stands for the clear
    EXPECT_EQ(fx->wantsMatchingFormatCalls(), 1);
    EXPECT_EQ(fx->lastOutData().my_version, 0x88601u);
    EXPECT_EQ(host.suitesHeld(), 0);
    EXPECT_EQ(fx->globalSetdown(), 0);
}

TEST_F(GlobalSetup, PremiereWithoutASuiteFailsWithTheScopersMessage)
{
    // Each suite is refused in turn, and resetFailures clears the previous refusal so that only
    // one suite is missing per case.
    for (const char* suite : {"PF Pixel Format Suite", "PF Utility Suite"}) {
        SCOPED_TRACE(suite);
        host.resetFailures();
        host.refuseSuite(suite, std::string(suite) == "PF Utility Suite" ? 4 : 1);
        EffectHostOptions options = Premiere();
        options.setUp = false;
        auto fx = Instance(options);
        // Set-up fails with the missing-suite code, sets the error text and the display flag, and
        // must leave no suite held.
        EXPECT_EQ(fx->globalSetup(), A_Err_MISSING_SUITE);
        EXPECT_STREQ(fx->lastOutData().return_msg, "Not able to acquire AEFX Suite.");
        EXPECT_TRUE(fx->lastOutData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
        EXPECT_EQ(host.suitesHeld(), 0);
    }
}

TEST_F(GlobalSetup, ASetUpFailureIsAnErrorNamingTheModuleAndCode)
{
    host.refuseSuite("PF Pixel Format Suite", 1);
    try {
        // With default options, set-up runs at once and must throw EffectCommandError carrying the
        // code and the module's file name.
        Instance(Premiere());
        FAIL() << "set-up succeeded without the pixel format suite";
    } catch (const EffectCommandError& e) {
        EXPECT_EQ(e.code(), A_Err_MISSING_SUITE);
        EXPECT_NE(std::string(e.what()).find("Vorlith.so"), std::string::npos) << e.what();
    }
    // No handle outlives the failed set-up.
    EXPECT_EQ(host.liveHandles(), 0);
}

TEST_F(GlobalSetup, OneInstanceAtATimePerLoadedModule)
{
    auto fx = Instance();
    // While fx lives, a second instance on the same loaded module throws logic_error; resetting fx
    // frees the slot.
    EXPECT_THROW(Instance(Premiere()), std::logic_error);
    fx.reset();
    EXPECT_NO_THROW(Instance(Premiere()));
}

TEST_F(GlobalSetup, UnhandledSelectorsReturnZeroAndTouchNothing)
{
    auto fx = Instance();
    const long handles = host.liveHandles();
    // For each of these selectors the module must return 0, leave the out-data all zero and touch
    // no handle or suite.
    for (PF_Cmd cmd : {2, 9, 10, 12, 16, 17, 18, 19, 20, 21, 22, 25, 26, 27, 29, 30, 64, 1000}) {
        SCOPED_TRACE(cmd);
        EXPECT_EQ(fx->sendCommand(cmd), 0);
        EXPECT_TRUE(AllZero(&fx->lastOutData(), sizeof(PF_OutData)));
    }
    EXPECT_EQ(host.liveHandles(), handles);
    EXPECT_EQ(host.suitesHeld(), 0);
    EXPECT_EQ(host.invalidHandleCalls(), 0);
}

// ---------------------------------------------------------------------------
// The per-instance block
// ---------------------------------------------------------------------------
class SequenceData : public ModuleTest {
protected:
    // Only global set-up runs here, so each test starts with no per-instance block and sends the
    // sequence commands itself.
    void SetUp() override
    {
        EffectHostOptions options;
        options.setUp = false;
        fx = Instance(options);
        ASSERT_EQ(fx->globalSetup(), 0);
    }
    // Whatever the test did, destroying the instance must leave no handle, no bad handle call and
    // no held suite.
    void TearDown() override
    {
        fx.reset();
        EXPECT_EQ(host.liveHandles(), 0);
        EXPECT_EQ(host.invalidHandleCalls(), 0);
        EXPECT_EQ(host.suitesHeld(), 0);
    }

    // The host's handle callbacks, used to make, size and dispose blocks as the host would.
    PF_UtilCallbacks& utils() { return *host.inData()->utils; }


    std::unique_ptr<EffectHost> fx;
};

TEST_F(SequenceData, SetUpMakesAZeroBlockOfOneRecord)
{
    ASSERT_EQ(fx->sequenceSetup(), 0);
    PF_Handle block = fx->sequenceData();
    ASSERT_NE(block, nullptr);
    // A fresh block is exactly one parameter record long and all zero, and flat_sdata_size reports
    // the same 872 bytes.
    EXPECT_EQ(utils().host_get_handle_size(block), kBlockSize);
    EXPECT_TRUE(AllZero(*block, kBlockSize));
    EXPECT_EQ(fx->lastOutData().flat_sdata_size, A_long(kBlockSize));
    EXPECT_EQ(host.liveHandles(), 1);
}

TEST_F(SequenceData, SetUpResizesABlockOfAnotherSize)
{
    // Set-up must resize this 100-byte block to 872 bytes in the same handle, so the out-data
    // names no new block and no flat size.
    PF_Handle block = PatternBlock(utils(), 100);
    fx->setSequenceData(block);
    ASSERT_EQ(fx->sequenceSetup(), 0);
    EXPECT_EQ(fx->sequenceData(), block);
    EXPECT_EQ(utils().host_get_handle_size(block), kBlockSize);
    EXPECT_EQ(fx->lastOutData().sequence_data, nullptr);
    EXPECT_EQ(fx->lastOutData().flat_sdata_size, 0);
}

TEST_F(SequenceData, SetUpWithoutMemoryReportsInternalError)
{
    // Only the next allocation fails, which is the one set-up makes.
    host.failNextNewHandles(1);
    EXPECT_EQ(fx->sequenceSetup(), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_STREQ(fx->lastOutData().return_msg, "Internal Error");
    EXPECT_TRUE(fx->lastOutData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    // No block is kept after the failure.
    EXPECT_EQ(fx->sequenceData(), nullptr);
}

TEST_F(SequenceData, ResetupKeepsTheHostsBlockAsItIs)
{
    // A block from a project saved by the Windows deliverable (848 bytes).
    PF_Handle block = PatternBlock(utils(), 848);
    // Unlike set-up, re-setup leaves the 848-byte block at its size and its content.
    fx->setSequenceData(block);
    ASSERT_EQ(fx->sequenceResetup(), 0);
    EXPECT_EQ(fx->sequenceData(), block);
    EXPECT_EQ(utils().host_get_handle_size(block), 848u);
    EXPECT_TRUE(HoldsPattern(block, 848));

    // Flattening it reads no further than it reaches (the sanitizer build
    // checks the read) and hands over a copy of what it holds.
    ASSERT_EQ(fx->sequenceFlatten(), 0);
    // Flatten puts a new handle of at least 848 bytes holding the same bytes in the instance's
    // place; the old one is disposed, leaving one live handle.
    PF_Handle flat = fx->sequenceData();
    ASSERT_NE(flat, nullptr);
    EXPECT_NE(flat, block);
    ASSERT_GE(utils().host_get_handle_size(flat), 848u);
    EXPECT_TRUE(HoldsPattern(flat, 848));
    EXPECT_EQ(host.liveHandles(), 1);
}

TEST_F(SequenceData, ResetupWithoutABlockSetsUp)
{
    // With no block to keep, re-setup makes an 872-byte block as set-up does.
    ASSERT_EQ(fx->sequenceResetup(), 0);
    ASSERT_NE(fx->sequenceData(), nullptr);
    EXPECT_EQ(utils().host_get_handle_size(fx->sequenceData()), kBlockSize);
    EXPECT_EQ(fx->lastOutData().flat_sdata_size, A_long(kBlockSize));
}

TEST_F(SequenceData, FlattenHandsOverACopyAndDisposesTheOld)
{
    PF_Handle block = PatternBlock(utils(), kBlockSize);
    fx->setSequenceData(block);
    ASSERT_EQ(fx->sequenceResetup(), 0);
    ASSERT_EQ(fx->sequenceFlatten(), 0);
    PF_Handle flat = fx->sequenceData();
    EXPECT_NE(flat, block);
    EXPECT_EQ(utils().host_get_handle_size(flat), kBlockSize);
    EXPECT_TRUE(HoldsPattern(flat, kBlockSize));
    EXPECT_EQ(host.liveHandles(), 1);  // the old block is gone
    // Nothing stays locked after the flatten.
    EXPECT_EQ(host.lockedHandles(), 0);
}

TEST_F(SequenceData, GetFlattenedLeavesTheInstanceItsBlock)
{
    PF_Handle block = PatternBlock(utils(), kBlockSize);
    fx->setSequenceData(block);
    ASSERT_EQ(fx->sequenceResetup(), 0);
    PF_Handle copy = nullptr;
    // Unlike flatten, this gives the copy to the caller: the instance keeps its block, and both
    // handles stay live until the test disposes the copy.
    ASSERT_EQ(fx->getFlattenedSequenceData(&copy), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, block);
    EXPECT_EQ(fx->sequenceData(), block);
    EXPECT_TRUE(HoldsPattern(block, kBlockSize));
    EXPECT_TRUE(HoldsPattern(copy, kBlockSize));
    EXPECT_EQ(host.liveHandles(), 2);
    EXPECT_EQ(host.lockedHandles(), 0);
    utils().host_dispose_handle(copy);
}

TEST_F(SequenceData, FlattenFailuresHandNothingOverAndLeakNothing)
{
    struct Case {
        const char* what;
        bool block;
        void (*misbehave)(vorlith::host::Host&);
        PF_Err expected;
    };
    // Each case gives whether a block exists, how the host misbehaves, and the code that both
    // flatten and get-flattened must return; a copy that cannot be locked still returns 0 but
    // hands nothing over.
    const Case cases[] = {
        {"no block", false, [](vorlith::host::Host&) {}, PF_Err_INTERNAL_STRUCT_DAMAGED},
        {"no memory for the copy", true, [](vorlith::host::Host& h) { h.failNextNewHandles(1); },
         PF_Err_INTERNAL_STRUCT_DAMAGED},
        {"the copy cannot be locked", true, [](vorlith::host::Host& h) { h.failLockHandle(true); }, 0},
        {"no handle suite", true, [](vorlith::host::Host& h) { h.refuseSuite("PF Handle Suite", 2); },
         PF_Err_BAD_CALLBACK_PARAM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PF_Handle block = c.block ? PatternBlock(utils(), kBlockSize) : nullptr;
        fx->setSequenceData(block);
        c.misbehave(host);
        // Counted after the block is made, so the check below catches any handle that the failing
        // calls leave behind.
        const long handles = host.liveHandles();
        EXPECT_EQ(fx->sequenceFlatten(), c.expected);
        EXPECT_EQ(fx->sequenceData(), block);
        host.resetFailures();
        // The misbehaviour is applied again because resetFailures cleared it after the first call.
        c.misbehave(host);
        PF_Handle copy = nullptr;
        EXPECT_EQ(fx->getFlattenedSequenceData(&copy), c.expected);
        EXPECT_EQ(copy, nullptr);
        EXPECT_EQ(host.liveHandles(), handles);
        host.resetFailures();
        if (block != nullptr) {
            EXPECT_TRUE(HoldsPattern(block, kBlockSize));
        }
        // Set-down disposes the block, so no handle remains before the next case.
        EXPECT_EQ(fx->sequenceSetdown(), 0);
        EXPECT_EQ(host.liveHandles(), 0);
    }
}

TEST_F(SequenceData, SetdownWithoutABlockSucceeds)
{
    // Set-down with no block must still return 0.
    EXPECT_EQ(fx->sequenceSetdown(), 0);
}

}  // namespace
