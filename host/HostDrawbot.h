// The host's custom interface: an RGBA canvas standing for the controls
// panel of an effect, the Drawbot suites that draw onto it, "PF Effect
// Custom UI Suite" that hands out its drawing reference, and the draw and
// click events the host sends, timed by the host's own tick clock.
//
// A canvas's context (PF_ContextH) goes into PF_EventExtra::contextH and
// keeps the canvas in its host-private reserved_paneP; its drawing reference, supplier and surface live as long as the canvas.
// Images made from buffers copy the buffer (B, G, R, A, straight alpha) and
// live until ReleaseObject. DrawImage composites an image at its origin
// (rounded to whole pixels) with an opacity, straight alpha "over" the
// canvas, cut to the canvas. A reference that is not a live object of the
// right kind is refused with PF_Err_BAD_CALLBACK_PARAM and counted.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "HostInterface.h"
#include "HostSuites.h"

namespace vorlith {
namespace host {

// The calls a canvas can be told to fail.
enum class DrawbotCall { GetDrawingReference, GetSupplier, GetSurface, NewImageFromBuffer, DrawImage, ReleaseObject };

// One image drawn, as DrawImage received it.
struct DrawnImage {
    int width = 0;
    int height = 0;
    float x = 0.0f;
    float y = 0.0f;
    float opacity = 0.0f;
};

struct DrawbotObject;

class DrawbotCanvas {
public:
    // A canvas of width x height pixels, R, G, B, A straight, all `fill`.
    DrawbotCanvas(int width, int height, const uint8_t fill[4] = nullptr);
    ~DrawbotCanvas();

    DrawbotCanvas(const DrawbotCanvas&) = delete;
    DrawbotCanvas& operator=(const DrawbotCanvas&) = delete;

    PF_ContextH context() { return &context_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& rgba() const { return rgba_; }  // rows top to bottom, 4 bytes a pixel
    const uint8_t* pixel(int x, int y) const { return &rgba_[(std::size_t(y) * width_ + x) * 4]; }

    // What was drawn, and images made and not yet released.
    std::vector<DrawnImage> draws() const;
    long liveImages() const;
    long imagesMade() const;

    // Every call of this kind on the canvas answers err (0 to stop failing).
    void failCall(DrawbotCall call, PF_Err err);

    // For the suites.
    PF_Err failure(DrawbotCall call) const;
    DrawbotObject* drawing() { return drawing_; }
    DrawbotObject* supplier() { return supplier_; }
    DrawbotObject* surface() { return surface_; }
    void composite(const DrawbotObject& image, float x, float y, float opacity);
    void imageMade();
    void imageReleased();

private:
    int width_;
    int height_;
    std::vector<uint8_t> rgba_;
    PF_Context context_;
    DrawbotObject* drawing_;
    DrawbotObject* supplier_;
    DrawbotObject* surface_;

    mutable std::mutex mutex_;
    std::vector<DrawnImage> draws_;
    long liveImages_ = 0;
    long imagesMade_ = 0;
    std::map<DrawbotCall, PF_Err> failures_;
};

// Calls with a reference that is not a live object of the right kind, and
// path calls (the host draws no paths), since the process started.
long drawbotInvalidCalls();

// The suite records the broker hands out.
const PF_EffectCustomUISuite1* effectCustomUISuite1();
const DRAWBOT_DrawbotSuite1* drawbotSuite1();
const DRAWBOT_SupplierSuite1* drawbotSupplierSuite1();
const DRAWBOT_SurfaceSuite2* drawbotSurfaceSuite2();
const DRAWBOT_PathSuite1* drawbotPathSuite1();

// The host's clock for events: ticks (60 a second on the real hosts), a
// 32-bit counter that wraps. Set and advanced by hand, so that a test or a
// host session decides what time a click carries.
class TickClock {
public:
    explicit TickClock(A_u_long start = 0) : now_(start) {}
    A_u_long now() const { return now_; }
    void set(A_u_long ticks) { now_ = ticks; }
    void advance(A_u_long ticks) { now_ += ticks; }

private:
    A_u_long now_;
};

// The events the host sends with PF_Cmd_EVENT. A draw event carries the
// canvas's context, the row's index and the area, with the control area
// `frame` and the title area `titleFrame`; a click carries the clock's time.
PF_EventExtra drawEvent(DrawbotCanvas& canvas, PF_ParamIndex index, PF_EffectArea area, PF_Rect frame,
                        PF_Rect titleFrame);
PF_EventExtra clickEvent(PF_ParamIndex index, const TickClock& clock, PF_EffectArea area = PF_EA_CONTROL);

}  // namespace host
}  // namespace vorlith
