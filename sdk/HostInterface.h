/* The host interface: our own declarations of the After Effects / Premiere Pro
 * effect plug-in interface.
 *
 * Records, callback tables, command selectors, flags, error codes and pixel
 * formats. The suites are in HostSuites.h, the SDK-style helpers in
 * SuiteHelpers.h; Host.h includes all three. HostLayout.cpp pins every size,
 * offset and slot below at compile time.
 *
 * Every record, callback table and suite is declared as the hosts lay it out:
 * all fields in order, also those this effect never touches, with natural
 * (8-byte) packing. The layouts are the same on Windows x64 and on macOS 64-bit;
 * only PF_Boolean and SPBoolean differ between them, and this Linux build takes
 * the macOS side, since it stands in for the macOS bundle.
 *
 * Types the host's callbacks name only in slots this effect never calls are
 * declared without a body (see "Types of the slots this effect never calls"),
 * so those slots keep their place and nothing can call them by mistake.
 *
 * Everything is in the global namespace and C-compatible.
 */
#ifndef VORLITH_SDK_HOST_INTERFACE_H
#define VORLITH_SDK_HOST_INTERFACE_H

#include <stddef.h>
#include <stdint.h>

#pragma pack(push, 8)

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Basic types
 * ---------------------------------------------------------------------- */

typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef char A_char;
typedef unsigned char A_u_char;
typedef unsigned char A_Boolean;
typedef uint16_t A_UTF16Char;
typedef uint64_t A_u_longlong;
typedef A_u_longlong A_HandleSize; /* byte size of a host handle */
typedef intptr_t A_intptr_t;
typedef double A_FpLong;
typedef float A_FpShort;

/* One byte on both platforms; signed (a plain char) on Windows. */
#ifdef _WIN32
typedef A_char PF_Boolean;
#else
typedef A_Boolean PF_Boolean;
#endif

typedef A_long PF_Fixed;    /* 16.16 fixed point */
typedef A_u_long PF_UFixed; /* unsigned 16.16 fixed point */
typedef A_FpLong PF_FpLong;
typedef A_FpShort PF_FpShort;
typedef A_long PF_ParamIndex;
typedef A_long PF_ParamValue;

/* Builds a four-character code as a 32-bit value, first character in the
 * most significant byte: PF_FOURCC('P','r','M','r') == 0x50724D72. */
#define PF_FOURCC(a, b, c, d)                                                      \
    ((A_long)(((A_u_long)(A_u_char)(a) << 24) | ((A_u_long)(A_u_char)(b) << 16) | \
              ((A_u_long)(A_u_char)(c) << 8) | (A_u_long)(A_u_char)(d)))

/* A host handle: a pointer to the host's pointer to the block. The block's
 * memory can be read without locking as *handle (as SequenceFlatten does);
 * locking goes through host_lock_handle. */
typedef void** PF_Handle;
typedef PF_Handle PF_ArbitraryH;

/* Opaque host references. */
typedef struct PF_ProgressInfo* PF_ProgPtr; /* effect_ref */
typedef void* PF_PluginDataPtr;             /* registration pointer */

/* Every record, declared ahead so that the callback tables can point at any. */
typedef struct PF_InData PF_InData;
typedef struct PF_OutData PF_OutData;
typedef struct PF_Pixel PF_Pixel;
typedef struct PF_Pixel16 PF_Pixel16;
typedef struct PF_PixelFloat PF_PixelFloat;
typedef struct PF_LRect PF_LRect;
typedef struct PF_Point PF_Point;
typedef struct PF_RationalScale PF_RationalScale;
typedef struct PF_SpecVersion PF_SpecVersion;
typedef struct PF_LayerDef PF_LayerDef;
typedef struct PF_ParamDef PF_ParamDef;
typedef struct PF_Context PF_Context;
typedef struct PF_CustomUIInfo PF_CustomUIInfo;
typedef struct PF_RenderRequest PF_RenderRequest;
typedef struct PF_CheckoutResult PF_CheckoutResult;
typedef struct _PF_UtilCallbacks PF_UtilCallbacks;
typedef struct SPBasicSuite SPBasicSuite;

typedef PF_Pixel PF_Pixel8;
typedef PF_Pixel PF_UnionablePixel;
typedef PF_PixelFloat PF_Pixel32;
typedef PF_Pixel* PF_PixelPtr;
typedef PF_LRect PF_UnionableRect;
typedef PF_LRect PF_Rect; /* four 32-bit values on both platforms */
typedef PF_LayerDef PF_EffectWorld;
typedef PF_ParamDef* PF_ParamDefPtr;
typedef PF_ParamDef** PF_ParamList;
typedef PF_Context* PF_ContextH; /* an event's drawing context */

/* Drawbot references: every one is an object reference; ReleaseObject takes any. */
typedef struct DRAWBOT_OpaqueObject* DRAWBOT_ObjectRef;
typedef DRAWBOT_ObjectRef DRAWBOT_DrawRef;
typedef DRAWBOT_ObjectRef DRAWBOT_SupplierRef;
typedef DRAWBOT_ObjectRef DRAWBOT_SurfaceRef;
typedef DRAWBOT_ObjectRef DRAWBOT_ImageRef;
typedef DRAWBOT_ObjectRef DRAWBOT_PathRef;
typedef DRAWBOT_ObjectRef DRAWBOT_PenRef;
typedef DRAWBOT_ObjectRef DRAWBOT_BrushRef;
typedef DRAWBOT_ObjectRef DRAWBOT_FontRef;

/* ------------------------------------------------------------------------
 * Error codes
 *
 * PF_Err is a plain 32-bit integer: functions return it and the plug-in throws
 * it as an integer ("throw err;" with a PF_Err variable, or
 * "throw PF_Err(PF_Err_OUT_OF_MEMORY);"), which catch (int) catches.
 *
 * The constants belong to the enumeration type PF_ErrorCode, a type of its own:
 * "throw PF_Err_BAD_CALLBACK_PARAM;" throws a PF_ErrorCode, which catch (int)
 * does NOT catch (RenderCommon turns such a throw into 4).
 * The constants convert implicitly to PF_Err wherever an integer is expected.
 * ---------------------------------------------------------------------- */

typedef A_long PF_Err;

enum PF_ErrorCode {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
    PF_Err_INVALID_INDEX = 513,
    PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
    PF_Err_INVALID_CALLBACK = 515,
    PF_Err_BAD_CALLBACK_PARAM = 516,
    PF_Interrupt_CANCEL = 517, /* what a host's abort may return */
    PF_Err_CANNOT_PARSE_KEYFRAME_TEXT = 518
};

#define PF_FIRST_ERR 512

/* AEGP-level errors. A_Err is a plain integer like PF_Err; AEFX_SuiteScoper
 * throws A_Err_MISSING_SUITE as an int. */
typedef A_long A_Err;

enum A_ErrorCode {
    A_Err_NONE = 0,
    A_Err_GENERIC = 1,
    A_Err_STRUCT = 2,
    A_Err_PARAMETER = 3,
    A_Err_ALLOC = 4,
    A_Err_WRONG_THREAD = 5,
    A_Err_CONST_PROJECT_MODIFICATION = 6,
    A_Err_MISSING_SUITE = 13
};

