// Parameter set-up: the banner, then the table's 53 entries, each recorded
// with its index once the host has accepted it.
#include "params.h"

#include <cstring>
#include <map>

#include "paramTable.h"
#include "pluginUtils.h"

namespace {

constexpr short kBannerWidth = 320;
constexpr short kBannerHeight = 17;

PF_Fixed toFixed(double value)
{
    return static_cast<PF_Fixed>(value * 65536.0);
}

// Fills def from one table row; def is all zero on entry.
void fillDefinition(PF_InData* in_data, const ParamRow& row, PF_ParamDef& def)
{
    def.uu.id = row.id;
    PF_STRCPY(def.name, row.name);
    def.flags = row.flags;
    switch (row.kind) {
    case ParamKind::GroupStart:
        def.param_type = PF_Param_GROUP_START;
        break;
    case ParamKind::GroupEnd:
        def.param_type = PF_Param_GROUP_END;
        break;
    case ParamKind::Popup:
        def.param_type = PF_Param_POPUP;
        def.u.pd.num_choices = row.numItems;
        def.u.pd.dephault = static_cast<A_short>(row.dephault);
        def.u.pd.value = static_cast<PF_ParamValue>(row.dephault);
        def.u.pd.u.namesptr = row.items;
        break;
    case ParamKind::FixedSlider:
        def.param_type = PF_Param_FIX_SLIDER;
        def.u.fd.valid_min = def.u.fd.slider_min = toFixed(row.minimum);
        def.u.fd.valid_max = def.u.fd.slider_max = toFixed(row.maximum);
        def.u.fd.dephault = def.u.fd.value = toFixed(row.dephault);
        def.u.fd.precision = row.decimals;
        def.u.fd.display_flags = row.display;
        break;
    case ParamKind::FloatSlider:
        def.param_type = PF_Param_FLOAT_SLIDER;
        def.u.fs_d.valid_min = def.u.fs_d.slider_min = static_cast<PF_FpShort>(row.minimum);
        def.u.fs_d.valid_max = def.u.fs_d.slider_max = static_cast<PF_FpShort>(row.maximum);
        def.u.fs_d.dephault = static_cast<PF_FpShort>(row.dephault);
        def.u.fs_d.value = row.dephault;
        def.u.fs_d.precision = row.decimals;
        def.u.fs_d.display_flags = row.display;
        def.u.fs_d.curve_tolerance = 0.05f;
        break;
    case ParamKind::Angle:
        def.param_type = PF_Param_ANGLE;
        break;
    case ParamKind::Color:
        def.param_type = PF_Param_COLOR;
        def.u.cd.value = def.u.cd.dephault = row.color;
        break;
    case ParamKind::Checkbox:
        def.param_type = PF_Param_CHECKBOX;
        def.u.bd.u.nameptr = "";
        break;
    }
}

}  // namespace

bool IsPremiere(const PF_InData* in_data)
{
    return in_data->appl_id == PF_FOURCC('P', 'r', 'M', 'r');
}

bool InterfaceVersionAtLeast(const PF_InData* in_data, int major, int minor)
{
    return in_data->version.major > major || (in_data->version.major == major && in_data->version.minor >= minor);
}

PF_Err AddUIHeaderImage(PF_InData* in_data, PF_OutData* /*out_data*/, PF_ParamDef* /*params*/[], int id,
                        bool* paramAdded)
{
    if (paramAdded)
        *paramAdded = false;
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.uu.id = id;
    def.ui_width = kBannerWidth;
    def.ui_height = kBannerHeight;
    if (IsPremiere(in_data)) {
        def.param_type = PF_Param_ARBITRARY_DATA;
        def.u.arb_d.id = static_cast<A_short>(id);
        def.ui_flags = PF_PUI_TOPIC | PF_PUI_CONTROL | PF_PUI_DONT_ERASE_TOPIC;
        def.flags = PF_ParamFlag_SUPERVISE | PF_ParamFlag_CANNOT_TIME_VARY | PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN;
    } else {
        def.param_type = PF_Param_NO_DATA;
        const bool named = in_data->version.major == 13 && in_data->version.minor == 23;
        if (named)
            PF_STRCPY(def.name, "About");
        def.ui_flags = named ? PF_PUI_CONTROL : PF_PUI_TOPIC;
        def.flags = PF_ParamFlag_SUPERVISE | PF_ParamFlag_CANNOT_TIME_VARY;
    }
    const PF_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def);
    if (err != PF_Err_NONE)
        return err;
    if (paramAdded)
        *paramAdded = true;

    PF_CustomUIInfo ui;
    std::memset(&ui, 0, sizeof ui);
    ui.events = 0xFF;
    return in_data->inter.register_ui(in_data->effect_ref, &ui);
}

PF_Err UIInitParams(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[])
{
    // The set-up builds a registry of its own and publishes it however it
    // ends, so every id maps to its position in the list the host holds now;
    // a repeated set-up with the same result writes nothing.
    std::map<int, int> registry;
    struct Publish {
        const std::map<int, int>& registry;
        ~Publish() { publishParams(registry); }
    } publish{registry};

    // The banner is recorded when the host took it as a parameter, even if it
    // refused the custom interface; a refused banner is left out, so that the
    // indices of the entries match the host's list.
    bool banner = false;
    if (!IsPremiere(in_data) && InterfaceVersionAtLeast(in_data, 13, 9)) {
        AddUIHeaderImage(in_data, out_data, params, kParamBanner, &banner);
        if (banner)
            addParamTo(registry, kParamBanner);
    }

    PF_ParamDef def;
    for (const ParamRow& row : kParamTable) {
        std::memset(&def, 0, sizeof def);
        fillDefinition(in_data, row, def);
        const PF_Err err = in_data->inter.add_param(in_data->effect_ref, -1, &def);
        if (err != PF_Err_NONE)
            return err;
        addParamTo(registry, row.id);
    }

    out_data->num_params = static_cast<A_long>(1 + (banner ? 1 : 0) + kParamRowCount);
    publishParams(registry);
    verifyNumParams(out_data->num_params);
    return PF_Err_NONE;
}
