// The "Preset" popup's twelve looks and the enable rules that grey out the
// parameters which have no effect under the current settings.
#pragma once

#include <cstdint>

#include "Host.h"

constexpr int kPresetCount = 12;
constexpr int kPresetEntryCount = 34;

// How a preset's stored integer v becomes the parameter's value.
enum PresetKind : int32_t {
    kPresetFixed = 0,         // fixed slider: v in 16.16
    kPresetHundredths = 1,    // float slider: v / 100
    kPresetFloat = 2,         // float slider: v
    kPresetPopup = 3,         // popup: item v + 1
    kPresetAngle = 4,         // angle: v in 16.16 degrees
    kPresetCheckbox = 5,      // checkbox: v
};

// The parameters a preset sets, in the order they are written, their kinds,
// and one row of stored values per popup item (row r is item r + 1).
extern const int32_t presets_id[kPresetEntryCount];
extern const int32_t presets_id_types[kPresetEntryCount];
extern const int32_t presets[kPresetCount][kPresetEntryCount];

// The update-interface command: applies the five enable rules to the host's
// parameter array, pushing every changed entry with PF_UpdateParamUI.
// Returns 0 or the first error PF_UpdateParamUI gave; after an error the
// array still changes but nothing more is pushed.
PF_Err UIOnParamsUpdated(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[]);

// The user-changed command: applies the enable rules, then, when the changed
// parameter is "Preset" with an item from 1 to 12, writes that preset's 34
// values into the array and pushes them.
PF_Err UIOnUserChangedParam(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                            PF_UserChangedParamExtra* extra);
