/* The host's suites: SPBasicSuite and every named suite Vorlith calls, with
 * their names and versions. Only the operations the effect
 * uses are declared. C-compatible; packed on 4 under _WIN32 like the records.
 *
 * Name and version of each suite, and the record it gives:
 *
 *   "PF Handle Suite"            2   PF_HandleSuite1
 *   "PF World Suite"             2   PF_WorldSuite2
 *   "PF Pixel Format Suite"      1   PF_PixelFormatSuite
 *   "PF Utility Suite"           4   PF_UtilitySuite4
 *   "PF Param Utils Suite"       3   PF_ParamUtilsSuite3
 *   "PF Effect Custom UI Suite"  1   PF_EffectCustomUISuite1
 *   "AEGP Utility Suite"        11   AEGP_UtilitySuite6
 *   "AEGP Memory Suite"          1   AEGP_MemorySuite1
 *   "DRAWBOT Draw Suite"         1   DRAWBOT_DrawbotSuite1
 *   "DRAWBOT Supplier Suite"     1   DRAWBOT_SupplierSuite1
 *   "DRAWBOT Surface Suite"      2   DRAWBOT_SurfaceSuite2
 *   "DRAWBOT Path Suite"         1   DRAWBOT_PathSuite1
 *
 * The version constants are named after the record (kPFHandleSuiteVersion1 is
 * the version under which PF_HandleSuite1 is acquired, 2).
 */
#ifndef VORLITH_SDK_HOST_SUITES_H
#define VORLITH_SDK_HOST_SUITES_H

#include "HostInterface.h"

#ifdef _WIN32
#pragma pack(push, 4)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * SPBasicSuite: the host's suite broker (PF_InData::pica_basicP)
 * ---------------------------------------------------------------------- */

typedef A_long SPErr;
typedef A_Boolean SPBoolean;

enum SPErrCode {
    kSPNoError = 0,
    kSPSuiteNotFoundError = 0x53214664 /* (chosen) 'S!Fd' */
};

typedef struct SPBasicSuite {
    /* On success *suite is the suite's record and the suite counts as acquired
     * once more; each successful acquisition is matched by one ReleaseSuite. */
    SPErr (*AcquireSuite)(const char* name, A_long version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, A_long version);
    SPBoolean (*IsEqual)(const char* token1, const char* token2);
    SPErr (*AllocateBlock)(size_t size, void** block);
    SPErr (*FreeBlock)(void* block);
    SPErr (*ReallocateBlock)(void* block, size_t newSize, void** newblock);
} SPBasicSuite;

/* ------------------------------------------------------------------------
 * PF suites
 * ---------------------------------------------------------------------- */

#define kPFHandleSuite "PF Handle Suite"
#define kPFHandleSuiteVersion1 2

typedef struct PF_HandleSuite1 {
    PF_Handle (*host_new_handle)(A_HandleSize size); /* null when out of memory */
    void* (*host_lock_handle)(PF_Handle pf_handle);   /* null when it cannot be locked */
    void (*host_unlock_handle)(PF_Handle pf_handle);
    void (*host_dispose_handle)(PF_Handle pf_handle);
} PF_HandleSuite1;

#define kPFWorldSuite "PF World Suite"
#define kPFWorldSuiteVersion2 2

typedef struct PF_WorldSuite2 {
    /* The world's PF_PixelFormat_ARGB32 / ARGB64 / ARGB128. */
    PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld* effect_worldP, PF_PixelFormat* pixel_formatP);
} PF_WorldSuite2;

#define kPFPixelFormatSuite "PF Pixel Format Suite"
#define kPFPixelFormatSuiteVersion1 1

typedef struct PF_PixelFormatSuite {
    PF_Err (*AddSupportedPixelFormat)(PF_ProgPtr effect_ref, PrPixelFormat pixelFormat);
    PF_Err (*ClearSupportedPixelFormats)(PF_ProgPtr effect_ref);
    /* The world's PrPixelFormat; *pixelFormat is left alone on failure. */
    PF_Err (*GetPixelFormat)(PF_EffectWorld* inWorld, PrPixelFormat* pixelFormat);
} PF_PixelFormatSuite;

#define kPFUtilitySuite "PF Utility Suite"
#define kPFUtilitySuiteVersion4 4

typedef struct PF_UtilitySuite4 {
    PF_Err (*EffectWantsCheckedOutFramesToMatchRenderPipelinePixelFormat)(PF_ProgPtr effect_ref);
} PF_UtilitySuite4;

#define kPFParamUtilsSuite "PF Param Utils Suite"
#define kPFParamUtilsSuiteVersion3 3

typedef struct PF_ParamUtilsSuite3 {
    /* Takes the new state (value, ui_flags, flags, ...) of the parameter at
     * param_index from *defP into the host. */
    PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, PF_ParamIndex param_index, const PF_ParamDef* defP);
} PF_ParamUtilsSuite3;

/* ------------------------------------------------------------------------
 * Drawbot suites
 * ---------------------------------------------------------------------- */

