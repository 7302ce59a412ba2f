/* The host interface: our own declarations of the After Effects / Premiere Pro
 * effect plug-in interface, as far as Vorlith uses it.
 *
 * Records, callbacks, command selectors, flags, error codes and pixel formats.
 * The suites are in HostSuites.h, the SDK-style helpers in SuiteHelpers.h;
 * Host.h includes all three.
 *
 * Everything is in the global namespace and C-compatible (this header also
 * compiles as C11). Under _WIN32 every host record is packed on 4-byte
 * boundaries, as the Windows hosts lay them out; elsewhere records have their
 * natural layout.
 *
 * Numbers are those the text gives. Where the text names a value without a
 * number, the number here is our own choice; each such place is marked
 * "(chosen)".
 */
#ifndef VORLITH_SDK_HOST_INTERFACE_H
#define VORLITH_SDK_HOST_INTERFACE_H

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#pragma pack(push, 4)
#endif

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
typedef uint64_t A_HandleSize; /* byte size of a host handle */
typedef double A_FpLong;
typedef float A_FpShort;

typedef A_Boolean PF_Boolean;
typedef A_long PF_Fixed; /* 16.16 fixed point */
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

/* Opaque host references. */
typedef struct PF_ProgressInfo* PF_ProgPtr;      /* effect_ref */
typedef struct PF_ContextRecord* PF_ContextH;    /* an event's drawing context */
typedef void* PF_PluginDataPtr;                  /* registration pointer */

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
    PF_Err_INVALID_INDEX = 513,         /* (chosen) */
    PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
    PF_Err_INVALID_CALLBACK = 515,      /* (chosen) */
    PF_Err_BAD_CALLBACK_PARAM = 516,
    PF_Interrupt_CANCEL = 517           /* (chosen) what a host's abort may return */
};

/* AEGP-level errors. A_Err is a plain integer like PF_Err; AEFX_SuiteScoper
 * throws A_Err_MISSING_SUITE as an int. */
typedef A_long A_Err;

enum A_ErrorCode {
    A_Err_NONE = 0,
    A_Err_MISSING_SUITE = 13
};

/* ------------------------------------------------------------------------
 * Command selectors (EffectMain's first argument)
 * ---------------------------------------------------------------------- */

typedef A_long PF_Cmd;

enum PF_CmdSelector {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_GLOBAL_SETDOWN = 3,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_SEQUENCE_SETUP = 5,
    PF_Cmd_SEQUENCE_RESETUP = 6,
    PF_Cmd_SEQUENCE_FLATTEN = 7,
    PF_Cmd_SEQUENCE_SETDOWN = 8,
    PF_Cmd_RENDER = 11,
    PF_Cmd_USER_CHANGED_PARAM = 13,
    PF_Cmd_UPDATE_PARAMS_UI = 14,
    PF_Cmd_EVENT = 15,
    PF_Cmd_SMART_PRE_RENDER = 23,
    PF_Cmd_SMART_RENDER = 24,
    PF_Cmd_GET_FLATTENED_SEQUENCE_DATA = 28
};

/* ------------------------------------------------------------------------
 * Version word (PF_OutData::my_version)
 *
 * Bits: version 19..25, sub-version 15..18, bug version 11..14, stage 9..10,
 * build 0..8, so PF_VERSION(1, 1, 0, PF_Stage_RELEASE, 1) == 0x88601.
 * ---------------------------------------------------------------------- */

enum PF_Stage {
    PF_Stage_DEVELOP = 0, /* (chosen) */
    PF_Stage_ALPHA = 1,   /* (chosen) */
    PF_Stage_BETA = 2,    /* (chosen) */
    PF_Stage_RELEASE = 3
};

#define PF_VERSION(vers, subvers, bugvers, stage, build)            \
    ((A_u_long)((((A_u_long)(vers) & 0x7Fu) << 19) |                \
                (((A_u_long)(subvers) & 0xFu) << 15) |              \
                (((A_u_long)(bugvers) & 0xFu) << 11) |              \
                (((A_u_long)(stage) & 0x3u) << 9) | ((A_u_long)(build) & 0x1FFu)))

/* ------------------------------------------------------------------------
 * Out flags
 * ---------------------------------------------------------------------- */

