// One effect instance as a host holds it: the commands After Effects or
// Premiere Pro send to a loaded plug-in module, the parameters the module
// declared with their values, and frames rendered from a Clip.
//
// Construction sends global set-up, parameter set-up and sequence set-up
// (unless options.setUp is false, for tests that send them one by one);
// destruction sends sequence set-down and global set-down for what was set
// up. One EffectHost at a time per PluginModule, since global set-up and the
// parameter indices belong to the loaded module (a second one throws
// std::logic_error).
//
// Every command gets records of its own; PF_InData::effect_ref points at the
// host's context for that command (struct PF_ProgressInfo), through which the
// callbacks find their instance and frame. So render() and renderAtTime() may
// run on several threads at once, as multi-frame rendering does; set-up,
// value changes and set-down must not overlap a render.
//
// Parameter changes reach the effect as a host sends them: a value set on a
// supervised parameter (PF_ParamFlag_SUPERVISE) is followed by
// PF_Cmd_USER_CHANGED_PARAM, and when global set-up asked for it
// (PF_OutFlag_SEND_UPDATE_PARAMS_UI) parameter set-up and every value change
// are followed by PF_Cmd_UPDATE_PARAMS_UI. During a command the effect gets a
// copy of the parameter list; what it pushes with PF_UpdateParamUI ("PF Param
// Utils Suite" 3) and the values it marks PF_ChangeFlag_CHANGED_VALUE come
// back into the host's list. The host keeps each parameter's id with its
// definition, so an effect writing uu.change_flag changes no id.
//
// Interface events (PF_Cmd_EVENT) go to a DrawbotCanvas standing for the
// effect's controls panel; clicks carry the time of the host's own TickClock.
//
// After Effects mode renders each frame with smart pre-render and smart
// render; Premiere Pro mode (appl_id 'PrMr') with the render command and the
// parameter array. The values are constant over time; checkouts at any time
// give the same values, and layer checkouts give the clip's frame at that
// time.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Clip.h"
#include "HostDrawbot.h"
#include "HostInstance.h"
#include "HostInterface.h"
#include "HostParamUtils.h"
#include "HostWorld.h"
#include "PluginModule.h"

namespace vorlith {
namespace host {

enum class HostApp { AfterEffects, PremierePro };

struct EffectHostOptions {
    HostApp app = HostApp::AfterEffects;
    // The host's interface version: 13.27 (default), 13.23 and 13.8 are the
    // ones After Effects versions report.
    PF_SpecVersion version{13, 27};
    A_u_long timeScale = 30000;   // time units per second
    A_long frameDuration = 1001;  // time units per frame (time_step)
    bool setUp = true;            // send the three set-up commands in the constructor
};

// A command the module answered with an error where the host needs success
// (set-up in the constructor); carries the host error code.
class EffectCommandError : public std::runtime_error {
public:
    EffectCommandError(const std::string& what, PF_Err code) : std::runtime_error(what), code_(code) {}
    PF_Err code() const { return code_; }

private:
    PF_Err code_;
};

// One parameter as the module declared it (index 0 is the input layer, which
// the host adds itself).
struct EffectParam {
    PF_ParamIndex index = 0;
    A_long id = 0;             // uu.id of the definition
    std::string name;
    std::string group;         // name of the innermost enclosing group, "" at top level
    PF_ParamType type = 0;
    double validMin = 0.0;     // in the user's units (slider numbers, degrees, popup items)
    double validMax = 0.0;
    double defaultValue = 0.0; // number for sliders, angles, checkboxes and popups
    PF_Pixel defaultColor{};   // colours
    A_short precision = 0;
    PF_ValueDisplayFlags displayFlags = 0;
    std::vector<std::string> popupItems;
    PF_ParamDef def{};         // the host's copy of the definition as added
};

// Host callbacks a frame makes, in the order the module made them.
enum class HostCallKind {
    CheckoutParam,        // which = parameter index
    CheckinParam,         // which = parameter index of the record checked in
    CheckoutLayer,        // which = checkout id (pre-render request)
    CheckoutLayerPixels,  // which = checkout id
    CheckinLayerPixels,   // which = checkout id
    CheckoutOutput,       // which = 0
    Abort                 // which = 0
};

struct HostCall {
    HostCallKind kind;
    A_long which = 0;
    A_long index = 0;   // parameter index (CheckoutLayer: the layer's index)
    A_long time = 0;    // requested time, where the call has one
    PF_Err result = 0;  // what the host answered
};

// What one frame did, for tests.
struct FrameReport {
    std::vector<HostCall> calls;
    PF_Err preRenderResult = 0;        // After Effects: the smart pre-render command's result
    PF_Err renderResult = 0;           // the render command's result (also render()'s)
    bool renderSent = false;           // the render command was sent
    PF_OutData outData{};              // out record of the last command of the frame
    PF_PreRenderOutput preRenderOutput{};  // as the module left it
    long deletionCalls = 0;            // calls of the pre-render block's deletion routine
    long checkoutsNotReturned = 0;     // layer or parameter checkouts not checked in by frame end
};

// Misbehaviour on purpose, for tests. Set before rendering; read by render
// threads.
struct HostFaults {
    // Every call of this kind whose `which` matches (-1: any) fails with err.
    struct CallFailure {
        HostCallKind kind;
        A_long which = -1;
        PF_Err err = PF_Err_OUT_OF_MEMORY;
    };
    std::vector<CallFailure> failCalls;
    std::set<A_long> noPixelsFor;      // checkout ids for which checkout_layer_pixels gives null
    bool noOutputPixels = false;       // checkout_output gives null
    PF_Err abortWith = 0;              // what abort returns
    int refuseAddParamAt = -1;         // the add_param call with this 0-based number fails...
    PF_Err refuseAddParamWith = PF_Err_OUT_OF_MEMORY;  // ...with this code
    PF_Err registerUiWith = 0;         // what register_ui returns
    PrPixelFormat premiereOutputFormat = 0;  // non-zero: GetPixelFormat reports it for the output
    PF_Err worldPixelFormatWith = 0;   // non-zero: PF_GetPixelFormat fails with it
    bool nullPreRenderData = false;    // smart render receives a null pre_render_data
    // After Effects asks for this part of the frame (empty: the whole frame).
    PF_LRect requestRect{};
};

class EffectHost : private ParamUiTarget {
public:
    // Throws EffectCommandError when a set-up command fails (after setting
    // down what was set up), std::invalid_argument for a bad option, and
    // std::runtime_error (after setting down) when the module has a property
    // list whose version or global flags differ from what its global set-up
    // here reported (the message names each word with both values).
    EffectHost(const PluginModule& module, Host& host, EffectHostOptions options = {});
    ~EffectHost();

