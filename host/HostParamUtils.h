// The host's "PF Param Utils Suite" 3: PF_UpdateParamUI takes the new state
// of a parameter entry (interface flags, flags and value) into the host's
// copy of the parameter list.
//
// The suite receives the command's effect_ref; a ParamUiBinding routes the
// calls made with one effect_ref to one ParamUiTarget for as long as it
// lives. A call with an effect_ref nothing is bound to is answered 0 and
// counted: the host that sent that command handed the effect its own
// entries, which already hold the new state. A null definition is refused
// with PF_Err_BAD_CALLBACK_PARAM.
#pragma once

#include <mutex>
#include <vector>

#include "HostInterface.h"
#include "HostSuites.h"

namespace vorlith {
namespace host {

class ParamUiTarget {
public:
    virtual ~ParamUiTarget() = default;
    // Takes def's state into the parameter at index; a host error code.
    virtual PF_Err updateParamUI(PF_ParamIndex index, const PF_ParamDef& def) = 0;
};

class ParamUiBinding {
public:
    ParamUiBinding(PF_ProgPtr effect_ref, ParamUiTarget& target);
    ~ParamUiBinding();

    ParamUiBinding(const ParamUiBinding&) = delete;
    ParamUiBinding& operator=(const ParamUiBinding&) = delete;

private:
    PF_ProgPtr ref_;
};

// A host's copy of one instance's parameter list, by index (index 0 the
// input layer). An update of an index outside the list, of the input layer,
// or with a definition of another parameter type is refused with
// PF_Err_BAD_CALLBACK_PARAM and changes nothing. Thread-safe.
class HostParamList : public ParamUiTarget {
public:
    explicit HostParamList(std::vector<PF_ParamDef> params = {}) : params_(std::move(params)) {}

    PF_Err updateParamUI(PF_ParamIndex index, const PF_ParamDef& def) override;

    // The copy and what the effect pushed.
    std::vector<PF_ParamDef> params() const;
    PF_ParamDef param(PF_ParamIndex index) const;
    void setParams(std::vector<PF_ParamDef> params);
    long updateCalls() const;                  // all calls, refused and failed ones included
    std::vector<PF_ParamIndex> updated() const;  // indices taken, in order

    // The update call with this 0-based number (and every later one while
    // failAll) answers err without taking anything.
    void failUpdateAt(long call, PF_Err err, bool failAll = false);

private:
    mutable std::mutex mutex_;
    std::vector<PF_ParamDef> params_;
    std::vector<PF_ParamIndex> updated_;
    long calls_ = 0;
    long failAt_ = -1;
    bool failAll_ = false;
    PF_Err failWith_ = PF_Err_NONE;
};

// Calls with an effect_ref nothing was bound to, since the process started.
long unboundParamUiCalls();

// The suite record the broker hands out.
const PF_ParamUtilsSuite3* paramUtilsSuite3();

}  // namespace host
}  // namespace vorlith
