// Tests of the host interface in sdk/: the host-visible layout, the typing of
// thrown error codes, and the suite helpers' acquisition, release and failure
// behaviour against a small stand-in host that knows a few suites by the names
// and versions the effect asks for.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

#include "Host.h"

namespace {

// ---------------------------------------------------------------------------
// Stand-in host: a basic suite over a table of (name, version) -> record, which
// counts successful acquisitions and releases per suite.
// ---------------------------------------------------------------------------
using SuiteKey = std::pair<std::string, A_long>;

struct StandInHost {
    std::map<SuiteKey, const void*> known;
    std::map<SuiteKey, int> acquired;
    std::map<SuiteKey, int> released;
    SPBasicSuite basic{};
};

// The SPBasicSuite callbacks are plain function pointers with no context argument, so they reach
// the current test's host through this pointer. It is set in SetUp and reset to null in TearDown,
// so it is valid only while a test runs.
StandInHost* g_host = nullptr;

// Looks up the exact name and version pair, so a known name asked for at another version is a
// miss. On a miss it writes null to *suite and returns kSPSuiteNotFoundError without counting. On
// a hit it counts the acquisition and returns the registered record.
SPErr HostAcquire(const char* name, A_long version, const void** suite)
{
    const SuiteKey key(name, version);
    auto it = g_host->known.find(key);
    if (it == g_host->known.end()) {
        *suite = nullptr;
        return kSPSuiteNotFoundError;
    }
    ++g_host->acquired[key];
    *suite = it->second;
    return kSPNoError;
}

// Counts every release and always succeeds, even for a suite that was never acquired. Comparing
// Released with Acquired therefore exposes any release without a matching acquisition.
SPErr HostRelease(const char* name, A_long version)
{
    ++g_host->released[SuiteKey(name, version)];
    return kSPNoError;
}

class SdkHost : public ::testing::Test {
protected:
    // Zeroing in and out first means out_flags starts at 0 and return_msg is empty, which several
    // tests compare against. Only then is pica_basicP pointed at the wired basic suite.
    void SetUp() override
    {
        g_host = &host;
        host.basic.AcquireSuite = HostAcquire;
        host.basic.ReleaseSuite = HostRelease;
        std::memset(&in, 0, sizeof in);
        std::memset(&out, 0, sizeof out);
        in.pica_basicP = &host.basic;
    }
    void TearDown() override { g_host = nullptr; }

    void Know(const char* name, A_long version, const void* suite) { host.known[SuiteKey(name, version)] = suite; }
    // operator[] inserts a zero entry for an unseen key. So any emptiness check of host.acquired
    // must come before the first lookup, as in the lazy-acquisition test.
    int Acquired(const char* name, A_long version) { return host.acquired[SuiteKey(name, version)]; }
    int Released(const char* name, A_long version) { return host.released[SuiteKey(name, version)]; }
    int TotalReleased()
    {
        int n = 0;
        // Sums over every key ever released or looked up; entries inserted by lookups are zero and
        // add nothing.
        for (const auto& kv : host.released) n += kv.second;
        return n;
    }

