/* The host's suites: SPBasicSuite and every named suite Vorlith acquires, each
 * declared up to its last slot as the hosts lay it out. C-compatible, natural
 * (8-byte) packing like the records; HostLayout.cpp pins every slot.
 *
 * Name and version of each suite, and the record it gives:
 *
 *   "PF Handle Suite"            2   PF_HandleSuite1
 *   "PF World Suite"             2   PF_WorldSuite2
 *   "PF Pixel Format Suite"      1   PF_PixelFormatSuite1 (PF_PixelFormatSuite)
 *   "PF Utility Suite"           4   PF_UtilitySuite4
 *   "PF Param Utils Suite"       3   PF_ParamUtilsSuite3
 *   "PF Effect Custom UI Suite"  1   PF_EffectCustomUISuite1
 *   "AEGP Utility Suite"        11   AEGP_UtilitySuite5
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

#pragma pack(push, 8)

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * SPBasicSuite: the host's suite broker (PF_InData::pica_basicP)
 * ---------------------------------------------------------------------- */

typedef A_long SPErr;

/* Four bytes (an int) on Windows, one byte on macOS. */
#ifdef _WIN32
typedef int SPBoolean;
#else
typedef unsigned char SPBoolean;
#endif

enum SPErrCode {
    kSPNoError = 0,
    kSPBadParameterError = 0x5061726D,  /* 'Parm' */
    kSPSuiteNotFoundError = 0x53214664, /* 'S!Fd' */
    kSPUnimplementedError = 0x21494D50  /* '!IMP' */
};

#define kSPBasicSuite "SP Basic Suite"
#define kSPBasicSuiteVersion 4

/* AcquireSuite: on success *suite is the suite's record and the suite counts as
 * acquired once more; each successful acquisition is matched by one
 * ReleaseSuite. */
struct SPBasicSuite {
    SPErr (*AcquireSuite)(const char* name, int version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, int version);
    SPBoolean (*IsEqual)(const char* token1, const char* token2);
    SPErr (*AllocateBlock)(size_t size, void** block);
    SPErr (*FreeBlock)(void* block);
    SPErr (*ReallocateBlock)(void* block, size_t newSize, void** newblock);
    SPErr (*Undefined)(void);
};

/* ------------------------------------------------------------------------
 * PF suites
 * ---------------------------------------------------------------------- */

#define kPFHandleSuite "PF Handle Suite"
#define kPFHandleSuiteVersion1 2

/* host_new_handle gives null when out of memory, host_lock_handle null when
 * the handle cannot be locked. */
typedef struct PF_HandleSuite1 {
    PF_Handle (*host_new_handle)(A_HandleSize size);
    void* (*host_lock_handle)(PF_Handle pf_handle);
    void (*host_unlock_handle)(PF_Handle pf_handle);
    void (*host_dispose_handle)(PF_Handle pf_handle);
    A_HandleSize (*host_get_handle_size)(PF_Handle pf_handle);
    PF_Err (*host_resize_handle)(A_HandleSize new_size, PF_Handle* handleP);
} PF_HandleSuite1;

#define kPFWorldSuite "PF World Suite"
#define kPFWorldSuiteVersion2 2

/* PF_GetPixelFormat gives a world's PF_PixelFormat_ARGB32 / ARGB64 / ARGB128. */
typedef struct PF_WorldSuite2 {
    PF_Err (*PF_NewWorld)(PF_ProgPtr, A_long, A_long, PF_Boolean, PF_PixelFormat, PF_EffectWorld*);
    PF_Err (*PF_DisposeWorld)(PF_ProgPtr, PF_EffectWorld*);
    PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld* effect_worldP, PF_PixelFormat* pixel_formatP);
} PF_WorldSuite2;

#define kPFPixelFormatSuite "PF Pixel Format Suite"
#define kPFPixelFormatSuiteVersion1 1

