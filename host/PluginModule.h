// A plug-in module as the host loads it: the shared library opened by file
// name, registered through PluginDataEntryFunction, its entry point found by
// the name it registered.
//
// On Windows the host registers the effect from the module's property list
// ("PIPL" resource 16000, US English), as hosts that read it do: the entry
// point is found by the name the list gives, and what PluginDataEntryFunction
// then registers must agree with the list.
//
// Loading fails with a std::runtime_error whose message names the file: the
// library cannot be opened, it lacks PluginDataEntryFunction or the entry
// point it registered, its registration returns an error or never calls the
// host's callback; on Windows also a missing or malformed property list, or a
// registration that differs from it (the message names the field and both
// values). The library stays loaded until the PluginModule is destroyed;
// every EffectHost made from it must be destroyed first.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "HostInterface.h"
#include "HostSuites.h"
#include "PropertyList.h"

namespace vorlith {
namespace host {

class EffectHost;

// The nine values the module hands the host's registration callback.
struct PluginRegistration {
    std::string name;                                // display name
    std::string matchName;
    std::string category;
    std::string entryPointName;
    A_long kind = 0;                                 // 'eFKT' for an effect
    A_long apiVersionMajor = 0;
    A_long apiVersionMinor = 0;
    A_long reservedInfo = 0;
    // The callback received the registration pointer the host passed in.
    bool registrationPointerReturned = false;
};

// Throws std::runtime_error when what the module at path registered differs
// from its property list in kind, name, match name, category, entry point or
// interface version; the message names each such field with both values. The
// reserved-info value is not compared: modules pass 8 at registration while
// their list's 'aeFL' holds 0.
void checkRegistration(const PropertyList& list, const PluginRegistration& registered, const std::string& path);

class PluginModule {
public:
    // Opens the library at path (dlopen; LoadLibraryW on Windows), calls its PluginDataEntryFunction
    // once with the host's registration callback, and looks up the entry point
    // by the registered name. basicSuite, hostName and hostVersion are handed
    // to PluginDataEntryFunction as a host would (the basic suite may be null).
    explicit PluginModule(const std::string& path, SPBasicSuite* basicSuite = nullptr,
                          const std::string& hostName = "Vorlith Host", const std::string& hostVersion = "1.0");
    ~PluginModule();  // dlclose (FreeLibrary)

    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    const std::string& path() const { return path_; }

    // What the module registered (the callback's nine arguments), and how
    // many times it called the callback during loading.
    const PluginRegistration& registration() const { return registration_; }
    int registrationCalls() const { return registrationCalls_; }

    // The property list read out of the module (Windows; empty elsewhere).
    const std::optional<PropertyList>& propertyList() const { return propertyList_; }

    // The module's two entry points.
    PF_PluginDataEntryFunc dataEntryFunction() const { return dataEntry_; }
    PF_CmdEntryFunc entryPoint() const { return entryPoint_; }

    // Sends one command to the entry point. The module gets the records in
    // guarded copies (RecordGuards.h), which are copied back when it returns;
    // when it wrote past one, the host says so on standard error, counts it,
    // and the command fails with PF_Err_INTERNAL_STRUCT_DAMAGED.
    PF_Err call(PF_Cmd cmd, PF_InData* inData, PF_OutData* outData, PF_ParamDef** params, PF_LayerDef* output,
                void* extra) const;

    // Commands in which the module wrote past a record it was handed.
    long recordOverruns() const { return recordOverruns_.load(); }

private:
    friend class EffectHost;  // counts the instances set up on the module

    std::string path_;
    mutable std::atomic<int> instances_{0};
    mutable std::atomic<long> recordOverruns_{0};
    void* library_ = nullptr;
    PF_PluginDataEntryFunc dataEntry_ = nullptr;
    PF_CmdEntryFunc entryPoint_ = nullptr;
    PluginRegistration registration_;
    int registrationCalls_ = 0;
    std::optional<PropertyList> propertyList_;
};

}  // namespace host
}  // namespace vorlith
