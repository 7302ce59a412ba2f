// Guard bytes around the records a host hands a module. Each record goes
// into a heap block of its own with a band of known bytes before and after
// it; once the module returns, the host copies the record back and checks the
// bands. A module whose idea of a record is larger than the host's writes
// into a band (and, in an AddressSanitizer build, a read past the record is
// caught at the block's end).
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "HostInterface.h"

namespace vorlith {
namespace host {

class GuardedBlock {
public:
    static constexpr std::size_t kBand = 64;
    static constexpr unsigned char kPattern = 0xA5;

    GuardedBlock(const void* record, std::size_t size, const char* name);

    void* record() { return bytes_.get() + kBand; }
    // The record's bytes back into `record` (when given); false when a band
    // was touched.
    bool restore(void* record) const;
    const char* name() const { return name_; }

private:
    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t size_;
    const char* name_;
};

// The records of one command: the in and out records, each parameter of the
// array, and the command's extra record with the records it points at.
class CommandRecords {
public:
    CommandRecords(PF_Cmd cmd, PF_InData* inData, PF_OutData* outData, PF_ParamDef** params, void* extra);

    PF_InData* inData() { return inData_; }
    PF_OutData* outData() { return outData_; }
    PF_ParamDef** params() { return params_.empty() ? nullptr : params_.data(); }
    void* extra() { return extra_; }

    // Copies every record back where the caller had it; the names of the
    // records whose bands the module touched (empty when none).
    std::vector<std::string> restore();

private:
    // A guarded copy of *record (null for null). A record that only points at
    // others (an extra's head) is checked but not copied back, so the caller's
    // keeps pointing at the caller's own records.
    template <typename T>
    T* guard(T* record, const char* name, bool copyBack = true)
    {
        if (record == nullptr) {
            return nullptr;
        }
        entries_.push_back(Entry{copyBack ? record : nullptr, std::make_unique<GuardedBlock>(record, sizeof(T), name)});
        return static_cast<T*>(entries_.back().block->record());
    }

    struct Entry {
        void* original;  // where the record is copied back; null: not copied back
        std::unique_ptr<GuardedBlock> block;
    };
    std::vector<Entry> entries_;
    PF_InData* inData_ = nullptr;
    PF_OutData* outData_ = nullptr;
    std::vector<PF_ParamDef*> params_;
    void* extra_ = nullptr;
};

}  // namespace host
}  // namespace vorlith
