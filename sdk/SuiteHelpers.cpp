// SDK-style helpers: see SuiteHelpers.h.
#include "SuiteHelpers.h"

#include <cstddef>

namespace {

// Default messages, used when the caller passes no error string of its own.
const char kAcquireFailedMsg[] = "Not able to acquire AEFX Suite.";
const char kReleaseFailedMsg[] = "Not able to release AEFX Suite.";

// Copies text into return_msg, cut to fit and always zero-terminated. The text
// is copied as it is (no format interpretation).
void WriteReturnMsg(PF_OutData* out_data, const char* text)
{
    if (!out_data) {
        return;
    }
    // Room for the terminator is kept, so for an N-byte return_msg at most N-1 characters are
    // copied and a longer text is cut there.
    const std::size_t cap = sizeof(out_data->return_msg) - 1;
    std::size_t i = 0;
    for (; text && text[i] != '\0' && i < cap; ++i) {
        out_data->return_msg[i] = text[i];
    }
    // i is the count of characters copied, so the terminator lands right after them; a null or
    // empty text leaves an empty message.
    out_data->return_msg[i] = '\0';
}

void ReportSuiteError(PF_OutData* out_data, const char* text)
{
    if (!out_data) {
        return;
    }
    // The flag is ORed in so flags already set in out_flags are kept.
    out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    WriteReturnMsg(out_data, text);
}

// One acquisition through the basic suite; null when the suite is missing
// (no basic suite, an error, or no record). A missing suite is not acquired.
const void* TryAcquire(const SPBasicSuite* pica, const char* name, A_long version)
{
    // A null basic suite or AcquireSuite entry counts as a missing suite without calling into the
    // host.
    if (!pica || !pica->AcquireSuite) {
        return nullptr;
    }
    const void* suite = nullptr;
    const SPErr err = pica->AcquireSuite(name, version, &suite);
    // On an error any record the host wrote is discarded. A success with a null record also yields
    // null here, so callers treat both alike and never release either.
    if (err != kSPNoError) {
        return nullptr;
    }
    return suite;
}

// Does nothing without a basic suite; the host's result is ignored.
void Release(const SPBasicSuite* pica, const char* name, A_long version)
{
    if (pica && pica->ReleaseSuite) {
        pica->ReleaseSuite(name, version);
    }
}

// Pairs a suite name with the version it is acquired under; tables of these are indexed by
// position.
struct SuiteId {
    const char* name;
    A_long version;
};

}  // namespace

// ---------------------------------------------------------------------------
// AEGP_SuiteHandler
// ---------------------------------------------------------------------------

namespace {
// Indexed by AEGP_SuiteHandler::Slot.
const SuiteId kHandlerSuites[] = {
    {kPFHandleSuite, kPFHandleSuiteVersion1},
    {kPFWorldSuite, kPFWorldSuiteVersion2},
    {kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3},
    {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion5},
    {kAEGPMemorySuite, kAEGPMemorySuiteVersion1},
};
}  // namespace

// suites_{} zeroes every slot, so Load and the destructor see each suite as not yet acquired.
AEGP_SuiteHandler::AEGP_SuiteHandler(const SPBasicSuite* pica_basicP) : pica_(pica_basicP), suites_{}
{
    // Ties the table length to the Slot enum, so adding a slot without a table entry fails to
    // compile.
    static_assert(sizeof(kHandlerSuites) / sizeof(kHandlerSuites[0]) == kSlotCount,
                  "one name and version per slot");
}

AEGP_SuiteHandler::~AEGP_SuiteHandler()
{
    // Only non-null slots were acquired by Load, so each acquired suite is released exactly once
    // and untouched ones not at all.
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (suites_[slot]) {
            Release(pica_, kHandlerSuites[slot].name, kHandlerSuites[slot].version);
            suites_[slot] = nullptr;
        }
    }
}

void* AEGP_SuiteHandler::Load(Slot slot) const
{
    // A cached slot is returned without a new acquisition, which keeps it to one acquisition per
    // suite per handler, matching the single release in the destructor.
    if (!suites_[slot]) {
        const void* suite = TryAcquire(pica_, kHandlerSuites[slot].name, kHandlerSuites[slot].version);
        // The throw comes before storing, so a failed slot stays null and a later call tries
        // again.
        if (!suite) {
            throw static_cast<PF_Err>(PF_Err_BAD_CALLBACK_PARAM);  // an int, 516
        }
        suites_[slot] = suite;
    }
    // Records are kept const; the accessors are const too, which is why suites_ is mutable and the
    // cast is needed here.
    return const_cast<void*>(suites_[slot]);
}

