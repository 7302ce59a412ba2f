// The 53 parameter entries, in the order they are added to the host.
#include "paramTable.h"

namespace {

// These short aliases keep each table row on one line.
constexpr int SUPERVISE = PF_ParamFlag_SUPERVISE;
constexpr int CANNOT_TIME_VARY = PF_ParamFlag_CANNOT_TIME_VARY;
constexpr int COLLAPSE_TWIRLY = PF_ParamFlag_COLLAPSE_TWIRLY;
constexpr int CANNOT_INTERP = PF_ParamFlag_CANNOT_INTERP;
constexpr short PERCENT = PF_ValueDisplayFlag_PERCENT;

// A group start needs only its id and name; every other field is zero.
constexpr ParamRow group(int id, const char* name)
{
    return {id, name, ParamKind::GroupStart, 0, 0, 0, 0, 0, 0, nullptr, 0, {}};
}
// A group end is nameless and serves only to close the group opened before it.
constexpr ParamRow end(int id)
{
    return {id, "", ParamKind::GroupEnd, 0, 0, 0, 0, 0, 0, nullptr, 0, {}};
}
// Minimum and maximum are recorded as 1 and count, but the set-up reads only numItems, the 1-based
// default and the '|'-separated items. The count must therefore match the number of items: Preset
// lists 12 items and defaults to the first.
constexpr ParamRow popup(int id, const char* name, const char* items, short count, short dephault, int flags)
{
    return {id, name, ParamKind::Popup, 1, double(count), double(dephault), 0, 0, flags, items, count, {}};
}
// The range and default are given in plain units and turned into 16.16 by the set-up, which uses
// the same range for both the valid and the slider limits. For example, Low Limit's default of 150
// becomes 150 × 65536.
constexpr ParamRow fixed(int id, const char* name, double lo, double hi, double dephault, short decimals,
                         short display, int flags)
{
    return {id, name, ParamKind::FixedSlider, lo, hi, dephault, decimals, display, flags, nullptr, 0, {}};
}
// The set-up narrows the range to float but keeps the default as a double for the current value.
// Decimals and display flags, such as PERCENT, pass through unchanged.
constexpr ParamRow slider(int id, const char* name, double lo, double hi, double dephault, short decimals,
                          short display, int flags)
{
    return {id, name, ParamKind::FloatSlider, lo, hi, dephault, decimals, display, flags, nullptr, 0, {}};
}
// An angle carries only its flags; its default is left at zero.
constexpr ParamRow angle(int id, const char* name, int flags)
{
    return {id, name, ParamKind::Angle, 0, 0, 0, 0, 0, flags, nullptr, 0, {}};
}
// The alpha is always opaque, and the channels are stored in the alpha, red, green, blue order of
// PF_Pixel.
constexpr ParamRow color(int id, const char* name, unsigned char red, unsigned char green, unsigned char blue)
{
    return {id, name, ParamKind::Color, 0, 0, 0, 0, 0, 0, nullptr, 0, {255, red, green, blue}};
}
// A checkbox's range of 0 to 1 with a default of 0 starts it unchecked. The set-up reads only its
// flags and gives it an empty label.
constexpr ParamRow checkbox(int id, const char* name, int flags)
{
    return {id, name, ParamKind::Checkbox, 0, 1, 0, 0, 0, flags, nullptr, 0, {}};
}

// The items are in the order of the popup's 1-based value, so reordering them changes which preset
// a stored value selects.
constexpr const char* kPresetItems =
    "Simple Contours|Abstract|Abstract Halo|Pencil Overdrawn|Strokes #1|Strokes #2 Overlay|"
    "Abstract Impressionist|Dashes|Just Outline|Very Minimalist|Extreme Organic|Polygonal";

}  // namespace

