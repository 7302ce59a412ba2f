// Our stand-in for After Effects / Premiere Pro: the host object.
//
// The host's callbacks are plain C function pointers without a context
// argument, so its state is process-wide: exactly one Host is active at a
// time, from construction to destruction, and every callback and suite acts
// on it. Constructing a second Host while one is active throws
// std::logic_error. A callback called while no host is active does nothing
// and reports failure (null, 0 or an error code).
//
// The host owns the in and out records the effect is called with; utils and
// pica_basicP point at the host's callbacks and basic suite, every other field
// starts at zero. Tests read the counters to check that nothing leaks and set
// the failure switches to reach the effect's failure paths.
#pragma once

#include <string>

#include "HostHandles.h"
#include "HostInterface.h"
#include "HostSuiteBroker.h"
#include "HostSuites.h"

namespace vorlith {
namespace host {

class Host {
public:
    Host();
    ~Host();

    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The records, as the effect receives them.
    PF_InData* inData() { return &in_; }
    PF_OutData* outData() { return &out_; }

    // Handles: live ones, those locked more often than unlocked, and calls
    // with an unknown handle (null, disposed, foreign) or an unbalanced unlock.
    long liveHandles() const { return handles_.liveHandles(); }
    long lockedHandles() const { return handles_.lockedHandles(); }
    long invalidHandleCalls() const { return handles_.invalidCalls(); }

    // Suites: successful acquisitions so far, acquisitions not yet released
    // (of one suite or of all), and releases of a suite that was not held.
    long suiteAcquisitions(const std::string& name, A_long version) const
    {
        return suites_.acquisitions(name, version);
    }
    long suitesHeld(const std::string& name, A_long version) const { return suites_.held(name, version); }
    long suitesHeld() const { return suites_.held(); }
    long unmatchedSuiteReleases() const { return suites_.unmatchedReleases(); }

    // Misbehaviour on purpose, until resetFailures().
    // AcquireSuite of this name and version fails with no record.
    void refuseSuite(const std::string& name, A_long version) { suites_.refuse(name, version); }
    // The next count calls of host_new_handle give null (replaces an earlier count).
    void failNextNewHandles(long count) { handles_.failNextNewHandles(count); }
    // Every call of host_new_handle gives null.
    void failNewHandlesAlways() { handles_.failNewHandlesAlways(); }
    // host_lock_handle gives null while set.
    void failLockHandle(bool fail) { handles_.failLocks(fail); }
    void resetFailures();

    // The plug-in module's path, which get_platform_data reports (UTF-8 here,
    // UTF-16 to the plug-in).
    void setModulePath(const std::string& utf8Path);

private:
    HandleStore handles_;
    SuiteBroker suites_;
    PF_UtilCallbacks utils_{};
    SPBasicSuite basic_{};
    PF_InData in_{};
    PF_OutData out_{};
    std::u16string modulePath_;

    friend PF_Err HostPlatformData(PF_ProgPtr, PF_PlatDataID, void*);
};

}  // namespace host
}  // namespace vorlith
