// Registration, the command dispatch, and the global and per-instance
// commands.
#include "plugin.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "banner.h"
#include "interfaceAssets.h"
#include "paramTable.h"
#include "paramValues.h"
#include "params.h"
#include "pluginUtils.h"
#include "presets.h"
#include "render.h"
#include "renderOrchestration.h"

namespace {

// Size of the per-instance block: one ParamValues record.
constexpr A_HandleSize kSequenceDataSize = sizeof(ParamValues);

void reportError(PF_InData* in_data, PF_OutData* out_data, const char* message)
{
    PF_STRCPY(out_data->return_msg, message);
    out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
}

// Copies text into return_msg, cut to fit, with the display flag.
void reportException(PF_OutData* out_data, const char* text)
{
    if (out_data == nullptr)
        return;
    const std::size_t length = std::min(std::strlen(text), sizeof(out_data->return_msg) - 1);
    std::memcpy(out_data->return_msg, text, length);
    out_data->return_msg[length] = '\0';
    out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
}

// Hands the host a copy of the instance's block; with disposeOld the old
// block is disposed (flatten), otherwise the instance keeps it.
PF_Err flattenSequenceData(PF_InData* in_data, PF_OutData* out_data, bool disposeOld)
{
    AEGP_SuiteHandler suites(in_data->pica_basicP);
    PF_Handle old = in_data->sequence_data;
    if (old == nullptr)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    const void* oldBytes = *old;  // read in place, not locked
    if (oldBytes == nullptr)
        return PF_Err_NONE;
    PF_HandleSuite1* handles = suites.HandleSuite1();

    PF_Handle copy = handles->host_new_handle(kSequenceDataSize);
    if (copy == nullptr)
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    void* copyBytes = handles->host_lock_handle(copy);
    if (copyBytes == nullptr) {
        handles->host_dispose_handle(copy);  // nothing handed over, nothing left behind
        return PF_Err_NONE;
    }
    // A block of the other deliverable's size (or a short one the host kept)
    // is copied as far as it reaches; the rest stays zero.
    const A_HandleSize oldSize = in_data->utils->host_get_handle_size(old);
    std::memset(copyBytes, 0, kSequenceDataSize);
    std::memcpy(copyBytes, oldBytes, std::min(oldSize, kSequenceDataSize));
    if (disposeOld)
        handles->host_dispose_handle(old);
    out_data->sequence_data = copy;
    handles->host_unlock_handle(copy);
    return PF_Err_NONE;
}

// Global set-up, then the stored interface assets descrambled (once per load
// of the module, however many set-ups the host sends).
PF_Err GlobalSetupCommand(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output)
{
    const PF_Err err = GlobalSetup(in_data, out_data, params, output, kOutFlags, kOutFlags2);
    if (err == PF_Err_NONE)
        DescrambleInterfaceAssets();
    return err;
}

PF_Err AboutCommand(PF_InData* in_data, PF_OutData* out_data)
{
    return ShowAboutDialogFancy(in_data, out_data, UIAboutFXImage, kAboutImageSize);
}

// An interface event: handled from interface version 13.9 on, and always in
// Premiere Pro. A double click on the banner opens the About box.
PF_Err EventCommand(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                    PF_EventExtra* extra)
{
    if (!InterfaceVersionAtLeast(in_data, 13, 9) && !IsPremiere(in_data))
        return PF_Err_NONE;
    int openAbout = 0;
    // Index 0 is the input layer: a banner the parameter set-up did not add
    // (Premiere Pro, early interface versions) matches no row.
    const int bannerRow = getParamIndexFromId(kParamBanner);
    const int bannerIndex = bannerRow == 0 ? -1 : bannerRow;
    const PF_Err err = HandleCustomUIEvent(in_data, out_data, params, output, extra, bannerIndex,
                                           UIHeaderImageData, &openAbout, 0, nullptr);
    return openAbout ? AboutCommand(in_data, out_data) : err;
}

}  // namespace

