// Registration, the command dispatch and the global and per-instance
// commands, called through EffectMain as the host calls them.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "paramValues.h"
#include "plugin.h"
#include "render.h"
#include "support/RecordingHost.h"

namespace {

// The size of the sequence data block that setup creates and that flattening copies.
constexpr A_HandleSize B = sizeof(ParamValues);
// The application id that the code treats as Premiere Pro.
constexpr A_long kPremiere = PF_FOURCC('P', 'r', 'M', 'r');

// Records the arguments of each registration call and holds the answer to hand back.
struct Registration {
    int calls = 0;
    std::string name, matchName, category, entryPoint;
    A_long kind = 0, major = 0, minor = 0, reserved = 0;
    PF_PluginDataPtr ptr = nullptr;
    PF_Err answer = 0;
};

PF_Err recordRegistration(PF_PluginDataPtr ptr, const A_u_char* name, const A_u_char* matchName,
                          const A_u_char* category, const A_u_char* entryPoint, A_long kind, A_long major,
                          A_long minor, A_long reserved)
{
    // ptr is the Registration passed as the first argument to PluginDataEntryFunction.
    auto* r = static_cast<Registration*>(ptr);
    ++r->calls;
    r->ptr = ptr;
    r->name = reinterpret_cast<const char*>(name);
    r->matchName = reinterpret_cast<const char*>(matchName);
    r->category = reinterpret_cast<const char*>(category);
    r->entryPoint = reinterpret_cast<const char*>(entryPoint);
    r->kind = kind;
    r->major = major;
    r->minor = minor;
    r->reserved = reserved;
    return r->answer;
}

TEST(Registration, RegistersTheEffectOnceAndReturnsTheHostsAnswer)
{
    // Both a success and a nonzero answer must be returned unchanged, after exactly one
    // registration call.
    for (PF_Err answer : {0, 7}) {
        Registration r;
        r.answer = answer;
        EXPECT_EQ(PluginDataEntryFunction(&r, recordRegistration, nullptr, nullptr, nullptr), answer);
        EXPECT_EQ(r.calls, 1);
        EXPECT_EQ(r.name, "Vorlith");
        EXPECT_EQ(r.matchName, "OlvenraVorlith");
        EXPECT_EQ(r.category, "Olvenra");
        EXPECT_EQ(r.entryPoint, "EffectMain");
        EXPECT_EQ(r.kind, 0x65464B54);
        EXPECT_EQ(r.major, 13);
        EXPECT_EQ(r.minor, 27);
        EXPECT_EQ(r.reserved, 8);
    }
}

using Commands = RecordingHost;

TEST_F(Commands, SelectorsWithoutAHandlerReturnZeroAndTouchNothing)
{
    const PF_Cmd selectors[] = {2, 10, 12, 16, 17, 18, 19, 20, 21, 22, 25, 26, 27, 29, 30, 1000, -1};
    // out is filled with 0x5A, so any write by a selector without a handler shows up in the
    // memcmp.
    std::memset(&out, 0x5A, sizeof out);
    PF_OutData before = out;
    for (PF_Cmd cmd : selectors) {
        EXPECT_EQ(EffectMain(cmd, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE) << cmd;
        EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0) << cmd;
    }
    EXPECT_EQ(suitesHeld(), 0);
    EXPECT_EQ(host.liveHandles(), 0);
}

TEST_F(Commands, GlobalSetUpReportsVersionAndFlagsAndStartsTheEngine)
{
    for (A_long appl : {0, kPremiere}) {
        SCOPED_TRACE(appl == kPremiere ? "Premiere Pro" : "After Effects");
        in.appl_id = appl;
        // out and the recorded formats are reset so results from the other host cannot carry over.
        out = PF_OutData{};
        supportedFormats.clear();
        ASSERT_EQ(EffectMain(PF_Cmd_GLOBAL_SETUP, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE);
        EXPECT_EQ(out.my_version, 0x88601u);
        EXPECT_EQ(out.out_flags, 0x8000 | 0x2000000 | 0x4000000);
        EXPECT_EQ(out.out_flags2, 0x8801410);
        EXPECT_NE(globalGLContext, nullptr);
        if (appl == kPremiere) {
            EXPECT_EQ(clearFormatsCalls, 1);
            // In Premiere the formats are cleared once, and then the three ARGB formats are added
            // in this order.
            EXPECT_EQ(supportedFormats, (std::vector<PrPixelFormat>{PrPixelFormat_ARGB_4444_8u,
                                                                   PrPixelFormat_ARGB_4444_16u,
                                                                   PrPixelFormat_ARGB_4444_32f}));
            EXPECT_EQ(matchingFramesCalls, 1);
        } else {
            EXPECT_TRUE(supportedFormats.empty());
            EXPECT_EQ(suitesOut.count(kPFPixelFormatSuite), 0u);
        }
        EXPECT_EQ(suitesHeld(), 0);
        EXPECT_EQ(EffectMain(PF_Cmd_GLOBAL_SETDOWN, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE);
        // Setdown must clear the context that setup created.
        EXPECT_EQ(globalGLContext, nullptr);
    }
}

TEST_F(Commands, GlobalSetUpInPremiereWithoutItsSuitesFailsBeforeTheEngineStarts)
{
    in.appl_id = kPremiere;
    // With the utility suite refused, setup fails with its message and leaves no GL context and no
    // suite held.
    refusedSuites = {kPFUtilitySuite};
    EXPECT_EQ(EffectMain(PF_Cmd_GLOBAL_SETUP, &in, &out, nullptr, nullptr, nullptr), A_Err_MISSING_SUITE);
    EXPECT_STREQ(out.return_msg, "Not able to acquire AEFX Suite.");
    EXPECT_NE(out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
    EXPECT_EQ(globalGLContext, nullptr);
    EXPECT_EQ(suitesHeld(), 0);
}

TEST_F(Commands, SequenceSetUpMakesAZeroBlockOrResizesTheHostsOne)
{
    // With no host block, setup creates a zero-filled handle of size B and reports B as the flat
    // size.
    ASSERT_EQ(EffectMain(PF_Cmd_SEQUENCE_SETUP, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE);
    ASSERT_NE(out.sequence_data, nullptr);
    EXPECT_EQ(in.utils->host_get_handle_size(out.sequence_data), B);
    EXPECT_EQ(out.flat_sdata_size, static_cast<A_long>(B));
    const std::vector<unsigned char> zeros(B, 0);
    EXPECT_EQ(std::memcmp(*out.sequence_data, zeros.data(), B), 0);
    in.sequence_data = out.sequence_data;
    EXPECT_EQ(EffectMain(PF_Cmd_SEQUENCE_SETDOWN, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE);
    EXPECT_EQ(in.sequence_data, nullptr);
    EXPECT_EQ(out.sequence_data, nullptr);
    EXPECT_EQ(host.liveHandles(), 0);
    // A second setdown with no block must also succeed.
    EXPECT_EQ(EffectMain(PF_Cmd_SEQUENCE_SETDOWN, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE);

    out = PF_OutData{};
    // An existing 100-byte block is resized in place to B, and no new block is handed back.
    in.sequence_data = in.utils->host_new_handle(100);
    EXPECT_EQ(EffectMain(PF_Cmd_SEQUENCE_SETUP, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE);
    EXPECT_EQ(in.utils->host_get_handle_size(in.sequence_data), B);
    EXPECT_EQ(out.sequence_data, nullptr);
    in.utils->host_dispose_handle(in.sequence_data);

    in.sequence_data = nullptr;
    // A failed allocation returns 512 with the "Internal Error" message and leaks no handle.
    host.failNextNewHandles(1);
    EXPECT_EQ(EffectMain(PF_Cmd_SEQUENCE_SETUP, &in, &out, nullptr, nullptr, nullptr), 512);
    EXPECT_STREQ(out.return_msg, "Internal Error");
    EXPECT_NE(out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
    EXPECT_EQ(host.liveHandles(), 0);
}

TEST_F(Commands, SequenceResetUpKeepsTheHostsBlockAsItIs)
{
    in.sequence_data = in.utils->host_new_handle(848);  // saved by the Windows build
    EXPECT_EQ(EffectMain(PF_Cmd_SEQUENCE_RESETUP, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE);
    EXPECT_EQ(in.utils->host_get_handle_size(in.sequence_data), 848u);
    EXPECT_EQ(out.sequence_data, nullptr);
    in.utils->host_dispose_handle(in.sequence_data);

    in.sequence_data = nullptr;
    // With no block, resetup creates one of size B.
    EXPECT_EQ(EffectMain(PF_Cmd_SEQUENCE_RESETUP, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE);
    ASSERT_NE(out.sequence_data, nullptr);
    EXPECT_EQ(in.utils->host_get_handle_size(out.sequence_data), B);
    in.utils->host_dispose_handle(out.sequence_data);
}

TEST_F(Commands, FlatteningHandsTheHostAByteCopy)
{
    for (PF_Cmd cmd : {PF_Cmd_SEQUENCE_FLATTEN, PF_Cmd_GET_FLATTENED_SEQUENCE_DATA}) {
        SCOPED_TRACE(cmd);
        in.sequence_data = nullptr;
        // With no block to copy, flattening returns 512.
        EXPECT_EQ(EffectMain(cmd, &in, &out, nullptr, nullptr, nullptr), 512);

        // A short block (kept by re-setup) is copied as far as it reaches.
        in.sequence_data = in.utils->host_new_handle(100);
        std::memset(*in.sequence_data, 0x11, 100);
        out.sequence_data = nullptr;
        ASSERT_EQ(EffectMain(cmd, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE);
        ASSERT_NE(out.sequence_data, nullptr);
        ASSERT_NE(out.sequence_data, in.sequence_data);
        // The copy is a new handle of full size B. Bytes past the short block's 100 are zero.
        EXPECT_EQ(in.utils->host_get_handle_size(out.sequence_data), B);
        const auto* copy = static_cast<const unsigned char*>(*out.sequence_data);
        EXPECT_EQ(copy[0], 0x11);
        EXPECT_EQ(copy[99], 0x11);
        EXPECT_EQ(copy[100], 0);
        EXPECT_EQ(copy[B - 1], 0);
        // No handle may be left locked after the copy.
        EXPECT_EQ(host.lockedHandles(), 0);
        const long live = cmd == PF_Cmd_SEQUENCE_FLATTEN ? 1 : 2;  // flatten disposes the old block
        EXPECT_EQ(host.liveHandles(), live);
        in.utils->host_dispose_handle(out.sequence_data);
        if (cmd == PF_Cmd_GET_FLATTENED_SEQUENCE_DATA)
            in.utils->host_dispose_handle(in.sequence_data);
        EXPECT_EQ(host.invalidHandleCalls(), 0);
        EXPECT_EQ(suitesHeld(), 0);
    }
}

TEST_F(Commands, FlatteningFailuresLeaveNothingBehind)
{
    in.sequence_data = in.utils->host_new_handle(B);
    // A failed lock still returns PF_Err_NONE, hands back no copy and leaks nothing.
    host.failLockHandle(true);
    out.sequence_data = nullptr;
    EXPECT_EQ(EffectMain(PF_Cmd_SEQUENCE_FLATTEN, &in, &out, nullptr, nullptr, nullptr), PF_Err_NONE);
    EXPECT_EQ(out.sequence_data, nullptr);
    EXPECT_EQ(host.liveHandles(), 1);  // the instance's own block only
    host.failLockHandle(false);

    host.failNextNewHandles(1);
    EXPECT_EQ(EffectMain(PF_Cmd_SEQUENCE_FLATTEN, &in, &out, nullptr, nullptr, nullptr), 512);
    refusedSuites = {kPFHandleSuite};
    // Refusing the handle suite makes the flattened-data request return 516.
    EXPECT_EQ(EffectMain(PF_Cmd_GET_FLATTENED_SEQUENCE_DATA, &in, &out, nullptr, nullptr, nullptr), 516);
    EXPECT_EQ(host.liveHandles(), 1);
    EXPECT_EQ(suitesHeld(), 0);
    in.utils->host_dispose_handle(in.sequence_data);
}

// A host whose add_param throws stands in for a failure deep in a command
// that is not a host error code.
template <typename Exception>
PF_Err throwingAddParam(PF_ProgPtr, PF_ParamIndex, PF_ParamDefPtr)
{
    throw Exception("thrown by the host");
}
PF_Err throwingBadAlloc(PF_ProgPtr, PF_ParamIndex, PF_ParamDefPtr)
{
    throw std::bad_alloc();
}
PF_Err throwingInt(PF_ProgPtr, PF_ParamIndex, PF_ParamDefPtr)
{
    throw 1234;
}

TEST_F(Commands, NoExceptionLeavesTheEntryPoint)
{
    // Each case throws from add_param during PARAMS_SETUP, and the exception must become an error
    // code. A thrown int is returned as the code. bad_alloc and runtime_error give
    // PF_Err_OUT_OF_MEMORY. logic_error gives PF_Err_INTERNAL_STRUCT_DAMAGED and shows its
    // message.
    in.version = {13, 8};
    in.inter.add_param = throwingInt;
    EXPECT_EQ(EffectMain(PF_Cmd_PARAMS_SETUP, &in, &out, nullptr, nullptr, nullptr), 1234);
    in.inter.add_param = throwingBadAlloc;
    EXPECT_EQ(EffectMain(PF_Cmd_PARAMS_SETUP, &in, &out, nullptr, nullptr, nullptr), PF_Err_OUT_OF_MEMORY);
    in.inter.add_param = throwingAddParam<std::runtime_error>;
    EXPECT_EQ(EffectMain(PF_Cmd_PARAMS_SETUP, &in, &out, nullptr, nullptr, nullptr), PF_Err_OUT_OF_MEMORY);
    in.inter.add_param = throwingAddParam<std::logic_error>;
    EXPECT_EQ(EffectMain(PF_Cmd_PARAMS_SETUP, &in, &out, nullptr, nullptr, nullptr), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_STREQ(out.return_msg, "thrown by the host");
    EXPECT_NE(out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
}

}  // namespace