/* Premiere Pro's. GetPixelFormat leaves *pixelFormat alone on failure. */
typedef struct PF_PixelFormatSuite1 {
    PF_Err (*AddSupportedPixelFormat)(PF_ProgPtr effect_ref, PrPixelFormat pixelFormat);
    PF_Err (*ClearSupportedPixelFormats)(PF_ProgPtr effect_ref);
    PF_Err (*NewWorldOfPixelFormat)(PF_ProgPtr, A_u_long, A_u_long, PF_NewWorldFlags, PrPixelFormat, PF_EffectWorld*);
    PF_Err (*DisposeWorld)(PF_ProgPtr, PF_EffectWorld*);
    PF_Err (*GetPixelFormat)(PF_EffectWorld* inWorld, PrPixelFormat* pixelFormat);
    PF_Err (*GetBlackForPixelFormat)(PrPixelFormat, void*);
    PF_Err (*GetWhiteForPixelFormat)(PrPixelFormat, void*);
    PF_Err (*ConvertColorToPixelFormattedData)(PrPixelFormat, float, float, float, float, void*);
} PF_PixelFormatSuite1;
typedef PF_PixelFormatSuite1 PF_PixelFormatSuite;

#define kPFUtilitySuite "PF Utility Suite"
#define kPFUtilitySuiteVersion4 4

typedef struct PF_UtilitySuite4 {
    PF_Err (*GetFilterInstanceID)(PF_ProgPtr, A_long*);
    PF_Err (*GetMediaTimecode)(PF_ProgPtr, A_long*, PF_TimeDisplay*);
    PF_Err (*GetClipSpeed)(PF_ProgPtr, double*);
    PF_Err (*GetClipDuration)(PF_ProgPtr, A_long*);
    PF_Err (*GetClipStart)(PF_ProgPtr, A_long*);
    PF_Err (*GetUnscaledClipDuration)(PF_ProgPtr, A_long*);
    PF_Err (*GetUnscaledClipStart)(PF_ProgPtr, A_long*);
    PF_Err (*GetTrackItemStart)(PF_ProgPtr, A_long*);
    PF_Err (*GetMediaFieldType)(PF_ProgPtr, prFieldType*);
    PF_Err (*GetMediaFrameRate)(PF_ProgPtr, PrTime*);
    PF_Err (*GetContainingTimelineID)(PF_ProgPtr, PrTimelineID*);
    PF_Err (*GetClipName)(PF_ProgPtr, PrSDKString*);
    PF_Err (*EffectWantsCheckedOutFramesToMatchRenderPipelinePixelFormat)(PF_ProgPtr effect_ref);
} PF_UtilitySuite4;

#define kPFParamUtilsSuite "PF Param Utils Suite"
#define kPFParamUtilsSuiteVersion3 3

/* PF_UpdateParamUI takes the new state (value, ui_flags, flags, ...) of the
 * parameter at an index into the host. */
typedef struct PF_ParamUtilsSuite3 {
    PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, PF_ParamIndex param_index, const PF_ParamDef* defP);
    PF_Err (*PF_GetCurrentState)(PF_ProgPtr, PF_ParamIndex, const A_Time*, const A_Time*, PF_State*);
    PF_Err (*PF_AreStatesIdentical)(PF_ProgPtr, const PF_State*, const PF_State*, A_Boolean*);
    PF_Err (*PF_IsIdenticalCheckout)(PF_ProgPtr, PF_ParamIndex, A_long, A_long, A_u_long, A_long, A_long, A_u_long,
                                     PF_Boolean*);
    PF_Err (*PF_FindKeyframeTime)(PF_ProgPtr, PF_ParamIndex, A_long, A_u_long, PF_TimeDir, PF_Boolean*, PF_KeyIndex*,
                                  A_long*, A_u_long*);
    PF_Err (*PF_GetKeyframeCount)(PF_ProgPtr, PF_ParamIndex, PF_KeyIndex*);
    PF_Err (*PF_CheckoutKeyframe)(PF_ProgPtr, PF_ParamIndex, PF_KeyIndex, A_long*, A_u_long*, PF_ParamDef*);
    PF_Err (*PF_CheckinKeyframe)(PF_ProgPtr, PF_ParamDef*);
    PF_Err (*PF_KeyIndexToTime)(PF_ProgPtr, PF_ParamIndex, PF_KeyIndex, A_long*, A_u_long*);
} PF_ParamUtilsSuite3;

/* ------------------------------------------------------------------------
 * Drawbot suites
 * ---------------------------------------------------------------------- */

typedef A_u_char DRAWBOT_Boolean;
typedef A_UTF16Char DRAWBOT_UTF16Char;
typedef struct DRAWBOT_ColorRGBA DRAWBOT_ColorRGBA;
typedef struct DRAWBOT_RectF32 DRAWBOT_RectF32;
typedef struct DRAWBOT_Rect32 DRAWBOT_Rect32;
typedef struct DRAWBOT_MatrixF32 DRAWBOT_MatrixF32;

