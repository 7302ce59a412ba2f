// SDK-style helpers that every plug-in of the host uses:
// AEGP_SuiteHandler, AEFX_SuiteScoper, AEFX_AcquireSuite / AEFX_ReleaseSuite,
// AEFX_AcquireDrawbotSuites / AEFX_ReleaseDrawbotSuites, UnionLRect.
//
// How each reports a missing suite (the effect's flow depends on the kind):
//   AEGP_SuiteHandler     throws the int 516 (PF_Err_BAD_CALLBACK_PARAM); no message.
//   AEFX_SuiteScoper      sets PF_OutFlag_DISPLAY_ERROR_MESSAGE and the message (default
//                         "Not able to acquire AEFX Suite.") when given an out record,
//                         then throws the int 13 (A_Err_MISSING_SUITE).
//   AEFX_AcquireSuite     returns 516 after setting the flag and the message (the one
//                         passed, or "Not able to acquire AEFX Suite." when none is).
//   AEFX_AcquireDrawbotSuites  like AEFX_AcquireSuite, for the four Drawbot suites.
// All thrown codes are plain ints, so catch (int) catches them.
//
// A suite counts as missing when the basic suite is absent, AcquireSuite returns
// an error, or it returns no record. A missing suite is never released.
#ifndef VORLITH_SDK_SUITE_HELPERS_H
#define VORLITH_SDK_SUITE_HELPERS_H

#include "HostInterface.h"
#include "HostSuites.h"

// ---------------------------------------------------------------------------
// AEGP_SuiteHandler: acquires suites lazily by name and version through the
// basic suite, on the first call of each accessor, and releases in its
// destructor exactly the suites it acquired (each once). One handler belongs
// to one call on one thread; it is not copyable.
// ---------------------------------------------------------------------------
class AEGP_SuiteHandler {
public:
    explicit AEGP_SuiteHandler(const SPBasicSuite* pica_basicP);
    ~AEGP_SuiteHandler();

    AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
    AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

    const SPBasicSuite* Pica() const { return pica_; }

    // Each accessor throws the int 516 when the suite is missing.
    PF_HandleSuite1* HandleSuite1() const;         // "PF Handle Suite" 2
    PF_WorldSuite2* WorldSuite2() const;           // "PF World Suite" 2
    PF_ParamUtilsSuite3* ParamUtilsSuite3() const; // "PF Param Utils Suite" 3
    AEGP_UtilitySuite5* UtilitySuite5() const;     // "AEGP Utility Suite" 11
    AEGP_MemorySuite1* MemorySuite1() const;       // "AEGP Memory Suite" 1

private:
    enum Slot { kHandle1, kWorld2, kParamUtils3, kUtility6, kMemory1, kSlotCount };
    void* Load(Slot slot) const;

    const SPBasicSuite* pica_;
    mutable const void* suites_[kSlotCount];
};

// ---------------------------------------------------------------------------
// AEFX_SuiteScoper<T>: acquires one suite in its constructor and releases it in
// its destructor.
// ---------------------------------------------------------------------------

// The scoper's non-template parts. Acquire returns the suite's record or throws
// the int 13 after writing the flag and err_str into out_data (when given).
const void* AEFX_SuiteScoperAcquire(const PF_InData* in_data, const char* suite_name, A_long suite_version,
                                    PF_OutData* out_data, const char* err_str);
void AEFX_SuiteScoperRelease(const SPBasicSuite* pica_basicP, const char* suite_name,
                             A_long suite_version) noexcept;

template <typename SuiteType>
class AEFX_SuiteScoper {
public:
    AEFX_SuiteScoper(const PF_InData* in_data, const char* suite_name, A_long suite_version,
                     PF_OutData* out_data = nullptr,
                     const char* err_str = "Not able to acquire AEFX Suite.")
        : pica_(in_data ? in_data->pica_basicP : nullptr),
          name_(suite_name),
          version_(suite_version),
          suite_(static_cast<SuiteType*>(const_cast<void*>(
              AEFX_SuiteScoperAcquire(in_data, suite_name, suite_version, out_data, err_str))))
    {
    }

