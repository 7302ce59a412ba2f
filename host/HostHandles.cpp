// The host's memory handles: see HostHandles.h.
#include "HostHandles.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace vorlith {
namespace host {

namespace {

// A_HandleSize is passed to memcpy as a size_t in resize, and this check keeps that cast from
// cutting the size short.
static_assert(sizeof(std::size_t) >= sizeof(A_HandleSize), "a handle's size fits in size_t");

// Host sets this through setActive and every C callback reads it. The release store and acquire
// load make a store built on one thread fully visible to a render thread that sees the pointer.
std::atomic<HandleStore*> g_activeStore{nullptr};

// A zero-filled block of at least one byte, so that even an empty handle has
// a block to point at; null when out of memory.
void* allocateBlock(A_HandleSize size)
{
    // Asking for at least one byte makes a null result mean only "out of memory", never "size 0".
    // A handle of size 0 gets a one-byte block while its recorded size stays 0.
    return std::calloc(std::max<A_HandleSize>(size, 1), 1);
}

// The C callbacks: each acts on the active store, and does nothing without one.
PF_Handle NewHandle(A_HandleSize size)
{
    HandleStore* store = HandleStore::active();
    return store ? store->newHandle(size) : nullptr;
}

void* LockHandle(PF_Handle handle)
{
    HandleStore* store = HandleStore::active();
    return store ? store->lock(handle) : nullptr;
}

void UnlockHandle(PF_Handle handle)
{
    if (HandleStore* store = HandleStore::active()) {
        store->unlock(handle);
    }
}

void DisposeHandle(PF_Handle handle)
{
    if (HandleStore* store = HandleStore::active()) {
        store->dispose(handle);
    }
}

A_HandleSize GetHandleSize(PF_Handle handle)
{
    HandleStore* store = HandleStore::active();
    return store ? store->size(handle) : 0;
}

// Unlike the other callbacks, this one returns PF_Err, so with no active store it reports an error
// instead of doing nothing.
PF_Err ResizeHandle(A_HandleSize newSize, PF_Handle* handleP)
{
    HandleStore* store = HandleStore::active();
    return store ? store->resize(newSize, handleP) : PF_Err(PF_Err_BAD_CALLBACK_PARAM);
}

// Aggregate initialisation is positional, so these six functions must stay in the field order of
// PF_HandleSuite1.
const PF_HandleSuite1 kHandleSuite = {NewHandle, LockHandle, UnlockHandle, DisposeHandle, GetHandleSize, ResizeHandle};

}  // namespace

HandleStore::~HandleStore()
{
    // Only the data blocks need freeing by hand; the Block records go with their unique_ptrs when
    // the map is destroyed.
    for (auto& entry : blocks_) {
        std::free(entry.second->data);
    }
}

HandleStore* HandleStore::active()
{
    return g_activeStore.load(std::memory_order_acquire);
}

void HandleStore::setActive(HandleStore* store)
{
    g_activeStore.store(store, std::memory_order_release);
}

const PF_HandleSuite1* HandleStore::handleSuite()
{
    return &kHandleSuite;
}

void HandleStore::fillHandleCallbacks(PF_UtilCallbacks& utils)
{
    utils.host_new_handle = NewHandle;
    utils.host_lock_handle = LockHandle;
    utils.host_unlock_handle = UnlockHandle;
    utils.host_dispose_handle = DisposeHandle;
    utils.host_get_handle_size = GetHandleSize;
    utils.host_resize_handle = ResizeHandle;
}

// Every caller holds mutex_. Each miss is counted here, so lock, unlock, size and resize all count
// an unknown handle without doing it themselves.
HandleStore::Block* HandleStore::findLocked(PF_Handle handle)
{
    auto it = blocks_.find(handle);
    if (it == blocks_.end()) {
        ++invalidCalls_;
        return nullptr;
    }
    return it->second.get();
}

PF_Handle HandleStore::newHandle(A_HandleSize size)
{
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The always-fail switch is checked first and does not use up a pending count.
        if (newHandlesAlwaysFail_) {
            return nullptr;
        }
        // Each refused call uses up one failure. For example, after failNextNewHandles(2), the
        // first two calls give null and the third allocates.
        if (newHandleFailures_ > 0) {
            --newHandleFailures_;
            return nullptr;
        }
    }
    // Allocate outside the lock: frame-sized blocks take a while to clear.
    auto block = std::make_unique<Block>();
    block->data = allocateBlock(size);
    if (!block->data) {
        return nullptr;
    }
    block->size = size;
    // The handle is the address of the Block's data field. That address does not move when the map
    // rehashes, because the Block lives behind a unique_ptr; so *handle gives the block for as
    // long as the handle lives.
    const PF_Handle handle = &block->data;

