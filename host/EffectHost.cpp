// An effect instance as a host holds it: set-up commands, the parameter list
// and its values. Frames are in EffectHostFrames.cpp, the callbacks and
// suites in EffectHostCallbacks.cpp.
#include "EffectHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "EffectHostContext.h"

namespace vorlith {
namespace host {

namespace {

// Fixed and angle values are 16.16 fixed point, so 98304 / 65536 gives 1.5 in slider units.
constexpr double kFixedOne = 65536.0;

std::string boundedName(const char* name, std::size_t room)
{
    // strnlen stops at room bytes, so a name that fills its field without a terminator is still
    // read within the field.
    return std::string(name, strnlen(name, room));
}

std::vector<std::string> splitItems(const char* text)
{
    // Items are split on '|' with empty items kept: "A||B" gives "A", "", "B". Empty text gives
    // one empty item, and null gives none.
    std::vector<std::string> items;
    if (text == nullptr) {
        return items;
    }
    std::string item;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '|') {
            items.push_back(item);
            item.clear();
        } else {
            item += *p;
        }
    }
    items.push_back(item);
    return items;
}

// The user's view of a definition: ranges and defaults in the slider's units.
EffectParam describe(const PF_ParamDef& def, PF_ParamIndex index, const std::string& group)
{
    EffectParam p;
    p.index = index;
    p.id = def.uu.id;
    p.name = boundedName(def.name, sizeof def.name);
    p.group = group;
    p.type = def.param_type;
    p.def = def;
    // Fixed and angle ranges are converted from fixed point. A checkbox spans 0..1 and a popup
    // spans 1..num_choices. A colour keeps only its default colour. Other types keep the
    // EffectParam's initial ranges.
    switch (def.param_type) {
    case PF_Param_FIX_SLIDER:
        p.validMin = def.u.fd.valid_min / kFixedOne;
        p.validMax = def.u.fd.valid_max / kFixedOne;
        p.defaultValue = def.u.fd.dephault / kFixedOne;
        p.precision = def.u.fd.precision;
        p.displayFlags = def.u.fd.display_flags;
        break;
    case PF_Param_FLOAT_SLIDER:
        p.validMin = def.u.fs_d.valid_min;
        p.validMax = def.u.fs_d.valid_max;
        p.defaultValue = def.u.fs_d.dephault;
        p.precision = def.u.fs_d.precision;
        p.displayFlags = def.u.fs_d.display_flags;
        break;
    case PF_Param_ANGLE:
        p.validMin = def.u.ad.valid_min / kFixedOne;
        p.validMax = def.u.ad.valid_max / kFixedOne;
        p.defaultValue = def.u.ad.dephault / kFixedOne;
        break;
    case PF_Param_CHECKBOX:
        p.validMin = 0.0;
        p.validMax = 1.0;
        p.defaultValue = def.u.bd.dephault ? 1.0 : 0.0;
        break;
    case PF_Param_POPUP:
        p.validMin = 1.0;
        p.validMax = def.u.pd.num_choices;
        p.defaultValue = def.u.pd.dephault;
        p.popupItems = splitItems(def.u.pd.u.namesptr);
        break;
    case PF_Param_COLOR:
        p.defaultColor = def.u.cd.dephault;
        break;
    default:
        break;
    }
    return p;
}

// x rounded and held inside lo..hi, as a 32-bit value.
A_long roundedInto(double x, double lo, double hi)
{
    // The bounds are A_long values held as doubles, so clamping before the cast keeps the result
    // representable. For example, 2.6 held to 0..1 gives 1.
    return static_cast<A_long>(std::clamp(std::nearbyint(x), lo, hi));
}

// These are the full A_long range, used for an angle whose valid bounds do not form a range.
constexpr double kLongMin = std::numeric_limits<A_long>::min();
constexpr double kLongMax = std::numeric_limits<A_long>::max();

// What failed, with the code and the module's message when it left one.
std::string failureText(const std::string& what, PF_Err err, const PF_OutData& out)
{
    std::string message = what + " with error " + std::to_string(err);
    // Only a non-empty return_msg is appended, read no further than its field.
    if (out.return_msg[0] != '\0') {
        message += ": " + boundedName(out.return_msg, sizeof out.return_msg);
    }
    return message;
}

}  // namespace