/* Every Drawbot reference is an object reference; ReleaseObject takes any. */
typedef struct DRAWBOT_OpaqueObject* DRAWBOT_ObjectRef;
typedef DRAWBOT_ObjectRef DRAWBOT_DrawRef;
typedef DRAWBOT_ObjectRef DRAWBOT_SupplierRef;
typedef DRAWBOT_ObjectRef DRAWBOT_SurfaceRef;
typedef DRAWBOT_ObjectRef DRAWBOT_ImageRef;
typedef DRAWBOT_ObjectRef DRAWBOT_PathRef;

typedef struct DRAWBOT_PointF32 {
    float x;
    float y;
} DRAWBOT_PointF32;

typedef A_long DRAWBOT_PixelLayout;

enum DRAWBOT_PixelLayoutCode {
    /* (chosen) 4 bytes a pixel in the order B, G, R, A, straight alpha */
    kDRAWBOT_PixelLayout_32BGRA_Straight = 6
};

#define kDRAWBOT_DrawSuite "DRAWBOT Draw Suite"
#define kDRAWBOT_DrawSuite_Version1 1

typedef struct DRAWBOT_DrawbotSuite1 {
    PF_Err (*GetSupplier)(DRAWBOT_DrawRef in_drawbot_ref, DRAWBOT_SupplierRef* out_supplierP);
    PF_Err (*GetSurface)(DRAWBOT_DrawRef in_drawbot_ref, DRAWBOT_SurfaceRef* out_surfaceP);
} DRAWBOT_DrawbotSuite1;

#define kDRAWBOT_SupplierSuite "DRAWBOT Supplier Suite"
#define kDRAWBOT_SupplierSuite_Version1 1

typedef struct DRAWBOT_SupplierSuite1 {
    PF_Err (*NewImageFromBuffer)(DRAWBOT_SupplierRef in_supplier_ref, int in_width, int in_height,
                                 int in_row_bytes, DRAWBOT_PixelLayout in_pl, const void* in_dataP,
                                 DRAWBOT_ImageRef* out_imageP);
    PF_Err (*ReleaseObject)(DRAWBOT_ObjectRef in_obj_ref);
} DRAWBOT_SupplierSuite1;

#define kDRAWBOT_SurfaceSuite "DRAWBOT Surface Suite"
#define kDRAWBOT_SurfaceSuite_Version2 2

typedef struct DRAWBOT_SurfaceSuite2 {
    PF_Err (*DrawImage)(DRAWBOT_SurfaceRef in_surface_ref, DRAWBOT_ImageRef in_imageRef,
                        const DRAWBOT_PointF32* in_originP, float in_alpha);
} DRAWBOT_SurfaceSuite2;

#define kDRAWBOT_PathSuite "DRAWBOT Path Suite"
#define kDRAWBOT_PathSuite_Version1 1

/* Acquired with the other Drawbot suites; the effect calls none of it. */
typedef struct DRAWBOT_PathSuite1 {
    PF_Err (*MoveTo)(DRAWBOT_PathRef in_path_ref, float in_x, float in_y);
    PF_Err (*LineTo)(DRAWBOT_PathRef in_path_ref, float in_x, float in_y);
    PF_Err (*Close)(DRAWBOT_PathRef in_path_ref);
} DRAWBOT_PathSuite1;

#define kPFEffectCustomUISuite "PF Effect Custom UI Suite"
#define kPFEffectCustomUISuiteVersion1 1

typedef struct PF_EffectCustomUISuite1 {
    /* The Drawbot drawing reference of an event's context. */
    PF_Err (*PF_GetDrawingReference)(const PF_ContextH effect_contextH, DRAWBOT_DrawRef* referenceP0);
} PF_EffectCustomUISuite1;

/* ------------------------------------------------------------------------
 * AEGP suites
 * ---------------------------------------------------------------------- */

typedef A_long AEGP_PluginID;
typedef struct AEGP_OpaqueMemHandle* AEGP_MemHandle;

#define kAEGPUtilitySuite "AEGP Utility Suite"
#define kAEGPUtilitySuiteVersion6 11

typedef struct AEGP_UtilitySuite6 {
    /* Runs scriptZ in the host's script engine and returns when it ends. When
     * resultPH0 is given, *resultPH0 may receive a handle the caller frees with
     * AEGP_FreeMemHandle; error_stringPH0 likewise (may be null). */
    A_Err (*AEGP_ExecuteScript)(AEGP_PluginID plugin_id, const A_char* scriptZ,
                                const A_Boolean platform_encodingB, AEGP_MemHandle* resultPH0,
                                AEGP_MemHandle* error_stringPH0);
} AEGP_UtilitySuite6;

#define kAEGPMemorySuite "AEGP Memory Suite"
#define kAEGPMemorySuiteVersion1 1

typedef struct AEGP_MemorySuite1 {
    A_Err (*AEGP_FreeMemHandle)(AEGP_MemHandle memH);
} AEGP_MemorySuite1;

#ifdef __cplusplus
} /* extern "C" */
#endif

#ifdef _WIN32
#pragma pack(pop)
#endif

#endif /* VORLITH_SDK_HOST_SUITES_H */