    EffectHost(const EffectHost&) = delete;
    EffectHost& operator=(const EffectHost&) = delete;

    const EffectHostOptions& options() const { return options_; }
    const PluginModule& module() const { return module_; }

    // ----- Commands one by one (the constructor and destructor use these).
    PF_Err globalSetup();
    PF_Err paramsSetup();  // replaces the parameter list with what the module adds
    PF_Err sequenceSetup();
    PF_Err sequenceResetup();
    PF_Err sequenceFlatten();  // the flat block becomes the instance's block
    // The module's flat copy; *flat (when given) receives it and the caller
    // disposes it, otherwise the host disposes it.
    PF_Err getFlattenedSequenceData(PF_Handle* flat = nullptr);
    PF_Err sequenceSetdown();
    PF_Err globalSetdown();
    // Any selector with the instance's records, the parameter array and extra.
    PF_Err sendCommand(PF_Cmd cmd, void* extra = nullptr, PF_LayerDef* output = nullptr);
    // PF_Cmd_UPDATE_PARAMS_UI, whether or not global set-up asked for it.
    PF_Err updateParamsUI();
    // PF_Cmd_ABOUT: the effect hands its About box to the host.
    PF_Err about();

    // out_flags of the last successful global set-up.
    PF_OutFlags globalOutFlags() const { return globalOutFlags_; }

    // ----- Interface events (PF_Cmd_EVENT). A draw event for the row at
    // index, in area, onto canvas: the control area at `frame`, the title
    // area at `titleFrame`; *outFlags (when given) receives the event's
    // evt_out_flags as the effect left them. A click on the row at index at
    // the clock's current time.
    PF_Err draw(DrawbotCanvas& canvas, PF_ParamIndex index, PF_EffectArea area, PF_Rect frame, PF_Rect titleFrame,
                PF_EventOutFlags* outFlags = nullptr);
    PF_Err click(PF_ParamIndex index, PF_EffectArea area = PF_EA_CONTROL);
    PF_Err sendEvent(PF_EventExtra& event);
    TickClock& clock() { return clock_; }

    // PF_UpdateParamUI calls the effect made to this instance, refused ones
    // included, since the instance was made.
    long updateParamUiCalls() const;
    // The row is shown greyed out (PF_PUI_DISABLED in its interface flags).
    bool greyedOut(PF_ParamIndex index) const;

    // The out record of the last command sent by the calls above (a frame's
    // out record is in its FrameReport).
    const PF_OutData& lastOutData() const { return lastOut_; }

