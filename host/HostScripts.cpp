// The host's script engine and memory handles: see HostScripts.h.
#include "HostScripts.h"

#include <mutex>
#include <set>

// A memory handle of the host: a block of bytes.
struct AEGP_OpaqueMemHandle {
    // The handle's contents; a handle from ExecuteScript holds its result or error text.
    std::string bytes;
};

namespace vorlith {
namespace host {

namespace {

std::mutex g_mutex;
std::vector<std::string> g_scripts;
// Only handles in this set are deleted, so a second free or a pointer the host never made is
// counted instead of deleted.
std::set<AEGP_MemHandle> g_handles;
long g_invalidFrees = 0;
A_Err g_executeErr = A_Err_NONE;
bool g_noResult = false;

// Callers must hold g_mutex; ExecuteScript does.
AEGP_MemHandle newMemHandle(const std::string& bytes)
{
    auto* handle = new AEGP_OpaqueMemHandle{bytes};
    g_handles.insert(handle);
    return handle;
}

A_Err ExecuteScript(AEGP_PluginID /*plugin_id*/, const A_char* scriptZ, const A_Boolean /*platform_encodingB*/,
                    AEGP_MemHandle* resultPH0, AEGP_MemHandle* error_stringPH0)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    // Both outputs are cleared first, so on any return each one is either null or a new handle.
    if (resultPH0 != nullptr)
        *resultPH0 = nullptr;
    if (error_stringPH0 != nullptr)
        *error_stringPH0 = nullptr;
    if (scriptZ == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    // The script is recorded before the fault switches apply, so failing scripts are listed too.
    g_scripts.emplace_back(scriptZ);
    // The result is a one-byte block holding only the terminating zero; with g_noResult set, it
    // stays null.
    if (resultPH0 != nullptr && !g_noResult)
        *resultPH0 = newMemHandle(std::string(1, '\0'));
    // A result and an error text can both be handed out by one call, and each must be freed with
    // FreeMemHandle.
    if (g_executeErr != A_Err_NONE && error_stringPH0 != nullptr)
        *error_stringPH0 = newMemHandle("script failed");
    // The set error is returned even when a result handle was made.
    return g_executeErr;
}

A_Err FreeMemHandle(AEGP_MemHandle memH)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    // erase returns 0 for a handle not in the set, which covers null, one already freed, or one
    // never made here.
    if (g_handles.erase(memH) == 0) {
        ++g_invalidFrees;
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    delete memH;
    return A_Err_NONE;
}

// The suites as the hosts lay them out; the slots this host does not serve
// stay null.
const AEGP_UtilitySuite5 kUtilitySuite5 = [] {
    AEGP_UtilitySuite5 suite{};
    suite.AEGP_ExecuteScript = ExecuteScript;
    return suite;
}();

const AEGP_MemorySuite1 kMemorySuite1 = [] {
    AEGP_MemorySuite1 suite{};
    suite.AEGP_FreeMemHandle = FreeMemHandle;
    return suite;
}();

}  // namespace

std::vector<std::string> executedScripts()
{
    std::lock_guard<std::mutex> guard(g_mutex);
    return g_scripts;
}

void clearExecutedScripts()
{
    std::lock_guard<std::mutex> guard(g_mutex);
    g_scripts.clear();
}

long liveMemHandles()
{
    std::lock_guard<std::mutex> guard(g_mutex);
    return static_cast<long>(g_handles.size());
}

long invalidMemHandleFrees()
{
    std::lock_guard<std::mutex> guard(g_mutex);
    return g_invalidFrees;
}

// The switches stay in force until set again; clearExecutedScripts leaves them as they are.
void setScriptFaults(A_Err err, bool noResult)
{
    std::lock_guard<std::mutex> guard(g_mutex);
    g_executeErr = err;
    g_noResult = noResult;
}

const AEGP_UtilitySuite5* utilitySuite6() { return &kUtilitySuite5; }
const AEGP_MemorySuite1* memorySuite1() { return &kMemorySuite1; }

}  // namespace host
}  // namespace vorlith
