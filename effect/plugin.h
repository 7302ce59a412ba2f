// The plug-in's face to the host: its identity and flags, the two exported
// entry points, and the handlers of the global and per-instance commands.
#pragma once

#include "Host.h"

#if defined(_WIN32)
#define VORLITH_EXPORT __declspec(dllexport)
#else
#define VORLITH_EXPORT __attribute__((visibility("default")))
#endif

// What the effect registers as and reports at global set-up.
constexpr const char* kEffectName = "Vorlith";
constexpr const char* kEffectMatchName = "OlvenraVorlith";
constexpr const char* kEffectCategory = "Olvenra";
constexpr const char* kEffectEntryPoint = "EffectMain";
constexpr A_long kEffectKind = PF_FOURCC('e', 'F', 'K', 'T');
constexpr A_long kInterfaceMajor = 13;
constexpr A_long kInterfaceMinor = 27;
constexpr A_long kRegistrationReservedInfo = 8;
constexpr A_u_long kEffectVersion = PF_VERSION(1, 1, 0, PF_Stage_RELEASE, 1);
constexpr PF_OutFlags kOutFlags = PF_OutFlag_CUSTOM_UI | PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_SEND_UPDATE_PARAMS_UI;
constexpr PF_OutFlags2 kOutFlags2 = PF_OutFlag2_I_AM_THREADSAFE | PF_OutFlag2_SUPPORTS_SMART_RENDER |
                                    PF_OutFlag2_FLOAT_COLOR_AWARE |
                                    PF_OutFlag2_SUPPORTS_GET_FLATTENED_SEQUENCE_DATA |
                                    PF_OutFlag2_SUPPORTS_THREADED_RENDERING;

extern "C" {
VORLITH_EXPORT PF_Err PluginDataEntryFunction(PF_PluginDataPtr inPtr, PF_PluginDataCB inPluginDataCallBackPtr,
                                              SPBasicSuite* inSPBasicSuitePtr, const char* inHostName,
                                              const char* inHostVersion);
VORLITH_EXPORT PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                 PF_LayerDef* output, void* extra);
}

PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                   A_long outFlags, A_long outFlags2);
PF_Err GlobalSetdown(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output);

// The per-instance block: a zero-filled host handle of the record's size,
// stored in projects as the same raw bytes.
PF_Err SequenceSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output);
PF_Err SequenceResetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output);
PF_Err SequenceSetdown(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output);
PF_Err SequenceFlatten(PF_InData* in_data, PF_OutData* out_data);
PF_Err GetFlattenedSequenceData(PF_InData* in_data, PF_OutData* out_data);