EffectHost::EffectHost(const PluginModule& module, Host& host, EffectHostOptions options)
    : module_(module), host_(host), options_(options)
{
    // The time scale and frame duration are checked first, before the module's instance count is
    // touched.
    if (options_.timeScale == 0 || options_.frameDuration <= 0) {
        throw std::invalid_argument("an effect host needs a time scale and a frame duration above 0");
    }
    // Global set-up and the module's parameter registry belong to the loaded
    // module, so it serves one instance at a time.
    if (module_.instances_.fetch_add(1) != 0) {
        module_.instances_.fetch_sub(1);
        throw std::logic_error("plug-in " + module_.path() + " already has an effect instance");
    }
    // Entry 0 stands for the input layer, so the effect's own parameters start at index 1 in both
    // params_ and values_.
    PF_ParamDef layer{};
    layer.param_type = PF_Param_LAYER;
    values_.push_back(layer);
    params_.push_back(describe(layer, 0, ""));

    // Without setUp, no command is sent; the instance holds only the layer entry, and the
    // destructor's setDown sends nothing.
    if (!options_.setUp) {
        return;
    }
    struct Step {
        const char* name;
        PF_Err (EffectHost::*send)();
    };
    // The steps run in this order, and each runs only if the one before it succeeded. The
    // interface update is sent only when global set-up asked for it.
    const Step steps[] = {{"global set-up", &EffectHost::globalSetup},
                          {"parameter set-up", &EffectHost::paramsSetup},
                          {"the interface update after parameter set-up", &EffectHost::updateParamsUIIfAsked},
                          {"sequence set-up", &EffectHost::sequenceSetup}};
    for (const Step& step : steps) {
        const PF_Err err = (this->*step.send)();
        // A throwing constructor gets no destructor call, so setDown and the count release are
        // done here. setDown sends set-down only for what did succeed.
        if (err != PF_Err_NONE) {
            const std::string message = failureText("plug-in " + module_.path() + " failed " + step.name, err, lastOut_);
            setDown();
            module_.instances_.fetch_sub(1);
            throw EffectCommandError(message, err);
        }
    }
    // The property-list comparison runs only after every set-up step succeeded, and a mismatch
    // undoes them just as a failed step does.
    const std::string mismatch = globalSetupMismatch();
    if (!mismatch.empty()) {
        setDown();
        module_.instances_.fetch_sub(1);
        throw std::runtime_error(mismatch);
    }
}

// What global set-up reported against the module's property list (Windows):
// a host that registered the effect from the list relies on its flags and
// version. Empty when they agree or there is no list.
std::string EffectHost::globalSetupMismatch() const
{
    // With no property list, there is nothing to compare and the result is empty.
    if (!module_.propertyList()) {
        return {};
    }
    const PropertyList& list = *module_.propertyList();
    std::string differences;
    // Each differing field adds a clause, joined by "; ", such as "out_flags 0x400 where its
    // property list holds 0x0".
    const auto compare = [&](const char* field, A_u_long reported, A_u_long listed) {
        if (reported != listed) {
            char text[96];
            std::snprintf(text, sizeof text, "%s 0x%x where its property list holds 0x%x", field,
                          static_cast<unsigned>(reported), static_cast<unsigned>(listed));
            differences += (differences.empty() ? "" : "; ") + std::string(text);
        }
    };
    compare("my_version", globalVersion_, list.effectVersion);
    compare("out_flags", static_cast<A_u_long>(globalOutFlags_), static_cast<A_u_long>(list.outFlags));
    compare("out_flags2", static_cast<A_u_long>(globalOutFlags2_), static_cast<A_u_long>(list.outFlags2));
    return differences.empty() ? differences : "plug-in " + module_.path() + " reports at global set-up " + differences;
}

EffectHost::~EffectHost()
{
    // Balances the increment made in the constructor.
    setDown();
    module_.instances_.fetch_sub(1);
}

void EffectHost::setDown() noexcept
{
    // Sequence set-down is also sent when only a block is held, such as one left by a set-up that
    // failed. It comes before global set-down.
    if (sequenceSetUp_ || sequenceData_ != nullptr) {
        sequenceSetdown();
    }
    if (globalSetUp_) {
        globalSetdown();
    }
}

