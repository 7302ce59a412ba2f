// The host's suite broker: the SPBasicSuite behind PF_InData::pica_basicP.
//
// It hands out the host's named suites by name and version from one table,
// counts each suite's acquisitions and releases so tests can check that every
// acquisition is released, and can be told to refuse a suite. A refused or
// unknown suite gives kSPSuiteNotFoundError and no record, and is not counted
// as acquired. Thread-safe.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "HostInterface.h"
#include "HostSuites.h"

namespace vorlith {
namespace host {

class Host;

class SuiteBroker {
public:
    SuiteBroker();

    SuiteBroker(const SuiteBroker&) = delete;
    SuiteBroker& operator=(const SuiteBroker&) = delete;

    // The operations behind AcquireSuite and ReleaseSuite.
    SPErr acquire(const char* name, A_long version, const void** suite);
    SPErr release(const char* name, A_long version);

    // Counters.
    long acquisitions(const std::string& name, A_long version) const;  // successful ones so far
    long held(const std::string& name, A_long version) const;          // acquired, not yet released
    long held() const;                                                 // of all suites
    long unmatchedReleases() const;  // releases of a suite not held (or not known)

    // Failure switches (see Host).
    void refuse(const std::string& name, A_long version);
    void resetFailures();

    // Fills the basic suite record; its functions act on the active broker.
    static void fillBasicSuite(SPBasicSuite& basic);

    // The broker the callbacks use, or null when no host is active.
    static SuiteBroker* active();

private:
    friend class Host;
    static void setActive(SuiteBroker* broker);

    using Key = std::pair<std::string, A_long>;

    struct Entry {
        const void* record = nullptr;
        long acquisitions = 0;
        long releases = 0;
    };

    mutable std::mutex mutex_;
    std::map<Key, Entry> suites_;
    std::set<Key> refused_;
    long unmatchedReleases_ = 0;
};

}  // namespace host
}  // namespace vorlith