typedef A_long PF_OutFlags;
typedef A_long PF_OutFlags2;

enum PF_OutFlag {
    PF_OutFlag_NONE = 0,
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 0x100,
    PF_OutFlag_CUSTOM_UI = 0x8000,
    PF_OutFlag_DEEP_COLOR_AWARE = 0x2000000,
    PF_OutFlag_SEND_UPDATE_PARAMS_UI = 0x4000000
};

enum PF_OutFlag2 {
    PF_OutFlag2_NONE = 0,
    PF_OutFlag2_I_AM_THREADSAFE = 0x10,
    PF_OutFlag2_SUPPORTS_SMART_RENDER = 0x400,
    PF_OutFlag2_FLOAT_COLOR_AWARE = 0x1000,
    PF_OutFlag2_SUPPORTS_GET_FLATTENED_SEQUENCE_DATA = 0x800000,
    PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 0x8000000
};

/* ------------------------------------------------------------------------
 * Parameters: types, flags, interface flags, change flags
 * ---------------------------------------------------------------------- */

typedef A_long PF_ParamType;

enum PF_ParamTypeCode {
    PF_Param_LAYER = 0, /* (chosen) the input layer at index 0; the effect never adds one */
    PF_Param_FIX_SLIDER = 2,
    PF_Param_ANGLE = 3,
    PF_Param_CHECKBOX = 4,
    PF_Param_COLOR = 5,
    PF_Param_POPUP = 7,
    PF_Param_NO_DATA = 9,
    PF_Param_FLOAT_SLIDER = 10,
    PF_Param_ARBITRARY_DATA = 11,
    PF_Param_GROUP_START = 13,
    PF_Param_GROUP_END = 14
};

typedef A_long PF_ParamFlags;

enum PF_ParamFlag {
    PF_ParamFlag_CANNOT_TIME_VARY = 2,
    PF_ParamFlag_CANNOT_INTERP = 4,
    PF_ParamFlag_COLLAPSE_TWIRLY = 32,
    PF_ParamFlag_SUPERVISE = 64,
    PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN = 512 /* 578 = 512 | 64 | 2 */
};

typedef A_long PF_ParamUIFlags;

enum PF_ParamUIFlag {
    PF_PUI_TOPIC = 1,
    PF_PUI_CONTROL = 2,
    PF_PUI_DISABLED = 32,
    PF_PUI_DONT_ERASE_TOPIC = 64 /* 67 = 64 | 2 | 1 */
};

typedef A_long PF_ChangeFlags;

enum PF_ChangeFlag {
    PF_ChangeFlag_CHANGED_VALUE = 1
};

typedef A_short PF_ValueDisplayFlags;

enum PF_ValueDisplayFlag {
    PF_ValueDisplayFlag_PERCENT = 1
};

#define PF_MAX_EFFECT_PARAM_NAME_LEN 31   /* name: 31 characters and a zero */
#define PF_MAX_PARAM_VALUE_LEN 31         /* (chosen) */
#define PF_MAX_PARAM_DESCRIPTION_LEN 31   /* (chosen) */
#define PF_MAX_EFFECT_MSG_LEN 255         /* (chosen) return_msg: 255 characters and a zero */

/* ------------------------------------------------------------------------
 * Pixels, rectangles, worlds
 * ---------------------------------------------------------------------- */

/* 8-bit pixel, channels in memory order alpha, red, green, blue. */
typedef struct PF_Pixel {
    A_u_char alpha;
    A_u_char red;
    A_u_char green;
    A_u_char blue;
} PF_Pixel;
typedef PF_Pixel PF_Pixel8;

/* 16-bit pixel, channels 0 to 32768. */
typedef struct PF_Pixel16 {
    A_u_short alpha;
    A_u_short red;
    A_u_short green;
    A_u_short blue;
} PF_Pixel16;

/* 32-bit float pixel: four floats, alpha, red, green, blue. */
typedef struct PF_PixelFloat {
    PF_FpShort alpha;
    PF_FpShort red;
    PF_FpShort green;
    PF_FpShort blue;
} PF_PixelFloat;
typedef PF_PixelFloat PF_Pixel32;

typedef PF_Pixel* PF_PixelPtr;