    ~AEFX_SuiteScoper() { AEFX_SuiteScoperRelease(pica_, name_, version_); }

    AEFX_SuiteScoper(const AEFX_SuiteScoper&) = delete;
    AEFX_SuiteScoper& operator=(const AEFX_SuiteScoper&) = delete;

    SuiteType* operator->() const { return suite_; }
    SuiteType* get() const { return suite_; }

private:
    const SPBasicSuite* pica_;
    const char* name_;
    A_long version_;
    SuiteType* suite_;
};

// ---------------------------------------------------------------------------
// AEFX_AcquireSuite / AEFX_ReleaseSuite
// ---------------------------------------------------------------------------

// Acquires the suite into *suite. When it is missing: *suite = null,
// PF_OutFlag_DISPLAY_ERROR_MESSAGE in out_flags, error_string (or "Not able to
// acquire AEFX Suite." when null) in return_msg, and the result is 516.
PF_Err AEFX_AcquireSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, A_long version,
                         const char* error_string, void** suite);

// Typed form: AEFX_AcquireSuite(in_data, out_data, kPFWorldSuite, 2, "...", &worldSuiteP).
template <typename SuiteType>
PF_Err AEFX_AcquireSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, A_long version,
                         const char* error_string, SuiteType** suite)
{
    void* p = nullptr;
    const PF_Err err = AEFX_AcquireSuite(in_data, out_data, name, version, error_string, suite ? &p : nullptr);
    if (suite) {
        *suite = static_cast<SuiteType*>(p);
    }
    return err;
}

// Releases one acquisition of the suite. Without a basic suite: the flag,
// error_string (or "Not able to release AEFX Suite.") and 516.
PF_Err AEFX_ReleaseSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, A_long version,
                         const char* error_string);

// ---------------------------------------------------------------------------
// Drawbot suites
// ---------------------------------------------------------------------------

struct DRAWBOT_Suites {
    DRAWBOT_DrawbotSuite1* drawbot_suiteP;   // "DRAWBOT Draw Suite" 1
    DRAWBOT_SupplierSuite1* supplier_suiteP; // "DRAWBOT Supplier Suite" 1
    DRAWBOT_SurfaceSuite2* surface_suiteP;   // "DRAWBOT Surface Suite" 2
    DRAWBOT_PathSuite1* path_suiteP;         // "DRAWBOT Path Suite" 1
};

// Acquires the four Drawbot suites (draw, supplier, surface, path, in that
// order) into *suitesP. When one is missing it reports like AEFX_AcquireSuite
// (flag, "Not able to acquire AEFX Suite.", 516), releases those it had already
// acquired and leaves all four pointers null. A null suitesP gives 516 likewise.
PF_Err AEFX_AcquireDrawbotSuites(PF_InData* in_data, PF_OutData* out_data, DRAWBOT_Suites* suitesP);

// Releases the suites that *suitesP holds (the non-null pointers) and nulls
// them, so calling it after a failed acquisition releases nothing. Without a
// basic suite: the flag, "Not able to release AEFX Suite." and 516.
PF_Err AEFX_ReleaseDrawbotSuites(PF_InData* in_data, PF_OutData* out_data, DRAWBOT_Suites* suitesP);

// ---------------------------------------------------------------------------
// UnionLRect: *dst becomes the smallest rectangle holding *src and *dst.
// An empty rectangle (left >= right or top >= bottom) holds nothing: an empty
// *src leaves *dst unchanged, and an empty *dst becomes *src.
// ---------------------------------------------------------------------------
void UnionLRect(const PF_LRect* src, PF_LRect* dst);

#endif  // VORLITH_SDK_SUITE_HELPERS_H
