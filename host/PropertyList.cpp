// The effect's property list as a host reads it: see PropertyList.h.
//
// Layout, all integers little-endian: a header (int16 version 1, int32
// reserved, int32 property count), then each property as vendor '8BIM', key,
// int32 id, int32 data length, the data, and zero bytes up to the next
// multiple of 4.
#include "PropertyList.h"

#include <cstring>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace vorlith {
namespace host {

namespace {

// The header is the int16 version, the int32 reserved field and the int32 property count, 2 + 4 +
// 4 = 10 bytes, so the count sits at offset 6.
constexpr std::size_t kHeaderSize = 10;
// Vendor, key, id and data length take 4 bytes each; the id at offset 8 is never read.
constexpr std::size_t kPropertyHeaderSize = 16;

// Assembles the bytes least significant first: bytes 01 02 00 00 give 0x0201.
uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// 'kind' for the key of the kind property; unprintable bytes as hex.
std::string keyText(uint32_t key)
{
    std::string text = "'";
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>(key >> shift);
        if (c >= 0x20 && c < 0x7f) {
            text += static_cast<char>(c);
        } else {
            std::ostringstream hex;
            hex << "\\x" << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(c);
            text += hex.str();
        }
    }
    return text + "'";
}

// The properties a host registers the effect from, each required once.
struct Wanted {
    uint32_t key;
    const char* code;
};
const Wanted kWanted[] = {{propertyKey("kind"), "kind"}, {propertyKey("name"), "name"}, {propertyKey("catg"), "catg"},
                          {propertyKey("8664"), "8664"}, {propertyKey("eSVR"), "eSVR"}, {propertyKey("eVER"), "eVER"},
                          {propertyKey("eGLO"), "eGLO"}, {propertyKey("eGL2"), "eGL2"}, {propertyKey("eMNA"), "eMNA"},
                          {propertyKey("aeFL"), "aeFL"}};
constexpr std::size_t kWantedCount = sizeof kWanted / sizeof kWanted[0];

// Used once per list: read fills list_ and seen_ as it goes. path_ is held by reference, so the
// reader must not outlive the caller's string; readPropertyList keeps it inside one call.
class ListReader {
public:
    ListReader(const uint8_t* data, std::size_t size, const std::string& path) : data_(data), size_(size), path_(path)
    {
    }

    PropertyList read()
    {
        // A null pointer is refused just like a list that is too short.
        if (data_ == nullptr || size_ < kHeaderSize) {
            refuse("it is " + std::to_string(size_) + " bytes long, shorter than its " + std::to_string(kHeaderSize) +
                   "-byte header");
        }
        const uint16_t version = le16(data_);
        if (version != 1) {
            refuse("its version is " + std::to_string(version) + ", not 1");
        }
        const uint32_t count = le32(data_ + 6);
        // Every property needs at least its 16-byte header, so this bounds the count. Dividing
        // instead of multiplying cannot overflow. A 42-byte list allows at most (42 - 10) / 16 = 2
        // properties.
        if (count > (size_ - kHeaderSize) / kPropertyHeaderSize) {
            refuse("it claims " + std::to_string(count) + " properties, more than its " + std::to_string(size_) +
                   " bytes can hold");
        }
        std::size_t at = kHeaderSize;
        for (uint32_t i = 0; i < count; ++i) {
            // readProperty either moves past the property or throws, so the loop ends or the read
            // is refused.
            at = readProperty(at, i + 1, count);
        }
        // Checked only after every property has been read, so the order of the properties in the
        // list does not matter.
        for (std::size_t w = 0; w < kWantedCount; ++w) {
            if (!seen_[w]) {
                refuse("it lacks the property '" + std::string(kWanted[w].code) + "'");
            }
        }
        return list_;
    }

private:
    // Always throws, and the message names the module's path.
    [[noreturn]] void refuse(const std::string& why) const
    {
        throw std::runtime_error("plug-in " + path_ + " has a malformed property list: " + why);
    }

    // Reads the property whose header starts at `at`; returns where the next begins.
    std::size_t readProperty(std::size_t at, uint32_t number, uint32_t count)
    {
        // at never exceeds size_, because the return value of readProperty is clamped, so this
        // subtraction cannot wrap.
        if (size_ - at < kPropertyHeaderSize) {
            refuse("property " + std::to_string(number) + " of " + std::to_string(count) + " is cut off at byte " +
                   std::to_string(size_));
        }
        const uint32_t vendor = le32(data_ + at);
        const uint32_t key = le32(data_ + at + 4);
        const uint32_t length = le32(data_ + at + 12);
        at += kPropertyHeaderSize;
        // Compared with the bytes that remain, not as at + length, which could overflow.
        if (length > size_ - at) {
            refuse("property " + keyText(key) + " claims " + std::to_string(length) + " data bytes, only " +
                   std::to_string(size_ - at) + " remain");
        }
        // A property from another vendor is still stepped over, but its value is not taken.
        if (vendor == propertyKey("8BIM")) {
            take(key, data_ + at, length);
        }
        at += length;
        // The padding to a multiple of 4 may be missing after the last property.
        const std::size_t padding = (4 - length % 4) % 4;
        // Clamping keeps the returned offset at or below size_, which the check at the top of this
        // method depends on.
        return at + (padding < size_ - at ? padding : size_ - at);
    }