/* Rectangle in 32-bit coordinates; right and bottom are exclusive. */
typedef struct PF_LRect {
    A_long left;
    A_long top;
    A_long right;
    A_long bottom;
} PF_LRect;
typedef PF_LRect PF_UnionableRect;

/* Rectangle in 16-bit coordinates (interface frames of events). */
typedef struct PF_Rect {
    A_short left;
    A_short top;
    A_short right;
    A_short bottom;
} PF_Rect;

typedef struct PF_Point {
    A_long h;
    A_long v;
} PF_Point;

/* A ratio such as a downsample factor: num / den. */
typedef struct PF_RationalScale {
    A_long num;
    A_u_long den;
} PF_RationalScale;

typedef struct PF_SpecVersion {
    A_short major;
    A_short minor;
} PF_SpecVersion;

/* Pixel-format world codes: four-character codes compared as 32-bit values. */
typedef A_long PF_PixelFormat;

enum PF_PixelFormatCode {
    PF_PixelFormat_ARGB32 = 0x62677261,  /* 8-bit unsigned channels, 4 bytes a pixel */
    PF_PixelFormat_ARGB64 = 0x36316561,  /* 16-bit unsigned channels 0..32768, 8 bytes a pixel */
    PF_PixelFormat_ARGB128 = 0x32336561, /* 32-bit float channels, 16 bytes a pixel */
    PF_PixelFormat_INVALID = 0x62616466  /* (chosen) 'badf' */
};

/* Premiere Pro pixel formats. */
typedef A_long PrPixelFormat;

enum PrPixelFormatCode {
    PrPixelFormat_ARGB_4444_8u = 0x62677261,
    PrPixelFormat_ARGB_4444_16u = 0x62677241,
    PrPixelFormat_ARGB_4444_32f = 0x62675241
};

typedef A_long PF_WorldFlags;

/* An image buffer (a "world"). 120 bytes in both layouts: pointers first, then
 * 32-bit fields only, so packing changes nothing inside it. */
typedef struct PF_LayerDef {
    PF_PixelPtr data;          /* first pixel of the top row; null when the host has no pixels */
    void* platform_ref;        /* host-private */
    void* reserved_ptr[2];     /* host-private */
    PF_WorldFlags world_flags;
    A_long rowbytes;           /* bytes from one row's start to the next (may include padding) */
    A_long width;              /* pixels */
    A_long height;             /* rows */
    PF_LRect extent_hint;
    PF_RationalScale pix_aspect_ratio;
    A_long origin_x;           /* layer position of the first pixel */
    A_long origin_y;
    A_long reserved_long[10];
} PF_LayerDef;
typedef PF_LayerDef PF_EffectWorld;

/* ------------------------------------------------------------------------
 * Parameter definitions
 * ---------------------------------------------------------------------- */

typedef PF_Handle PF_ArbitraryH;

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

typedef A_u_long PF_FSliderFlags;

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
} PF_FloatSliderDef;

typedef struct PF_AngleDef {
    PF_Fixed value;    /* 16.16 degrees */
    PF_Fixed dephault;
    PF_Fixed valid_min;
    PF_Fixed valid_max;
} PF_AngleDef;

typedef struct PF_CheckBoxDef {
    PF_ParamValue value; /* 0 or 1 */
    PF_Boolean dephault;
    A_char reserved;
    A_short reserved1;
    union {
        const A_char* nameptr; /* text beside the box */
    } u;
} PF_CheckBoxDef;

typedef struct PF_ColorDef {
    PF_Pixel value;
    PF_Pixel dephault;
} PF_ColorDef;

typedef struct PF_PopupDef {
    PF_ParamValue value;   /* 1-based item */
    A_short num_choices;
    A_short dephault;      /* 1-based item */
    union {
        const A_char* namesptr; /* items separated by '|' */
    } u;
} PF_PopupDef;

typedef struct PF_ArbitraryDef {
    A_short id;
    A_short pad;
    PF_ArbitraryH dephault;
    PF_ArbitraryH value;
    void* refconPV;
} PF_ArbitraryDef;

