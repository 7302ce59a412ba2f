// The host's suite broker: see HostSuiteBroker.h.
#include "HostSuiteBroker.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "EffectHostContext.h"
#include "HostDrawbot.h"
#include "HostHandles.h"
#include "HostParamUtils.h"
#include "HostScripts.h"

namespace vorlith {
namespace host {

namespace {

// The C callbacks below carry no context of their own, so this one process-wide pointer, set by
// Host through setActive, decides which broker answers them. While it is null, every acquire and
// release fails.
std::atomic<SuiteBroker*> g_activeBroker{nullptr};

// Every suite the host knows, by name and version. A new suite is one more row.
struct KnownSuite {
    const char* name;
    A_long version;
    const void* record;
};

// Each broker's constructor copies these rows into its own map by name and version. If a name and
// version pair appeared twice, the later row's record would win, because the constructor assigns
// by key.
std::vector<KnownSuite> knownSuites()
{
    return {
        {kPFHandleSuite, kPFHandleSuiteVersion1, HandleStore::handleSuite()},
        {kPFWorldSuite, kPFWorldSuiteVersion2, worldSuite2()},
        {kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1, pixelFormatSuite()},
        {kPFUtilitySuite, kPFUtilitySuiteVersion4, utilitySuite4()},
        {kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3, paramUtilsSuite3()},
        {kPFEffectCustomUISuite, kPFEffectCustomUISuiteVersion1, effectCustomUISuite1()},
        {kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1, drawbotSuite1()},
        {kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1, drawbotSupplierSuite1()},
        {kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2, drawbotSurfaceSuite2()},
        {kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1, drawbotPathSuite1()},
        {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion5, utilitySuite6()},
        {kAEGPMemorySuite, kAEGPMemorySuiteVersion1, memorySuite1()},
    };
}

// Clears *suite when no broker is active, so a caller that ignores the error reads null rather
// than whatever the pointer held before.
SPErr AcquireSuite(const char* name, A_long version, const void** suite)
{
    SuiteBroker* broker = SuiteBroker::active();
    if (!broker) {
        if (suite) {
            *suite = nullptr;
        }
        return kSPSuiteNotFoundError;
    }
    return broker->acquire(name, version, suite);
}

SPErr ReleaseSuite(const char* name, A_long version)
{
    SuiteBroker* broker = SuiteBroker::active();
    // With no active broker, a release fails but is counted nowhere, since the unmatched-release
    // counter lives in a broker.
    return broker ? broker->release(name, version) : SPErr(kSPSuiteNotFoundError);
}

// Both null counts as equal; one null does not.
SPBoolean IsEqual(const char* token1, const char* token2)
{
    // (null, null) gives true and (null, "x") gives false; strcmp is reached only when both tokens
    // are non-null.
    if (!token1 || !token2) {
        return token1 == token2;
    }
    return std::strcmp(token1, token2) == 0;
}

// The block functions have no codes of their own: a null out-pointer gives
// PF_Err_BAD_CALLBACK_PARAM, a failed allocation PF_Err_OUT_OF_MEMORY.
SPErr AllocateBlock(size_t size, void** block)
{
    if (!block) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *block = std::malloc(std::max<size_t>(size, 1));
    return *block ? SPErr(kSPNoError) : SPErr(PF_Err_OUT_OF_MEMORY);
}

SPErr FreeBlock(void* block)
{
    // std::free accepts null, so freeing a null block succeeds and does nothing.
    std::free(block);
    return kSPNoError;
}

// On failure the old block stays valid and *newblock is null.
SPErr ReallocateBlock(void* block, size_t newSize, void** newblock)
{
    if (!newblock) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *newblock = std::realloc(block, std::max<size_t>(newSize, 1));
    return *newblock ? SPErr(kSPNoError) : SPErr(PF_Err_OUT_OF_MEMORY);
}

}  // namespace

SuiteBroker::SuiteBroker()
{
    // Each known suite gets an entry with zero counts. Nothing else ever inserts into suites_, so
    // acquire can only find these rows.
    for (const KnownSuite& suite : knownSuites()) {
        suites_[Key(suite.name, suite.version)].record = suite.record;
    }
}

SuiteBroker* SuiteBroker::active()
{
    // The acquire pairs with the release store in setActive, so a thread that sees the new pointer
    // also sees the broker fully constructed.
    return g_activeBroker.load(std::memory_order_acquire);
}

void SuiteBroker::setActive(SuiteBroker* broker)
{
    g_activeBroker.store(broker, std::memory_order_release);
}

void SuiteBroker::fillBasicSuite(SPBasicSuite& basic)
{
    // Only these six members of basic are assigned here.
    basic.AcquireSuite = AcquireSuite;
    basic.ReleaseSuite = ReleaseSuite;
    basic.IsEqual = IsEqual;
    basic.AllocateBlock = AllocateBlock;
    basic.FreeBlock = FreeBlock;
    basic.ReallocateBlock = ReallocateBlock;
}

SPErr SuiteBroker::acquire(const char* name, A_long version, const void** suite)
{
    if (!suite) {
        return kSPSuiteNotFoundError;
    }
    *suite = nullptr;
    if (!name) {
        return kSPSuiteNotFoundError;
    }
    const Key key(name, version);
    // One lock covers the lookup, the refusal test and the counter update, so a concurrent refuse
    // or release never sees them half done.
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = suites_.find(key);
    // Refusing a suite only hides it; its entry and counts stay. After resetFailures it can be
    // acquired again and keeps its old counts.
    if (it == suites_.end() || refused_.count(key) != 0) {
        return kSPSuiteNotFoundError;
    }
    // Only successful acquisitions are counted, so refused or unknown requests never show up in
    // held().
    ++it->second.acquisitions;
    *suite = it->second.record;
    return kSPNoError;
}

SPErr SuiteBroker::release(const char* name, A_long version)
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = name ? suites_.find(Key(name, version)) : suites_.end();
    // Releases may not exceed acquisitions. After two acquires, a third release of that suite is
    // refused and counted as unmatched, so held() never goes negative. A null name also counts as
    // unmatched.
    if (it == suites_.end() || it->second.releases >= it->second.acquisitions) {
        ++unmatchedReleases_;
        return kSPSuiteNotFoundError;
    }
    ++it->second.releases;
    return kSPNoError;
}

long SuiteBroker::acquisitions(const std::string& name, A_long version) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = suites_.find(Key(name, version));
    return it == suites_.end() ? 0 : it->second.acquisitions;
}

long SuiteBroker::held(const std::string& name, A_long version) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = suites_.find(Key(name, version));
    return it == suites_.end() ? 0 : it->second.acquisitions - it->second.releases;
}

long SuiteBroker::held() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    long total = 0;
    for (const auto& entry : suites_) {
        // Sums over every known suite, refused ones included; a nonzero total means some
        // acquisition was never released.
        total += entry.second.acquisitions - entry.second.releases;
    }
    return total;
}

long SuiteBroker::unmatchedReleases() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return unmatchedReleases_;
}

void SuiteBroker::refuse(const std::string& name, A_long version)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Refusing a name that is not in the table still inserts it, but acquire already fails for
    // unknown names.
    refused_.insert(Key(name, version));
}

void SuiteBroker::resetFailures()
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Acquisition and release counts are left as they are; only the refusals are lifted.
    refused_.clear();
}

}  // namespace host
}  // namespace vorlith
