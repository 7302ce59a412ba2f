// The host's "PF Param Utils Suite": see HostParamUtils.h.
#include "HostParamUtils.h"

#include <map>

namespace vorlith {
namespace host {

namespace {

std::mutex g_bindingsMutex;
// Each effect_ref maps to at most one target.
std::map<PF_ProgPtr, ParamUiTarget*> g_bindings;
long g_unboundCalls = 0;

PF_Err UpdateParamUI(PF_ProgPtr effect_ref, PF_ParamIndex param_index, const PF_ParamDef* defP)
{
    // A null definition is refused before the lookup, so it never counts as an unbound call.
    if (defP == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    ParamUiTarget* target = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_bindingsMutex);
        const auto found = g_bindings.find(effect_ref);
        if (found == g_bindings.end()) {
            ++g_unboundCalls;
            // An unbound call still reports success to the effect.
            return PF_Err_NONE;
        }
        target = found->second;
    }
    // The bindings lock is released before the target runs, so the target's own mutex is never
    // taken inside g_bindingsMutex.
    return target->updateParamUI(param_index, *defP);
}

// The suite as the hosts lay it out; the slots this host does not serve stay
// null.
const PF_ParamUtilsSuite3 kParamUtilsSuite3 = [] {
    PF_ParamUtilsSuite3 suite{};
    suite.PF_UpdateParamUI = UpdateParamUI;
    return suite;
}();

}  // namespace

ParamUiBinding::ParamUiBinding(PF_ProgPtr effect_ref, ParamUiTarget& target) : ref_(effect_ref)
{
    std::lock_guard<std::mutex> guard(g_bindingsMutex);
    // A second binding for the same effect_ref replaces the first.
    g_bindings[ref_] = &target;
}

ParamUiBinding::~ParamUiBinding()
{
    std::lock_guard<std::mutex> guard(g_bindingsMutex);
    // The entry is removed by effect_ref, whichever target it points to at that time.
    g_bindings.erase(ref_);
}

PF_Err HostParamList::updateParamUI(PF_ParamIndex index, const PF_ParamDef& def)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // The call number is taken before any check, so refused and failed calls are numbered and
    // counted too.
    const long call = calls_++;
    // For example, failUpdateAt(2, err, true) lets calls 0 and 1 through and makes call 2 and
    // every later call answer err. Without failAll, only call 2 fails.
    if (call == failAt_ || (failAll_ && failAt_ >= 0 && call > failAt_))
        return failWith_;
    // Index 0 and negative indices are refused along with those past the end, and so is a
    // definition whose type differs from the held entry's.
    if (index <= 0 || static_cast<std::size_t>(index) >= params_.size() ||
        params_[static_cast<std::size_t>(index)].param_type != def.param_type)
        return PF_Err_BAD_CALLBACK_PARAM;
    // The host keeps its own id, name and type; it takes what the effect may
    // change.
    PF_ParamDef& held = params_[static_cast<std::size_t>(index)];
    held.ui_flags = def.ui_flags;
    held.flags = def.flags;
    // The value union is copied whole, whichever member the parameter type uses.
    held.u = def.u;
    // Only updates that were taken are recorded here.
    updated_.push_back(index);
    return PF_Err_NONE;
}

std::vector<PF_ParamDef> HostParamList::params() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return params_;
}

PF_ParamDef HostParamList::param(PF_ParamIndex index) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    // at() throws std::out_of_range for an index outside the list.
    return params_.at(static_cast<std::size_t>(index));
}

void HostParamList::setParams(std::vector<PF_ParamDef> params)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // The call count and the list of updated indices are kept across a new list.
    params_ = std::move(params);
}

long HostParamList::updateCalls() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return calls_;
}

std::vector<PF_ParamIndex> HostParamList::updated() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return updated_;
}

void HostParamList::failUpdateAt(long call, PF_Err err, bool failAll)
{
    std::lock_guard<std::mutex> guard(mutex_);
    failAt_ = call;
    failWith_ = err;
    failAll_ = failAll;
}

long unboundParamUiCalls()
{
    std::lock_guard<std::mutex> guard(g_bindingsMutex);
    return g_unboundCalls;
}

const PF_ParamUtilsSuite3* paramUtilsSuite3()
{
    return &kParamUtilsSuite3;
}

}  // namespace host
}  // namespace vorlith