    // A linear search of kWanted. Unknown keys are ignored even when they repeat; only a wanted
    // key that appears twice is refused.
    void take(uint32_t key, const uint8_t* data, uint32_t length)
    {
        std::size_t w = 0;
        while (w < kWantedCount && kWanted[w].key != key) {
            ++w;
        }
        if (w == kWantedCount) {
            return;  // a property the host does not register from
        }
        if (seen_[w]) {
            refuse("the property " + keyText(key) + " appears twice");
        }
        seen_[w] = true;
        // propertyKey is constexpr, so it can serve as a case label; each kWanted key has its own
        // case.
        switch (key) {
        case propertyKey("kind"):
            list_.kind = static_cast<A_long>(int32Of(key, data, length));
            break;
        case propertyKey("name"):
            list_.name = pascalStringOf(key, data, length);
            break;
        case propertyKey("catg"):
            list_.category = pascalStringOf(key, data, length);
            break;
        case propertyKey("8664"):
            list_.entryPointName = cStringOf(key, data, length);
            break;
        case propertyKey("eSVR"):
            // Two int16 values, major first and then minor, in exactly 4 bytes.
            expectLength(key, length, 4);
            list_.specVersionMajor = static_cast<A_short>(le16(data));
            list_.specVersionMinor = static_cast<A_short>(le16(data + 2));
            break;
        case propertyKey("eVER"):
            list_.effectVersion = int32Of(key, data, length);
            break;
        case propertyKey("eGLO"):
            list_.outFlags = static_cast<PF_OutFlags>(int32Of(key, data, length));
            break;
        case propertyKey("eGL2"):
            list_.outFlags2 = static_cast<PF_OutFlags2>(int32Of(key, data, length));
            break;
        case propertyKey("eMNA"):
            list_.matchName = pascalStringOf(key, data, length);
            break;
        case propertyKey("aeFL"):
            list_.reservedInfo = static_cast<A_long>(int32Of(key, data, length));
            break;
        }
    }

    void expectLength(uint32_t key, uint32_t length, uint32_t expected) const
    {
        if (length != expected) {
            refuse("property " + keyText(key) + " has " + std::to_string(length) + " data bytes, not " +
                   std::to_string(expected));
        }
    }

    // An int32 property must hold exactly 4 data bytes.
    uint32_t int32Of(uint32_t key, const uint8_t* data, uint32_t length) const
    {
        expectLength(key, length, 4);
        return le32(data);
    }

    // One length byte, then the characters.
    std::string pascalStringOf(uint32_t key, const uint8_t* data, uint32_t length) const
    {
        // length == 0 is tested first, so length - 1 cannot wrap. With 5 data bytes the string may
        // be at most 4 characters long.
        if (length == 0 || data[0] > length - 1) {
            refuse("the string of property " + keyText(key) + " does not fit its " + std::to_string(length) +
                   " data bytes");
        }
        // Any bytes after the string, within the data, are ignored.
        return std::string(reinterpret_cast<const char*>(data + 1), data[0]);
    }

    // Characters up to a zero byte within the data.
    std::string cStringOf(uint32_t key, const uint8_t* data, uint32_t length) const
    {
        // An empty string whose first byte is zero is accepted; zero data bytes contain no
        // terminator and are refused.
        const void* end = std::memchr(data, 0, length);
        if (end == nullptr) {
            refuse("the string of property " + keyText(key) + " has no terminating zero within its " +
                   std::to_string(length) + " data bytes");
        }
        return std::string(reinterpret_cast<const char*>(data),
                           static_cast<std::size_t>(static_cast<const uint8_t*>(end) - data));
    }

    const uint8_t* data_;
    std::size_t size_;
    const std::string& path_;
    PropertyList list_;
    // All false at the start, so any wanted property that is absent is caught in read.
    bool seen_[kWantedCount] = {};
};

}  // namespace

PropertyList readPropertyList(const void* data, std::size_t size, const std::string& path)
{
    return ListReader(static_cast<const uint8_t*>(data), size, path).read();
}

}  // namespace host
}  // namespace vorlith
