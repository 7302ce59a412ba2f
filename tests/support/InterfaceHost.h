// A host for tests of the effect's interface commands (presets, enable
// rules, events, the About box, custom controls) sent through EffectMain:
// the stand-in host's records and suite broker, a parameter list the effect
// declares, the host's copy of it that PF_UpdateParamUI updates, and the
// parameter array of a command as separate copies of the host's entries.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Host.h"
#include "HostDrawbot.h"
#include "HostInstance.h"
#include "HostParamUtils.h"
#include "HostScripts.h"
#include "plugin.h"
#include "pluginUtils.h"

class InterfaceHost : public ::testing::Test {
protected:
    static constexpr A_long kPremiere = PF_FOURCC('P', 'r', 'M', 'r');
    static constexpr A_long kAfterEffects = PF_FOURCC('F', 'X', 'T', 'C');

    InterfaceHost()
    {
        in = *host.inData();
        in.inter.add_param = &InterfaceHost::addParam;
        in.inter.register_ui = &InterfaceHost::registerUi;
        in.effect_ref = reinterpret_cast<PF_ProgPtr>(this);
        in.version = {13, 27};
        in.appl_id = kAfterEffects;
        in.time_scale = 30000;
        in.time_step = 1001;
        vorlith::host::clearExecutedScripts();
        vorlith::host::setScriptFaults(A_Err_NONE, false);
    }

    ~InterfaceHost() override { clearParams(); }

    // Parameter set-up through EffectMain; the declared list becomes the
    // host's copy.
    PF_Err declareParams()
    {
        declared.assign(1, PF_ParamDef{});  // index 0: the input layer
        declared[0].param_type = PF_Param_LAYER;
        const PF_Err err = EffectMain(PF_Cmd_PARAMS_SETUP, &in, &out, nullptr, nullptr, nullptr);
        list.setParams(declared);
        return err;
    }

    // The command's parameter array: fresh copies of the host's entries.
    PF_ParamDef** commandArray()
    {
        command = list.params();
        pointers.clear();
        for (PF_ParamDef& def : command)
            pointers.push_back(&def);
        in.num_params = static_cast<A_long>(pointers.size());
        return pointers.data();
    }

    PF_Err send(PF_Cmd cmd, void* extra = nullptr)
    {
        return EffectMain(cmd, &in, &out, commandArray(), nullptr, extra);
    }

    // The host's copy of a parameter, by id.
    PF_ParamDef held(int id) const { return list.param(getParamIndexFromId(id)); }
    // Changes the host's copy, as a user does.
    template <typename Change>
    void change(int id, Change how)
    {
        std::vector<PF_ParamDef> params = list.params();
        how(params.at(static_cast<std::size_t>(getParamIndexFromId(id))));
        list.setParams(params);
    }

    vorlith::host::Host host;
    PF_InData in{};
    PF_OutData out{};
    vorlith::host::HostParamList list;
    vorlith::host::ParamUiBinding binding{reinterpret_cast<PF_ProgPtr>(this), list};
    std::vector<PF_ParamDef> declared;
    std::vector<PF_CustomUIInfo> uiRegistrations;
    std::vector<PF_ParamDef> command;
    std::vector<PF_ParamDef*> pointers;

private:
    static InterfaceHost* of(PF_ProgPtr ref) { return reinterpret_cast<InterfaceHost*>(ref); }
    static PF_Err addParam(PF_ProgPtr ref, PF_ParamIndex, PF_ParamDefPtr def)
    {
        of(ref)->declared.push_back(*def);
        return PF_Err_NONE;
    }
    static PF_Err registerUi(PF_ProgPtr ref, PF_CustomUIInfo* info)
    {
        of(ref)->uiRegistrations.push_back(*info);
        return PF_Err_NONE;
    }
};
