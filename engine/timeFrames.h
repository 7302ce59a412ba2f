// Ghost frame gathering: lines up to three other frames of the input layer
// with the current frame, so that the render reads each with the current
// frame's width and height.
#pragma once

#include <cstdint>

#include "Host.h"

// The frames gathered for one render. Entries 0 to count - 1 of data and
// strides (and of ownedCopies when needsCopy is 1) are valid; `present` is
// indexed by the position in the request.
struct TimeFrames {
    void* data[256];         // first pixel lined up with the current frame's first pixel
    void* ownedCopies[256];  // buffers made when frames were copied into a common box
    int32_t strides[256];    // row stride in bytes (negative for bottom-up rows)
    int32_t present[256];    // 1 if the host delivered requested frame i
    int32_t missingCount;    // requested frames the host did not deliver
    int32_t needsCopy;       // 1 if the frames were copied into a common box
    int32_t count;           // frames gathered
};

// Gathers `requested` frames (at most 256) from `others` (entries null when
// the host did not deliver them), in request order, into `frames`, and
// returns how many it gathered. With a zero time step every entry is the
// current frame. Frames whose boxes differ from the current frame's are
// copied into zero-filled buffers of the boxes' union. A delivered frame
// without pixels ends the gathering with 0. When a copy buffer cannot be
// made, the copies made so far are freed, the record holds none, and
// std::bad_alloc is thrown (the render then reports out of memory).
// T is the channel type (unsigned char, unsigned short or float); the tag's
// value is not used.
template <typename T>
int PrepareTimeFrames(TimeFrames* frames, int requested, PF_LayerDef* current, PF_LayerDef** others,
                      int timeStepIsZero, T tag);

// Frees the copies made by the last PrepareTimeFrames on the record.
void CleanUpTimeFrames(TimeFrames* frames);
