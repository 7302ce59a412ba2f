// The host object: see HostInstance.h.
#include "HostInstance.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>

#include "HostUtilCallbacks.h"

namespace vorlith {
namespace host {

namespace {
std::atomic<Host*> g_activeHost{nullptr};

// Room the plug-in gives for a path, in UTF-16 code units with the zero.
constexpr size_t kPathUnits = 260;

std::u16string utf16FromUtf8(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += static_cast<size_t>(extra) + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}
}  // namespace

// get_platform_data: the plug-in module's path as zero-terminated UTF-16
// (cut to the room the plug-in gives); any other request is refused.
PF_Err HostPlatformData(PF_ProgPtr /*effect_ref*/, PF_PlatDataID which, void* data)
{
    Host* host = g_activeHost.load();
    if (host == nullptr || data == nullptr || which != PF_PlatData_EXE_FILE_PATH_W)
        return PF_Err_BAD_CALLBACK_PARAM;
    A_UTF16Char* out = static_cast<A_UTF16Char*>(data);
    const size_t units = std::min(host->modulePath_.size(), kPathUnits - 1);
    for (size_t i = 0; i < units; ++i)
        out[i] = host->modulePath_[i];
    out[units] = 0;
    return PF_Err_NONE;
}

void Host::setModulePath(const std::string& utf8Path)
{
    modulePath_ = utf16FromUtf8(utf8Path);
}

Host::Host()
{
    Host* none = nullptr;
    if (!g_activeHost.compare_exchange_strong(none, this)) {
        throw std::logic_error(
            "vorlith::host::Host: another host is already active; destroy it before constructing a new one");
    }
    fillUtilCallbacks(utils_);
    utils_.get_platform_data = HostPlatformData;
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
