// The banner, the interface events and the About box.
#include "banner.h"

#include <cstring>

#include "customControls.h"
#include "drawbotSession.h"
#include "interfaceAssets.h"
#include "plugin.h"

namespace {

// At interface version 13.23 the banner is a named control and drawn in its
// control area; at every other version it is a topic row drawn in its title.
bool bannerInControlArea(const PF_InData* in_data)
{
    return in_data->version.major == 13 && in_data->version.minor == 23;
}

// Host ticks between two clicks on the banner that make a double click.
constexpr uint32_t kDoubleClickTicks = 32;

bool assetsDescrambled = false;

// Length of the NUL-terminated text, reading no more than limit bytes.
std::size_t boundedLength(const char* text, std::size_t limit)
{
    std::size_t n = 0;
    while (n < limit && text[n] != '\0')
        ++n;
    return n;
}

}  // namespace

void DescrambleInterfaceAssets()
{
    if (assetsDescrambled)
        return;
    DecryptHeaderImage(UIHeaderImageData);
    DecryptDialogData(UIAboutDialogData, kAboutDialogSize, UIAboutFXImage, kAboutImageSize);
    assetsDescrambled = true;
}

PF_Err HandleCustomUIEvent(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                           PF_EventExtra* extra, int bannerIndex, void* bannerPixels, int* openAbout,
                           int controlCount, drawControlData** controls)
{
    // The host's tick of the last single click on a banner, -1 after a double
    // click; shared by all instances.
    static int lastClick = -1;

    if (extra == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    const PF_EffectWindowInfo& win = extra->effect_win;
    switch (extra->e_type) {
    case PF_Event_DO_CLICK: {
        if (win.index != bannerIndex)
            return PF_Err_NONE;
        const uint32_t when = extra->u.do_click.when;
        if (when - static_cast<uint32_t>(lastClick) < kDoubleClickTicks) {
            if (openAbout != nullptr)
                *openAbout = 1;
            lastClick = -1;
        } else {
            lastClick = static_cast<int>(when);
        }
        return PF_Err_NONE;
    }
    case PF_Event_DRAW: {
        const bool controlArea = bannerInControlArea(in_data);
        if (win.index == bannerIndex && win.area == PF_EA_PARAM_TITLE && !controlArea)
            return DrawUIHeader(in_data, out_data, params, output, extra, bannerPixels);
        if (win.area != PF_EA_CONTROL)
            return PF_Err_NONE;
        PF_Err err = PF_Err_NONE;
        for (int i = 0; controls != nullptr && i < controlCount; ++i) {
            if (controls[i] != nullptr && controls[i]->paramIndex == win.index) {
                err = DrawUIControl(in_data, out_data, params, output, extra, controls[i]);
                break;
            }
        }
        if (win.index == bannerIndex && controlArea)
            err = DrawUIHeader(in_data, out_data, params, output, extra, bannerPixels);
        return err;
    }
    default:
        return PF_Err_NONE;
    }
}

PF_Err DrawUIHeader(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* /*params*/[], PF_LayerDef* /*output*/,
                    PF_EventExtra* extra, void* pixels)
{
    DrawbotSession session(in_data, out_data, extra);
    const PF_EffectWindowInfo& win = extra->effect_win;
    const bool controlArea = bannerInControlArea(in_data);
    if (win.area == PF_EA_CONTROL && controlArea)
        session.drawImage(kHeaderImageWidth, kHeaderImageHeight, pixels, win.current_frame.left,
                          win.current_frame.top);
    else if (win.area == PF_EA_PARAM_TITLE && !controlArea)
        session.drawImage(kHeaderImageWidth, kHeaderImageHeight, pixels, win.param_title_frame.left,
                          win.param_title_frame.top);
    const PF_Err err = session.finish();
    if (err == PF_Err_NONE)
        extra->evt_out_flags = PF_EO_HANDLED_EVENT;
    return err;
}

PF_Err ShowAboutDialogFancy(PF_InData* in_data, PF_OutData* /*out_data*/, unsigned char* aboutImage,
                            std::size_t aboutImageLimit)
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    // Both suites first, so that a missing memory suite cannot strand the
    // result handle of a script that already ran.
    AEGP_UtilitySuite5* utility = suites.UtilitySuite5();
    AEGP_MemorySuite1* memory = suites.MemorySuite1();

    const char* dialog = reinterpret_cast<const char*>(UIAboutDialogData);
    std::string script(dialog, boundedLength(dialog, kAboutDialogSize));
    const char* image = reinterpret_cast<const char*>(aboutImage);
    const std::string imageText = image == nullptr ? std::string() : std::string(image, boundedLength(image, aboutImageLimit));
    script = strReplace(script, "$Fx$", kEffectName);
    script = strReplace(script, "$FX$", kEffectName);
    script = strReplace(script, "$FXI$", imageText);

    // What the script shows and whether it fails are the host's: neither the
    // result text nor the run's error is reported.
    AEGP_MemHandle result = nullptr;
    utility->AEGP_ExecuteScript(0, script.c_str(), false, &result, nullptr);
    if (result != nullptr)
        memory->AEGP_FreeMemHandle(result);
    return PF_Err_NONE;
}

std::string strReplace(std::string text, std::string needle, std::string replacement)
{
    if (needle.empty())
        return text;
    std::size_t at = text.find(needle);
    while (at != std::string::npos) {
        text.replace(at, needle.size(), replacement);
        at = text.find(needle, at + replacement.size());
    }
    return text;
}