/* ------------------------------------------------------------------------
 * Command selectors (EffectMain's first argument)
 * ---------------------------------------------------------------------- */

typedef A_long PF_Cmd;

enum PF_CmdSelector {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_UNUSED_0 = 2,
    PF_Cmd_GLOBAL_SETDOWN = 3,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_SEQUENCE_SETUP = 5,
    PF_Cmd_SEQUENCE_RESETUP = 6,
    PF_Cmd_SEQUENCE_FLATTEN = 7,
    PF_Cmd_SEQUENCE_SETDOWN = 8,
    PF_Cmd_DO_DIALOG = 9,
    PF_Cmd_FRAME_SETUP = 10,
    PF_Cmd_RENDER = 11,
    PF_Cmd_FRAME_SETDOWN = 12,
    PF_Cmd_USER_CHANGED_PARAM = 13,
    PF_Cmd_UPDATE_PARAMS_UI = 14,
    PF_Cmd_EVENT = 15,
    PF_Cmd_GET_EXTERNAL_DEPENDENCIES = 16,
    PF_Cmd_COMPLETELY_GENERAL = 17,
    PF_Cmd_QUERY_DYNAMIC_FLAGS = 18,
    PF_Cmd_AUDIO_RENDER = 19,
    PF_Cmd_AUDIO_SETUP = 20,
    PF_Cmd_AUDIO_SETDOWN = 21,
    PF_Cmd_ARBITRARY_CALLBACK = 22,
    PF_Cmd_SMART_PRE_RENDER = 23,
    PF_Cmd_SMART_RENDER = 24,
    PF_Cmd_RESERVED1 = 25,
    PF_Cmd_RESERVED2 = 26,
    PF_Cmd_RESERVED3 = 27,
    PF_Cmd_GET_FLATTENED_SEQUENCE_DATA = 28,
    PF_Cmd_TRANSLATE_PARAMS_TO_PREFS = 29,
    PF_Cmd_RESERVED4 = 30,
    PF_Cmd_SMART_RENDER_GPU = 31,
    PF_Cmd_GPU_DEVICE_SETUP = 32,
    PF_Cmd_GPU_DEVICE_SETDOWN = 33,
    PF_Cmd_NUM_CMDS = 34
};

/* ------------------------------------------------------------------------
 * Version word (PF_OutData::my_version)
 *
 * Bits: version's low 3 bits 19..21 and its high 4 bits 26..29, sub-version
 * 15..18, bug version 11..14, stage 9..10, build 0..8, so
 * PF_VERSION(1, 1, 0, PF_Stage_RELEASE, 1) == 0x88601 and
 * PF_VERSION(13, 28, 0, PF_Stage_DEVELOP, 0) == 0x42E0000 (the sub-version
 * keeps its low 4 bits).
 * ---------------------------------------------------------------------- */

enum PF_Stage {
    PF_Stage_DEVELOP = 0,
    PF_Stage_ALPHA = 1,
    PF_Stage_BETA = 2,
    PF_Stage_RELEASE = 3
};

#define PF_Vers_BUILD_BITS 0x1FFu
#define PF_Vers_BUILD_SHIFT 0
#define PF_Vers_STAGE_BITS 0x3u
#define PF_Vers_STAGE_SHIFT 9
#define PF_Vers_BUGFIX_BITS 0xFu
#define PF_Vers_BUGFIX_SHIFT 11
#define PF_Vers_SUBVERS_BITS 0xFu
#define PF_Vers_SUBVERS_SHIFT 15
#define PF_Vers_VERS_BITS 0x7u
#define PF_Vers_VERS_SHIFT 19
#define PF_Vers_VERS_HIGH_BITS 0xFu
#define PF_Vers_VERS_HIGH_SHIFT 26
#define PF_Vers_VERS_LOW_SHIFT 3

#define PF_VERSION(vers, subvers, bugvers, stage, build)                                                 \
    ((A_u_long)(((((A_u_long)(vers) >> PF_Vers_VERS_LOW_SHIFT) & PF_Vers_VERS_HIGH_BITS)                  \
                 << PF_Vers_VERS_HIGH_SHIFT) |                                                           \
                (((A_u_long)(vers) & PF_Vers_VERS_BITS) << PF_Vers_VERS_SHIFT) |                         \
                (((A_u_long)(subvers) & PF_Vers_SUBVERS_BITS) << PF_Vers_SUBVERS_SHIFT) |                \
                (((A_u_long)(bugvers) & PF_Vers_BUGFIX_BITS) << PF_Vers_BUGFIX_SHIFT) |                  \
                (((A_u_long)(stage) & PF_Vers_STAGE_BITS) << PF_Vers_STAGE_SHIFT) |                      \
                (((A_u_long)(build) & PF_Vers_BUILD_BITS) << PF_Vers_BUILD_SHIFT)))

/* ------------------------------------------------------------------------
 * Out flags, in flags, world flags
 * ---------------------------------------------------------------------- */

typedef A_long PF_OutFlags;
typedef A_long PF_OutFlags2;
typedef A_long PF_InFlags;
typedef A_long PF_WorldFlags;

enum PF_OutFlag {
    PF_OutFlag_NONE = 0,
    PF_OutFlag_KEEP_RESOURCE_OPEN = 0x1,
    PF_OutFlag_WIDE_TIME_INPUT = 0x2,
    PF_OutFlag_NON_PARAM_VARY = 0x4,
    PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING = 0x10,
    PF_OutFlag_I_DO_DIALOG = 0x20,
    PF_OutFlag_USE_OUTPUT_EXTENT = 0x40,
    PF_OutFlag_SEND_DO_DIALOG = 0x80,
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 0x100,
    PF_OutFlag_I_EXPAND_BUFFER = 0x200,
    PF_OutFlag_PIX_INDEPENDENT = 0x400,
    PF_OutFlag_I_WRITE_INPUT_BUFFER = 0x800,
    PF_OutFlag_I_SHRINK_BUFFER = 0x1000,
    PF_OutFlag_WORKS_IN_PLACE = 0x2000,
    PF_OutFlag_CUSTOM_UI = 0x8000,
    PF_OutFlag_REFRESH_UI = 0x20000,
    PF_OutFlag_NOP_RENDER = 0x40000,
    PF_OutFlag_I_USE_SHUTTER_ANGLE = 0x80000,
    PF_OutFlag_I_USE_AUDIO = 0x100000,
    PF_OutFlag_I_AM_OBSOLETE = 0x200000,
    PF_OutFlag_FORCE_RERENDER = 0x400000,
    PF_OutFlag_PiPL_OVERRIDES_OUTDATA_OUTFLAGS = 0x800000,
    PF_OutFlag_I_HAVE_EXTERNAL_DEPENDENCIES = 0x1000000,
    PF_OutFlag_DEEP_COLOR_AWARE = 0x2000000,
    PF_OutFlag_SEND_UPDATE_PARAMS_UI = 0x4000000,
    PF_OutFlag_AUDIO_FLOAT_ONLY = 0x8000000,
    PF_OutFlag_AUDIO_IIR = 0x10000000,
    PF_OutFlag_I_SYNTHESIZE_AUDIO = 0x20000000,
    PF_OutFlag_AUDIO_EFFECT_TOO = 0x40000000
    /* The top bit (audio effect only) is left out: it would make the type
     * unsigned on one platform and signed on the other. */
};