    std::lock_guard<std::mutex> guard(mutex_);
    blocks_.emplace(handle, std::move(block));
    return handle;
}

void* HandleStore::lock(PF_Handle handle)
{
    std::lock_guard<std::mutex> guard(mutex_);
    Block* block = findLocked(handle);
    // The lookup comes first so that an unknown handle is still counted while locks are failing. A
    // failed lock leaves the lock count unchanged.
    if (!block || locksFail_) {
        return nullptr;
    }
    ++block->locks;
    return block->data;
}

void HandleStore::unlock(PF_Handle handle)
{
    std::lock_guard<std::mutex> guard(mutex_);
    Block* block = findLocked(handle);
    if (!block) {
        return;
    }
    // The count never goes below zero; an extra unlock is counted as invalid instead.
    if (block->locks == 0) {
        ++invalidCalls_;  // unlocked more often than locked
        return;
    }
    --block->locks;
}

void HandleStore::dispose(PF_Handle handle)
{
    // The record is taken out of the map under the lock and its block is freed outside it. A
    // handle that is still locked is disposed all the same.
    std::unique_ptr<Block> block;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        auto it = blocks_.find(handle);
        if (it == blocks_.end()) {
            ++invalidCalls_;
            return;
        }
        block = std::move(it->second);
        blocks_.erase(it);
    }
    std::free(block->data);
}

A_HandleSize HandleStore::size(PF_Handle handle)
{
    std::lock_guard<std::mutex> guard(mutex_);
    const Block* block = findLocked(handle);
    // This is the size last asked for, not the size allocated: 0 for an empty handle, even though
    // it has one byte.
    return block ? block->size : 0;
}

// The handle stays the same; its block is always a new one, so a pointer kept
// from before the resize is stale (and caught by the address sanitizer).
PF_Err HandleStore::resize(A_HandleSize newSize, PF_Handle* handleP)
{
    // Unlike newHandle, this keeps the lock held while the new block is allocated and copied.
    std::lock_guard<std::mutex> guard(mutex_);
    // A null handleP is looked up as a null handle, so it is counted as invalid and refused.
    Block* block = findLocked(handleP ? *handleP : nullptr);
    if (!block) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    void* data = allocateBlock(newSize);
    if (!data) {
        return PF_Err_OUT_OF_MEMORY;  // the old block is kept as it was
    }
    // Only the bytes both sizes share are copied, and calloc zeroes the rest. Growing from 8 to 12
    // copies 8 bytes and leaves bytes 8 to 11 zero; shrinking from 12 to 4 copies 4.
    std::memcpy(data, block->data, static_cast<std::size_t>(std::min(block->size, newSize)));
    std::free(block->data);
    block->data = data;
    block->size = newSize;
    return PF_Err_NONE;
}

long HandleStore::liveHandles() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return static_cast<long>(blocks_.size());
}

long HandleStore::lockedHandles() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return static_cast<long>(std::count_if(blocks_.begin(), blocks_.end(),
                                           [](const auto& entry) { return entry.second->locks > 0; }));
}

long HandleStore::invalidCalls() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return invalidCalls_;
}

void HandleStore::failNextNewHandles(long count)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // A negative count is treated as 0, and the new count replaces whatever remained of the old
    // one.
    newHandleFailures_ = std::max(count, 0L);
}

void HandleStore::failNewHandlesAlways()
{
    std::lock_guard<std::mutex> guard(mutex_);
    newHandlesAlwaysFail_ = true;
}

void HandleStore::failLocks(bool fail)
{
    std::lock_guard<std::mutex> guard(mutex_);
    locksFail_ = fail;
}

// The counters, including invalidCalls_ and the live blocks, are left as they are.
void HandleStore::resetFailures()
{
    std::lock_guard<std::mutex> guard(mutex_);
    newHandleFailures_ = 0;
    newHandlesAlwaysFail_ = false;
    locksFail_ = false;
}

}  // namespace host
}  // namespace vorlith