PF_InData EffectHost::makeInData() const
{
    // The host's shared in record is copied, then the fields this instance owns are written over
    // it.
    PF_InData in = *host_.inData();
    Internal::fillInteractCallbacks(in.inter);
    in.version = options_.version;
    in.appl_id = options_.app == HostApp::PremierePro ? PF_FOURCC('P', 'r', 'M', 'r') : PF_FOURCC('F', 'X', 'T', 'C');
    in.num_params = static_cast<A_long>(params_.size());
    // time_step carries one frame duration in time_scale units.
    in.time_step = options_.frameDuration;
    in.time_scale = options_.timeScale;
    in.downsample_x = PF_RationalScale{1, 1};
    in.downsample_y = PF_RationalScale{1, 1};
    in.sequence_data = sequenceData_;
    return in;
}

PF_Err EffectHost::sendSetupCommand(PF_Cmd cmd, PF_OutData& out)
{
    return runCommand(cmd, nullptr, nullptr, out);
}

PF_Err EffectHost::runCommand(PF_Cmd cmd, void* extra, PF_LayerDef* output, PF_OutData& out)
{
    // The context goes out as effect_ref, so callbacks reached during the call find this instance
    // through Internal::setupInstance.
    PF_ProgressInfo context;
    context.setupInstance = this;
    PF_InData in = makeInData();
    in.effect_ref = &context;
    // out is cleared so that no value from an earlier command is read back as this one's.
    out = PF_OutData{};
    // The effect works on a copy: add_param may grow the host's list during
    // the call, and uu of an entry is the effect's to mark changes in.
    std::vector<PF_ParamDef> entries;
    {
        std::lock_guard<std::mutex> guard(valuesMutex_);
        // Only a copy is taken under the lock. The lock is released before the module call because
        // addParam and updateParamUI, reached from inside it, lock the same non-recursive mutex.
        entries = values_;
    }
    std::vector<PF_ParamDef*> array;
    for (PF_ParamDef& def : entries) {
        // Clearing change_flag means only marks the effect makes during this call are taken back.
        def.uu.change_flag = 0;
        array.push_back(&def);
    }
    PF_Err err = PF_Err_NONE;
    {
        const ParamUiBinding binding(&context, *this);
        err = module_.call(cmd, &in, &out, array.data(), output, extra);
    }
    // Values the effect marked as changed become the host's, as with a push.
    {
        std::lock_guard<std::mutex> guard(valuesMutex_);
        // Only entries present in both lists are compared, and index 0, the layer, is skipped. An
        // entry whose type no longer matches is ignored.
        const std::size_t count = std::min(entries.size(), values_.size());
        for (std::size_t i = 1; i < count; ++i) {
            const PF_ParamDef& entry = entries[i];
            if ((entry.uu.change_flag & PF_ChangeFlag_CHANGED_VALUE) != 0 &&
                entry.param_type == values_[i].param_type) {
                // Only the value union is taken back; flags and interface flags change only
                // through updateParamUI.
                values_[i].u = entry.u;
            }
        }
    }
    // Whatever block the module left in the in record stays the instance's
    // (a resize in place may have changed the handle's block, not the handle).
    sequenceData_ = in.sequence_data;
    // lastOut_ keeps the last command's out record for failureText to quote.
    lastOut_ = out;
    return err;
}

// PF_UpdateParamUI: the host takes the entry's interface flags, flags and
// value; the id, name and type stay its own.
PF_Err EffectHost::updateParamUI(PF_ParamIndex index, const PF_ParamDef& def)
{
    std::lock_guard<std::mutex> guard(valuesMutex_);
    // Every call is counted, including rejected ones.
    ++updateParamUiCalls_;
    // The layer at index 0, an index past the list and a definition of another type are all
    // refused, leaving the held entry unchanged.
    if (index <= 0 || static_cast<std::size_t>(index) >= values_.size() ||
        values_[static_cast<std::size_t>(index)].param_type != def.param_type) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    PF_ParamDef& held = values_[static_cast<std::size_t>(index)];
    held.ui_flags = def.ui_flags;
    held.flags = def.flags;
    held.u = def.u;
    return PF_Err_NONE;
}

long EffectHost::updateParamUiCalls() const
{
    std::lock_guard<std::mutex> guard(valuesMutex_);
    return updateParamUiCalls_;
}

bool EffectHost::greyedOut(PF_ParamIndex index) const
{
    // paramDef checks the index and throws std::invalid_argument when it is out of range.
    return (paramDef(index).ui_flags & PF_PUI_DISABLED) != 0;
}

