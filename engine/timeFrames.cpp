#include "timeFrames.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// A frame's box in layer coordinates, 64-bit so that no origin and size the
// host may send overflows.
struct Box {
    int64_t left, top, right, bottom;
};

Box boxOf(const PF_LayerDef& frame)
{
    return {frame.origin_x, frame.origin_y, int64_t(frame.origin_x) + frame.width, int64_t(frame.origin_y) + frame.height};
}

bool operator!=(const Box& a, const Box& b)
{
    return a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom;
}

// Whether each of the frame's rows holds its width of pixels (rows may run
// bottom-up, with a negative stride).
template <typename T>
bool rowsHoldTheirPixels(const PF_LayerDef& frame)
{
    const int64_t stride = frame.rowbytes < 0 ? -int64_t(frame.rowbytes) : int64_t(frame.rowbytes);
    return frame.width >= 0 && frame.height >= 0
           && (frame.height <= 1 || stride >= int64_t(frame.width) * 4 * int64_t(sizeof(T)));
}

// Copies a frame into a zero-filled buffer of the union box and returns
// it; null when the buffer cannot be made.
template <typename T>
T* copyIntoBox(const PF_LayerDef& frame, const Box& box)
{
    // A box whose row stride in bytes does not fit the record's 32-bit
    // strides, or whose size does not fit memory, cannot be made (no product
    // may wrap).
    const int64_t unionWidth = box.right - box.left;
    const int64_t unionHeight = box.bottom - box.top;
    if (unionWidth <= 0 || unionHeight <= 0 || unionWidth > INT32_MAX / 4 / int64_t(sizeof(T))
        || uint64_t(unionHeight) > SIZE_MAX / sizeof(T) / 4u / uint64_t(unionWidth))
        return nullptr;
    const size_t elements = size_t(unionWidth) * size_t(unionHeight) * 4u;
    T* buffer = static_cast<T*>(std::calloc(elements, sizeof(T)));
    if (buffer == nullptr)
        return nullptr;

    // Source rows are addressed in bytes: the host's padding need not be a
    // whole number of pixels, nor its rows aligned for T.
    const unsigned char* source = reinterpret_cast<const unsigned char*>(frame.data);
    const int64_t rows = frame.width > 0 ? frame.height : 0;
    for (int64_t row = 0; row < rows; ++row) {
        T* target = buffer + ((frame.origin_y - box.top + row) * unionWidth + (frame.origin_x - box.left)) * 4;
        std::memcpy(target, source + row * int64_t(frame.rowbytes), static_cast<size_t>(frame.width) * 4 * sizeof(T));
    }
    return buffer;
}

}  // namespace

template <typename T>
int PrepareTimeFrames(TimeFrames* frames, int requested, PF_LayerDef* current, PF_LayerDef** others,
                      int timeStepIsZero, T /*tag*/)
{
    requested = std::clamp(requested, 0, 256);
    const int32_t currentStride = current->rowbytes;

    // 1: a zero time step makes every entry the current frame.
    if (timeStepIsZero != 0) {
        for (int i = 0; i < requested; ++i) {
            frames->present[i] = 1;
            frames->data[i] = current->data;
            frames->strides[i] = currentStride;
        }
        frames->needsCopy = 0;
        frames->count = requested;
        return requested;
    }

    // 2: what the host delivered. A delivered frame without pixels ends the
    // gathering: the render draws no ghost frames.
    frames->missingCount = 0;
    frames->needsCopy = 0;
    frames->count = 0;
    // A frame whose rows cannot be read whole counts as not delivered.
    PF_LayerDef* delivered[256];
    for (int i = 0; i < requested; ++i)
        delivered[i] = others[i] != nullptr && rowsHoldTheirPixels<T>(*others[i]) ? others[i] : nullptr;
    others = delivered;
    for (int i = 0; i < requested; ++i) {
        if (others[i] != nullptr) {
            frames->present[i] = 1;
            frames->data[i] = others[i]->data;
            frames->strides[i] = others[i]->rowbytes;
            if (others[i]->data == nullptr)
                return 0;
        } else {
            frames->present[i] = 0;
            frames->missingCount += 1;
        }
    }

    // 3-4: the union of the boxes, and whether any box differs from it.
    Box box = boxOf(*current);
    for (int i = 0; i < requested; ++i) {
        if (others[i] == nullptr)
            continue;
        const Box b = boxOf(*others[i]);
        box = {std::min(box.left, b.left), std::min(box.top, b.top), std::max(box.right, b.right),
               std::max(box.bottom, b.bottom)};
    }
    bool differs = boxOf(*current) != box;
    for (int i = 0; i < requested; ++i)
        differs = differs || (others[i] != nullptr && boxOf(*others[i]) != box);
    frames->needsCopy = differs ? 1 : 0;

    if (differs) {
        // 5: each delivered frame copied into the union box, in its slot.
        int slot = 0;
        for (int k = 0; k < requested; ++k) {
            if (others[k] == nullptr)
                continue;
            T* copy = copyIntoBox<T>(*others[k], box);
            if (copy == nullptr) {
                for (int s = 0; s < slot; ++s)
                    std::free(frames->ownedCopies[s]);
                frames->needsCopy = 0;
                frames->count = 0;
                throw std::bad_alloc();
            }
            frames->ownedCopies[slot] = copy;
            const int64_t unionWidth = box.right - box.left;
            frames->data[slot] =
                copy + ((current->origin_y - box.top) * unionWidth + (current->origin_x - box.left)) * 4;
            frames->strides[slot] = static_cast<int32_t>(unionWidth * 4 * int64_t(sizeof(T)));
            ++slot;
        }
    } else if (frames->missingCount != 0) {
        // 6: close the gaps left by frames the host did not deliver.
        int slot = 0;
        for (int k = 0; k < requested; ++k) {
            if (others[k] == nullptr)
                continue;
            frames->data[slot] = frames->data[k];
            frames->strides[slot] = frames->strides[k];
            ++slot;
        }
    }

    // 7
    frames->count = requested - frames->missingCount;
    return frames->count;
}

template int PrepareTimeFrames<unsigned char>(TimeFrames*, int, PF_LayerDef*, PF_LayerDef**, int, unsigned char);
template int PrepareTimeFrames<unsigned short>(TimeFrames*, int, PF_LayerDef*, PF_LayerDef**, int, unsigned short);
template int PrepareTimeFrames<float>(TimeFrames*, int, PF_LayerDef*, PF_LayerDef**, int, float);

void CleanUpTimeFrames(TimeFrames* frames)
{
    if (frames->needsCopy != 1)
        return;
    for (int i = 0; i < frames->count; ++i)
        std::free(frames->ownedCopies[i]);
    frames->needsCopy = 0;
}