typedef struct DRAWBOT_PointF32 {
    float x;
    float y;
} DRAWBOT_PointF32;

typedef A_long DRAWBOT_PixelLayout;

enum DRAWBOT_PixelLayoutCode {
    kDRAWBOT_PixelLayout_24RGB = 0,
    kDRAWBOT_PixelLayout_24BGR = 1,
    kDRAWBOT_PixelLayout_32RGB = 2,
    kDRAWBOT_PixelLayout_32BGR = 3,
    kDRAWBOT_PixelLayout_32ARGB_Straight = 4,
    kDRAWBOT_PixelLayout_32ARGB_Premul = 5,
    kDRAWBOT_PixelLayout_32BGRA_Straight = 6, /* 4 bytes a pixel: B, G, R, A, straight alpha */
    kDRAWBOT_PixelLayout_32BGRA_Premul = 7
};

typedef A_long DRAWBOT_FillType;
typedef A_long DRAWBOT_TextAlignment;
typedef A_long DRAWBOT_TextTruncation;
typedef A_long DRAWBOT_InterpolationPolicy;
typedef A_long DRAWBOT_AntiAliasPolicy;

#define kDRAWBOT_DrawSuite "DRAWBOT Draw Suite"
#define kDRAWBOT_DrawSuite_Version1 1

typedef struct DRAWBOT_DrawbotSuite1 {
    SPErr (*GetSupplier)(DRAWBOT_DrawRef in_drawbot_ref, DRAWBOT_SupplierRef* out_supplierP);
    SPErr (*GetSurface)(DRAWBOT_DrawRef in_drawbot_ref, DRAWBOT_SurfaceRef* out_surfaceP);
} DRAWBOT_DrawbotSuite1;

#define kDRAWBOT_SupplierSuite "DRAWBOT Supplier Suite"
#define kDRAWBOT_SupplierSuite_Version1 1

typedef struct DRAWBOT_SupplierSuite1 {
    SPErr (*NewPen)(DRAWBOT_SupplierRef, const DRAWBOT_ColorRGBA*, float, DRAWBOT_PenRef*);
    SPErr (*NewBrush)(DRAWBOT_SupplierRef, const DRAWBOT_ColorRGBA*, DRAWBOT_BrushRef*);
    SPErr (*SupportsText)(DRAWBOT_SupplierRef, DRAWBOT_Boolean*);
    SPErr (*GetDefaultFontSize)(DRAWBOT_SupplierRef, float*);
    SPErr (*NewDefaultFont)(DRAWBOT_SupplierRef, float, DRAWBOT_FontRef*);
    SPErr (*NewImageFromBuffer)(DRAWBOT_SupplierRef in_supplier_ref, int in_width, int in_height, int in_row_bytes,
                                DRAWBOT_PixelLayout in_pl, const void* in_dataP, DRAWBOT_ImageRef* out_imageP);
    SPErr (*NewPath)(DRAWBOT_SupplierRef, DRAWBOT_PathRef*);
    SPErr (*SupportsPixelLayoutBGRA)(DRAWBOT_SupplierRef, DRAWBOT_Boolean*);
    SPErr (*PrefersPixelLayoutBGRA)(DRAWBOT_SupplierRef, DRAWBOT_Boolean*);
    SPErr (*SupportsPixelLayoutARGB)(DRAWBOT_SupplierRef, DRAWBOT_Boolean*);
    SPErr (*PrefersPixelLayoutARGB)(DRAWBOT_SupplierRef, DRAWBOT_Boolean*);
    SPErr (*RetainObject)(DRAWBOT_ObjectRef);
    SPErr (*ReleaseObject)(DRAWBOT_ObjectRef in_obj_ref);
} DRAWBOT_SupplierSuite1;

#define kDRAWBOT_SurfaceSuite "DRAWBOT Surface Suite"
#define kDRAWBOT_SurfaceSuite_Version2 2