typedef union PF_ParamDefUnion {
    PF_LayerDef ld;          /* largest member: sets the union's 120 bytes */
    PF_FixedSliderDef fd;
    PF_FloatSliderDef fs_d;
    PF_AngleDef ad;
    PF_CheckBoxDef bd;
    PF_ColorDef cd;
    PF_PopupDef pd;
    PF_ArbitraryDef arb_d;
} PF_ParamDefUnion;

/* One parameter: a 56-byte header, then the union (176 bytes in total, in both
 * layouts). */
typedef struct PF_ParamDef {
    union {
        A_long id;                  /* fixed id, given at add_param */
        PF_ChangeFlags change_flag; /* set by the effect when it changes the value */
    } uu;
    PF_ParamUIFlags ui_flags;
    A_short ui_width;
    A_short ui_height;
    PF_ParamType param_type;
    A_char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
    PF_ParamFlags flags;
    A_long unused;
    PF_ParamDefUnion u;
} PF_ParamDef;
typedef PF_ParamDef* PF_ParamDefPtr;
typedef PF_ParamDef** PF_ParamList;

/* ------------------------------------------------------------------------
 * Custom interface and events
 * ---------------------------------------------------------------------- */

typedef A_long PF_CustomEventFlags;

enum PF_CustomEFlag {
    PF_CustomEFlag_NONE = 0,
    PF_CustomEFlag_COMP = 1,    /* (chosen) */
    PF_CustomEFlag_LAYER = 2,   /* (chosen) */
    PF_CustomEFlag_EFFECT = 4,  /* (chosen) EFFECT | PREVIEW == 12 as the text gives */
    PF_CustomEFlag_PREVIEW = 8  /* (chosen) */
};

typedef A_long PF_UIAlignment;

enum PF_UIAlignmentCode {
    PF_UIAlignment_NONE = 0, /* (chosen) */
    PF_UIAlignment_TOP = 1
};

typedef struct PF_CustomUIInfo {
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
} PF_CustomUIInfo;

typedef A_long PF_EventType;

enum PF_EventTypeCode {
    PF_Event_DO_CLICK = 2,
    PF_Event_DRAW = 4
};

typedef A_long PF_EffectArea;

enum PF_EffectAreaCode {
    PF_EA_NONE = 0, /* (chosen) */
    PF_EA_PARAM_TITLE = 1,
    PF_EA_CONTROL = 2
};

typedef A_long PF_EventOutFlags;

enum PF_EventOutFlag {
    PF_EO_NONE = 0,
    PF_EO_HANDLED_EVENT = 1 /* (chosen) */
};

typedef struct PF_DoClickEventInfo {
    A_u_long when;      /* host ticks */
    PF_Point screen_point;
    A_long num_clicks;  /* the host's own count; the effect does not read it */
} PF_DoClickEventInfo;

typedef union PF_EventUnion {
    PF_DoClickEventInfo do_click;
} PF_EventUnion;

typedef struct PF_EffectWindowInfo {
    PF_ParamIndex index;       /* parameter index of the row */
    PF_EffectArea area;
    PF_Rect current_frame;     /* the control area */
    PF_Rect param_title_frame; /* the title area */
    A_long horiz_offset;
} PF_EffectWindowInfo;

typedef struct PF_EventExtra {
    PF_ContextH contextH;
    PF_EventType e_type;
    PF_EventUnion u;
    PF_EffectWindowInfo effect_win;
    PF_EventOutFlags evt_out_flags;
} PF_EventExtra;

typedef struct PF_UserChangedParamExtra {
    PF_ParamIndex param_index;
} PF_UserChangedParamExtra;

/* ------------------------------------------------------------------------
 * Smart pre-render and smart render
 * ---------------------------------------------------------------------- */

typedef A_long PF_Field;
typedef A_long PF_ChannelMask;

typedef struct PF_RenderRequest {
    PF_LRect rect;
    PF_Field field;
    PF_ChannelMask channel_mask;
    PF_Boolean preserve_rgb_of_zero_alpha;
    A_char unused[3];
    A_long reserved[4];
} PF_RenderRequest;

typedef struct PF_CheckoutResult {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_RationalScale par;
    A_long solid;
    A_long ref_width;
    A_long ref_height;
} PF_CheckoutResult;

/* Called by the host with pre_render_data once it no longer needs the block. */
typedef void (*PF_DeletePreRenderDataFunc)(void* pre_render_data);

