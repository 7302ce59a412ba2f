// The property list ("PIPL" resource, id 16000, US English) that hosts read
// to register the effect without calling it: the resource compiled from the
// property table must carry exactly these bytes, and on Windows the built
// module must carry the same resource.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using Bytes = std::vector<uint8_t>;

void append(Bytes& out, const std::string& raw) { out.insert(out.end(), raw.begin(), raw.end()); }

void appendLE(Bytes& out, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// One property: vendor "MIB8", the key as stored, id 0, the length field,
// then the data as given (already padded).
void property(Bytes& out, const std::string& storedKey, uint32_t length, const Bytes& data)
{
    append(out, "MIB8");
    append(out, storedKey);
    appendLE(out, 0, 4);
    appendLE(out, length, 4);
    out.insert(out.end(), data.begin(), data.end());
}

Bytes raw(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes le32(uint32_t v) { Bytes b; appendLE(b, v, 4); return b; }

// The registration as hosts must read it, written out property by property.
Bytes expectedPipl()
{
    Bytes out;
    appendLE(out, 1, 2);   // version
    appendLE(out, 0, 4);   // reserved
    appendLE(out, 12, 4);  // property count
    property(out, "dnik", 4, raw("TKFe"));
    property(out, "eman", 8, raw(std::string("\x07Vorlith", 8)));
    property(out, "gtac", 8, raw(std::string("\x07Olvenra", 8)));
    property(out, "4668", 12, raw(std::string("EffectMain\0\0", 12)));
    property(out, "RVPe", 4, {2, 0, 0, 0});
    property(out, "RVSe", 4, {13, 0, 27, 0});
    property(out, "REVe", 4, le32(0x88601));
    property(out, "FNIe", 2, {0, 0, 0, 0});
    property(out, "OLGe", 4, le32(0x8000 | 0x2000000 | 0x4000000));
    property(out, "2LGe", 4, le32(0x8801410));
    property(out, "ANMe", 16, raw(std::string("\x0eOlvenraVorlith\0", 16)));
    property(out, "LFea", 4, le32(0));
    return out;
}

uint32_t readLE(const Bytes& b, size_t at, int width)
{
    uint32_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= static_cast<uint32_t>(b.at(at + i)) << (8 * i);
    return v;
}

// A type or name field of a compiled resource file: a number (0xFFFF, then
// the number) or a zero-terminated UTF-16 string, ASCII here.
std::string readResourceName(const Bytes& b, size_t& at)
{
    if (readLE(b, at, 2) == 0xFFFF) {
        const std::string number = "#" + std::to_string(readLE(b, at + 2, 2));
        at += 4;
        return number;
    }
    std::string name;
    for (uint32_t c; (c = readLE(b, at, 2)) != 0; at += 2)
        name += static_cast<char>(c);
    at += 2;
    return name;
}

struct Resource {
    std::string type;
    std::string name;
    uint32_t language = 0;
    Bytes data;
};

// The resources of a compiled resource (.res) file.
std::vector<Resource> readResourceFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Resource> resources;
    size_t at = 0;
    while (at + 8 <= b.size()) {
        const uint32_t dataSize = readLE(b, at, 4);
        const uint32_t headerSize = readLE(b, at + 4, 4);
        size_t field = at + 8;
        Resource r;
        r.type = readResourceName(b, field);
        r.name = readResourceName(b, field);
        field = (field + 3) & ~size_t(3);
        r.language = readLE(b, field + 6, 2);  // after data version and memory flags
        const size_t data = at + headerSize;
        if (data + dataSize > b.size())
            break;
        r.data.assign(b.begin() + data, b.begin() + data + dataSize);
        if (dataSize != 0 || r.type != "#0")  // the file's leading empty entry
            resources.push_back(r);
        at = (data + dataSize + 3) & ~size_t(3);
    }
    return resources;
}

TEST(PiplResource, CompiledResourceCarriesTheRegistrationBytes)
{
    const std::vector<Resource> resources = readResourceFile(VORLITH_PIPL_RES);
    ASSERT_EQ(resources.size(), 1u);
    EXPECT_EQ(resources[0].type, "PIPL");
    EXPECT_EQ(resources[0].name, "#16000");
    EXPECT_EQ(resources[0].language, 1033u);

    const Bytes expected = expectedPipl();
    ASSERT_EQ(expected.size(), 278u);
    ASSERT_EQ(resources[0].data.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(resources[0].data[i], expected[i]) << "first difference at byte " << i;
}

#ifdef _WIN32
TEST(PiplResource, ModuleCarriesTheProperties)
{
    HMODULE module = LoadLibraryExA(VORLITH_MODULE_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HRSRC found = FindResourceExA(module, "PIPL", MAKEINTRESOURCEA(16000), 1033);
    ASSERT_NE(found, nullptr);
    const DWORD size = SizeofResource(module, found);
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    ASSERT_NE(data, nullptr);
    const Bytes actual(data, data + size);
    FreeLibrary(module);
    EXPECT_EQ(actual, expectedPipl());
}
#endif

}  // namespace
