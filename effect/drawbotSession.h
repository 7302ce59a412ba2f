// One drawing into the host's interface with the Drawbot suites: the suites,
// the event's drawing reference, its supplier and surface, and images drawn
// from pixel buffers. Shared by the banner and the custom controls.
#pragma once

#include "Host.h"

class DrawbotSession {
public:
    // Acquires the Drawbot suites, the event's drawing reference (through
    // "PF Effect Custom UI Suite", released at once), its supplier and its
    // surface; each step only while the ones before succeeded.
    DrawbotSession(PF_InData* in_data, PF_OutData* out_data, const PF_EventExtra* extra);
    // Releases what finish() has not.
    ~DrawbotSession();

    DrawbotSession(const DrawbotSession&) = delete;
    DrawbotSession& operator=(const DrawbotSession&) = delete;

    // Draws width x height pixels (B, G, R, A, straight, width * 4 bytes a
    // row) at (left, top) with opacity 1, then releases the image. Does
    // nothing once an error has occurred.
    void drawImage(int width, int height, const void* pixels, int left, int top);

    PF_Err error() const { return err_; }

    // Releases the suites; returns the first error of the whole drawing.
    PF_Err finish();

private:
    void keep(PF_Err err);

    PF_InData* in_data_;
    PF_OutData* out_data_;
    DRAWBOT_Suites suites_{};
    DRAWBOT_SupplierRef supplier_ = nullptr;
    DRAWBOT_SurfaceRef surface_ = nullptr;
    PF_Err err_ = PF_Err_NONE;
    bool finished_ = false;
};