enum PF_OutFlag2 {
    PF_OutFlag2_NONE = 0,
    PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS = 0x1,
    PF_OutFlag2_I_USE_3D_CAMERA = 0x2,
    PF_OutFlag2_I_USE_3D_LIGHTS = 0x4,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 0x8,
    PF_OutFlag2_I_AM_THREADSAFE = 0x10,
    PF_OutFlag2_CAN_COMBINE_WITH_DESTINATION = 0x20,
    PF_OutFlag2_DOESNT_NEED_EMPTY_PIXELS = 0x40,
    PF_OutFlag2_REVEALS_ZERO_ALPHA = 0x80,
    PF_OutFlag2_PRESERVES_FULLY_OPAQUE_PIXELS = 0x100,
    PF_OutFlag2_SUPPORTS_SMART_RENDER = 0x400,
    PF_OutFlag2_FLOAT_COLOR_AWARE = 0x1000,
    PF_OutFlag2_I_USE_COLORSPACE_ENUMERATION = 0x2000,
    PF_OutFlag2_I_AM_DEPRECATED = 0x4000,
    PF_OutFlag2_PPRO_DO_NOT_CLONE_SEQUENCE_DATA_FOR_RENDER = 0x8000,
    PF_OutFlag2_AUTOMATIC_WIDE_TIME_INPUT = 0x20000,
    PF_OutFlag2_I_USE_TIMECODE = 0x40000,
    PF_OutFlag2_DEPENDS_ON_UNREFERENCED_MASKS = 0x80000,
    PF_OutFlag2_OUTPUT_IS_WATERMARKED = 0x100000,
    PF_OutFlag2_I_MIX_GUID_DEPENDENCIES = 0x200000,
    PF_OutFlag2_AE13_5_THREADSAFE = 0x400000,
    PF_OutFlag2_SUPPORTS_GET_FLATTENED_SEQUENCE_DATA = 0x800000,
    PF_OutFlag2_CUSTOM_UI_ASYNC_MANAGER = 0x1000000,
    PF_OutFlag2_SUPPORTS_GPU_RENDER_F32 = 0x2000000,
    PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 0x8000000
};

enum PF_InFlag {
    PF_InFlag_NONE = 0,
    PF_InFlag_PROJECT_IS_RENDER_ONLY = 1
};

enum PF_WorldFlag {
    PF_WorldFlag_DEEP = 0x1,
    PF_WorldFlag_WRITEABLE = 0x2
};

/* ------------------------------------------------------------------------
 * Parameters: types, flags, interface flags, change flags
 * ---------------------------------------------------------------------- */

typedef A_long PF_ParamType;

enum PF_ParamTypeCode {
    PF_Param_RESERVED = -1,
    PF_Param_LAYER = 0, /* the input layer at index 0; the effect never adds one */
    PF_Param_SLIDER = 1,
    PF_Param_FIX_SLIDER = 2,
    PF_Param_ANGLE = 3,
    PF_Param_CHECKBOX = 4,
    PF_Param_COLOR = 5,
    PF_Param_POINT = 6,
    PF_Param_POPUP = 7,
    PF_Param_CUSTOM = 8,
    PF_Param_NO_DATA = 9,
    PF_Param_FLOAT_SLIDER = 10,
    PF_Param_ARBITRARY_DATA = 11,
    PF_Param_PATH = 12,
    PF_Param_GROUP_START = 13,
    PF_Param_GROUP_END = 14,
    PF_Param_BUTTON = 15,
    PF_Param_POINT_3D = 18
};

typedef A_long PF_ParamFlags;

enum PF_ParamFlag {
    PF_ParamFlag_CANNOT_TIME_VARY = 0x2,
    PF_ParamFlag_CANNOT_INTERP = 0x4,
    PF_ParamFlag_COLLAPSE_TWIRLY = 0x20,
    PF_ParamFlag_SUPERVISE = 0x40,
    PF_ParamFlag_START_COLLAPSED = 0x20,
    PF_ParamFlag_USE_VALUE_FOR_OLD_PROJECTS = 0x80,
    PF_ParamFlag_EXCLUDE_FROM_HAVE_INPUTS_CHANGED = 0x100,
    PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN = 0x200 /* 578 = 512 | 64 | 2 */
};

typedef A_long PF_ParamUIFlags;

enum PF_ParamUIFlag {
    PF_PUI_NONE = 0,
    PF_PUI_TOPIC = 0x1,
    PF_PUI_CONTROL = 0x2,
    PF_PUI_STD_CONTROL_ONLY = 0x4,
    PF_PUI_NO_ECW_UI = 0x8,
    PF_PUI_ECW_SEPARATOR = 0x10,
    PF_PUI_DISABLED = 0x20,
    PF_PUI_DONT_ERASE_TOPIC = 0x40, /* 67 = 64 | 2 | 1 */
    PF_PUI_DONT_ERASE_CONTROL = 0x80,
    PF_PUI_RADIO_BUTTON = 0x100,
    PF_PUI_INVISIBLE = 0x200
};

typedef A_long PF_ChangeFlags;

enum PF_ChangeFlag {
    PF_ChangeFlag_NONE = 0,
    PF_ChangeFlag_CHANGED_VALUE = 0x1,
    PF_ChangeFlag_SET_TO_VARY = 0x4,
    PF_ChangeFlag_SET_TO_CONSTANT = 0x8
};

typedef A_short PF_ValueDisplayFlags;

enum PF_ValueDisplayFlag {
    PF_ValueDisplayFlag_NONE = 0,
    PF_ValueDisplayFlag_PERCENT = 0x1,
    PF_ValueDisplayFlag_PIXEL = 0x2,
    PF_ValueDisplayFlag_REVERSE = 0x8
};

typedef A_u_long PF_FSliderFlags;

enum PF_FSliderFlag {
    PF_FSliderFlag_NONE = 0,
    PF_FSliderFlag_WANT_PHASE = 0x1
};

typedef A_long PF_PathID;

#define PF_MAX_EFFECT_NAME_LEN 31
#define PF_MAX_EFFECT_CATEGORY_NAME_LEN 31
#define PF_MAX_EFFECT_PARAM_NAME_LEN 31 /* name: 31 characters and a zero */
#define PF_MAX_PARAM_VALUE_LEN 31
#define PF_MAX_PARAM_DESCRIPTION_LEN 31
#define PF_MAX_EFFECT_MSG_LEN 255       /* return_msg: 255 characters and a zero */
#define PF_MAX_WORLD_WIDTH 30000
#define PF_MAX_WORLD_HEIGHT 30000
#define PF_MAX_CHAN8 255
#define PF_MAX_CHAN16 32768

/* ------------------------------------------------------------------------
 * Render requests, pixel formats
 * ---------------------------------------------------------------------- */

typedef A_long PF_Quality;

enum PF_QualityCode {
    PF_Quality_DRAWING_AUDIO = -1,
    PF_Quality_LO = 0,
    PF_Quality_HI = 1
};

typedef A_long PF_Field;