typedef struct DRAWBOT_SurfaceSuite2 {
    SPErr (*PushStateStack)(DRAWBOT_SurfaceRef);
    SPErr (*PopStateStack)(DRAWBOT_SurfaceRef);
    SPErr (*PaintRect)(DRAWBOT_SurfaceRef, const DRAWBOT_ColorRGBA*, const DRAWBOT_RectF32*);
    SPErr (*FillPath)(DRAWBOT_SurfaceRef, DRAWBOT_BrushRef, DRAWBOT_PathRef, DRAWBOT_FillType);
    SPErr (*StrokePath)(DRAWBOT_SurfaceRef, DRAWBOT_PenRef, DRAWBOT_PathRef);
    SPErr (*Clip)(DRAWBOT_SurfaceRef, DRAWBOT_SupplierRef, const DRAWBOT_Rect32*);
    SPErr (*GetClipBounds)(DRAWBOT_SurfaceRef, DRAWBOT_Rect32*);
    SPErr (*IsWithinClipBounds)(DRAWBOT_SurfaceRef, const DRAWBOT_Rect32*, DRAWBOT_Boolean*);
    SPErr (*Transform)(DRAWBOT_SurfaceRef, const DRAWBOT_MatrixF32*);
    SPErr (*DrawString)(DRAWBOT_SurfaceRef, DRAWBOT_BrushRef, DRAWBOT_FontRef, const DRAWBOT_UTF16Char*,
                        const DRAWBOT_PointF32*, DRAWBOT_TextAlignment, DRAWBOT_TextTruncation, float);
    SPErr (*DrawImage)(DRAWBOT_SurfaceRef in_surface_ref, DRAWBOT_ImageRef in_imageRef,
                       const DRAWBOT_PointF32* in_originP, float in_alpha);
    SPErr (*SetInterpolationPolicy)(DRAWBOT_SurfaceRef, DRAWBOT_InterpolationPolicy);
    SPErr (*GetInterpolationPolicy)(DRAWBOT_SurfaceRef, DRAWBOT_InterpolationPolicy*);
    SPErr (*SetAntiAliasPolicy)(DRAWBOT_SurfaceRef, DRAWBOT_AntiAliasPolicy);
    SPErr (*GetAntiAliasPolicy)(DRAWBOT_SurfaceRef, DRAWBOT_AntiAliasPolicy*);
    SPErr (*Flush)(DRAWBOT_SurfaceRef);
    SPErr (*GetTransformToScreenScale)(DRAWBOT_SurfaceRef, float*);
} DRAWBOT_SurfaceSuite2;

#define kDRAWBOT_PathSuite "DRAWBOT Path Suite"
#define kDRAWBOT_PathSuite_Version1 1

/* Acquired with the other Drawbot suites; the effect calls none of it. */
typedef struct DRAWBOT_PathSuite1 {
    SPErr (*MoveTo)(DRAWBOT_PathRef, float, float);
    SPErr (*LineTo)(DRAWBOT_PathRef, float, float);
    SPErr (*BezierTo)(DRAWBOT_PathRef, const DRAWBOT_PointF32*, const DRAWBOT_PointF32*, const DRAWBOT_PointF32*);
    SPErr (*AddRect)(DRAWBOT_PathRef, const DRAWBOT_RectF32*);
    SPErr (*AddArc)(DRAWBOT_PathRef, const DRAWBOT_PointF32*, float, float, float);
    SPErr (*Close)(DRAWBOT_PathRef);
} DRAWBOT_PathSuite1;

#define kPFEffectCustomUISuite "PF Effect Custom UI Suite"
#define kPFEffectCustomUISuiteVersion1 1

/* PF_GetDrawingReference gives the Drawbot drawing reference of an event's
 * context. */
typedef struct PF_EffectCustomUISuite1 {
    PF_Err (*PF_GetDrawingReference)(const PF_ContextH effect_contextH, DRAWBOT_DrawRef* referenceP0);
} PF_EffectCustomUISuite1;

/* ------------------------------------------------------------------------
 * AEGP suites
 * ---------------------------------------------------------------------- */

typedef A_long AEGP_PluginID;
typedef struct AEGP_OpaqueMemHandle* AEGP_MemHandle;
typedef A_u_longlong AEGP_MemSize;
typedef A_long AEGP_MemFlag;
typedef struct AEGP_GlobalRefconRecord* AEGP_GlobalRefcon;
typedef struct AEGP_ErrReportState AEGP_ErrReportState;
typedef struct AEGP_ColorVal AEGP_ColorVal;
typedef struct A_Ratio A_Ratio;

#define kAEGPUtilitySuite "AEGP Utility Suite"
#define kAEGPUtilitySuiteVersion5 11

/* AEGP_ExecuteScript runs a script in the host's script engine and returns
 * when it ends. When a result handle pointer is given, it may receive a handle
 * the caller frees with AEGP_FreeMemHandle; the error-string handle likewise
 * (that pointer may be null). */