typedef struct PF_PreRenderInput {
    PF_RenderRequest output_request; /* the request the host makes of the effect */
    A_short bitdepth;
} PF_PreRenderInput;

typedef struct PF_PreRenderOutput {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_Boolean solid;
    PF_Boolean reserved;
    A_short flags;
    void* pre_render_data; /* the effect's block (a PF_Handle), owned by the host once set */
    PF_DeletePreRenderDataFunc delete_pre_render_data_func;
} PF_PreRenderOutput;

typedef struct PF_PreRenderCallbacks {
    /* Promises the layer at index, time what_time, for render time under checkout_idL. */
    PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_idL,
                             const PF_RenderRequest* req, A_long what_time, A_long time_step,
                             A_u_long time_scale, PF_CheckoutResult* checkout_result);
} PF_PreRenderCallbacks;

typedef struct PF_PreRenderExtra {
    PF_PreRenderInput* input;
    PF_PreRenderOutput* output;
    PF_PreRenderCallbacks* cb;
} PF_PreRenderExtra;

typedef struct PF_SmartRenderInput {
    PF_RenderRequest output_request;
    A_short bitdepth;
    void* pre_render_data; /* what the effect handed over at pre-render */
} PF_SmartRenderInput;

typedef struct PF_SmartRenderCallbacks {
    /* *pixels is the world for checkout_idL, or null when the host has none. */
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

typedef struct PF_InteractCallbacks {
    /* Fills param with the value of parameter index at what_time (a layer: the
     * image in param->u.ld). Non-zero is a failure. */
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time,
                             A_long time_step, A_u_long time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    /* index -1 appends; the host copies def. */
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
    /* Non-zero when the host asks the effect to stop. */
    PF_Err (*abort)(PF_ProgPtr effect_ref);
    PF_Err (*progress)(PF_ProgPtr effect_ref, A_long current, A_long total);
    PF_Err (*register_ui)(PF_ProgPtr effect_ref, PF_CustomUIInfo* cust_info);
} PF_InteractCallbacks;

typedef struct PF_ANSICallbacks {
    A_long (*sprintf)(A_char* buffer, const A_char* format, ...);
    A_char* (*strcpy)(A_char* dest, const A_char* src);
} PF_ANSICallbacks;

typedef A_long PF_PlatDataID;

enum PF_PlatDataIDCode {
    PF_PlatData_EXE_FILE_PATH_W = 7 /* (chosen) the plug-in file's path, UTF-16, zero-terminated */
};

typedef struct PF_UtilCallbacks {
    PF_Handle (*host_new_handle)(A_HandleSize size);         /* null when out of memory */
    void* (*host_lock_handle)(PF_Handle pf_handle);
    void (*host_unlock_handle)(PF_Handle pf_handle);
    void (*host_dispose_handle)(PF_Handle pf_handle);
    A_HandleSize (*host_get_handle_size)(PF_Handle pf_handle);
    PF_Err (*host_resize_handle)(A_HandleSize new_size, PF_Handle* handleP); /* in place */
    PF_ANSICallbacks ansi;
    PF_Err (*get_platform_data)(PF_ProgPtr effect_ref, PF_PlatDataID which, void* data);
    /* *pixPP = the pixel at pixelsP0 in worldP, or the first pixel when pixelsP0 is null. */
    PF_Err (*get_pixel_data8)(PF_EffectWorld* worldP, PF_PixelPtr pixelsP0, PF_Pixel8** pixPP);
} PF_UtilCallbacks;

/* String helpers through the host's callbacks; they need a PF_InData* named
 * in_data in scope, as the host's SDK's do. */
#define PF_SPRINTF(dst, ...) (*in_data->utils->ansi.sprintf)((dst), __VA_ARGS__)
#define PF_STRCPY(dst, src) (*in_data->utils->ansi.strcpy)((dst), (src))

/* ------------------------------------------------------------------------
 * The in and out records
 * ---------------------------------------------------------------------- */

struct SPBasicSuite; /* HostSuites.h */

typedef struct PF_InData {
    PF_InteractCallbacks inter;
    PF_UtilCallbacks* utils;
    PF_ProgPtr effect_ref;
    PF_SpecVersion version;       /* the host's interface version */
    A_long appl_id;               /* PF_FOURCC('P','r','M','r') in Premiere Pro */
    A_long num_params;
    /* Times in units of 1/time_scale seconds. */
    A_long current_time;
    A_long time_step;             /* one frame */
    A_long total_time;            /* the layer's duration */
    A_u_long time_scale;          /* units per second */
    A_long width;                 /* the layer's size */
    A_long height;
    PF_RationalScale downsample_x;
    PF_RationalScale downsample_y;
    PF_Handle sequence_data;      /* the per-instance block, or null */
    struct SPBasicSuite* pica_basicP;
} PF_InData;

typedef struct PF_OutData {
    A_u_long my_version;          /* PF_VERSION(...) */
    A_long num_params;
    PF_Handle sequence_data;
    A_long flat_sdata_size;
    PF_OutFlags out_flags;
    PF_OutFlags2 out_flags2;
    A_char return_msg[PF_MAX_EFFECT_MSG_LEN + 1]; /* shown with PF_OutFlag_DISPLAY_ERROR_MESSAGE */
} PF_OutData;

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
                                         struct SPBasicSuite* inSPBasicSuitePtr,
                                         const char* inHostName, const char* inHostVersion);