enum PF_FieldCode {
    PF_Field_FRAME = 0,
    PF_Field_UPPER = 1,
    PF_Field_LOWER = 2
};

typedef A_long PF_ChannelMask;

enum PF_ChannelMaskCode {
    PF_ChannelMask_ALPHA = 0x1,
    PF_ChannelMask_RED = 0x2,
    PF_ChannelMask_GREEN = 0x4,
    PF_ChannelMask_BLUE = 0x8,
    PF_ChannelMask_ARGB = 0xF
};

typedef A_long PF_GPU_Framework;

enum PF_GPU_FrameworkCode {
    PF_GPU_Framework_NONE = 0,
    PF_GPU_Framework_OPENCL = 1,
    PF_GPU_Framework_METAL = 2,
    PF_GPU_Framework_CUDA = 3
};

typedef A_short PF_RenderOutputFlags;

enum PF_RenderOutputFlag {
    PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS = 0x1,
    PF_RenderOutputFlag_GPU_RENDER_POSSIBLE = 0x2
};

/* Pixel-format world codes: four-character codes compared as 32-bit values. */
typedef A_long PF_PixelFormat;

enum PF_PixelFormatCode {
    PF_PixelFormat_ARGB32 = 0x62677261,  /* 8-bit unsigned channels, 4 bytes a pixel */
    PF_PixelFormat_ARGB64 = 0x36316561,  /* 16-bit unsigned channels 0..32768, 8 bytes a pixel */
    PF_PixelFormat_ARGB128 = 0x32336561, /* 32-bit float channels, 16 bytes a pixel */
    PF_PixelFormat_GPU_BGRA128 = 0x41444340,
    PF_PixelFormat_BGRA32 = 0x61726762,
    PF_PixelFormat_VUYA32 = 0x61797576,
    PF_PixelFormat_NTSCDV25 = 0x326E7664,
    PF_PixelFormat_PALDV25 = 0x32707664,
    PF_PixelFormat_INVALID = 0x66646162 /* 'badf', characters packed low byte first */
};

/* Premiere Pro pixel formats. */
typedef A_long PrPixelFormat;

enum PrPixelFormatCode {
    PrPixelFormat_BGRA_4444_8u = 0x61726762,
    PrPixelFormat_ARGB_4444_8u = 0x62677261,
    PrPixelFormat_ARGB_4444_16u = 0x62677241,
    PrPixelFormat_ARGB_4444_32f = 0x62675241
};

/* ------------------------------------------------------------------------
 * Custom interface and events
 * ---------------------------------------------------------------------- */

typedef A_long PF_CustomEventFlags;

enum PF_CustomEFlag {
    PF_CustomEFlag_NONE = 0,
    PF_CustomEFlag_COMP = 0x1,
    PF_CustomEFlag_LAYER = 0x2,
    PF_CustomEFlag_EFFECT = 0x4,
    PF_CustomEFlag_PREVIEW = 0x8
};

typedef A_long PF_UIAlignment;

enum PF_UIAlignmentCode {
    PF_UIAlignment_NONE = 0,
    PF_UIAlignment_TOP = 0x1,
    PF_UIAlignment_LEFT = 0x2,
    PF_UIAlignment_BOTTOM = 0x4,
    PF_UIAlignment_RIGHT = 0x8
};

typedef A_long PF_WindowType;

enum PF_WindowTypeCode {
    PF_Window_NONE = -1,
    PF_Window_COMP = 0,
    PF_Window_LAYER = 1,
    PF_Window_EFFECT = 2,
    PF_Window_PREVIEW = 3
};

typedef A_long PF_EventType;

enum PF_EventTypeCode {
    PF_Event_NONE = -1,
    PF_Event_NEW_CONTEXT = 0,
    PF_Event_ACTIVATE = 1,
    PF_Event_DO_CLICK = 2,
    PF_Event_DRAG = 3,
    PF_Event_DRAW = 4,
    PF_Event_DEACTIVATE = 5,
    PF_Event_CLOSE_CONTEXT = 6,
    PF_Event_IDLE = 7,
    PF_Event_ADJUST_CURSOR = 9,
    PF_Event_KEYDOWN = 10,
    PF_Event_MOUSE_EXITED = 11
};

typedef A_long PF_EffectArea;

enum PF_EffectAreaCode {
    PF_EA_NONE = 0,
    PF_EA_PARAM_TITLE = 1,
    PF_EA_CONTROL = 2
};

typedef A_long PF_EventInFlags;

enum PF_EventInFlag {
    PF_EI_NONE = 0,
    PF_EI_DONT_DRAW = 0x1
};

typedef A_long PF_EventOutFlags;

enum PF_EventOutFlag {
    PF_EO_NONE = 0,
    PF_EO_HANDLED_EVENT = 0x1,
    PF_EO_ALWAYS_UPDATE = 0x2,
    PF_EO_NEVER_UPDATE = 0x4,
    PF_EO_UPDATE_NOW = 0x8
};

typedef A_long PF_Modifiers;

enum PF_ModifierCode {
    PF_Mod_NONE = 0,
    PF_Mod_CMD_CTRL_KEY = 0x100,
    PF_Mod_SHIFT_KEY = 0x200,
    PF_Mod_CAPS_LOCK_KEY = 0x400,
    PF_Mod_OPT_ALT_KEY = 0x800,
    PF_Mod_MAC_CONTROL_KEY = 0x1000
};

typedef A_long PF_CursorType;
typedef A_long PF_KeyCode;
typedef void* PF_ContextRefcon;

/* ------------------------------------------------------------------------
 * Platform data
 * ---------------------------------------------------------------------- */

typedef A_long PF_PlatDataID;

enum PF_PlatDataIDCode {
    PF_PlatData_MAIN_WND = 0,
    PF_PlatData_EXE_FILE_PATH_DEPRECATED = 1,
    PF_PlatData_RES_FILE_PATH_DEPRECATED = 2,
    PF_PlatData_RES_REFNUM = 3,
    PF_PlatData_RES_DLLINSTANCE = 4,
    PF_PlatData_SP_PLUG_REF = 5,
    PF_PlatData_BUNDLE_REF = 6,
    PF_PlatData_EXE_FILE_PATH_W = 7, /* the plug-in file's path, UTF-16, zero-terminated */
    PF_PlatData_RES_FILE_PATH_W = 8
};

/* ------------------------------------------------------------------------
 * Sound (only as the in and out records hold it)
 * ---------------------------------------------------------------------- */

typedef A_short PF_SoundChannels;
typedef A_short PF_SoundFormat;
typedef A_short PF_SoundSampleSize;

/* ------------------------------------------------------------------------
 * Types of the slots this effect never calls
 *
 * The host's callback tables and suites name these types only in slots this
 * effect does not use. They are declared without a body: the slots keep their
 * place and signature, and a call through one of them does not compile.
 * ---------------------------------------------------------------------- */