// clang-format off
constexpr ParamRow kParamTable[kParamRowCount] = {
    //     id   name                     kind / range / default / decimals / display / flags
    popup(42, "Preset", kPresetItems, 12, 1, SUPERVISE | CANNOT_TIME_VARY),
    group( 2, "Canny Edge Detection"),
    fixed( 3, "Image Smoothing",          0,   20,   6, 0, 0, 0),
    fixed( 4, "Low Limit",                0, 2000, 150, 0, 0, 0),
    fixed( 5, "High Limit",               0, 2000, 500, 0, 0, 0),
    end(   6),
    group( 7, "Curve Style"),
    slider( 8, "Width",                 0.25, 100, 2.5, 2, 0, COLLAPSE_TWIRLY),
    fixed(  9, "Minimum Length",           0, 500,   0, 0, 0, 0),
    fixed( 10, "Smoothing",                0,  64,  10, 0, 0, 0),
    fixed( 11, "Additional Smoothing",     0,  16,   0, 0, 0, 0),
    slider(12, "Detail",                   0, 100, 100, 0, PERCENT, COLLAPSE_TWIRLY),
    popup( 13, "Line Style", "Solid|Dashed", 2, 1, 0),
    fixed( 14, "Line Style Length",        2,  64,   2, 0, 0, 0),
    angle( 15, "Line Style Phase", COLLAPSE_TWIRLY),
    slider(16, "Line Ending Length",       0, 100,  50, 2, PERCENT, COLLAPSE_TWIRLY),
    slider(17, "Line Ending Width",        0, 100,   0, 2, PERCENT, COLLAPSE_TWIRLY),
    end(   18),
    group( 19, "Main Contour"),
    color( 20, "Main Color", 141, 144, 152),
    slider(21, "Main Opacity",             0, 100, 100, 1, PERCENT, COLLAPSE_TWIRLY),
    slider(22, "Source Color Mix",         0, 100,   0, 2, PERCENT, COLLAPSE_TWIRLY),
    fixed( 23, "Lighting Coverage",        0, 100,  60, 0, PERCENT, 0),
    slider(44, "Lighting Width Scale",    10, 300, 100, 2, PERCENT, COLLAPSE_TWIRLY),
    angle( 24, "Lighting Angle", COLLAPSE_TWIRLY),
    color( 25, "Lighting Color", 205, 168, 30),
    slider(26, "Lighting Opacity",         0, 100, 100, 1, PERCENT, COLLAPSE_TWIRLY),
    end(   27),
    group( 28, "Sketch Contour"),
    fixed( 29, "Sketching Steps",          0,   4,   0, 0, 0, 0),
    fixed( 30, "Sketch Smoothing",         1,  50,   1, 0, 0, 0),
    color( 31, "Sketch Color", 77, 77, 77),
    slider(32, "Sketch Opacity",           0, 100, 100, 1, PERCENT, COLLAPSE_TWIRLY),
    slider(41, "Source Color Mix",         0, 100,   0, 2, PERCENT, COLLAPSE_TWIRLY),
    end(   33),
    group( 45, "Ghosting"),
    fixed( 46, "Strength",                 0,   3,   0, 0, 0, 0),
    color( 47, "Color", 92, 24, 164),
    slider(48, "Opacity (first)",          0, 100,  80, 1, PERCENT, COLLAPSE_TWIRLY),
    slider(49, "Opacity (last)",           0, 100,  50, 1, PERCENT, COLLAPSE_TWIRLY),
    popup( 50, "Stepping Unit", "Second|Frame", 2, 1, 0),
    slider(51, "Time Step [seconds]",     -5,   5, -0.05, 3, 0, 0),
    slider(52, "Time Step [frames]",    -256, 256,  -2, 1, 0, 0),
    popup( 53, "Edge Time Mode", "Repeat Last|Wrap|Mirror", 3, 2, 0),
    end(   54),
    group( 34, "Rendering"),
    slider(43, "Skip Frame(s)",            0,  30,   0, 1, 0, COLLAPSE_TWIRLY),
    slider(35, "Halo Main",                0, 100,   0, 1, PERCENT, COLLAPSE_TWIRLY),
    slider(36, "Halo Highlight Bias",      0, 100,   0, 1, PERCENT, COLLAPSE_TWIRLY),
    slider(37, "Halo Size",                0,   8,   8, 1, 0, COLLAPSE_TWIRLY),
    checkbox(38, "Composite On Original", CANNOT_INTERP),
    popup( 39, "Blending", "Normal|Additive", 2, 1, 0),
    end(   40),
};
// clang-format on