PF_Err EffectHost::globalSetup()
{
    {
        // The format records are reset so that they hold only what this global set-up reports.
        std::lock_guard<std::mutex> guard(recordsMutex_);
        pixelFormatCalls_.clear();
        wantsMatchingFormatCalls_ = 0;
    }
    PF_OutData out{};
    const PF_Err err = sendSetupCommand(PF_Cmd_GLOBAL_SETUP, out);
    // On failure the flags and version are zeroed, so globalSetupMismatch and
    // updateParamsUIIfAsked see nothing from a failed set-up.
    globalSetUp_ = err == PF_Err_NONE;
    globalOutFlags_ = globalSetUp_ ? out.out_flags : 0;
    globalOutFlags2_ = globalSetUp_ ? out.out_flags2 : 0;
    globalVersion_ = globalSetUp_ ? out.my_version : 0;
    return err;
}

PF_Err EffectHost::globalSetdown()
{
    PF_OutData out{};
    const PF_Err err = sendSetupCommand(PF_Cmd_GLOBAL_SETDOWN, out);
    // The module releases a block it is handed here; the host forgets it.
    sequenceData_ = nullptr;
    globalSetUp_ = false;
    return err;
}

PF_Err EffectHost::paramsSetup()
{
    // The lists are cut back to the layer entry, so a repeated parameter set-up starts with a
    // fresh list and fresh counters.
    params_.resize(1);
    values_.resize(1);
    addParamCalls_ = 0;
    registerUiCalls_ = 0;
    customUi_ = PF_CustomUIInfo{};
    reportedParams_ = 0;
    PF_OutData out{};
    const PF_Err err = sendSetupCommand(PF_Cmd_PARAMS_SETUP, out);
    if (err != PF_Err_NONE) {
        return err;
    }
    // The reported count is kept even when it disagrees with the list.
    reportedParams_ = out.num_params;
    // A count that disagrees with what was added would shift every index.
    if (out.num_params != static_cast<A_long>(params_.size())) {
        // The message goes into lastOut_, which runCommand has already set, so failureText in the
        // constructor quotes it.
        std::snprintf(lastOut_.return_msg, sizeof lastOut_.return_msg,
                      "the plug-in reported %d parameters but added %d", static_cast<int>(out.num_params),
                      static_cast<int>(params_.size()));
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
    return PF_Err_NONE;
}

PF_Err EffectHost::sequenceSetup()
{
    PF_OutData out{};
    const PF_Err err = sendSetupCommand(PF_Cmd_SEQUENCE_SETUP, out);
    // A non-null out block replaces the one runCommand read back from the in record; a null one
    // leaves that in place.
    if (out.sequence_data != nullptr) {
        sequenceData_ = out.sequence_data;
    }
    sequenceSetUp_ = err == PF_Err_NONE;
    return err;
}

PF_Err EffectHost::sequenceResetup()
{
    PF_OutData out{};
    const PF_Err err = sendSetupCommand(PF_Cmd_SEQUENCE_RESETUP, out);
    if (out.sequence_data != nullptr) {
        sequenceData_ = out.sequence_data;
    }
    // A successful earlier set-up stays set up even if this re-setup fails.
    sequenceSetUp_ = sequenceSetUp_ || err == PF_Err_NONE;
    return err;
}

PF_Err EffectHost::sequenceFlatten()
{
    PF_OutData out{};
    const PF_Err err = sendSetupCommand(PF_Cmd_SEQUENCE_FLATTEN, out);
    if (out.sequence_data != nullptr) {
        sequenceData_ = out.sequence_data;  // the module disposed the old block
    }
    return err;
}

PF_Err EffectHost::getFlattenedSequenceData(PF_Handle* flat)
{
    // *flat is cleared first, so on failure, or when no new block comes back, the caller sees
    // null.
    if (flat != nullptr) {
        *flat = nullptr;
    }
    PF_OutData out{};
    const PF_Err err = sendSetupCommand(PF_Cmd_GET_FLATTENED_SEQUENCE_DATA, out);
    // Only a block other than the held one is a flattened copy. Without a place to return it, the
    // copy is disposed through the host's utilities.
    if (out.sequence_data != nullptr && out.sequence_data != sequenceData_) {
        if (flat != nullptr) {
            *flat = out.sequence_data;
        } else {
            host_.inData()->utils->host_dispose_handle(out.sequence_data);
        }
    }
    return err;
}

PF_Err EffectHost::sequenceSetdown()
{
    PF_OutData out{};
    const PF_Err err = sendSetupCommand(PF_Cmd_SEQUENCE_SETDOWN, out);
    // Set to null unconditionally, even when set-down failed.
    sequenceData_ = nullptr;  // disposed by the module
    sequenceSetUp_ = false;
    return err;
}

PF_Err EffectHost::sendCommand(PF_Cmd cmd, void* extra, PF_LayerDef* output)
{
    PF_OutData out{};
    return runCommand(cmd, extra, output, out);
}

PF_Err EffectHost::updateParamsUI()
{
    return sendCommand(PF_Cmd_UPDATE_PARAMS_UI);
}

PF_Err EffectHost::updateParamsUIIfAsked()
{
    // The update is sent only when global set-up's out_flags asked for it; otherwise this reports
    // success without calling the module.
    return (globalOutFlags_ & PF_OutFlag_SEND_UPDATE_PARAMS_UI) != 0 ? updateParamsUI() : PF_Err_NONE;
}

PF_Err EffectHost::about()
{
    return sendCommand(PF_Cmd_ABOUT);
}

// A user's change: a supervised parameter's effect hears of it first, then
// the interface is brought up to date.
void EffectHost::valueChanged(PF_ParamIndex index)
{
    // params_ is indexed without checking here, so callers must pass an index they have already
    // checked.
    const EffectParam& p = params_[static_cast<std::size_t>(index)];
    if ((p.def.flags & PF_ParamFlag_SUPERVISE) != 0) {
        PF_UserChangedParamExtra extra{};
        extra.param_index = index;
        // The new value is already held when the effect rejects the change; the error only reports
        // the rejection.
        if (const PF_Err err = sendCommand(PF_Cmd_USER_CHANGED_PARAM, &extra)) {
            throw EffectCommandError(failureText("plug-in " + module_.path() + " answered the change of \"" +
                                                     p.name + "\"", err, lastOut_), err);
        }
    }
    if (const PF_Err err = updateParamsUIIfAsked()) {
        throw EffectCommandError(failureText("plug-in " + module_.path() + " failed the interface update after \"" +
                                                 p.name + "\" changed", err, lastOut_), err);
    }
}

// ----- Interface events -----------------------------------------------------

PF_Err EffectHost::sendEvent(PF_EventExtra& event)
{
    return sendCommand(PF_Cmd_EVENT, &event);
}

PF_Err EffectHost::draw(DrawbotCanvas& canvas, PF_ParamIndex index, PF_EffectArea area, PF_Rect frame,
                        PF_Rect titleFrame, PF_EventOutFlags* outFlags)
{
    PF_EventExtra event = drawEvent(canvas, index, area, frame, titleFrame);
    const PF_Err err = sendEvent(event);
    // The event's out flags are reported whatever the command returned.
    if (outFlags != nullptr) {
        *outFlags = event.evt_out_flags;
    }
    return err;
}

PF_Err EffectHost::click(PF_ParamIndex index, PF_EffectArea area)
{
    PF_EventExtra event = clickEvent(index, clock_, area);
    return sendEvent(event);
}

// ----- Parameters ---------------------------------------------------------

const EffectParam& EffectHost::param(const std::string& name) const
{
    std::vector<const EffectParam*> found;
    for (const EffectParam& p : params_) {
        // The layer and group-end entries are never matched by name.
        if (p.index == 0 || p.type == PF_Param_GROUP_END) {
            continue;
        }
        // A name matches either alone or qualified by its group: both "Blur" and "Edges/Blur" find
        // Blur inside group Edges.
        if (p.name == name || (!p.group.empty() && p.group + "/" + p.name == name)) {
            found.push_back(&p);
        }
    }
    if (found.size() == 1) {
        return *found.front();
    }
    if (found.empty()) {
        throw std::invalid_argument("no parameter named \"" + name + "\"");
    }
    // An ambiguous name lists every match qualified by group, such as "Edges/Blur", "Glow/Blur".
    std::string candidates;
    for (const EffectParam* p : found) {
        candidates += (candidates.empty() ? "\"" : ", \"") + p->group + "/" + p->name + "\"";
    }
    throw std::invalid_argument("parameter name \"" + name + "\" is ambiguous: " + candidates);
}

const EffectParam& EffectHost::paramById(A_long id) const
{
    for (const EffectParam& p : params_) {
        // The first parameter with the id is returned; the layer entry is skipped.
        if (p.index != 0 && p.id == id) {
            return p;
        }
    }
    throw std::invalid_argument("no parameter with id " + std::to_string(id));
}

void EffectHost::setValue(const std::string& name, double value)
{
    setValue(param(name).index, value);
}

void EffectHost::setValue(PF_ParamIndex index, double value)
{
    // Index 0, the layer, takes no value.
    if (index <= 0 || static_cast<std::size_t>(index) >= params_.size()) {
        throw std::invalid_argument("no parameter at index " + std::to_string(index));
    }
    // NaN would pass through std::clamp and then into an integer cast, so it is refused before any
    // value changes.
    if (std::isnan(value)) {
        throw std::invalid_argument("parameter \"" + params_[index].name + "\" cannot take NaN");
    }
    {
        std::lock_guard<std::mutex> guard(valuesMutex_);
        PF_ParamDef& def = values_[static_cast<std::size_t>(index)];
        switch (def.param_type) {
        case PF_Param_FIX_SLIDER:
            // 1.5 becomes 98304 and is then held to the slider's valid range, which is in fixed
            // units.
            def.u.fd.value = roundedInto(value * kFixedOne, def.u.fd.valid_min, def.u.fd.valid_max);
            break;
        case PF_Param_FLOAT_SLIDER:
            // Float sliders are clamped without rounding.
            def.u.fs_d.value = std::clamp(value, double(def.u.fs_d.valid_min), double(def.u.fs_d.valid_max));
            break;
        case PF_Param_ANGLE:
            // An angle without a valid range (both bounds 0) takes any number of turns.
            if (def.u.ad.valid_min < def.u.ad.valid_max) {
                def.u.ad.value = roundedInto(value * kFixedOne, def.u.ad.valid_min, def.u.ad.valid_max);
            } else {
                // Both bounds of 0 fail the test above, so the angle is held only to the A_long
                // range.
                def.u.ad.value = roundedInto(value * kFixedOne, kLongMin, kLongMax);
            }
            break;
        case PF_Param_CHECKBOX:
            // 0.4 becomes 0 and 0.6 becomes 1.
            def.u.bd.value = roundedInto(value, 0.0, 1.0);
            break;
        case PF_Param_POPUP:
            // The upper bound is at least 1, so a popup with no choices still gets the valid range
            // 1..1 that std::clamp needs.
            def.u.pd.value = roundedInto(value, 1.0, std::max<double>(1.0, def.u.pd.num_choices));
            break;
        default:
            // The lock_guard releases the mutex during the throw, and no value has changed.
            throw std::invalid_argument("parameter \"" + params_[index].name + "\" does not take a number");
        }
    }
    // valueChanged runs after the lock is released, because the commands it sends copy values_
    // under the same mutex.
    valueChanged(index);
}

void EffectHost::setColor(const std::string& name, PF_Pixel color)
{
    setColor(param(name).index, color);
}

void EffectHost::setColor(PF_ParamIndex index, PF_Pixel color)
{
    if (index <= 0 || static_cast<std::size_t>(index) >= params_.size()) {
        throw std::invalid_argument("no parameter at index " + std::to_string(index));
    }
    {
        std::lock_guard<std::mutex> guard(valuesMutex_);
        PF_ParamDef& def = values_[static_cast<std::size_t>(index)];
        if (def.param_type != PF_Param_COLOR) {
            throw std::invalid_argument("parameter \"" + params_[index].name + "\" is not a colour");
        }
        // Colours are stored as given, with no clamping.
        def.u.cd.value = color;
    }
    valueChanged(index);
}

void EffectHost::setChoice(const std::string& name, const std::string& item)
{
    const EffectParam& p = param(name);
    if (p.type != PF_Param_POPUP) {
        throw std::invalid_argument("parameter \"" + name + "\" is not a popup");
    }
    // Items are numbered from 1, so the second item sets the value 2.
    const auto it = std::find(p.popupItems.begin(), p.popupItems.end(), item);
    if (it == p.popupItems.end()) {
        throw std::invalid_argument("parameter \"" + name + "\" has no item \"" + item + "\"");
    }
    setValue(p.index, double(it - p.popupItems.begin() + 1));
}

double EffectHost::value(PF_ParamIndex index) const
{
    // A copy taken under the lock, so the value read cannot change while it is converted.
    const PF_ParamDef def = paramDef(index);
    switch (def.param_type) {
    case PF_Param_FIX_SLIDER:
        return def.u.fd.value / kFixedOne;
    case PF_Param_FLOAT_SLIDER:
        return def.u.fs_d.value;
    case PF_Param_ANGLE:
        return def.u.ad.value / kFixedOne;
    case PF_Param_CHECKBOX:
        return def.u.bd.value;
    case PF_Param_POPUP:
        return def.u.pd.value;
    default:
        throw std::invalid_argument("parameter at index " + std::to_string(index) + " has no number");
    }
}

PF_Pixel EffectHost::color(PF_ParamIndex index) const
{
    const PF_ParamDef def = paramDef(index);
    if (def.param_type != PF_Param_COLOR) {
        throw std::invalid_argument("parameter at index " + std::to_string(index) + " is not a colour");
    }
    return def.u.cd.value;
}

PF_ParamDef EffectHost::paramDef(PF_ParamIndex index) const
{
    std::lock_guard<std::mutex> guard(valuesMutex_);
    // Unlike the setters, this accepts index 0, the layer.
    if (index < 0 || static_cast<std::size_t>(index) >= values_.size()) {
        throw std::invalid_argument("no parameter at index " + std::to_string(index));
    }
    return values_[static_cast<std::size_t>(index)];
}

std::vector<PrPixelFormat> EffectHost::pixelFormatCalls() const
{
    std::lock_guard<std::mutex> guard(recordsMutex_);
    return pixelFormatCalls_;
}

long EffectHost::wantsMatchingFormatCalls() const
{
    std::lock_guard<std::mutex> guard(recordsMutex_);
    return wantsMatchingFormatCalls_;
}

// ----- What the callbacks of set-up commands change ------------------------

EffectHost* EffectHost::Internal::setupInstance(PF_ProgPtr effect_ref)
{
    // A null reference yields no instance.
    return effect_ref != nullptr ? effect_ref->setupInstance : nullptr;
}

// add_param: the host keeps its own copy of each definition, with the group
// it stands in, and appends it to the list (index -1, or the next index).
PF_Err EffectHost::Internal::addParam(EffectHost& instance, PF_ParamIndex index, const PF_ParamDef& def)
{
    // Every call is counted, including refused ones. The call whose zero-based number equals
    // refuseAddParamAt returns the configured error and adds nothing.
    const long call = instance.addParamCalls_++;
    if (call == instance.faults_.refuseAddParamAt) {
        return instance.faults_.refuseAddParamWith;
    }
    const auto next = static_cast<PF_ParamIndex>(instance.params_.size());
    // -1 means append; any other index must be exactly the next one.
    if (index != -1 && index != next) {
        return PF_Err_INVALID_INDEX;
    }
    // Open groups are tracked as a stack, so a parameter belongs to the innermost open group. An
    // unmatched group end is ignored.
    std::vector<std::string> groups;
    for (const EffectParam& p : instance.params_) {
        if (p.type == PF_Param_GROUP_START) {
            groups.push_back(p.name);
        } else if (p.type == PF_Param_GROUP_END && !groups.empty()) {
            groups.pop_back();
        }
    }
    const std::string group = groups.empty() ? std::string() : groups.back();
    std::lock_guard<std::mutex> guard(instance.valuesMutex_);
    // The new parameter takes the next index, so params_ and values_ stay the same length and
    // share indexes.
    instance.params_.push_back(describe(def, next, group));
    instance.values_.push_back(def);
    return PF_Err_NONE;
}

PF_Err EffectHost::Internal::registerUi(EffectHost& instance, const PF_CustomUIInfo& info)
{
    ++instance.registerUiCalls_;
    instance.customUi_ = info;
    // The description is kept whatever registerUiWith returns, and that configured result goes
    // back to the effect.
    return instance.faults_.registerUiWith;
}

void EffectHost::Internal::recordPixelFormatCall(EffectHost& instance, PrPixelFormat format)
{
    std::lock_guard<std::mutex> guard(instance.recordsMutex_);
    instance.pixelFormatCalls_.push_back(format);
}

void EffectHost::Internal::recordWantsMatchingFormat(EffectHost& instance)
{
    std::lock_guard<std::mutex> guard(instance.recordsMutex_);
    ++instance.wantsMatchingFormatCalls_;
}

bool EffectHost::Internal::wantsMatchingFormat(const EffectHost& instance)
{
    std::lock_guard<std::mutex> guard(instance.recordsMutex_);
    // True once the effect has asked at least once since the last global set-up.
    return instance.wantsMatchingFormatCalls_ > 0;
}

}  // namespace host
}  // namespace vorlith