typedef A_long PF_ModeFlags;
typedef A_long PF_KernelFlags;
typedef A_long PF_CallbackID;
typedef A_long PF_XferMode;
typedef A_long PF_NewWorldFlags;
typedef A_long PF_TimeDir;
typedef A_long PF_KeyIndex;
typedef struct PF_SampPB PF_SampPB;
typedef struct PF_CompositeMode PF_CompositeMode;
typedef struct PF_MaskWorld PF_MaskWorld;
typedef struct PF_FloatMatrix PF_FloatMatrix;
typedef struct PF_FixedPoint PF_FixedPoint;
typedef struct PF_IteratePixel8Func PF_IteratePixel8Func;
typedef struct PF_IteratePixel16Func PF_IteratePixel16Func;
typedef struct PF_CallbackFunc PF_CallbackFunc;
typedef struct PF_LayerAudio PF_LayerAudio;
typedef struct PF_SndSamplePtr PF_SndSamplePtr;
typedef struct PF_State PF_State;
typedef struct PF_TimeDisplay PF_TimeDisplay;
typedef struct A_Time A_Time;
typedef struct prFieldType prFieldType;
typedef struct PrTime PrTime;
typedef struct PrTimelineID PrTimelineID;
typedef struct PrSDKString PrSDKString;

/* ------------------------------------------------------------------------
 * Pixels, rectangles, worlds
 * ---------------------------------------------------------------------- */

/* 8-bit pixel, channels in memory order alpha, red, green, blue. */
struct PF_Pixel {
    A_u_char alpha;
    A_u_char red;
    A_u_char green;
    A_u_char blue;
};

/* 16-bit pixel, channels 0 to 32768. */
struct PF_Pixel16 {
    A_u_short alpha;
    A_u_short red;
    A_u_short green;
    A_u_short blue;
};

/* 32-bit float pixel: four floats, alpha, red, green, blue. */
struct PF_PixelFloat {
    PF_FpShort alpha;
    PF_FpShort red;
    PF_FpShort green;
    PF_FpShort blue;
};

/* Rectangle in 32-bit coordinates; right and bottom are exclusive. PF_Rect,
 * the interface frames of events and the extent hints, is the same record. */
struct PF_LRect {
    A_long left;
    A_long top;
    A_long right;
    A_long bottom;
};

struct PF_Point {
    A_long h;
    A_long v;
};

/* A ratio such as a downsample factor: num / den. */
struct PF_RationalScale {
    A_long num;
    A_u_long den;
};

struct PF_SpecVersion {
    A_short major;
    A_short minor;
};

/* An image buffer (a "world"). data is the first pixel of the top row (null
 * when the host has no pixels), rowbytes the bytes from one row's start to the
 * next (may include padding), origin_x/origin_y the layer position of the
 * first pixel. */
struct PF_LayerDef {
    void* reserved0;
    void* reserved1;
    PF_WorldFlags world_flags;
    PF_PixelPtr data;
    A_long rowbytes;
    A_long width;
    A_long height;
    PF_UnionableRect extent_hint;
    void* platform_ref;
    A_long reserved_long1;
    void* reserved_long4;
    PF_RationalScale pix_aspect_ratio;
    void* reserved_long2;
    A_long origin_x;
    A_long origin_y;
    A_long reserved_long3;
    A_long dephault;
};

/* ------------------------------------------------------------------------
 * Parameter definitions
 * ---------------------------------------------------------------------- */

typedef struct PF_SliderDef {
    PF_ParamValue value;
    A_char value_str[PF_MAX_PARAM_VALUE_LEN + 1];
    A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    PF_ParamValue valid_min;
    PF_ParamValue valid_max;
    PF_ParamValue slider_min;
    PF_ParamValue slider_max;
    PF_ParamValue dephault;
} PF_SliderDef;

typedef struct PF_FixedSliderDef {
    PF_Fixed value;
    A_char value_str[PF_MAX_PARAM_VALUE_LEN + 1];
    A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    PF_Fixed valid_min;
    PF_Fixed valid_max;
    PF_Fixed slider_min;
    PF_Fixed slider_max;
    PF_Fixed dephault;
    A_short precision;
    PF_ValueDisplayFlags display_flags;
} PF_FixedSliderDef;

typedef struct PF_FloatSliderDef {
    PF_FpLong value;
    PF_FpLong phase;
    A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    PF_FpShort valid_min;
    PF_FpShort valid_max;
    PF_FpShort slider_min;
    PF_FpShort slider_max;
    PF_FpShort dephault;
    A_short precision;
    PF_ValueDisplayFlags display_flags;
    PF_FSliderFlags fs_flags;
    PF_FpShort curve_tolerance;
    PF_Boolean useExponent;
    PF_FpShort exponent;
} PF_FloatSliderDef;

typedef struct PF_AngleDef {
    PF_Fixed value;
    PF_Fixed dephault;
    PF_Fixed valid_min;
    PF_Fixed valid_max;
} PF_AngleDef;

/* value is 0 or 1; u.nameptr the text beside the box. */
typedef struct PF_CheckBoxDef {
    PF_ParamValue value;
    PF_Boolean dephault;
    A_char reserved;
    A_short reserved1;
    union {
        const A_char* nameptr;
    } u;
} PF_CheckBoxDef;

typedef struct PF_ColorDef {
    PF_UnionablePixel value;
    PF_UnionablePixel dephault;
} PF_ColorDef;

typedef struct PF_PointDef {
    PF_Fixed x_value;
    PF_Fixed y_value;
    A_char reserved[3];
    PF_Boolean restrict_bounds;
    PF_Fixed x_dephault;
    PF_Fixed y_dephault;
} PF_PointDef;

/* value and dephault are 1-based items; u.namesptr the items separated by '|'. */
typedef struct PF_PopupDef {
    PF_ParamValue value;
    A_short num_choices;
    A_short dephault;
    union {
        const A_char* namesptr;
    } u;
} PF_PopupDef;

typedef struct PF_ArbitraryDef {
    A_short id;
    A_short pad;
    PF_ArbitraryH dephault;
    PF_ArbitraryH value;
    void* refconPV;
} PF_ArbitraryDef;

typedef struct PF_PathDef {
    PF_PathID path_id;
    A_long reserved0;
    A_long dephault;
} PF_PathDef;

typedef struct PF_ButtonDef {
    PF_ParamValue value;
    union {
        const A_char* namesptr;
    } u;
} PF_ButtonDef;

typedef struct PF_Point3DDef {
    PF_FpLong x_value;
    PF_FpLong y_value;
    PF_FpLong z_value;
    PF_FpLong x_dephault;
    PF_FpLong y_dephault;
    PF_FpLong z_dephault;
    char reserved[16];
} PF_Point3DDef;

/* The largest member, PF_LayerDef, sets the union's 120 bytes. */
typedef union PF_ParamDefUnion {
    PF_LayerDef ld;
    PF_SliderDef sd;
    PF_FixedSliderDef fd;
    PF_AngleDef ad;
    PF_CheckBoxDef bd;
    PF_ColorDef cd;
    PF_PointDef td;
    PF_PopupDef pd;
    PF_FloatSliderDef fs_d;
    PF_ArbitraryDef arb_d;
    PF_PathDef path_d;
    PF_ButtonDef button_d;
    PF_Point3DDef point3d_d;
} PF_ParamDefUnion;

/* One parameter: a 56-byte header, then the union. uu.id is the fixed id given
 * at add_param; uu.change_flag, which shares its place, is set by the effect
 * when it changes the value. */