PF_HandleSuite1* AEGP_SuiteHandler::HandleSuite1() const
{
    return static_cast<PF_HandleSuite1*>(Load(kHandle1));
}

PF_WorldSuite2* AEGP_SuiteHandler::WorldSuite2() const
{
    return static_cast<PF_WorldSuite2*>(Load(kWorld2));
}

PF_ParamUtilsSuite3* AEGP_SuiteHandler::ParamUtilsSuite3() const
{
    return static_cast<PF_ParamUtilsSuite3*>(Load(kParamUtils3));
}

AEGP_UtilitySuite5* AEGP_SuiteHandler::UtilitySuite5() const
{
    return static_cast<AEGP_UtilitySuite5*>(Load(kUtility6));
}

AEGP_MemorySuite1* AEGP_SuiteHandler::MemorySuite1() const
{
    return static_cast<AEGP_MemorySuite1*>(Load(kMemory1));
}

// ---------------------------------------------------------------------------
// AEFX_SuiteScoper
// ---------------------------------------------------------------------------

const void* AEFX_SuiteScoperAcquire(const PF_InData* in_data, const char* suite_name, A_long suite_version,
                                    PF_OutData* out_data, const char* err_str)
{
    // A null in_data is treated like a missing basic suite.
    const void* suite = TryAcquire(in_data ? in_data->pica_basicP : nullptr, suite_name, suite_version);
    if (!suite) {
        ReportSuiteError(out_data, err_str ? err_str : kAcquireFailedMsg);
        // When this throws from an AEFX_SuiteScoper member initializer, the scoper is never fully
        // constructed, so its destructor does not run and nothing is released.
        throw static_cast<A_Err>(A_Err_MISSING_SUITE);  // an int, 13
    }
    return suite;
}

void AEFX_SuiteScoperRelease(const SPBasicSuite* pica_basicP, const char* suite_name,
                             A_long suite_version) noexcept
{
    // noexcept because the scoper's destructor calls it; a failed release goes unreported.
    Release(pica_basicP, suite_name, suite_version);
}

// ---------------------------------------------------------------------------
// AEFX_AcquireSuite / AEFX_ReleaseSuite
// ---------------------------------------------------------------------------