    // The per-instance block the host holds (null when none). Setting one
    // hands it to the next sequence command; the host takes ownership.
    PF_Handle sequenceData() const { return sequenceData_; }
    void setSequenceData(PF_Handle block) { sequenceData_ = block; }

    // ----- Parameters as declared, index 0 the input layer.
    const std::vector<EffectParam>& params() const { return params_; }
    std::size_t paramCount() const { return params_.size(); }
    // By name, or "Group/Name" where names repeat. Throws std::invalid_argument
    // for an unknown or ambiguous name (the message lists the candidates).
    const EffectParam& param(const std::string& name) const;
    const EffectParam& paramById(A_long id) const;  // throws std::invalid_argument
    // num_params the module reported; the add_param calls it made.
    A_long reportedParamCount() const { return reportedParams_; }
    long addParamCalls() const { return addParamCalls_; }
    long registerUiCalls() const { return registerUiCalls_; }
    const PF_CustomUIInfo& customUi() const { return customUi_; }

    // Values: numbers for sliders (the slider number), angles (degrees),
    // checkboxes (0 / 1) and popups (1-based item), clamped to the valid
    // range as hosts do; colours as PF_Pixel. Throws std::invalid_argument for
    // a parameter of another kind, an unknown name or index, or NaN. Each
    // change is a user's change: the effect is told as described above, and
    // when it answers with an error the value stays set and
    // EffectCommandError is thrown.
    void setValue(const std::string& name, double value);
    void setValue(PF_ParamIndex index, double value);
    void setColor(const std::string& name, PF_Pixel color);
    void setColor(PF_ParamIndex index, PF_Pixel color);
    // A popup's item by its text (throws std::invalid_argument for no such item).
    void setChoice(const std::string& name, const std::string& item);
    double value(PF_ParamIndex index) const;
    PF_Pixel color(PF_ParamIndex index) const;
    PF_ParamDef paramDef(PF_ParamIndex index) const;  // the stored definition with its current value

    // ----- Frames. Renders frame `frame` (or the frame at `time`) of clip into
    // output, which must have the clip's size; 8, 16 or 32 bits as output's
    // format. Returns the host error code of the frame. Thread-safe.
    PF_Err render(const Clip& clip, A_long frame, HostWorld& output, FrameReport* report = nullptr) const;
    PF_Err renderAtTime(const Clip& clip, A_long time, HostWorld& output, FrameReport* report = nullptr) const;

    // ----- Misbehaviour and what global set-up declared.
    void setFaults(const HostFaults& faults) { faults_ = faults; }
    const HostFaults& faults() const { return faults_; }
    // Premiere Pro: the calls of "PF Pixel Format Suite" made by the instance,
    // 0 standing for ClearSupportedPixelFormats, any other value an added format.
    std::vector<PrPixelFormat> pixelFormatCalls() const;
    long wantsMatchingFormatCalls() const;  // "PF Utility Suite" 4 calls

    // For the host's callbacks (EffectHost.cpp and the suites).
    struct Internal;

private:
    PF_InData makeInData() const;
    PF_Err sendSetupCommand(PF_Cmd cmd, PF_OutData& out);
    // Sends cmd with a copy of the parameter list and takes back what the
    // effect changed in it.
    PF_Err runCommand(PF_Cmd cmd, void* extra, PF_LayerDef* output, PF_OutData& out);
    PF_Err updateParamsUIIfAsked();
    void valueChanged(PF_ParamIndex index);
    PF_Err updateParamUI(PF_ParamIndex index, const PF_ParamDef& def) override;
    void setDown() noexcept;
    std::string globalSetupMismatch() const;

    const PluginModule& module_;
    Host& host_;
    EffectHostOptions options_;
    HostFaults faults_;

    std::vector<EffectParam> params_;
    A_long reportedParams_ = 0;
    long addParamCalls_ = 0;
    long registerUiCalls_ = 0;
    PF_CustomUIInfo customUi_{};

    mutable std::mutex valuesMutex_;
    std::vector<PF_ParamDef> values_;  // by index; values_[0] the input layer
    long updateParamUiCalls_ = 0;      // guarded by valuesMutex_

    mutable std::mutex recordsMutex_;
    std::vector<PrPixelFormat> pixelFormatCalls_;
    long wantsMatchingFormatCalls_ = 0;

    PF_Handle sequenceData_ = nullptr;
    PF_OutData lastOut_{};
    PF_OutFlags globalOutFlags_ = 0;
    PF_OutFlags2 globalOutFlags2_ = 0;
    A_u_long globalVersion_ = 0;
    TickClock clock_;
    bool globalSetUp_ = false;
    bool sequenceSetUp_ = false;
};

}  // namespace host
}  // namespace vorlith
