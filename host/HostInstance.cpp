// The host object: see HostInstance.h.
#include "HostInstance.h"

#include <atomic>
#include <stdexcept>

#include "HostUtilCallbacks.h"

namespace vorlith {
namespace host {

namespace {
std::atomic<Host*> g_activeHost{nullptr};
}  // namespace

Host::Host()
{
    Host* none = nullptr;
    if (!g_activeHost.compare_exchange_strong(none, this)) {
        throw std::logic_error(
            "vorlith::host::Host: another host is already active; destroy it before constructing a new one");
    }
    fillUtilCallbacks(utils_);
    SuiteBroker::fillBasicSuite(basic_);
    in_.utils = &utils_;
    in_.pica_basicP = &basic_;
    HandleStore::setActive(&handles_);
    SuiteBroker::setActive(&suites_);
}

// Handles still live are freed with the store; suites need no freeing.
Host::~Host()
{
    SuiteBroker::setActive(nullptr);
    HandleStore::setActive(nullptr);
    g_activeHost.store(nullptr);
}

void Host::resetFailures()
{
    handles_.resetFailures();
    suites_.resetFailures();
}

}  // namespace host
}  // namespace vorlith
