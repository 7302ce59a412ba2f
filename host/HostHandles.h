// The host's memory handles: the blocks behind PF_Handle, as the utility
// callbacks and the "PF Handle Suite" hand them out.
//
// A handle points at the host's pointer to its block, so *handle is the block
// and can be read without locking. Blocks are zero-filled when made and when
// grown. Every operation is thread-safe: render threads allocate at once.
//
// A handle the store does not know (null, disposed, or from another host) is
// never dereferenced: the operation does nothing, gives null, 0 or an error,
// and is counted as an invalid call so tests can see the misuse.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "HostInterface.h"
#include "HostSuites.h"

namespace vorlith {
namespace host {

class Host;

class HandleStore {
public:
    HandleStore() = default;
    ~HandleStore();  // frees whatever is still live

    HandleStore(const HandleStore&) = delete;
    HandleStore& operator=(const HandleStore&) = delete;

    // The operations behind the callbacks of the same names.
    PF_Handle newHandle(A_HandleSize size);       // null when out of memory or told to fail
    void* lock(PF_Handle handle);                 // the block; null when told to fail
    void unlock(PF_Handle handle);
    void dispose(PF_Handle handle);
    A_HandleSize size(PF_Handle handle);          // 0 for an unknown handle
    PF_Err resize(A_HandleSize newSize, PF_Handle* handleP);

    // Counters.
    long liveHandles() const;
    long lockedHandles() const;  // live handles locked more often than unlocked
    long invalidCalls() const;   // calls with an unknown handle, and unbalanced unlocks

    // Failure switches (see Host).
    void failNextNewHandles(long count);
    void failNewHandlesAlways();
    void failLocks(bool fail);
    void resetFailures();

    // The records the host hands out; their functions act on the active store.
    static const PF_HandleSuite1* handleSuite();
    static void fillHandleCallbacks(PF_UtilCallbacks& utils);

    // The store the callbacks use, or null when no host is active.
    static HandleStore* active();

private:
    friend class Host;
    static void setActive(HandleStore* store);

    struct Block {
        void* data = nullptr;  // the handle is &data
        A_HandleSize size = 0;
        long locks = 0;
    };

    Block* findLocked(PF_Handle handle);  // with mutex_ held; counts an unknown handle

    mutable std::mutex mutex_;
    std::unordered_map<PF_Handle, std::unique_ptr<Block>> blocks_;
    long invalidCalls_ = 0;
    long newHandleFailures_ = 0;  // how many coming new-handle calls fail
    bool newHandlesAlwaysFail_ = false;
    bool locksFail_ = false;
};

}  // namespace host
}  // namespace vorlith