struct PF_ParamDef {
    union {
        A_long id;
        PF_ChangeFlags change_flag;
    } uu;
    PF_ParamUIFlags ui_flags;
    A_short ui_width;
    A_short ui_height;
    PF_ParamType param_type;
    A_char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
    PF_ParamFlags flags;
    A_long unused;
    PF_ParamDefUnion u;
};

/* ------------------------------------------------------------------------
 * Custom interface and events
 * ---------------------------------------------------------------------- */

struct PF_CustomUIInfo {
    A_long reserved;
    PF_CustomEventFlags events;
    A_long comp_ui_width;
    A_long comp_ui_height;
    PF_UIAlignment comp_ui_alignment;
    A_long layer_ui_width;
    A_long layer_ui_height;
    PF_UIAlignment layer_ui_alignment;
    A_long preview_ui_width;
    A_long preview_ui_height;
    PF_UIAlignment preview_ui_alignment;
};

/* A click: when in host ticks; num_clicks is the host's own count, which the
 * effect does not read. */
typedef struct PF_DoClickEventInfo {
    A_u_long when;
    PF_Point screen_point;
    A_long num_clicks;
    PF_Modifiers modifiers;
    A_intptr_t continue_refcon[4];
    PF_Boolean send_drag;
    PF_Boolean last_time;
} PF_DoClickEventInfo;

typedef struct PF_DrawEventInfo {
    PF_UnionableRect update_rect;
    A_long depth;
} PF_DrawEventInfo;

typedef struct PF_KeyDownEvent {
    A_u_long when;
    PF_Point screen_point;
    PF_KeyCode keycode;
    PF_Modifiers modifiers;
} PF_KeyDownEvent;

typedef struct PF_AdjustCursorEventInfo {
    PF_Point screen_point;
    PF_Modifiers modifiers;
    PF_CursorType set_cursor;
} PF_AdjustCursorEventInfo;

typedef union PF_EventUnion {
    PF_DoClickEventInfo do_click;
    PF_DrawEventInfo draw;
    PF_KeyDownEvent key_down;
    PF_AdjustCursorEventInfo adjust_cursor;
} PF_EventUnion;

/* index is the row's parameter index, current_frame its control area and
 * param_title_frame its title area. */
typedef struct PF_EffectWindowInfo {
    PF_ParamIndex index;
    PF_EffectArea area;
    PF_UnionableRect current_frame;
    PF_UnionableRect param_title_frame;
    A_long horiz_offset;
} PF_EffectWindowInfo;

struct PF_Context {
    A_u_long magic;
    PF_WindowType w_type;
    PF_ContextRefcon reserved_flt;
    A_intptr_t plugin_state[4];
    DRAWBOT_DrawRef reserved_drawref;
    void* reserved_paneP;
    void* reserved_job_manageP;
};

typedef struct PF_EventCallbacks {
    void* refcon;
    PF_Err (*layer_to_comp)(void*, PF_ContextH, A_long, A_long, PF_FixedPoint*);
    PF_Err (*comp_to_layer)(void*, PF_ContextH, A_long, A_long, PF_FixedPoint*);
    PF_Err (*get_comp2layer_xform)(void*, PF_ContextH, A_long, A_long, A_long*, PF_FloatMatrix*);
    PF_Err (*get_layer2comp_xform)(void*, PF_ContextH, A_long, A_long, PF_FloatMatrix*);
    PF_Err (*source_to_frame)(void*, PF_ContextH, PF_FixedPoint*);
    PF_Err (*frame_to_source)(void*, PF_ContextH, PF_FixedPoint*);
    PF_Err (*info_draw_color)(void*, PF_Pixel);
    PF_Err (*info_draw_text)(void*, const A_char*, const A_char*);
} PF_EventCallbacks;

typedef struct PF_EventExtra {
    PF_ContextH contextH;
    PF_EventType e_type;
    PF_EventUnion u;
    PF_EffectWindowInfo effect_win;
    PF_EventCallbacks cbs;
    PF_EventInFlags evt_in_flags;
    PF_EventOutFlags evt_out_flags;
} PF_EventExtra;

typedef struct PF_UserChangedParamExtra {
    PF_ParamIndex param_index;
} PF_UserChangedParamExtra;

/* ------------------------------------------------------------------------
 * Smart pre-render and smart render
 * ---------------------------------------------------------------------- */

struct PF_RenderRequest {
    PF_LRect rect;
    PF_Field field;
    PF_ChannelMask channel_mask;
    PF_Boolean preserve_rgb_of_zero_alpha;
    char unused[3];
    A_long reserved[4];
};

/* What checkout_layer tells of a promised layer. The host fills all of it. */
struct PF_CheckoutResult {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_RationalScale par;
    PF_Boolean solid;
    PF_Boolean reservedB[3];
    A_long ref_width;
    A_long ref_height;
    A_long reserved[6];
};

/* Called by the host with pre_render_data once it no longer needs the block. */
typedef void (*PF_DeletePreRenderDataFunc)(void* pre_render_data);

typedef struct PF_PreRenderInput {
    PF_RenderRequest output_request;
    short bitdepth;
    const void* gpu_data;
    PF_GPU_Framework what_gpu;
    A_u_long device_index;
} PF_PreRenderInput;

/* pre_render_data is the effect's block (a PF_Handle), owned by the host once
 * set, together with delete_pre_render_data_func. */
typedef struct PF_PreRenderOutput {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_Boolean solid;
    PF_Boolean reserved;
    PF_RenderOutputFlags flags;
    void* pre_render_data;
    PF_DeletePreRenderDataFunc delete_pre_render_data_func;
} PF_PreRenderOutput;

/* checkout_layer promises the layer at index and a time for render time under
 * a checkout id. */
typedef struct PF_PreRenderCallbacks {
    PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_idL,
                             const PF_RenderRequest* req, A_long what_time, A_long time_step, A_u_long time_scale,
                             PF_CheckoutResult* checkout_result);
    PF_Err (*GuidMixInPtr)(PF_ProgPtr, A_u_long, const void*);
} PF_PreRenderCallbacks;

typedef struct PF_PreRenderExtra {
    PF_PreRenderInput* input;
    PF_PreRenderOutput* output;
    PF_PreRenderCallbacks* cb;
} PF_PreRenderExtra;

/* pre_render_data is what the effect handed over at pre-render. */
typedef struct PF_SmartRenderInput {
    PF_RenderRequest output_request;
    short bitdepth;
    void* pre_render_data;
    const void* gpu_data;
    PF_GPU_Framework what_gpu;
    A_u_long device_index;
} PF_SmartRenderInput;

/* checkout_layer_pixels gives the world for a checkout id, or null when the
 * host has none. */
typedef struct PF_SmartRenderCallbacks {
    PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_idL, PF_EffectWorld** pixels);
    PF_Err (*checkin_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_idL);
    PF_Err (*checkout_output)(PF_ProgPtr effect_ref, PF_EffectWorld** output);
} PF_SmartRenderCallbacks;

typedef struct PF_SmartRenderExtra {
    PF_SmartRenderInput* input;
    PF_SmartRenderCallbacks* cb;
} PF_SmartRenderExtra;

/* ------------------------------------------------------------------------
 * Host callbacks of PF_InData
 * ---------------------------------------------------------------------- */

