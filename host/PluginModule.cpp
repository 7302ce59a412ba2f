// A plug-in module as the host loads it: see PluginModule.h.
#include "PluginModule.h"

#include "RecordGuards.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace vorlith {
namespace host {

namespace {

// What the registration callback fills in: the registration pointer the host
// hands PluginDataEntryFunction points at one of these.
struct RegistrationCapture {
    // Overwritten on every callback call, so after several calls only the last values remain,
    // while calls counts all of them.
    PluginRegistration values;
    int calls = 0;
};

// A null string becomes empty, so the registration check compares it as "".
std::string textOf(const A_u_char* text)
{
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

PF_Err CaptureRegistration(PF_PluginDataPtr inPtr, const A_u_char* inNameZ, const A_u_char* inMatchNameZ,
                           const A_u_char* inCategoryZ, const A_u_char* inEntryPointFuncNameZ, A_long inKind,
                           A_long inApiVersionMajor, A_long inApiVersionMinor, A_long inReservedInfo)
{
    auto* capture = static_cast<RegistrationCapture*>(inPtr);
    // A null pointer records nothing and leaves calls at zero; if every call passes null, loading
    // then fails with "did not register itself".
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
    // Set only once inPtr has been accepted, so it records that the module passed back the host's
    // pointer.
    values.registrationPointerReturned = true;
    return PF_Err_NONE;
}

#ifdef _WIN32

// "error 126: The specified module could not be found."
std::string systemMessage(DWORD code)
{
    char* text = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, which is why the address
    // of text is passed and LocalFree follows.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = "error " + std::to_string(code);
    if (length != 0 && text != nullptr) {
        std::string described(text, length);
        // Strips the trailing line breaks and spaces of system messages; text that is all
        // whitespace becomes empty.
        const std::size_t end = described.find_last_not_of("\r\n ");
        described.erase(end == std::string::npos ? 0 : end + 1);
        message += ": " + described;
    }
    // LocalFree accepts null, so this runs whether or not the formatting succeeded.
    LocalFree(text);
    return message;
}

// The UTF-8 path as the absolute wide path of the file it names, so that the
// module loaded is that file and not one found along the search path.
std::wstring widePath(const std::string& path)
{
    const auto fail = [&](const std::string& why) {
        return std::runtime_error("cannot load plug-in " + path + ": " + why);
    };
    if (path.empty()) {
        throw fail("empty path");
    }
    // This first call, with no buffer, only measures the length. MB_ERR_INVALID_CHARS makes
    // invalid UTF-8 give 0 instead of replacement characters.
    const int wideLength =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), nullptr, 0);
    if (wideLength <= 0) {
        throw fail("the path is not valid UTF-8");
    }
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), &wide[0],
                        wideLength);
    // This size query counts the terminating zero, while the second call returns the length
    // without it, so a result not below fullLength means the path did not fit.
    const DWORD fullLength = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (fullLength == 0) {
        throw fail(systemMessage(GetLastError()));
    }
    std::vector<wchar_t> full(fullLength);
    const DWORD written = GetFullPathNameW(wide.c_str(), fullLength, full.data(), nullptr);
    if (written == 0 || written >= fullLength) {
        throw fail(systemMessage(GetLastError()));
    }
    return std::wstring(full.data(), written);
}

void* openLibrary(const std::string& path)
{
    HMODULE library = LoadLibraryW(widePath(path).c_str());
    if (library == nullptr) {
        throw std::runtime_error("cannot load plug-in " + path + ": " + systemMessage(GetLastError()));
    }
    return library;
}

void* findSymbol(void* library, const std::string& name)
{
    // GetProcAddress returns FARPROC; it is cast to void* to match dlsym, and null means the
    // symbol is missing.
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name.c_str()));
}

void closeLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

// The module's "PIPL" resource 16000 in US English, parsed.
PropertyList readModulePropertyList(void* library, const std::string& path)
{
    const auto module = static_cast<HMODULE>(library);
    // The language is fixed, so a module that has the resource only under another language counts
    // as having none.
    HRSRC found =
        FindResourceExW(module, L"PIPL", MAKEINTRESOURCEW(16000), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (found == nullptr) {
        throw std::runtime_error("plug-in " + path + " has no property list (resource PIPL 16000, language 1033)");
    }
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) {
        throw std::runtime_error("cannot read the property list of plug-in " + path + ": " +
                                 systemMessage(GetLastError()));
    }
    // The raw resource bytes are parsed and validated by readPropertyList, which throws for a
    // malformed list.
    return readPropertyList(data, size, path);
}

#else

std::string dlMessage()
{
    const char* message = dlerror();
    return message != nullptr ? message : "unknown error";
}

void* openLibrary(const std::string& path)
{
    // Clears any earlier error text, so dlMessage reports this dlopen's failure and not a stale
    // one.
    dlerror();
    // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here rather
    // than during a command. RTLD_LOCAL keeps the module's symbols from being used to resolve
    // libraries loaded later.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        throw std::runtime_error("cannot load plug-in " + path + ": " + dlMessage());
    }
    return library;
}

void* findSymbol(void* library, const std::string& name) { return dlsym(library, name.c_str()); }

void closeLibrary(void* library) { dlclose(library); }

#endif

