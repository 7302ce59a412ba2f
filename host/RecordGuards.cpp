// Guard bytes around the records a host hands a module: see RecordGuards.h.
#include "RecordGuards.h"

namespace vorlith {
namespace host {

// The block is laid out as band, record, band; a record of size 0 leaves the two bands next to
// each other.
GuardedBlock::GuardedBlock(const void* record, std::size_t size, const char* name)
    : bytes_(new unsigned char[kBand + size + kBand]), size_(size), name_(name)
{
    std::memset(bytes_.get(), kPattern, kBand);
    std::memcpy(bytes_.get() + kBand, record, size);
    std::memset(bytes_.get() + kBand + size, kPattern, kBand);
}

// The record is copied back before the bands are checked, so the caller gets the module's writes
// even when the check fails. A byte that differs in either band fails it.
bool GuardedBlock::restore(void* record) const
{
    if (record != nullptr) {
        std::memcpy(record, bytes_.get() + kBand, size_);
    }
    for (std::size_t i = 0; i < kBand; ++i) {
        if (bytes_[i] != kPattern || bytes_[kBand + size_ + i] != kPattern) {
            return false;
        }
    }
    return true;
}

// extra_ starts as the caller's pointer, so any command without a case below passes its extra
// record unguarded.
CommandRecords::CommandRecords(PF_Cmd cmd, PF_InData* inData, PF_OutData* outData, PF_ParamDef** params,
                               void* extra)
    : extra_(extra)
{
    inData_ = guard(inData, "PF_InData");
    outData_ = guard(outData, "PF_OutData");
    // The parameter count comes from the caller's in record, so there is no array to guard without
    // one.
    if (params != nullptr && inData != nullptr) {
        for (A_long i = 0; i < inData->num_params; ++i) {
            params_.push_back(guard(params[i], "PF_ParamDef"));
        }
    }
    if (extra == nullptr) {
        return;
    }
    // The extra record, and the records it points at, by command.
    switch (cmd) {
    case PF_Cmd_SMART_PRE_RENDER: {
        // The guarded head's pointer fields are replaced with pointers to guarded copies, so the
        // module sees only guarded records.
        auto* pre = guard(static_cast<PF_PreRenderExtra*>(extra), "PF_PreRenderExtra", false);
        pre->input = guard(pre->input, "PF_PreRenderInput");
        pre->output = guard(pre->output, "PF_PreRenderOutput");
        pre->cb = guard(pre->cb, "PF_PreRenderCallbacks");
        extra_ = pre;
        break;
    }
    case PF_Cmd_SMART_RENDER: {
        auto* render = guard(static_cast<PF_SmartRenderExtra*>(extra), "PF_SmartRenderExtra", false);
        render->input = guard(render->input, "PF_SmartRenderInput");
        render->cb = guard(render->cb, "PF_SmartRenderCallbacks");
        extra_ = render;
        break;
    }
    case PF_Cmd_EVENT:
        extra_ = guard(static_cast<PF_EventExtra*>(extra), "PF_EventExtra");
        break;
    case PF_Cmd_USER_CHANGED_PARAM:
        extra_ = guard(static_cast<PF_UserChangedParamExtra*>(extra), "PF_UserChangedParamExtra");
        break;
    default:
        break;
    }
}

// Every entry is restored, even after a failure. The names follow the order in which the records
// were guarded.
std::vector<std::string> CommandRecords::restore()
{
    std::vector<std::string> touched;
    for (const Entry& entry : entries_) {
        if (!entry.block->restore(entry.original)) {
            touched.push_back(entry.block->name());
        }
    }
    return touched;
}

}  // namespace host
}  // namespace vorlith