    StandInHost host;
    PF_InData in;
    PF_OutData out;
    // Zero-initialised suite records whose addresses alone serve as identities; the tests compare
    // pointers, never contents.
    PF_HandleSuite1 handleSuite{};
    AEGP_MemorySuite1 memorySuite{};
    PF_WorldSuite2 worldSuite{};
    DRAWBOT_DrawbotSuite1 drawSuite{};
    DRAWBOT_SupplierSuite1 supplierSuite{};
    DRAWBOT_SurfaceSuite2 surfaceSuite{};
    DRAWBOT_PathSuite1 pathSuite{};
};

// ---------------------------------------------------------------------------
// Layout facts the host sees (also static_asserted in HostInterface.h; the
// Windows form is checked there under _WIN32).
// ---------------------------------------------------------------------------
TEST(SdkLayout, ParamDefAndLayerDefHaveTheHostVisibleLayout)
{
    // Fixed sizes and offsets of the host-visible structures. A change to any field breaks these
    // at compile time rather than at run time.
    static_assert(sizeof(PF_ParamDef) == 176, "");
    static_assert(alignof(PF_ParamDef) == 8, "");
    static_assert(offsetof(PF_ParamDef, u) == 56, "");
    static_assert(sizeof(PF_LayerDef) == 120, "");
    static_assert(offsetof(PF_PixelFloat, alpha) == 0 && offsetof(PF_PixelFloat, red) == 4 &&
                      offsetof(PF_PixelFloat, green) == 8 && offsetof(PF_PixelFloat, blue) == 12,
                  "");
    // Three ParamDefs after three pointers at offset 320 give the engine's 872.
    EXPECT_EQ(320 + 3 * sizeof(void*) + 3 * sizeof(PF_ParamDef), 872u);
}

// A host error code thrown as the enumeration is not an int (RenderCommon
// returns 4 for it); one thrown as PF_Err is.
TEST(SdkErrors, EnumerationValuesAreNotCaughtAsInt)
{
    static_assert(std::is_same<PF_Err, int>::value, "PF_Err is a plain int");
    static_assert(!std::is_same<std::decay<decltype(PF_Err_BAD_CALLBACK_PARAM)>::type, int>::value,
                  "the enumeration is a type of its own");

    int caughtAsInt = -1;
    bool caughtOther = false;
    // Catch clauses do not apply integral promotions or conversions. So an enumerator thrown with
    // its own type passes the inner catch (int) and lands in the outer catch (PF_ErrorCode).
    try {
        try {
            throw PF_Err_BAD_CALLBACK_PARAM;
        } catch (int e) {
            caughtAsInt = e;
        }
    } catch (PF_ErrorCode e) {
        caughtOther = (e == PF_Err_BAD_CALLBACK_PARAM);
    }
    // Still -1, so the int handler never ran.
    EXPECT_EQ(caughtAsInt, -1);
    EXPECT_TRUE(caughtOther);

    try {
        // The explicit PF_Err cast makes the thrown type int, so catch (int) matches and receives
        // the value 4.
        throw PF_Err(PF_Err_OUT_OF_MEMORY);
    } catch (int e) {
        caughtAsInt = e;
    }
    EXPECT_EQ(caughtAsInt, 4);
}

// ---------------------------------------------------------------------------
// AEGP_SuiteHandler
// ---------------------------------------------------------------------------
TEST_F(SdkHost, SuiteHandlerAcquiresLazilyAndReleasesExactlyWhatItAcquired)
{
    Know("PF Handle Suite", 2, &handleSuite);
    Know("AEGP Memory Suite", 1, &memorySuite);
    {
        AEGP_SuiteHandler suites(in.pica_basicP);
        // Constructing the handler acquires nothing; suites are fetched on first use.
        EXPECT_TRUE(host.acquired.empty());

        EXPECT_EQ(suites.HandleSuite1(), &handleSuite);
        // The second call returns the cached pointer; the acquisition count below stays at 1.
        EXPECT_EQ(suites.HandleSuite1(), &handleSuite);
        EXPECT_EQ(suites.MemorySuite1(), &memorySuite);
        EXPECT_EQ(Acquired("PF Handle Suite", 2), 1);
        EXPECT_EQ(Acquired("AEGP Memory Suite", 1), 1);
        EXPECT_EQ(TotalReleased(), 0);
    }
    // Leaving the handler's scope releases each suite it acquired exactly once.
    EXPECT_EQ(Released("PF Handle Suite", 2), 1);
    EXPECT_EQ(Released("AEGP Memory Suite", 1), 1);
    EXPECT_EQ(TotalReleased(), 2);
}

TEST_F(SdkHost, SuiteHandlerThrowsInt516ForAMissingSuiteAndNeverReleasesIt)
{
    Know("PF Handle Suite", 2, &handleSuite);
    {
        AEGP_SuiteHandler suites(in.pica_basicP);
        // Acquires one known suite so that the destructor has exactly one thing to release.
        suites.HandleSuite1();
        int thrown = 0;
        try {
            suites.ParamUtilsSuite3();  // "PF Param Utils Suite" 3: unknown to this host
        } catch (int e) {
            thrown = e;
        }
        EXPECT_EQ(thrown, 516);
        try {
            suites.UtilitySuite5();  // "AEGP Utility Suite" 11: unknown as well
        } catch (int e) {
            // Storing -e distinguishes this catch from the earlier 516 still held in thrown.
            thrown = -e;
        }
        EXPECT_EQ(thrown, -516);
    }
    // Suites whose acquisition failed are not released; only the Handle suite is.
    EXPECT_EQ(Released("PF Handle Suite", 2), 1);
    EXPECT_EQ(TotalReleased(), 1);
}

// ---------------------------------------------------------------------------
// AEFX_SuiteScoper
// ---------------------------------------------------------------------------
TEST_F(SdkHost, SuiteScoperReportsAndThrowsInt13ForAMissingSuite)
{
    // A preset flag checks that the scoper ORs in the error-display flag rather than overwriting
    // out_flags.
    out.out_flags = PF_OutFlag_CUSTOM_UI;
    // A longer earlier text checks that the whole message is replaced, terminator included, not
    // just its prefix.
    std::strcpy(out.return_msg, "earlier text that is longer than the message");
    int thrown = 0;
    try {
        AEFX_SuiteScoper<PF_PixelFormatSuite> pf(&in, kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1, &out);
        ADD_FAILURE() << "no throw";
    } catch (int e) {
        thrown = e;
    }
    // The scoper throws 13, whereas AEFX_AcquireSuite returns 516 for the same kind of failure.
    EXPECT_EQ(thrown, 13);
    EXPECT_EQ(out.out_flags, PF_OutFlag_CUSTOM_UI | PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    EXPECT_STREQ(out.return_msg, "Not able to acquire AEFX Suite.");
    EXPECT_EQ(TotalReleased(), 0);
}

TEST_F(SdkHost, SuiteScoperReleasesOnScopeExitAlsoWhenUnwinding)
{
    Know("PF Handle Suite", 2, &handleSuite);
    {
        AEFX_SuiteScoper<PF_HandleSuite1> h(&in, kPFHandleSuite, kPFHandleSuiteVersion1, &out);
        EXPECT_EQ(h.get(), &handleSuite);
        EXPECT_EQ(Released("PF Handle Suite", 2), 0);
    }
    EXPECT_EQ(Released("PF Handle Suite", 2), 1);

    try {
        AEFX_SuiteScoper<PF_HandleSuite1> h(&in, kPFHandleSuite, kPFHandleSuiteVersion1, &out);
        // Unwinding through the scoper's destructor must still release the suite.
        throw 7;
    } catch (int) {
    }
    // Two acquisitions and two releases, one for each scoper: the scoped block and the unwound
    // one.
    EXPECT_EQ(Acquired("PF Handle Suite", 2), 2);
    EXPECT_EQ(Released("PF Handle Suite", 2), 2);
    // Success leaves out_flags untouched.
    EXPECT_EQ(out.out_flags, 0);
}

// ---------------------------------------------------------------------------
// AEFX_AcquireSuite and the Drawbot suites
// ---------------------------------------------------------------------------
TEST_F(SdkHost, AcquireSuiteReturns516WithTheGivenMessage)
{
    // Non-null on entry, so the check below proves the failure path writes null.
    PF_WorldSuite2* world = &worldSuite;  // must come back null
    EXPECT_EQ(AEFX_AcquireSuite(&in, &out, kPFWorldSuite, kPFWorldSuiteVersion2, "Couldn't load suite.", &world),
              516);
    EXPECT_EQ(world, nullptr);
    EXPECT_EQ(out.out_flags, PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    EXPECT_STREQ(out.return_msg, "Couldn't load suite.");

    Know("PF World Suite", 2, &worldSuite);
    // Resets out so that the checks after the second call see only what that call did.
    out = PF_OutData{};
    EXPECT_EQ(AEFX_AcquireSuite(&in, &out, kPFWorldSuite, kPFWorldSuiteVersion2, "Couldn't load suite.", &world), 0);
    EXPECT_EQ(world, &worldSuite);
    EXPECT_EQ(AEFX_ReleaseSuite(&in, &out, kPFWorldSuite, kPFWorldSuiteVersion2, "Couldn't release suite."), 0);
    EXPECT_EQ(Released("PF World Suite", 2), 1);
    EXPECT_EQ(out.out_flags, 0);
}

TEST_F(SdkHost, DrawbotSuitesFailingPartWayReleaseWhatWasAcquired)
{
    Know("DRAWBOT Draw Suite", 1, &drawSuite);
    Know("DRAWBOT Supplier Suite", 1, &supplierSuite);
    // Only the surface suite is missing, so the acquisition fails part way through the set.
    Know("DRAWBOT Path Suite", 1, &pathSuite);  // the surface suite (version 2) is missing

    DRAWBOT_Suites ds{};
    EXPECT_EQ(AEFX_AcquireDrawbotSuites(&in, &out, &ds), 516);
    EXPECT_EQ(out.out_flags, PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    EXPECT_STREQ(out.return_msg, "Not able to acquire AEFX Suite.");
    EXPECT_EQ(ds.drawbot_suiteP, nullptr);
    EXPECT_EQ(ds.supplier_suiteP, nullptr);
    // Whatever was acquired before the failure has been released again, one release per
    // acquisition.
    EXPECT_EQ(Released("DRAWBOT Draw Suite", 1), Acquired("DRAWBOT Draw Suite", 1));
    EXPECT_EQ(Released("DRAWBOT Supplier Suite", 1), Acquired("DRAWBOT Supplier Suite", 1));

    // Releasing after the failure releases nothing more.
    const int before = TotalReleased();
    // After the failed acquisition, releasing again calls the host for nothing.
    EXPECT_EQ(AEFX_ReleaseDrawbotSuites(&in, &out, &ds), 0);
    EXPECT_EQ(TotalReleased(), before);
}

TEST_F(SdkHost, DrawbotSuitesAreAcquiredAndReleasedOnceEach)
{
    Know("DRAWBOT Draw Suite", 1, &drawSuite);
    Know("DRAWBOT Supplier Suite", 1, &supplierSuite);
    Know("DRAWBOT Surface Suite", 2, &surfaceSuite);
    Know("DRAWBOT Path Suite", 1, &pathSuite);

    DRAWBOT_Suites ds{};
    ASSERT_EQ(AEFX_AcquireDrawbotSuites(&in, &out, &ds), 0);
    EXPECT_EQ(ds.drawbot_suiteP, &drawSuite);
    EXPECT_EQ(ds.supplier_suiteP, &supplierSuite);
    EXPECT_EQ(ds.surface_suiteP, &surfaceSuite);
    EXPECT_EQ(ds.path_suiteP, &pathSuite);
    EXPECT_EQ(TotalReleased(), 0);

    EXPECT_EQ(AEFX_ReleaseDrawbotSuites(&in, &out, &ds), 0);
    // The first release leaves nothing to release, so the totals below stay at one per suite.
    EXPECT_EQ(AEFX_ReleaseDrawbotSuites(&in, &out, &ds), 0);  // nothing left to release
    EXPECT_EQ(Released("DRAWBOT Draw Suite", 1), 1);
    EXPECT_EQ(Released("DRAWBOT Supplier Suite", 1), 1);
    EXPECT_EQ(Released("DRAWBOT Surface Suite", 2), 1);
    EXPECT_EQ(Released("DRAWBOT Path Suite", 1), 1);
    EXPECT_EQ(TotalReleased(), 4);
    EXPECT_EQ(out.out_flags, 0);
}

// ---------------------------------------------------------------------------
// UnionLRect
// ---------------------------------------------------------------------------
bool SameRect(const PF_LRect& a, const PF_LRect& b)
{
    // Compares field by field.
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(SdkUnionLRect, UnitesAndTreatsEmptyRectanglesAsNothing)
{
    PF_LRect dst{0, 0, 10, 10};
    const PF_LRect src{5, -5, 20, 8};
    UnionLRect(&src, &dst);
    // Each side takes the outer bound: left min(0,5)=0, top min(0,-5)=-5, right max(10,20)=20,
    // bottom max(10,8)=10.
    EXPECT_TRUE(SameRect(dst, PF_LRect{0, -5, 20, 10}));

    PF_LRect inside{2, 2, 4, 4};
    // A rectangle already inside dst leaves it unchanged.
    UnionLRect(&inside, &dst);
    EXPECT_TRUE(SameRect(dst, PF_LRect{0, -5, 20, 10}));

    // An empty output rectangle (as a host may start it) becomes the input's,
    // without pulling in the origin.
    PF_LRect empty{0, 0, 0, 0};
    const PF_LRect far{100, 50, 164, 98};
    // Treating the empty {0,0,0,0} as a real rectangle would give {0,0,164,98}. The expected
    // result is exactly far.
    UnionLRect(&far, &empty);
    EXPECT_TRUE(SameRect(empty, far));

    // An empty source changes nothing.
    PF_LRect kept{1, 2, 3, 4};
    const PF_LRect degenerate{-50, -50, -50, 70};
    // Zero width (-50 to -50) makes the source empty, so its far corners are not taken in.
    UnionLRect(&degenerate, &kept);
    EXPECT_TRUE(SameRect(kept, PF_LRect{1, 2, 3, 4}));
}

}  // namespace