typedef struct AEGP_UtilitySuite5 {
    A_Err (*AEGP_ReportInfo)(AEGP_PluginID, const A_char*);
    A_Err (*AEGP_GetDriverPluginInitFuncVersion)(A_short*, A_short*);
    A_Err (*AEGP_GetDriverImplementationVersion)(A_short*, A_short*);
    A_Err (*AEGP_StartQuietErrors)(AEGP_ErrReportState*);
    A_Err (*AEGP_EndQuietErrors)(A_Boolean, AEGP_ErrReportState*);
    A_Err (*AEGP_GetLastErrorMessage)(A_long, A_char*, A_Err*);
    A_Err (*AEGP_StartUndoGroup)(const A_char*);
    A_Err (*AEGP_EndUndoGroup)(void);
    A_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon, const A_char*, AEGP_PluginID*);
    A_Err (*AEGP_GetMainHWND)(void*);
    A_Err (*AEGP_ShowHideAllFloaters)(A_Boolean);
    A_Err (*AEGP_PaintPalGetForeColor)(AEGP_ColorVal*);
    A_Err (*AEGP_PaintPalGetBackColor)(AEGP_ColorVal*);
    A_Err (*AEGP_PaintPalSetForeColor)(const AEGP_ColorVal*);
    A_Err (*AEGP_PaintPalSetBackColor)(const AEGP_ColorVal*);
    A_Err (*AEGP_CharPalGetFillColor)(A_Boolean*, AEGP_ColorVal*);
    A_Err (*AEGP_CharPalGetStrokeColor)(A_Boolean*, AEGP_ColorVal*);
    A_Err (*AEGP_CharPalSetFillColor)(const AEGP_ColorVal*);
    A_Err (*AEGP_CharPalSetStrokeColor)(const AEGP_ColorVal*);
    A_Err (*AEGP_CharPalIsFillColorUIFrontmost)(A_Boolean*);
    A_Err (*AEGP_ConvertFpLongToHSFRatio)(A_FpLong, A_Ratio*);
    A_Err (*AEGP_ConvertHSFRatioToFpLong)(A_Ratio, A_FpLong*);
    A_Err (*AEGP_CauseIdleRoutinesToBeCalled)(void);
    A_Err (*AEGP_GetSuppressInteractiveUI)(A_Boolean*);
    A_Err (*AEGP_WriteToOSConsole)(const A_char*);
    A_Err (*AEGP_WriteToDebugLog)(const A_char*, const A_char*, const A_char*);
    A_Err (*AEGP_IsScriptingAvailable)(A_Boolean*);
    A_Err (*AEGP_ExecuteScript)(AEGP_PluginID plugin_id, const A_char* scriptZ, const A_Boolean platform_encodingB,
                                AEGP_MemHandle* resultPH0, AEGP_MemHandle* error_stringPH0);
    A_Err (*AEGP_HostIsActivated)(A_Boolean*);
    A_Err (*AEGP_GetPluginPlatformRef)(AEGP_PluginID, void**);
    A_Err (*AEGP_UpdateFontList)(void);
} AEGP_UtilitySuite5;

#define kAEGPMemorySuite "AEGP Memory Suite"
#define kAEGPMemorySuiteVersion1 1

typedef struct AEGP_MemorySuite1 {
    A_Err (*AEGP_NewMemHandle)(AEGP_PluginID, const A_char*, AEGP_MemSize, AEGP_MemFlag, AEGP_MemHandle*);
    A_Err (*AEGP_FreeMemHandle)(AEGP_MemHandle memH);
    A_Err (*AEGP_LockMemHandle)(AEGP_MemHandle, void**);
    A_Err (*AEGP_UnlockMemHandle)(AEGP_MemHandle);
    A_Err (*AEGP_GetMemHandleSize)(AEGP_MemHandle, AEGP_MemSize*);
    A_Err (*AEGP_ResizeMemHandle)(const A_char*, AEGP_MemSize, AEGP_MemHandle);
    A_Err (*AEGP_SetMemReportingOn)(A_Boolean);
    A_Err (*AEGP_GetMemStats)(AEGP_PluginID, A_long*, A_long*);
} AEGP_MemorySuite1;

#ifdef __cplusplus
} /* extern "C" */
#endif

#pragma pack(pop)

#endif /* VORLITH_SDK_HOST_SUITES_H */