PF_Err PluginDataEntryFunction(PF_PluginDataPtr inPtr, PF_PluginDataCB inPluginDataCallBackPtr,
                               SPBasicSuite* /*inSPBasicSuitePtr*/, const char* /*inHostName*/,
                               const char* /*inHostVersion*/)
{
    if (inPluginDataCallBackPtr == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    const auto text = [](const char* s) { return reinterpret_cast<const A_u_char*>(s); };
    return inPluginDataCallBackPtr(inPtr, text(kEffectName), text(kEffectMatchName), text(kEffectCategory),
                                   text(kEffectEntryPoint), kEffectKind, kInterfaceMajor, kInterfaceMinor,
                                   kRegistrationReservedInfo);
}

PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                  PF_LayerDef* output, void* extra)
{
    try {
        switch (cmd) {
        case PF_Cmd_ABOUT:                      return AboutCommand(in_data, out_data);
        case PF_Cmd_GLOBAL_SETUP:               return GlobalSetupCommand(in_data, out_data, params, output);
        case PF_Cmd_GLOBAL_SETDOWN:             return GlobalSetdown(in_data, out_data, params, output);
        case PF_Cmd_PARAMS_SETUP:               return UIInitParams(in_data, out_data, params);
        case PF_Cmd_SEQUENCE_SETUP:             return SequenceSetup(in_data, out_data, params, output);
        case PF_Cmd_SEQUENCE_RESETUP:           return SequenceResetup(in_data, out_data, params, output);
        case PF_Cmd_SEQUENCE_FLATTEN:           return SequenceFlatten(in_data, out_data);
        case PF_Cmd_SEQUENCE_SETDOWN:           return SequenceSetdown(in_data, out_data, params, output);
        case PF_Cmd_RENDER:                     return PremiereRenderCustom(in_data, out_data, params, output);
        case PF_Cmd_USER_CHANGED_PARAM:         return UIOnUserChangedParam(in_data, out_data, params, static_cast<PF_UserChangedParamExtra*>(extra));
        case PF_Cmd_UPDATE_PARAMS_UI:           return UIOnParamsUpdated(in_data, out_data, params);
        case PF_Cmd_EVENT:                      return EventCommand(in_data, out_data, params, output, static_cast<PF_EventExtra*>(extra));
        case PF_Cmd_SMART_PRE_RENDER:           return SmartPreRender(in_data, out_data, static_cast<PF_PreRenderExtra*>(extra));
        case PF_Cmd_SMART_RENDER:               return SmartRenderCustom(in_data, out_data, params, static_cast<PF_SmartRenderExtra*>(extra));
        case PF_Cmd_GET_FLATTENED_SEQUENCE_DATA: return GetFlattenedSequenceData(in_data, out_data);
        default:                                return PF_Err_NONE;
        }
    } catch (int err) {
        return err;  // a host error code, thrown where it arose
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (const std::logic_error& e) {
        reportException(out_data, e.what());
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    } catch (...) {
        // The OpenGL layer's fault and anything else: no exception may
        // reach the host.
        return PF_Err_OUT_OF_MEMORY;
    }
}

PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* /*params*/[], PF_LayerDef* /*output*/,
                   A_long outFlags, A_long outFlags2)
{
    out_data->my_version = kEffectVersion;
    out_data->out_flags = outFlags;
    out_data->out_flags2 = outFlags2;

    if (IsPremiere(in_data)) {
        // The three pixel formats the render maps, 8-bit first; frames
        // checked out are to come in the render pipeline's format.
        AEFX_SuiteScoper<PF_PixelFormatSuite> formats(in_data, kPFPixelFormatSuite, kPFPixelFormatSuiteVersion1,
                                                      out_data);
        formats->ClearSupportedPixelFormats(in_data->effect_ref);
        formats->AddSupportedPixelFormat(in_data->effect_ref, PrPixelFormat_ARGB_4444_8u);
        formats->AddSupportedPixelFormat(in_data->effect_ref, PrPixelFormat_ARGB_4444_16u);
        formats->AddSupportedPixelFormat(in_data->effect_ref, PrPixelFormat_ARGB_4444_32f);
        AEFX_SuiteScoper<PF_UtilitySuite4> utility(in_data, kPFUtilitySuite, kPFUtilitySuiteVersion4, out_data);
        utility->EffectWantsCheckedOutFramesToMatchRenderPipelinePixelFormat(in_data->effect_ref);
    }

    initRender(in_data, out_data);
    return PF_Err_NONE;
}

PF_Err GlobalSetdown(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* /*params*/[], PF_LayerDef* /*output*/)
{
    cleanUpRender(in_data, out_data);
    return PF_Err_NONE;
}

PF_Err SequenceSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* /*params*/[], PF_LayerDef* /*output*/)
{
    if (in_data->sequence_data == nullptr) {
        PF_Handle block = in_data->utils->host_new_handle(kSequenceDataSize);
        if (block == nullptr || *block == nullptr) {
            if (block != nullptr)
                in_data->utils->host_dispose_handle(block);
            reportError(in_data, out_data, "Internal Error");
            return PF_Err_INTERNAL_STRUCT_DAMAGED;
        }
        out_data->sequence_data = block;
        out_data->flat_sdata_size = static_cast<A_long>(kSequenceDataSize);
        std::memset(*block, 0, kSequenceDataSize);
        return PF_Err_NONE;
    }
    if (in_data->utils->host_get_handle_size(in_data->sequence_data) != kSequenceDataSize)
        return in_data->utils->host_resize_handle(kSequenceDataSize, &in_data->sequence_data);
    return PF_Err_NONE;
}

PF_Err SequenceResetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output)
{
    // A block the host hands over (a project opened, an instance duplicated)
    // is kept as it is, also one of the other deliverable's size.
    if (in_data->sequence_data != nullptr)
        return PF_Err_NONE;
    return SequenceSetup(in_data, out_data, params, output);
}

PF_Err SequenceSetdown(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* /*params*/[], PF_LayerDef* /*output*/)
{
    if (in_data->sequence_data != nullptr) {
        in_data->utils->host_dispose_handle(in_data->sequence_data);
        out_data->sequence_data = nullptr;
        in_data->sequence_data = nullptr;
    }
    return PF_Err_NONE;
}

PF_Err SequenceFlatten(PF_InData* in_data, PF_OutData* out_data)
{
    return flattenSequenceData(in_data, out_data, true);
}

PF_Err GetFlattenedSequenceData(PF_InData* in_data, PF_OutData* out_data)
{
    return flattenSequenceData(in_data, out_data, false);
}
