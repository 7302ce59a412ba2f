// Custom-drawn parameter controls.
#include "customControls.h"

#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "drawbotSession.h"
#include "params.h"

PF_Err AddUICustomParam(PF_InData* in_data, PF_OutData* /*out_data*/, PF_ParamDef* /*params*/[], int id,
                        char* name, int width, int height, int flags)
{
    PF_ParamDef def;
    // Zeroing first leaves every field not set here at 0.
    std::memset(&def, 0, sizeof def);
    def.flags = flags;
    def.ui_flags = PF_PUI_CONTROL;
    def.ui_width = static_cast<A_short>(width);
    def.ui_height = static_cast<A_short>(height);
    // The name field holds 31 characters and a zero; a longer name is cut
    // rather than written past it.
    std::strncpy(def.name, name != nullptr ? name : "", sizeof def.name - 1);
    // In Premiere the id goes into both the arbitrary-data id and uu.id; in After Effects only
    // uu.id carries it.
    if (IsPremiere(in_data)) {
        def.param_type = PF_Param_ARBITRARY_DATA;
        def.u.arb_d.id = static_cast<A_short>(id);
        def.uu.id = def.u.arb_d.id;
    } else {
        def.param_type = PF_Param_NO_DATA;
        def.uu.id = id;
    }
    const PF_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def);
    // The custom interface is registered only once the parameter itself was added.
    if (err != PF_Err_NONE)
        return err;

    PF_CustomUIInfo ui;
    std::memset(&ui, 0, sizeof ui);
    // Both the Effect Controls panel and the preview receive this control's events.
    ui.events = PF_CustomEFlag_EFFECT | PF_CustomEFlag_PREVIEW;
    ui.comp_ui_width = ui.layer_ui_width = ui.preview_ui_width = width;
    ui.comp_ui_height = ui.layer_ui_height = ui.preview_ui_height = height;
    ui.comp_ui_alignment = ui.layer_ui_alignment = ui.preview_ui_alignment = PF_UIAlignment_TOP;
    return in_data->inter.register_ui(in_data->effect_ref, &ui);
}

PF_Err DrawUIControl(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* /*output*/,
                     PF_EventExtra* extra, drawControlData* control)
{
    DrawbotSession session(in_data, out_data, extra);
    // The limit keeps width * height * 4 within int, the type of the row pitch and sizes handed to
    // drawImage.
    if (session.error() == PF_Err_NONE && control->drawFunction != nullptr && control->width > 0 &&
        control->height > 0 &&
        static_cast<long long>(control->width) * control->height <= std::numeric_limits<int>::max() / 4) {
        // A control too large to allocate is drawn as nothing.
        std::vector<unsigned char> pixels;
        try {
            // The buffer starts all zero, so anything a painter leaves untouched is transparent
            // black.
            pixels.assign(static_cast<std::size_t>(control->width) * control->height * 4, 0);
        } catch (const std::bad_alloc&) {
            pixels.clear();
        }
        // A painter returning 0, or an event outside the control area, leaves nothing drawn.
        if (!pixels.empty() && control->drawFunction(pixels.data(), in_data, params, control) != 0 &&
            extra->effect_win.area == PF_EA_CONTROL)
            session.drawImage(control->width, control->height, pixels.data(), extra->effect_win.current_frame.left,
                              extra->effect_win.current_frame.top);
    }
    // finish runs on every path, so the suites are released even when nothing was painted.
    const PF_Err err = session.finish();
    if (err == PF_Err_NONE)
        extra->evt_out_flags = PF_EO_HANDLED_EVENT;
    return err;
}
