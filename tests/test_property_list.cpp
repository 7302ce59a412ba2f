// The property list as the host reads it out of a Windows module: the
// registration values taken from a well-formed list, every malformed or cut
// off list refused by name without a read past its end (each list lives in a
// buffer of exactly its size, which the sanitizer build checks), and a
// registration that differs from the list refused with the field and both
// values.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "PluginModule.h"
#include "PropertyList.h"

namespace {

using vorlith::host::checkRegistration;
using vorlith::host::PluginRegistration;
using vorlith::host::PropertyList;
using vorlith::host::readPropertyList;

using Bytes = std::vector<uint8_t>;

// Appears only in messages: every refusal must begin with "plug-in " followed by this path.
const std::string kPath = "C:/Effects/Vorlith.aex";

// Writes the low `width` bytes of value, least significant first; for example, 0x88601 with width
// 4 gives 01 86 08 00.
void appendLE(Bytes& out, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Copies byte for byte, so embedded zeros survive when the caller builds the string with an
// explicit length, as in "EffectMain\0\0".
Bytes raw(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes le32(uint32_t v) { Bytes b; appendLE(b, v, 4); return b; }

// One property: its key as written ('kind'), the length field and the data
// as stored (padding included).
struct Property {
    std::string key;
    // The length field as written into the list, which need not equal data.size(): 'eINF' claims 2
    // bytes but carries 4, the rest being padding.
    uint32_t length;
    Bytes data;
    // Written reversed by ListOf, so "8BIM" is stored as "MIB8"; tests set another vendor to check
    // that it is skipped.
    std::string vendor = "8BIM";
};

// The twelve properties of the effect, in resource order.
std::vector<Property> EffectProperties()
{
    // For 'name', 'catg' and 'eMNA', the first data byte counts the characters that follow, which
    // is why raising it to 200 below overflows the 8 data bytes.
    return {{"kind", 4, raw("TKFe")},
            {"name", 8, raw(std::string("\x07Vorlith", 8))},
            {"catg", 8, raw(std::string("\x07Olvenra", 8))},
            {"8664", 12, raw(std::string("EffectMain\0\0", 12))},
            {"ePVR", 4, {2, 0, 0, 0}},
            {"eSVR", 4, {13, 0, 27, 0}},
            {"eVER", 4, le32(0x88601)},
            {"eINF", 2, {0, 0, 0, 0}},
            {"eGLO", 4, le32(0x6008000)},
            {"eGL2", 4, le32(0x8801410)},
            {"eMNA", 16, raw(std::string("\x0eOlvenraVorlith\0", 16))},
            {"aeFL", 4, le32(0)}};
}

// The list: header, then each property with its four-character codes stored
// as little-endian integers (bytes reversed).
Bytes ListOf(const std::vector<Property>& properties, uint32_t version = 1)
{
    Bytes out;
    // Header is a 2-byte version, 4 reserved zero bytes, then the 4-byte count at offsets 6 to 9,
    // which the "count beyond its size" case overwrites.
    appendLE(out, version, 2);
    appendLE(out, 0, 4);
    appendLE(out, static_cast<uint32_t>(properties.size()), 4);
    for (const Property& p : properties) {
        const Bytes vendor = raw(std::string(p.vendor.rbegin(), p.vendor.rend()));
        const Bytes key = raw(std::string(p.key.rbegin(), p.key.rend()));
        out.insert(out.end(), vendor.begin(), vendor.end());
        out.insert(out.end(), key.begin(), key.end());
        appendLE(out, 0, 4);
        // Taken from the Property rather than from data.size(), so a case can make the claimed
        // length disagree with the bytes that follow.
        appendLE(out, p.length, 4);
        out.insert(out.end(), p.data.begin(), p.data.end());
    }
    return out;
}

// Returns a reference so the cases' lambdas edit the property in place.
Property& Find(std::vector<Property>& properties, const std::string& key)
{
    for (Property& p : properties)
        if (p.key == key)
            return p;
    // A logic_error is not a runtime_error, so Refusal does not catch a misspelt key in a case as
    // a refusal; it escapes and fails the test.
    throw std::logic_error("no property " + key);
}

// Parses a copy of the list in a buffer of exactly its size.
PropertyList Read(const Bytes& list)
{
    // The copy's buffer ends exactly at the list's last byte, so any read past the end lands
    // outside the allocation.
    const Bytes exact(list);
    // An empty list is passed as a null pointer with size 0.
    return readPropertyList(exact.empty() ? nullptr : exact.data(), exact.size(), kPath);
}

// The message of the refusal, or "" when the list was accepted.
std::string Refusal(const Bytes& list)
{
    try {
        Read(list);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    // An accepted list yields "", which contains no refusal prefix, so every find in the callers
    // fails.
    return "";
}

TEST(PropertyList, TakesTheRegistrationValues)
{
    const PropertyList list = Read(ListOf(EffectProperties()));
    EXPECT_EQ(list.kind, 0x65464B54);  // 'eFKT'
    EXPECT_EQ(list.name, "Vorlith");
    EXPECT_EQ(list.category, "Olvenra");
    EXPECT_EQ(list.entryPointName, "EffectMain");
    EXPECT_EQ(list.matchName, "OlvenraVorlith");
    EXPECT_EQ(list.specVersionMajor, 13);
    EXPECT_EQ(list.specVersionMinor, 27);
    EXPECT_EQ(list.effectVersion, 0x88601u);
    EXPECT_EQ(list.outFlags, 0x6008000);
    EXPECT_EQ(list.outFlags2, 0x8801410);
    EXPECT_EQ(list.reservedInfo, 0);
}

TEST(PropertyList, SkipsOtherVendorsAndAcceptsAMissingFinalPadding)
{
    std::vector<Property> properties = EffectProperties();
    // A second 'name' under vendor ACME, placed first; it must neither override "Vorlith" nor
    // count as a duplicate.
    properties.insert(properties.begin(), Property{"name", 8, raw(std::string("\x07Other!!", 8)), "ACME"});
    // 'eINF' last, its two data bytes without the two bytes of padding.
    properties.erase(properties.begin() + 8);
    // The list now ends right after these two bytes; the count is 13.
    properties.push_back(Property{"eINF", 2, {0, 0}});
    const PropertyList list = Read(ListOf(properties));
    EXPECT_EQ(list.name, "Vorlith");
    EXPECT_EQ(list.reservedInfo, 0);
}

TEST(PropertyList, RefusesEveryCutOffList)
{
    const Bytes full = ListOf(EffectProperties());
    // Every prefix from 0 bytes (a null pointer) up to one byte short of the full 278 must be
    // refused by name.
    for (std::size_t size = 0; size < full.size(); ++size) {
        const std::string refusal = Refusal(Bytes(full.begin(), full.begin() + static_cast<long>(size)));
        ASSERT_NE(refusal.find("plug-in " + kPath + " has a malformed property list: "), std::string::npos)
            << "cut off after " << size << " bytes: \"" << refusal << "\"";
    }
}

TEST(PropertyList, RefusesMalformedListsNamingTheFault)
{
    struct Case {
        const char* name;
        std::function<Bytes()> list;
        const char* refusal;
    };
    // Each case builds a fresh copy of the properties, so one case's edit never leaks into
    // another.
    const auto changed = [](std::function<void(std::vector<Property>&)> change) {
        return [change] {
            std::vector<Property> properties = EffectProperties();
            change(properties);
            return ListOf(properties);
        };
    };
    const Case cases[] = {
        {"another version", [] { return ListOf(EffectProperties(), 2); }, "its version is 2, not 1"},
        {"a count beyond its size",
         [] {
             Bytes list = ListOf(EffectProperties());
             // The count becomes 0xFFFFFFFF, 4294967295, far beyond what 278 bytes can hold.
             list[6] = list[7] = list[8] = list[9] = 0xFF;
             return list;
         },
         "it claims 4294967295 properties"},
        {"a data length beyond its end", changed([](auto& p) { Find(p, "name").length = 0xFFFFFFF0u; }),
         "property 'name' claims 4294967280 data bytes"},
        {"a string longer than its data", changed([](auto& p) { Find(p, "catg").data[0] = 200; }),
         "the string of property 'catg' does not fit its 8 data bytes"},
        {"an empty string property", changed([](auto& p) { Find(p, "eMNA") = Property{"eMNA", 0, {}}; }),
         "the string of property 'eMNA' does not fit its 0 data bytes"},
        {"an entry point without its zero",
         changed([](auto& p) { Find(p, "8664").data = raw("EffectMainXY"); }),
         "the string of property '8664' has no terminating zero within its 12 data bytes"},
        {"a number of the wrong length", changed([](auto& p) { Find(p, "eVER") = Property{"eVER", 2, {1, 0, 0, 0}}; }),
         "property 'eVER' has 2 data bytes, not 4"},
        {"a property twice", changed([](auto& p) { p.push_back(p[1]); }), "the property 'name' appears twice"},
        {"a property missing", changed([](auto& p) { p.erase(p.begin() + 10); }),
         "it lacks the property 'eMNA'"},
    };
    // The prefix and the case's fault are checked as separate substrings, so other wording between
    // them is allowed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string refusal = Refusal(c.list());
        EXPECT_NE(refusal.find("plug-in " + kPath + " has a malformed property list: "), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
}

// ---- the registration against the list -----------------------------------------

PluginRegistration EffectRegistration()
{
    PluginRegistration r;
    r.name = "Vorlith";
    r.matchName = "OlvenraVorlith";
    r.category = "Olvenra";
    r.entryPointName = "EffectMain";
    r.kind = 0x65464B54;
    r.apiVersionMajor = 13;
    r.apiVersionMinor = 27;
    // Every other field matches the list, so each case below changes exactly one field.
    r.reservedInfo = 8;  // the list's 'aeFL' holds 0: not a difference
    return r;
}

TEST(RegistrationCheck, AcceptsTheEffectsRegistrationAgainstItsList)
{
    EXPECT_NO_THROW(checkRegistration(Read(ListOf(EffectProperties())), EffectRegistration(), kPath));
}

TEST(RegistrationCheck, NamesEachDifferingFieldWithBothValues)
{
    struct Case {
        std::function<void(PluginRegistration&)> change;
        const char* refusal;
    };
    // A kind is shown both as its four characters, taken from the most significant byte down, and
    // in lowercase hex.
    const Case cases[] = {
        {[](PluginRegistration& r) { r.kind = 0x65464B55; },
         "kind 'eFKU' (0x65464b55) where its property list holds 'eFKT' (0x65464b54)"},
        {[](PluginRegistration& r) { r.name = "Vorlith Copy"; },
         "name \"Vorlith Copy\" where its property list holds \"Vorlith\""},
        {[](PluginRegistration& r) { r.matchName = "Other"; },
         "match name \"Other\" where its property list holds \"OlvenraVorlith\""},
        {[](PluginRegistration& r) { r.category = ""; }, "category \"\" where its property list holds \"Olvenra\""},
        {[](PluginRegistration& r) { r.entryPointName = "Main"; },
         "entry point \"Main\" where its property list holds \"EffectMain\""},
        {[](PluginRegistration& r) { r.apiVersionMinor = 28; },
         "interface version 13.28 where its property list holds 13.27"},
    };
    // The list is parsed once; checkRegistration only reads it, so every case can share it.
    const PropertyList list = Read(ListOf(EffectProperties()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        PluginRegistration registration = EffectRegistration();
        c.change(registration);
        // Each case starts from a fresh EffectRegistration, so only the one changed field differs.
        try {
            checkRegistration(list, registration, kPath);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // Unlike the malformed-list tests, this is an exact match: the message must end right
            // after the case's text.
            EXPECT_EQ(std::string(e.what()), "plug-in " + kPath + " registers " + c.refusal);
        }
    }
}

}  // namespace
