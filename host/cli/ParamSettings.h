// Parameters on the command line: finding the one a name means (with close
// names suggested), reading a value as the parameter's kind takes it, and
// the --params listing, all from what the loaded module declared.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "EffectHost.h"

namespace vorlith {
namespace cli {

// A --set the tool cannot apply; the message names the parameter or value.
class SettingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "Group/Name", or the name alone for a parameter outside any group.
std::string qualifiedName(const host::EffectParam& param);

// The parameter a name means: its name or "Group/Name", in any letter case.
// Throws SettingError for an unknown name (with close names) or an ambiguous
// one (with its qualified forms).
const host::EffectParam& findParam(const std::vector<host::EffectParam>& params, const std::string& name);

// Applies NAME=VALUE to the effect as a host does when the user changes it:
// the value is set and the effect is told, so that a supervised parameter
// (Preset) can change the parameters it governs. Returns a note when the
// value was held to the parameter's range, else an empty string. Throws
// SettingError for a value the parameter cannot take, or one the effect
// answers with an error.
std::string applySetting(host::EffectHost& effect, const std::string& name, const std::string& value);

// The popup whose items are the effect's looks.
constexpr const char* kPresetParam = "Preset";

// Chooses the look by its item name (any letter case) or number in the
// "Preset" popup, as a user does. Throws SettingError (naming the items).
void applyPreset(host::EffectHost& effect, const std::string& name);

// One line per parameter the user can set: qualified name, kind, range,
// default, and a popup's items; "[greyed out]" after those the effect shows
// disabled under the current values.
std::string describeParams(const host::EffectHost& effect);

}  // namespace cli
}  // namespace vorlith
