// Parameter lookup, value reading and the parameter listing.
#include "ParamSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace vorlith {
namespace cli {
namespace {

bool settable(const host::EffectParam& p)
{
    switch (p.type) {
    case PF_Param_FIX_SLIDER:
    case PF_Param_FLOAT_SLIDER:
    case PF_Param_ANGLE:
    case PF_Param_CHECKBOX:
    case PF_Param_POPUP:
    case PF_Param_COLOR:
        // Beyond these six kinds, a parameter at index 0 or without a name is never listed,
        // matched or suggested.
        return p.index != 0 && !p.name.empty();
    default:
        return false;
    }
}

std::string lower(std::string s)
{
    // Each char is passed as unsigned char, because tolower on a negative char value is undefined.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string trim(const std::string& s)
{
    // Only spaces and tabs are trimmed. An all-blank string becomes empty.
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Edits (insert, delete, replace) that turn a into b.
std::size_t editDistance(const std::string& a, const std::string& b)
{
    // One row of the Levenshtein table is kept, with row[j] the distance from the first i
    // characters of a to the first j of b. "colr" to "color" is 1, one insert.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // diagonal carries the previous row's row[j-1], which the update of row[j-1] has already
        // overwritten.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Up to four names close to what was typed: a few edits away, or holding it.
std::string suggestions(const std::vector<host::EffectParam>& params, const std::string& typed)
{
    const std::string want = lower(typed);
    std::vector<std::pair<std::size_t, std::string>> close;
    for (const host::EffectParam& p : params) {
        if (!settable(p)) {
            continue;
        }
        const std::string name = lower(p.name);
        const std::string full = lower(qualifiedName(p));
        // The closer of the bare name and "Group/Name" counts, so the user may have typed either
        // form.
        std::size_t distance = std::min(editDistance(want, name), editDistance(want, full));
        // A typed text of three or more letters found inside a name counts as one edit, so "glow"
        // suggests "Glow Radius" despite many missing letters.
        if (want.size() >= 3 && (name.find(want) != std::string::npos || full.find(want) != std::string::npos)) {
            distance = std::min<std::size_t>(distance, 1);
        }
        // The allowed distance grows with the typed length: at most 2 for short text, and for 9
        // letters 3.
        if (distance <= std::max<std::size_t>(2, want.size() / 3)) {
            close.emplace_back(distance, qualifiedName(p));
        }
    }
    // The sort is stable, so among equally close names the effect's declaration order is kept.
    std::stable_sort(close.begin(), close.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (std::size_t i = 0; i < close.size() && i < 4; ++i) {
        text += (i == 0 ? "\"" : ", \"") + close[i].second + "\"";
    }
    return text;
}

double parseNumber(const host::EffectParam& p, const std::string& text)
{
    std::string s = trim(text);
    // A percent slider may be given as "50%".
    if ((p.displayFlags & PF_ValueDisplayFlag_PERCENT) != 0 && !s.empty() && s.back() == '%') {
        s.pop_back();
    }
    char* end = nullptr;
    const double value = std::strtod(s.c_str(), &end);
    // strtod reads "nan", so NaN is refused explicitly, along with empty text and text strtod
    // leaves unread.
    if (s.empty() || *end != '\0' || std::isnan(value)) {
        throw SettingError("\"" + text + "\" is not a number, and " + qualifiedName(p) + " takes a number");
    }
    // Overflowing text such as "1e999" comes back from strtod as infinity and is refused with its
    // own message.
    if (std::isinf(value)) {
        throw SettingError("\"" + text + "\" is too large a number for " + qualifiedName(p));
    }
    // The host keeps angles in 16.16 fixed point: whole turns up to 32767
    // degrees either way.
    if (p.type == PF_Param_ANGLE && std::fabs(value) >= 32768.0) {
        throw SettingError(qualifiedName(p) + " takes an angle from -32767 to 32767 degrees, not \"" + text + "\"");
    }
    return value;
}

std::string number(double v, int decimals = 3)
{
    char text[64];
    // Numbers far beyond any range read best in exponent form.
    if (std::fabs(v) >= 1e9) {
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    // Fixed decimals are printed, then trailing zeros and a bare point are dropped: with 3
    // decimals, 2.5 prints "2.500" and becomes "2.5", and 3 becomes "3". The point is always kept
    // by find_last_not_of('0'), so the erase cannot reach the integer digits.
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    std::string s = text;
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') {
            s.pop_back();
        }
    }
    // A small negative such as -0.0001 prints "-0.000" and would be left as "-0", so it is shown
    // as "0".
    return s == "-0" ? "0" : s;
}

std::string itemList(const host::EffectParam& p)
{
    std::string text;
    for (std::size_t i = 0; i < p.popupItems.size(); ++i) {
        // Items are numbered from 1, the numbers parseChoice accepts.
        text += (i == 0 ? "" : ", ") + std::to_string(i + 1) + " \"" + p.popupItems[i] + "\"";
    }
    return text;
}

double parseChoice(const host::EffectParam& p, const std::string& text)
{
    const std::string want = lower(trim(text));
    // A match by item name comes first, so an item literally named "2" wins over the second item.
    for (std::size_t i = 0; i < p.popupItems.size(); ++i) {
        if (lower(p.popupItems[i]) == want) {
            return double(i + 1);
        }
    }
    char* end = nullptr;
    const long item = std::strtol(want.c_str(), &end, 10);
    // A number is accepted only from 1 to the item count and only if nothing follows it. The
    // 1-based number is returned as the value.
    if (!want.empty() && *end == '\0' && item >= 1 && item <= long(p.popupItems.size())) {
        return double(item);
    }
    throw SettingError(qualifiedName(p) + " has no item \"" + text + "\"; its items are " + itemList(p));
}

double parseCheckbox(const host::EffectParam& p, const std::string& text)
{
    const std::string want = lower(trim(text));
    if (want == "on" || want == "1") {
        return 1.0;
    }
    if (want == "off" || want == "0") {
        return 0.0;
    }
    throw SettingError(qualifiedName(p) + " is a checkbox: give on, off, 1 or 0, not \"" + text + "\"");
}

PF_Pixel parseColor(const host::EffectParam& p, const std::string& text)
{
    const std::string s = trim(text);
    // The message is built once and thrown from each of the refusing paths below.
    const SettingError bad(qualifiedName(p) + " is a colour: give R,G,B (each 0 to 255) or #RRGGBB, not \"" + text +
                           "\"");
    int channels[3] = {0, 0, 0};
    if (!s.empty() && s[0] == '#') {
        // The form must be exactly '#' followed by six hex digits.
        if (s.size() != 7 || !std::all_of(s.begin() + 1, s.end(), [](unsigned char c) { return std::isxdigit(c); })) {
            throw bad;
        }
        for (int c = 0; c < 3; ++c) {
            // Each pair is read in base 16, so "#FF8000" gives 255, 128 and 0.
            channels[c] = int(std::strtol(s.substr(1 + 2 * c, 2).c_str(), nullptr, 16));
        }
    } else {
        std::stringstream parts(s);
        std::string part;
        int c = 0;
        while (std::getline(parts, part, ',')) {
            part = trim(part);
            char* end = nullptr;
            const long v = std::strtol(part.c_str(), &end, 10);
            // A fourth part (c >= 3), an empty part such as in "1,,3", trailing text or a channel
            // outside 0 to 255 is refused.
            if (c >= 3 || part.empty() || *end != '\0' || v < 0 || v > 255) {
                throw bad;
            }
            channels[c++] = int(v);
        }
        // Fewer than three parts, such as "255,0", are refused.
        if (c != 3) {
            throw bad;
        }
    }
    PF_Pixel pixel{};
    // The command line sets no alpha, so colours are opaque.
    pixel.alpha = 255;
    pixel.red = A_u_char(channels[0]);
    pixel.green = A_u_char(channels[1]);
    pixel.blue = A_u_char(channels[2]);
    return pixel;
}

std::string kindOf(const host::EffectParam& p)
{
    switch (p.type) {
    case PF_Param_FIX_SLIDER:
    case PF_Param_FLOAT_SLIDER:
        return "slider";
    case PF_Param_ANGLE:
        return "angle";
    case PF_Param_CHECKBOX:
        return "checkbox";
    case PF_Param_POPUP:
        return "popup";
    default:
        // Only settable parameters reach this, so the remaining kind is the colour.
        return "colour";
    }
}

}  // namespace

std::string qualifiedName(const host::EffectParam& param)
{
    return param.group.empty() ? param.name : param.group + "/" + param.name;
}

const host::EffectParam& findParam(const std::vector<host::EffectParam>& params, const std::string& name)
{
    const std::string want = lower(trim(name));
    std::vector<const host::EffectParam*> found;
    for (const host::EffectParam& p : params) {
        // Both the bare name and "Group/Name" are compared trimmed and in lowercase. Each
        // parameter is pushed at most once.
        if (settable(p) && (lower(p.name) == want || lower(qualifiedName(p)) == want)) {
            found.push_back(&p);
        }
    }
    if (found.size() == 1) {
        return *found.front();
    }
    if (found.empty()) {
        const std::string close = suggestions(params, name);
        throw SettingError("unknown parameter \"" + name + "\"" +
                           (close.empty() ? std::string(" (see --params)") : "; did you mean " + close + "?"));
    }
    // Several matches mean the bare name repeats across groups. Two "Amount" parameters in groups
    // Glow and Blur give "Glow/Amount" or "Blur/Amount".
    std::string forms;
    for (const host::EffectParam* p : found) {
        forms += (forms.empty() ? "\"" : " or \"") + qualifiedName(*p) + "\"";
    }
    throw SettingError("parameter name \"" + name + "\" is ambiguous: use " + forms);
}

std::string applySetting(host::EffectHost& effect, const std::string& name, const std::string& value)
{
    // An unknown or ambiguous name throws SettingError here, before the try, so it reaches the
    // caller unwrapped. A SettingError from the parsers inside the try is likewise not caught
    // below.
    const host::EffectParam& p = findParam(effect.params(), name);
    std::string note;
    // The host tells the effect of the change as it would a user's; a
    // supervised parameter (Preset) may change the parameters it governs.
    try {
        if (p.type == PF_Param_COLOR) {
            effect.setColor(p.index, parseColor(p, value));
        } else {
            double v = 0.0;
            switch (p.type) {
            case PF_Param_POPUP:
                v = parseChoice(p, value);
                break;
            case PF_Param_CHECKBOX:
                v = parseCheckbox(p, value);
                break;
            default:
                v = parseNumber(p, value);
                break;
            }
            // Only sliders get a range note. Angles are bounded in parseNumber, and popups and
            // checkboxes by their parsers. A slider from 0 to 100 given 150 gets "... 150 is
            // outside its range 0 to 100: using 100", and setValue still receives v as parsed.
            const bool ranged = p.type == PF_Param_FIX_SLIDER || p.type == PF_Param_FLOAT_SLIDER;
            if (ranged && (v < p.validMin || v > p.validMax)) {
                note = "note: " + qualifiedName(p) + " " + number(v) + " is outside its range " + number(p.validMin) +
                       " to " + number(p.validMax) + ": using " + number(std::clamp(v, p.validMin, p.validMax));
            }
            effect.setValue(p.index, v);
        }
    } catch (const host::EffectCommandError& e) {
        // Only the effect's own refusals are caught and reworded with the parameter and the value
        // given.
        throw SettingError("the effect refused " + qualifiedName(p) + " = \"" + value + "\": " + e.what());
    }
    return note;
}

void applyPreset(host::EffectHost& effect, const std::string& name)
{
    // The returned note is dropped. Notes come only from sliders.
    applySetting(effect, kPresetParam, name);
}

// The value the instance holds now, as the listing shows values, or "" when
// it is still the default (so a preset's changes stand out).
std::string valueIfChanged(const host::EffectHost& effect, const host::EffectParam& p, const std::string& unit)
{
    if (p.type == PF_Param_COLOR) {
        const PF_Pixel c = effect.color(p.index);
        const PF_Pixel& d = p.defaultColor;
        // Colours are compared on red, green and blue only, so alpha never marks a change.
        if (c.red == d.red && c.green == d.green && c.blue == d.blue) {
            return "";
        }
        return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
    }
    const double v = effect.value(p.index);
    // The comparison is exact, so any value the effect or a preset moved, however slightly, is
    // shown.
    if (v == p.defaultValue) {
        return "";
    }
    switch (p.type) {
    case PF_Param_CHECKBOX:
        return v != 0.0 ? "on" : "off";
    case PF_Param_POPUP: {
        // A popup value is its 1-based item, and the name is added only when it falls inside the
        // item list.
        const std::size_t item = std::size_t(v);
        std::string text = std::to_string(item);
        if (item >= 1 && item <= p.popupItems.size()) {
            text += " \"" + p.popupItems[item - 1] + "\"";
        }
        return text;
    }
    default:
        // At least 3 decimals are shown, more when the parameter declares a greater precision.
        return number(v, std::max<int>(p.precision, 3)) + unit;
    }
}

std::string describeParams(const host::EffectHost& effect)
{
    const std::vector<host::EffectParam>& params = effect.params();
    // A first pass finds the longest qualified name, so the kind column lines up on every line.
    std::size_t width = 0;
    for (const host::EffectParam& p : params) {
        if (settable(p)) {
            width = std::max(width, qualifiedName(p).size());
        }
    }
    std::string text;
    for (const host::EffectParam& p : params) {
        if (!settable(p)) {
            continue;
        }
        const bool percent = (p.displayFlags & PF_ValueDisplayFlag_PERCENT) != 0;
        const std::string unit = percent ? " %" : p.type == PF_Param_ANGLE ? " degrees" : "";
        std::string line = qualifiedName(p);
        // Names are padded to the longest name plus two spaces, and kinds to 10 columns. The
        // longest kind, "checkbox", has 8 letters.
        line.append(width + 2 - line.size(), ' ');
        line += kindOf(p);
        line.append(10 - kindOf(p).size(), ' ');
        switch (p.type) {
        case PF_Param_FIX_SLIDER:
        case PF_Param_FLOAT_SLIDER:
            line += number(p.validMin) + " to " + number(p.validMax) + unit + ", default " +
                    number(p.defaultValue, std::max<int>(p.precision, 3)) + unit;
            break;
        case PF_Param_ANGLE:
            // Angles have no range in the listing. Their limit is the one parseNumber enforces.
            line += "default " + number(p.defaultValue) + unit;
            break;
        case PF_Param_CHECKBOX:
            line += "on or off, default " + std::string(p.defaultValue != 0.0 ? "on" : "off");
            break;
        case PF_Param_POPUP: {
            const std::size_t item = std::size_t(p.defaultValue);
            line += "default " + std::to_string(item);
            if (item >= 1 && item <= p.popupItems.size()) {
                line += " \"" + p.popupItems[item - 1] + "\"";
            }
            line += "; items " + itemList(p);
            break;
        }
        default:
            line += "default " + std::to_string(p.defaultColor.red) + "," + std::to_string(p.defaultColor.green) +
                    "," + std::to_string(p.defaultColor.blue);
            break;
        }
        // The same unit is passed on, so a changed value reads like its default.
        const std::string current = valueIfChanged(effect, p, unit);
        if (!current.empty()) {
            line += ", set to " + current;
        }
        // The greyed-out mark reflects the values held now, including any preset and --set already
        // applied.
        if (effect.greyedOut(p.index)) {
            line += " [greyed out]";
        }
        text += line + "\n";
    }
    return text;
}

}  // namespace cli
}  // namespace vorlith