/* checkout_param fills a PF_ParamDef with the value of a parameter at a time
 * (a layer: the image in u.ld); add_param with index -1 appends, and the host
 * copies the definition; abort is non-zero when the host asks the effect to
 * stop. */
typedef struct PF_InteractCallbacks {
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time, A_long time_step,
                             A_u_long time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
    PF_Err (*abort)(PF_ProgPtr effect_ref);
    PF_Err (*progress)(PF_ProgPtr effect_ref, A_long current, A_long total);
    PF_Err (*register_ui)(PF_ProgPtr effect_ref, PF_CustomUIInfo* cust_info);
    PF_Err (*checkout_layer_audio)(PF_ProgPtr, PF_ParamIndex, A_long, A_long, A_u_long, PF_UFixed, A_long, A_long,
                                   A_long, PF_LayerAudio*);
    PF_Err (*checkin_layer_audio)(PF_ProgPtr, PF_LayerAudio);
    PF_Err (*get_audio_data)(PF_ProgPtr, PF_LayerAudio, PF_SndSamplePtr*, A_long*, PF_UFixed*, A_long*, A_long*,
                             A_long*);
    void* reserved_str[3];
    void* reserved[10];
} PF_InteractCallbacks;

typedef struct PF_ANSICallbacks {
    A_FpLong (*atan)(A_FpLong);
    A_FpLong (*atan2)(A_FpLong, A_FpLong);
    A_FpLong (*ceil)(A_FpLong);
    A_FpLong (*cos)(A_FpLong);
    A_FpLong (*exp)(A_FpLong);
    A_FpLong (*fabs)(A_FpLong);
    A_FpLong (*floor)(A_FpLong);
    A_FpLong (*fmod)(A_FpLong, A_FpLong);
    A_FpLong (*hypot)(A_FpLong, A_FpLong);
    A_FpLong (*log)(A_FpLong);
    A_FpLong (*log10)(A_FpLong);
    A_FpLong (*pow)(A_FpLong, A_FpLong);
    A_FpLong (*sin)(A_FpLong);
    A_FpLong (*sqrt)(A_FpLong);
    A_FpLong (*tan)(A_FpLong);
    int (*sprintf)(A_char* buffer, const A_char* format, ...);
    A_char* (*strcpy)(A_char* dest, const A_char* src);
    A_FpLong (*asin)(A_FpLong);
    A_FpLong (*acos)(A_FpLong);
    A_long ansi_procs[1];
} PF_ANSICallbacks;

typedef struct PF_ColorCallbacks {
    PF_Err (*RGBtoHLS)(PF_ProgPtr, PF_Pixel*, PF_Fixed*);
    PF_Err (*HLStoRGB)(PF_ProgPtr, PF_Fixed*, PF_Pixel*);
    PF_Err (*RGBtoYIQ)(PF_ProgPtr, PF_Pixel*, PF_Fixed*);
    PF_Err (*YIQtoRGB)(PF_ProgPtr, PF_Fixed*, PF_Pixel*);
    PF_Err (*Luminance)(PF_ProgPtr, PF_Pixel*, A_long*);
    PF_Err (*Hue)(PF_ProgPtr, PF_Pixel*, A_long*);
    PF_Err (*Lightness)(PF_ProgPtr, PF_Pixel*, A_long*);
    PF_Err (*Saturation)(PF_ProgPtr, PF_Pixel*, A_long*);
} PF_ColorCallbacks;

/* host_new_handle gives null when out of memory; host_resize_handle resizes in
 * place; get_pixel_data8 gives the pixel at a position in a world, or its
 * first pixel when the position is null. */
struct _PF_UtilCallbacks {
    PF_Err (*begin_sampling)(PF_ProgPtr, PF_Quality, PF_ModeFlags, PF_SampPB*);
    PF_Err (*subpixel_sample)(PF_ProgPtr, PF_Fixed, PF_Fixed, const PF_SampPB*, PF_Pixel*);
    PF_Err (*area_sample)(PF_ProgPtr, PF_Fixed, PF_Fixed, const PF_SampPB*, PF_Pixel*);
    void* get_batch_func_is_deprecated;
    PF_Err (*end_sampling)(PF_ProgPtr, PF_Quality, PF_ModeFlags, PF_SampPB*);
    PF_Err (*composite_rect)(PF_ProgPtr, PF_Rect*, A_long, PF_EffectWorld*, A_long, A_long, PF_Field, PF_XferMode,
                             PF_EffectWorld*);
    PF_Err (*blend)(PF_ProgPtr, const PF_EffectWorld*, const PF_EffectWorld*, PF_Fixed, PF_EffectWorld*);
    PF_Err (*convolve)(PF_ProgPtr, PF_EffectWorld*, const PF_Rect*, PF_KernelFlags, A_long, void*, void*, void*,
                       void*, PF_EffectWorld*);
    PF_Err (*copy)(PF_ProgPtr, PF_EffectWorld*, PF_EffectWorld*, PF_Rect*, PF_Rect*);
    PF_Err (*fill)(PF_ProgPtr, const PF_Pixel*, const PF_Rect*, PF_EffectWorld*);
    PF_Err (*gaussian_kernel)(PF_ProgPtr, A_FpLong, PF_KernelFlags, A_FpLong, A_long*, void*);
    PF_Err (*iterate)(PF_InData*, A_long, A_long, PF_EffectWorld*, const PF_Rect*, void*, PF_IteratePixel8Func,
                      PF_EffectWorld*);
    PF_Err (*premultiply)(PF_ProgPtr, A_long, PF_EffectWorld*);
    PF_Err (*premultiply_color)(PF_ProgPtr, PF_EffectWorld*, const PF_Pixel*, A_long, PF_EffectWorld*);
    PF_Err (*new_world)(PF_ProgPtr, A_long, A_long, PF_NewWorldFlags, PF_EffectWorld*);
    PF_Err (*dispose_world)(PF_ProgPtr, PF_EffectWorld*);
    PF_Err (*iterate_origin)(PF_InData*, A_long, A_long, PF_EffectWorld*, const PF_Rect*, const PF_Point*, void*,
                             PF_IteratePixel8Func, PF_EffectWorld*);
    PF_Err (*iterate_lut)(PF_InData*, A_long, A_long, PF_EffectWorld*, const PF_Rect*, A_u_char*, A_u_char*,
                          A_u_char*, A_u_char*, PF_EffectWorld*);
    PF_Err (*transfer_rect)(PF_ProgPtr, PF_Quality, PF_ModeFlags, PF_Field, const PF_Rect*, const PF_EffectWorld*,
                            const PF_CompositeMode*, const PF_MaskWorld*, A_long, A_long, PF_EffectWorld*);
    PF_Err (*transform_world)(PF_ProgPtr, PF_Quality, PF_ModeFlags, PF_Field, const PF_EffectWorld*,
                              const PF_CompositeMode*, const PF_MaskWorld*, const PF_FloatMatrix*, A_long, PF_Boolean,
                              const PF_Rect*, PF_EffectWorld*);
    PF_Handle (*host_new_handle)(A_u_longlong size);
    void* (*host_lock_handle)(PF_Handle pf_handle);
    void (*host_unlock_handle)(PF_Handle pf_handle);
    void (*host_dispose_handle)(PF_Handle pf_handle);
    PF_Err (*get_callback_addr)(PF_ProgPtr, PF_Quality, PF_ModeFlags, PF_CallbackID, PF_CallbackFunc*);
    PF_Err (*app)(PF_ProgPtr, A_long, ...);
    PF_ANSICallbacks ansi;
    PF_ColorCallbacks colorCB;
    PF_Err (*get_platform_data)(PF_ProgPtr effect_ref, PF_PlatDataID which, void* data);
    A_u_longlong (*host_get_handle_size)(PF_Handle pf_handle);
    PF_Err (*iterate_origin_non_clip_src)(PF_InData*, A_long, A_long, PF_EffectWorld*, const PF_Rect*,
                                          const PF_Point*, void*, PF_IteratePixel8Func, PF_EffectWorld*);
    PF_Err (*iterate_generic)(A_long, void*, PF_Err (*)(void*, A_long, A_long, A_long));
    PF_Err (*host_resize_handle)(A_u_longlong new_size, PF_Handle* handleP);
    PF_Err (*subpixel_sample16)(PF_ProgPtr, PF_Fixed, PF_Fixed, const PF_SampPB*, PF_Pixel16*);
    PF_Err (*area_sample16)(PF_ProgPtr, PF_Fixed, PF_Fixed, const PF_SampPB*, PF_Pixel16*);
    PF_Err (*fill16)(PF_ProgPtr, const PF_Pixel16*, const PF_Rect*, PF_EffectWorld*);
    PF_Err (*premultiply_color16)(PF_ProgPtr, PF_EffectWorld*, const PF_Pixel16*, A_long, PF_EffectWorld*);
    PF_Err (*iterate16)(PF_InData*, A_long, A_long, PF_EffectWorld*, const PF_Rect*, void*, PF_IteratePixel16Func,
                        PF_EffectWorld*);
    PF_Err (*iterate_origin16)(PF_InData*, A_long, A_long, PF_EffectWorld*, const PF_Rect*, const PF_Point*, void*,
                               PF_IteratePixel16Func, PF_EffectWorld*);
    PF_Err (*iterate_origin_non_clip_src16)(PF_InData*, A_long, A_long, PF_EffectWorld*, const PF_Rect*,
                                            const PF_Point*, void*, PF_IteratePixel16Func, PF_EffectWorld*);
    PF_Err (*get_pixel_data8)(PF_EffectWorld* worldP, PF_PixelPtr pixelsP0, PF_Pixel8** pixPP);
    PF_Err (*get_pixel_data16)(PF_EffectWorld*, PF_PixelPtr, PF_Pixel16**);
    A_long reserved[1];
};

