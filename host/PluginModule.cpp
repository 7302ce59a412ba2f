// A plug-in module as the host loads it: see PluginModule.h.
#include "PluginModule.h"

#include <dlfcn.h>

#include <stdexcept>

namespace vorlith {
namespace host {

namespace {

// What the registration callback fills in: the registration pointer the host
// hands PluginDataEntryFunction points at one of these.
struct RegistrationCapture {
    PluginRegistration values;
    int calls = 0;
};

std::string textOf(const A_u_char* text)
{
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

PF_Err CaptureRegistration(PF_PluginDataPtr inPtr, const A_u_char* inNameZ, const A_u_char* inMatchNameZ,
                           const A_u_char* inCategoryZ, const A_u_char* inEntryPointFuncNameZ, A_long inKind,
                           A_long inApiVersionMajor, A_long inApiVersionMinor, A_long inReservedInfo)
{
    auto* capture = static_cast<RegistrationCapture*>(inPtr);
    if (capture == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    ++capture->calls;
    PluginRegistration& values = capture->values;
    values.name = textOf(inNameZ);
    values.matchName = textOf(inMatchNameZ);
    values.category = textOf(inCategoryZ);
    values.entryPointName = textOf(inEntryPointFuncNameZ);
    values.kind = inKind;
    values.apiVersionMajor = inApiVersionMajor;
    values.apiVersionMinor = inApiVersionMinor;
    values.reservedInfo = inReservedInfo;
    values.registrationPointerReturned = true;
    return PF_Err_NONE;
}

std::string dlMessage()
{
    const char* message = dlerror();
    return message != nullptr ? message : "unknown error";
}

}  // namespace

PluginModule::PluginModule(const std::string& path, SPBasicSuite* basicSuite, const std::string& hostName,
                           const std::string& hostVersion)
    : path_(path)
{
    dlerror();
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        throw std::runtime_error("cannot load plug-in " + path + ": " + dlMessage());
    }
    try {
        dataEntry_ = reinterpret_cast<PF_PluginDataEntryFunc>(dlsym(library_, "PluginDataEntryFunction"));
        if (dataEntry_ == nullptr) {
            throw std::runtime_error("plug-in " + path + " has no PluginDataEntryFunction");
        }
        RegistrationCapture capture;
        const PF_Err err =
            dataEntry_(&capture, CaptureRegistration, basicSuite, hostName.c_str(), hostVersion.c_str());
        if (err != PF_Err_NONE) {
            throw std::runtime_error("plug-in " + path + " refused registration with error " + std::to_string(err));
        }
        if (capture.calls == 0) {
            throw std::runtime_error("plug-in " + path + " did not register itself");
        }
        registration_ = capture.values;
        registrationCalls_ = capture.calls;
        if (registration_.entryPointName.empty()) {
            throw std::runtime_error("plug-in " + path + " registered no entry point name");
        }
        entryPoint_ = reinterpret_cast<PF_CmdEntryFunc>(dlsym(library_, registration_.entryPointName.c_str()));
        if (entryPoint_ == nullptr) {
            throw std::runtime_error("plug-in " + path + " has no entry point " + registration_.entryPointName);
        }
    } catch (...) {
        dlclose(library_);
        throw;
    }
}

PluginModule::~PluginModule()
{
    dlclose(library_);
}

PF_Err PluginModule::call(PF_Cmd cmd, PF_InData* inData, PF_OutData* outData, PF_ParamDef** params,
                          PF_LayerDef* output, void* extra) const
{
    return entryPoint_(cmd, inData, outData, params, output, extra);
}

}  // namespace host
}  // namespace vorlith
