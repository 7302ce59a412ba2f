// Parameter set-up: declares the banner and the parameter table to the host
// and records every parameter's index in the registry.
#pragma once

#include "Host.h"

// The handler of the parameter-setup command.
PF_Err UIInitParams(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[]);

// Adds the banner parameter with the given id and registers the custom
// interface. Does not record the id. *paramAdded, when given, tells whether
// the host took the parameter (whatever it answered to the interface).
PF_Err AddUIHeaderImage(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], int id,
                        bool* paramAdded = nullptr);

// Whether the host is Premiere Pro, and whether its interface version is at
// least major.minor.
bool IsPremiere(const PF_InData* in_data);
bool InterfaceVersionAtLeast(const PF_InData* in_data, int major, int minor);