/* String helpers through the host's callbacks; they need a PF_InData* named
 * in_data in scope, as the host's SDK's do. */
#define PF_SPRINTF(dst, ...) (*in_data->utils->ansi.sprintf)((dst), __VA_ARGS__)
#define PF_STRCPY(dst, src) (*in_data->utils->ansi.strcpy)((dst), (src))

/* ------------------------------------------------------------------------
 * The in and out records
 * ---------------------------------------------------------------------- */

typedef struct PF_SoundFormatInfo {
    PF_FpLong rateF;
    PF_SoundChannels num_channels;
    PF_SoundFormat format;
    PF_SoundSampleSize sample_size;
} PF_SoundFormatInfo;

typedef struct PF_SoundWorld {
    PF_SoundFormatInfo fi;
    A_long num_samples;
    void* dataP;
} PF_SoundWorld;

/* Times are in units of 1/time_scale seconds: time_step is one frame,
 * total_time the layer's duration. version is the host's interface version,
 * appl_id PF_FOURCC('P','r','M','r') in Premiere Pro, width and height the
 * layer's size, sequence_data the per-instance block or null. */
struct PF_InData {
    PF_InteractCallbacks inter;
    PF_UtilCallbacks* utils;
    PF_ProgPtr effect_ref;
    PF_Quality quality;
    PF_SpecVersion version;
    A_long serial_num;
    A_long appl_id;
    A_long num_params;
    A_long reserved;
    A_long what_cpu;
    A_long what_fpu;
    A_long current_time;
    A_long time_step;
    A_long total_time;
    A_long local_time_step;
    A_u_long time_scale;
    PF_Field field;
    PF_Fixed shutter_angle;
    A_long width;
    A_long height;
    PF_Rect extent_hint;
    A_long output_origin_x;
    A_long output_origin_y;
    PF_RationalScale downsample_x;
    PF_RationalScale downsample_y;
    PF_RationalScale pixel_aspect_ratio;
    PF_InFlags in_flags;
    PF_Handle global_data;
    PF_Handle sequence_data;
    PF_Handle frame_data;
    A_long start_sampL;
    A_long dur_sampL;
    A_long total_sampL;
    PF_SoundWorld src_snd;
    SPBasicSuite* pica_basicP;
    A_long pre_effect_source_origin_x;
    A_long pre_effect_source_origin_y;
    PF_Fixed shutter_phase;
};

/* my_version is PF_VERSION(...); return_msg is shown with
 * PF_OutFlag_DISPLAY_ERROR_MESSAGE. */
struct PF_OutData {
    A_u_long my_version;
    A_char name[PF_MAX_EFFECT_NAME_LEN + 1];
    PF_Handle global_data;
    A_long num_params;
    PF_Handle sequence_data;
    A_long flat_sdata_size;
    PF_Handle frame_data;
    A_long width;
    A_long height;
    PF_Point origin;
    PF_OutFlags out_flags;
    A_char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];
    A_long start_sampL;
    A_long dur_sampL;
    PF_SoundWorld dest_snd;
    PF_OutFlags2 out_flags2;
};

/* ------------------------------------------------------------------------
 * Entry points
 * ---------------------------------------------------------------------- */

/* The host's registration callback, called once by PluginDataEntryFunction with
 * (registration pointer, name, match name, category, entry point name, kind,
 * interface version major, minor, reserved info). */
typedef PF_Err (*PF_PluginDataCB)(PF_PluginDataPtr inPtr, const A_u_char* inNameZ,
                                  const A_u_char* inMatchNameZ, const A_u_char* inCategoryZ,
                                  const A_u_char* inEntryPointFuncNameZ, A_long inKind,
                                  A_long inApiVersionMajor, A_long inApiVersionMinor,
                                  A_long inReservedInfo);

/* PluginDataEntryFunction, as the host finds it by name. */
typedef PF_Err (*PF_PluginDataEntryFunc)(PF_PluginDataPtr inPtr, PF_PluginDataCB inPluginDataCallBackPtr,
                                         SPBasicSuite* inSPBasicSuitePtr, const char* inHostName,
                                         const char* inHostVersion);

/* EffectMain, as the host finds it by name. extra is the command's extra
 * record (PF_UserChangedParamExtra*, PF_EventExtra*, PF_PreRenderExtra*,
 * PF_SmartRenderExtra*) or null. */
typedef PF_Err (*PF_CmdEntryFunc)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                  PF_ParamDef* params[], PF_LayerDef* output, void* extra);

#ifdef __cplusplus
} /* extern "C" */
#endif

#pragma pack(pop)

#endif /* VORLITH_SDK_HOST_INTERFACE_H */
