// The effect's property list ("PIPL" resource of a Windows module) as a host
// reads it to register the effect without calling it.
//
// readPropertyList checks every offset and length against the bytes it is
// given: a list that is short, truncated, malformed or lacks a property the
// host registers from is refused with a std::runtime_error whose message
// names the file; nothing past the end is ever read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "HostInterface.h"

namespace vorlith {
namespace host {

// The registration values a host takes from the list.
struct PropertyList {
    A_long kind = 0;              // 'kind', 'eFKT' for an effect
    std::string name;             // 'name'
    std::string category;         // 'catg'
    std::string entryPointName;   // '8664', the 64-bit Windows entry point
    std::string matchName;        // 'eMNA'
    A_short specVersionMajor = 0; // 'eSVR', the interface version
    A_short specVersionMinor = 0;
    A_u_long effectVersion = 0;   // 'eVER', PF_VERSION(...)
    PF_OutFlags outFlags = 0;     // 'eGLO'
    PF_OutFlags2 outFlags2 = 0;   // 'eGL2'
    A_long reservedInfo = 0;      // 'aeFL'
};

// The four-character code as the list stores it: a little-endian 32-bit
// integer whose most significant byte is the first character.
constexpr uint32_t propertyKey(const char (&code)[5])
{
    return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

// Parses size bytes at data, the list of the module at path (for messages).
PropertyList readPropertyList(const void* data, std::size_t size, const std::string& path);

}  // namespace host
}  // namespace vorlith