/* EffectMain, as the host finds it by name. extra is the command's extra
 * record (PF_UserChangedParamExtra*, PF_EventExtra*, PF_PreRenderExtra*,
 * PF_SmartRenderExtra*) or null. */
typedef PF_Err (*PF_CmdEntryFunc)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                  PF_ParamDef* params[], PF_LayerDef* output, void* extra);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ------------------------------------------------------------------------
 * Host-visible layout, checked at compile time (64-bit builds).
 * Natively PF_ParamDef is 8-aligned; under _WIN32 (packed on 4) 4-aligned.
 * Both are 176 bytes, which makes the engine's ParamValues 872 / 848 bytes.
 * ---------------------------------------------------------------------- */

#ifdef __cplusplus
#define VORLITH_SDK_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#define VORLITH_SDK_ALIGNOF(t) alignof(t)
#else
#define VORLITH_SDK_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#define VORLITH_SDK_ALIGNOF(t) _Alignof(t)
#endif

VORLITH_SDK_STATIC_ASSERT(sizeof(void*) == 8, "the host interface is declared for 64-bit builds");
VORLITH_SDK_STATIC_ASSERT(sizeof(PF_PixelFloat) == 16, "PF_PixelFloat: four floats");
VORLITH_SDK_STATIC_ASSERT(offsetof(PF_PixelFloat, alpha) == 0 && offsetof(PF_PixelFloat, red) == 4 &&
                              offsetof(PF_PixelFloat, green) == 8 && offsetof(PF_PixelFloat, blue) == 12,
                          "PF_PixelFloat: alpha, red, green, blue");
VORLITH_SDK_STATIC_ASSERT(sizeof(PF_Pixel) == 4, "PF_Pixel: four bytes");
VORLITH_SDK_STATIC_ASSERT(sizeof(PF_LRect) == 16, "PF_LRect: four int32");
VORLITH_SDK_STATIC_ASSERT(sizeof(PF_LayerDef) == 120, "PF_LayerDef is 120 bytes in both layouts");
VORLITH_SDK_STATIC_ASSERT(sizeof(PF_ParamDefUnion) == 120, "the union is as large as PF_LayerDef");
VORLITH_SDK_STATIC_ASSERT(offsetof(PF_ParamDef, u) == 56, "PF_ParamDef header is 56 bytes");
VORLITH_SDK_STATIC_ASSERT(sizeof(PF_ParamDef) == 176, "PF_ParamDef is 176 bytes");
#ifdef _WIN32
VORLITH_SDK_STATIC_ASSERT(VORLITH_SDK_ALIGNOF(PF_ParamDef) == 4, "PF_ParamDef packed on 4 under _WIN32");
#else
VORLITH_SDK_STATIC_ASSERT(VORLITH_SDK_ALIGNOF(PF_ParamDef) == 8, "PF_ParamDef 8-aligned natively");
#endif

#ifdef _WIN32
#pragma pack(pop)
#endif

#endif /* VORLITH_SDK_HOST_INTERFACE_H */