std::string hex(uint32_t value)
{
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

// 'eFKT' (0x65464b54)
std::string codeText(A_long code)
{
    const auto value = static_cast<uint32_t>(code);
    std::string text = "'";
    // Renders the four bytes most significant first, with every byte outside printable ASCII shown
    // as '?'; 0x41424300 gives 'ABC?' (0x41424300).
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<char>(value >> shift);
        text += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return text + "' (" + hex(value) + ")";
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

void checkRegistration(const PropertyList& list, const PluginRegistration& registered, const std::string& path)
{
    std::vector<std::string> differences;
    // Every field is compared as formatted text, including kind and versions, and all differences
    // are gathered so one exception reports them together.
    const auto compare = [&](const char* field, const std::string& value, const std::string& listed) {
        if (value != listed) {
            differences.push_back(std::string(field) + " " + value + " where its property list holds " + listed);
        }
    };
    compare("kind", codeText(registered.kind), codeText(list.kind));
    compare("name", quoted(registered.name), quoted(list.name));
    compare("match name", quoted(registered.matchName), quoted(list.matchName));
    compare("category", quoted(registered.category), quoted(list.category));
    compare("entry point", quoted(registered.entryPointName), quoted(list.entryPointName));
    // The registered API version is compared with the list's spec version.
    compare("interface version",
            std::to_string(registered.apiVersionMajor) + "." + std::to_string(registered.apiVersionMinor),
            std::to_string(list.specVersionMajor) + "." + std::to_string(list.specVersionMinor));
    if (differences.empty()) {
        return;
    }
    std::string message = "plug-in " + path + " registers ";
    for (std::size_t i = 0; i < differences.size(); ++i) {
        // Two differences give "plug-in P registers name "a" where its property list holds "b";
        // category ..." with entries joined by "; ".
        message += (i == 0 ? "" : "; ") + differences[i];
    }
    throw std::runtime_error(message);
}

PluginModule::PluginModule(const std::string& path, SPBasicSuite* basicSuite, const std::string& hostName,
                           const std::string& hostVersion)
    : path_(path)
{
    // Opened before the try block, so the catch only ever closes a library that was actually
    // opened; openLibrary throws on its own failures.
    library_ = openLibrary(path);
    try {
#ifdef _WIN32
        // Registered from the property list: its entry point first, then
        // PluginDataEntryFunction's registration checked against it.
        propertyList_ = readModulePropertyList(library_, path);
        // On Windows the entry point comes from the property list before registration runs; the
        // registered name is later only compared with it, never looked up.
        entryPoint_ = reinterpret_cast<PF_CmdEntryFunc>(findSymbol(library_, propertyList_->entryPointName));
        if (entryPoint_ == nullptr) {
            throw std::runtime_error("plug-in " + path + " has no entry point " + propertyList_->entryPointName +
                                     " (named by its property list)");
        }
#endif
        dataEntry_ = reinterpret_cast<PF_PluginDataEntryFunc>(findSymbol(library_, "PluginDataEntryFunction"));
        if (dataEntry_ == nullptr) {
            throw std::runtime_error("plug-in " + path + " has no PluginDataEntryFunction");
        }
        RegistrationCapture capture;
        // Called once, with the stack-local capture as the registration pointer, which
        // CaptureRegistration writes into.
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
        // With a property list, checkRegistration throws on any mismatch. Returning here keeps the
        // entry point taken from the list and skips the lookup by registered name.
        if (propertyList_) {
            checkRegistration(*propertyList_, registration_, path);
            return;
        }
        // Without a property list, the registered name is the only source of the entry point, so
        // an empty one cannot be looked up.
        if (registration_.entryPointName.empty()) {
            throw std::runtime_error("plug-in " + path + " registered no entry point name");
        }
        entryPoint_ = reinterpret_cast<PF_CmdEntryFunc>(findSymbol(library_, registration_.entryPointName));
        if (entryPoint_ == nullptr) {
            throw std::runtime_error("plug-in " + path + " has no entry point " + registration_.entryPointName);
        }
    } catch (...) {
        // A constructor that throws never runs the destructor, so every failure after opening must
        // close the library here before rethrowing.
        closeLibrary(library_);
        throw;
    }
}

PluginModule::~PluginModule()
{
    // library_ is always set here, because a failed open throws before the object exists.
    closeLibrary(library_);
}

PF_Err PluginModule::call(PF_Cmd cmd, PF_InData* inData, PF_OutData* outData, PF_ParamDef** params,
                          PF_LayerDef* output, void* extra) const
{
    // The module sees only the guarded copies of the records; output is passed through directly,
    // without a guard.
    CommandRecords records(cmd, inData, outData, params, extra);
    PF_Err err = entryPoint_(cmd, records.inData(), records.outData(), records.params(), output, records.extra());
    // Copies the records back and returns the name of each one the module wrote past.
    const std::vector<std::string> touched = records.restore();
    if (!touched.empty()) {
        // The counter is a mutable atomic, so call can stay const and concurrent calls still count
        // correctly.
        ++recordOverruns_;
        std::ostringstream message;
        message << path_ << " wrote past";
        for (const std::string& name : touched) {
            message << ' ' << name;
        }
        message << " in command " << cmd << '\n';
        std::fputs(message.str().c_str(), stderr);
        // An error the module returned itself is kept; only a success is turned into the damage
        // error.
        if (err == PF_Err_NONE) {
            err = PF_Err_INTERNAL_STRUCT_DAMAGED;
        }
    }
    return err;
}

}  // namespace host
}  // namespace vorlith