PF_Err AEFX_AcquireSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, A_long version,
                         const char* error_string, void** suite)
{
    // A null out pointer skips acquisition entirely, so p stays null and the call reports a
    // missing suite; nothing is acquired that could leak.
    const void* p = suite ? TryAcquire(in_data ? in_data->pica_basicP : nullptr, name, version) : nullptr;
    if (suite) {
        *suite = const_cast<void*>(p);
    }
    if (!p) {
        ReportSuiteError(out_data, error_string ? error_string : kAcquireFailedMsg);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return PF_Err_NONE;
}

PF_Err AEFX_ReleaseSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, A_long version,
                         const char* error_string)
{
    const SPBasicSuite* pica = in_data ? in_data->pica_basicP : nullptr;
    // Only a missing basic suite is reported; whatever ReleaseSuite returns is not checked.
    if (!pica || !pica->ReleaseSuite) {
        ReportSuiteError(out_data, error_string ? error_string : kReleaseFailedMsg);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    pica->ReleaseSuite(name, version);  // the host's result is not examined
    return PF_Err_NONE;
}

// ---------------------------------------------------------------------------
// Drawbot suites
// ---------------------------------------------------------------------------

namespace {
// The order matters: acquisition runs from index 0 to 3, rollback walks back from the failed
// index, and AEFX_ReleaseDrawbotSuites releases from 3 down to 0.
const SuiteId kDrawbotSuites[4] = {
    {kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1},
    {kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1},
    {kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2},
    {kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1},
};

}  // namespace

PF_Err AEFX_AcquireDrawbotSuites(PF_InData* in_data, PF_OutData* out_data, DRAWBOT_Suites* suitesP)
{
    // Nothing is acquired when there is nowhere to put the pointers.
    if (!suitesP) {
        ReportSuiteError(out_data, kAcquireFailedMsg);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    const SPBasicSuite* pica = in_data ? in_data->pica_basicP : nullptr;
    const void* got[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < 4; ++i) {
        got[i] = TryAcquire(pica, kDrawbotSuites[i].name, kDrawbotSuites[i].version);
        if (!got[i]) {
            // Rollback: if the surface suite (i = 2) is missing, supplier (1) then draw (0) are
            // released, so none stays acquired.
            for (int j = i - 1; j >= 0; --j) {
                Release(pica, kDrawbotSuites[j].name, kDrawbotSuites[j].version);
            }
            // All four are nulled so that a later AEFX_ReleaseDrawbotSuites on this struct
            // releases nothing.
            suitesP->drawbot_suiteP = nullptr;
            suitesP->supplier_suiteP = nullptr;
            suitesP->surface_suiteP = nullptr;
            suitesP->path_suiteP = nullptr;
            ReportSuiteError(out_data, kAcquireFailedMsg);
            return PF_Err_BAD_CALLBACK_PARAM;
        }
    }
    // The out pointers are written only after all four acquisitions have succeeded.
    suitesP->drawbot_suiteP = static_cast<DRAWBOT_DrawbotSuite1*>(const_cast<void*>(got[0]));
    suitesP->supplier_suiteP = static_cast<DRAWBOT_SupplierSuite1*>(const_cast<void*>(got[1]));
    suitesP->surface_suiteP = static_cast<DRAWBOT_SurfaceSuite2*>(const_cast<void*>(got[2]));
    suitesP->path_suiteP = static_cast<DRAWBOT_PathSuite1*>(const_cast<void*>(got[3]));
    return PF_Err_NONE;
}

PF_Err AEFX_ReleaseDrawbotSuites(PF_InData* in_data, PF_OutData* out_data, DRAWBOT_Suites* suitesP)
{
    // A null struct holds nothing, so it counts as success.
    if (!suitesP) {
        return PF_Err_NONE;
    }
    const SPBasicSuite* pica = in_data ? in_data->pica_basicP : nullptr;
    const bool holdsAny = suitesP->drawbot_suiteP || suitesP->supplier_suiteP || suitesP->surface_suiteP ||
                          suitesP->path_suiteP;
    // This is checked before any release, so the release is never partial. An all-null struct
    // returns success even without a basic suite.
    if (holdsAny && (!pica || !pica->ReleaseSuite)) {
        ReportSuiteError(out_data, kReleaseFailedMsg);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // In the reverse order of acquisition.
    if (suitesP->path_suiteP) {
        Release(pica, kDrawbotSuites[3].name, kDrawbotSuites[3].version);
        suitesP->path_suiteP = nullptr;
    }
    if (suitesP->surface_suiteP) {
        Release(pica, kDrawbotSuites[2].name, kDrawbotSuites[2].version);
        suitesP->surface_suiteP = nullptr;
    }
    if (suitesP->supplier_suiteP) {
        Release(pica, kDrawbotSuites[1].name, kDrawbotSuites[1].version);
        suitesP->supplier_suiteP = nullptr;
    }
    if (suitesP->drawbot_suiteP) {
        Release(pica, kDrawbotSuites[0].name, kDrawbotSuites[0].version);
        suitesP->drawbot_suiteP = nullptr;
    }
    return PF_Err_NONE;
}

// ---------------------------------------------------------------------------
// UnionLRect
// ---------------------------------------------------------------------------

namespace {
bool IsEmptyLRect(const PF_LRect& r)
{
    // Zero width or height counts as empty: left = 5, right = 5 holds nothing.
    return r.left >= r.right || r.top >= r.bottom;
}
}  // namespace

void UnionLRect(const PF_LRect* src, PF_LRect* dst)
{
    // An empty src leaves dst as it is, even when dst is empty too.
    if (IsEmptyLRect(*src)) {
        return;
    }
    // An empty dst is replaced rather than merged, or its degenerate edges would stretch the
    // result: dst all 0 and src left=10, top=10, right=20, bottom=20 would merge to left=0, top=0
    // instead of staying at 10.
    if (IsEmptyLRect(*dst)) {
        *dst = *src;
        return;
    }
    // Example: src left=2, top=3, right=8, bottom=9 and dst left=5, top=1, right=6, bottom=12 give
    // left=2, top=1, right=8, bottom=12.
    if (src->left < dst->left) dst->left = src->left;
    if (src->top < dst->top) dst->top = src->top;
    if (src->right > dst->right) dst->right = src->right;
    if (src->bottom > dst->bottom) dst->bottom = src->bottom;
}
