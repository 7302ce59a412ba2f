// The host's custom interface: see HostDrawbot.h.
#include "HostDrawbot.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <set>

namespace vorlith {
namespace host {

// Every Drawbot reference the host hands out points at one of these.
struct DrawbotObject {
    // Drawing, supplier and surface are made once per canvas; only images are created and released
    // by the effect.
    enum class Kind { Drawing, Supplier, Surface, Image };
    Kind kind;
    // The canvas the object belongs to; DrawImage refuses to mix objects of two canvases.
    DrawbotCanvas* canvas;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;  // images: B, G, R, A straight, width * 4 bytes a row
};

}  // namespace host
}  // namespace vorlith

// The opaque Drawbot object is the host's object.
struct DRAWBOT_OpaqueObject : vorlith::host::DrawbotObject {
};

namespace vorlith {
namespace host {

namespace {

// g_objects is shared by every canvas and guarded by g_objectsMutex; g_invalidCalls counts
// rejected references across all canvases.
std::mutex g_objectsMutex;
std::set<const DrawbotObject*> g_objects;  // live objects, for checking references
std::atomic<long> g_invalidCalls{0};

// Registers the object under the lock so lookup accepts references to it from then on.
DRAWBOT_OpaqueObject* newObject(DrawbotObject::Kind kind, DrawbotCanvas* canvas)
{
    auto* object = new DRAWBOT_OpaqueObject;
    object->kind = kind;
    object->canvas = canvas;
    std::lock_guard<std::mutex> guard(g_objectsMutex);
    g_objects.insert(object);
    return object;
}

// The object leaves the registry before it is freed, so lookups no longer accept its reference.
void deleteObject(DrawbotObject* object)
{
    {
        std::lock_guard<std::mutex> guard(g_objectsMutex);
        g_objects.erase(object);
    }
    delete static_cast<DRAWBOT_OpaqueObject*>(object);
}

// The live object behind ref when it is of the kind, else null (counted).
DrawbotObject* lookup(DRAWBOT_ObjectRef ref, DrawbotObject::Kind kind)
{
    // A reference counts as valid only while registered and of the expected kind; anything else
    // bumps g_invalidCalls and yields null.
    std::lock_guard<std::mutex> guard(g_objectsMutex);
    const auto found = g_objects.find(ref);
    if (found == g_objects.end() || (*found)->kind != kind) {
        ++g_invalidCalls;
        return nullptr;
    }
    return ref;
}

// reserved_paneP is the canvas the DrawbotCanvas constructor stored in its own context; a null
// context, pane or out-pointer is counted as invalid.
PF_Err GetDrawingReference(const PF_ContextH contextH, DRAWBOT_DrawRef* referenceP0)
{
    if (contextH == nullptr || contextH->reserved_paneP == nullptr || referenceP0 == nullptr) {
        ++g_invalidCalls;
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    DrawbotCanvas* canvas = static_cast<DrawbotCanvas*>(contextH->reserved_paneP);
    // An injected failure returns its error before the out-pointer is written.
    if (const PF_Err err = canvas->failure(DrawbotCall::GetDrawingReference))
        return err;
    *referenceP0 = static_cast<DRAWBOT_OpaqueObject*>(canvas->drawing());
    return PF_Err_NONE;
}

// Only a bad drawing reference is counted; a null out-pointer with a good reference is refused
// uncounted.
PF_Err GetSupplier(DRAWBOT_DrawRef in_drawbot_ref, DRAWBOT_SupplierRef* out_supplierP)
{
    DrawbotObject* drawing = lookup(in_drawbot_ref, DrawbotObject::Kind::Drawing);
    if (drawing == nullptr || out_supplierP == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    // Failures are injected only after the reference checks, so an invalid reference reports
    // PF_Err_BAD_CALLBACK_PARAM even with a failure set.
    if (const PF_Err err = drawing->canvas->failure(DrawbotCall::GetSupplier))
        return err;
    *out_supplierP = static_cast<DRAWBOT_OpaqueObject*>(drawing->canvas->supplier());
    return PF_Err_NONE;
}

PF_Err GetSurface(DRAWBOT_DrawRef in_drawbot_ref, DRAWBOT_SurfaceRef* out_surfaceP)
{
    DrawbotObject* drawing = lookup(in_drawbot_ref, DrawbotObject::Kind::Drawing);
    if (drawing == nullptr || out_surfaceP == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (const PF_Err err = drawing->canvas->failure(DrawbotCall::GetSurface))
        return err;
    *out_surfaceP = static_cast<DRAWBOT_OpaqueObject*>(drawing->canvas->surface());
    return PF_Err_NONE;
}

PF_Err NewImageFromBuffer(DRAWBOT_SupplierRef in_supplier_ref, int in_width, int in_height, int in_row_bytes,
                          DRAWBOT_PixelLayout in_pl, const void* in_dataP, DRAWBOT_ImageRef* out_imageP)
{
    DrawbotObject* supplier = lookup(in_supplier_ref, DrawbotObject::Kind::Supplier);
    if (supplier == nullptr || out_imageP == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    DrawbotCanvas* canvas = supplier->canvas;
    if (const PF_Err err = canvas->failure(DrawbotCall::NewImageFromBuffer))
        return err;
    // Accepts only straight 32-bit BGRA, 1 to 65536 pixels a side, and rows of at least width * 4
    // bytes; a 10-pixel row needs 40 bytes, and any bytes beyond are skipped as padding. These
    // refusals are not counted.
    if (in_pl != kDRAWBOT_PixelLayout_32BGRA_Straight || in_dataP == nullptr || in_width <= 0 || in_height <= 0 ||
        in_width > 65536 || in_height > 65536 || in_row_bytes < in_width * 4)
        return PF_Err_BAD_CALLBACK_PARAM;
    DRAWBOT_OpaqueObject* image = newObject(DrawbotObject::Kind::Image, canvas);
    image->width = in_width;
    image->height = in_height;
    // Stored tightly packed: each row copies width * 4 bytes from source offset y * in_row_bytes.
    image->bgra.resize(std::size_t(in_width) * in_height * 4);
    for (int y = 0; y < in_height; ++y)
        std::memcpy(&image->bgra[std::size_t(y) * in_width * 4],
                    static_cast<const uint8_t*>(in_dataP) + std::size_t(y) * in_row_bytes, std::size_t(in_width) * 4);
    // Counted only once the image exists, so refused requests leave liveImages and imagesMade
    // unchanged.
    canvas->imageMade();
    *out_imageP = image;
    return PF_Err_NONE;
}

// Releasing a drawing, supplier or surface reference fails the kind check and is counted as
// invalid.
PF_Err ReleaseObject(DRAWBOT_ObjectRef in_obj_ref)
{
    // Only images are the caller's to release.
    DrawbotObject* image = lookup(in_obj_ref, DrawbotObject::Kind::Image);
    if (image == nullptr)
        return PF_Err_BAD_CALLBACK_PARAM;
    DrawbotCanvas* canvas = image->canvas;
    if (const PF_Err err = canvas->failure(DrawbotCall::ReleaseObject))
        return err;
    // After deletion the reference is unregistered, so further use of it is rejected by lookup.
    canvas->imageReleased();
    deleteObject(image);
    return PF_Err_NONE;
}

PF_Err DrawImage(DRAWBOT_SurfaceRef in_surface_ref, DRAWBOT_ImageRef in_imageRef, const DRAWBOT_PointF32* in_originP,
                 float in_alpha)
{
    // Both lookups run first, so one call with two bad references adds two to the invalid count.
    DrawbotObject* surface = lookup(in_surface_ref, DrawbotObject::Kind::Surface);
    DrawbotObject* image = lookup(in_imageRef, DrawbotObject::Kind::Image);
    if (surface == nullptr || image == nullptr || in_originP == nullptr || image->canvas != surface->canvas)
        return PF_Err_BAD_CALLBACK_PARAM;
    if (const PF_Err err = surface->canvas->failure(DrawbotCall::DrawImage))
        return err;
    surface->canvas->composite(*image, in_originP->x, in_originP->y, in_alpha);
    return PF_Err_NONE;
}

// Every path function lands here: no path is ever created, so each call is refused and counted.
PF_Err PathCall()
{
    ++g_invalidCalls;
    return PF_Err_BAD_CALLBACK_PARAM;
}
PF_Err MoveTo(DRAWBOT_PathRef, float, float) { return PathCall(); }
PF_Err LineTo(DRAWBOT_PathRef, float, float) { return PathCall(); }
PF_Err BezierTo(DRAWBOT_PathRef, const DRAWBOT_PointF32*, const DRAWBOT_PointF32*, const DRAWBOT_PointF32*)
{
    return PathCall();
}
PF_Err AddRect(DRAWBOT_PathRef, const DRAWBOT_RectF32*) { return PathCall(); }
PF_Err AddArc(DRAWBOT_PathRef, const DRAWBOT_PointF32*, float, float, float) { return PathCall(); }
PF_Err Close(DRAWBOT_PathRef) { return PathCall(); }

// The suites as the hosts lay them out; the slots this host does not serve
// stay null.
const PF_EffectCustomUISuite1 kCustomUISuite = {GetDrawingReference};
// Aggregate initialisation fills the first two slots in order; the rest are zero.
const DRAWBOT_DrawbotSuite1 kDrawSuite = {GetSupplier, GetSurface};
// Value-initialised to all null, then only the served slots are set by name.
const DRAWBOT_SupplierSuite1 kSupplierSuite = [] {
    DRAWBOT_SupplierSuite1 suite{};
    suite.NewImageFromBuffer = NewImageFromBuffer;
    suite.ReleaseObject = ReleaseObject;
    return suite;
}();
const DRAWBOT_SurfaceSuite2 kSurfaceSuite = [] {
    DRAWBOT_SurfaceSuite2 suite{};
    suite.DrawImage = DrawImage;
    return suite;
}();
const DRAWBOT_PathSuite1 kPathSuite = {MoveTo, LineTo, BezierTo, AddRect, AddArc, Close};

}  // namespace

// Negative sizes clamp to zero and pixels start all zero; the three fixed objects are registered
// against this canvas, and reserved_paneP = this is how GetDrawingReference finds it.
DrawbotCanvas::DrawbotCanvas(int width, int height, const uint8_t fill[4])
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      rgba_(std::size_t(width_) * height_ * 4, 0),
      context_{},
      drawing_(newObject(DrawbotObject::Kind::Drawing, this)),
      supplier_(newObject(DrawbotObject::Kind::Supplier, this)),
      surface_(newObject(DrawbotObject::Kind::Surface, this))
{
    context_.w_type = PF_Window_EFFECT;
    context_.reserved_paneP = this;
    // fill gives the four bytes copied into every pixel, in the R, G, B, A order composite writes.
    if (fill != nullptr)
        for (std::size_t i = 0; i < rgba_.size(); i += 4)
            std::memcpy(&rgba_[i], fill, 4);
}

// Images are gathered under the lock and deleted after it is released, because deleteObject takes
// g_objectsMutex itself.
DrawbotCanvas::~DrawbotCanvas()
{
    // Images the effect left behind go with the canvas.
    std::vector<DrawbotObject*> left;
    {
        std::lock_guard<std::mutex> guard(g_objectsMutex);
        for (const DrawbotObject* object : g_objects)
            if (object->canvas == this && object->kind == DrawbotObject::Kind::Image)
                left.push_back(const_cast<DrawbotObject*>(object));
    }
    for (DrawbotObject* object : left)
        deleteObject(object);
    // The fixed objects go last, after any leftover images.
    deleteObject(surface_);
    deleteObject(supplier_);
    deleteObject(drawing_);
}

std::vector<DrawnImage> DrawbotCanvas::draws() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return draws_;
}

long DrawbotCanvas::liveImages() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return liveImages_;
}

long DrawbotCanvas::imagesMade() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return imagesMade_;
}

// The error is returned by failure() for that call from now on; setting PF_Err_NONE lets the call
// succeed again.
void DrawbotCanvas::failCall(DrawbotCall call, PF_Err err)
{
    std::lock_guard<std::mutex> guard(mutex_);
    failures_[call] = err;
}

PF_Err DrawbotCanvas::failure(DrawbotCall call) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    const auto found = failures_.find(call);
    return found == failures_.end() ? PF_Err_NONE : found->second;
}

// liveImages_ goes back down on release, while imagesMade_ only ever grows.
void DrawbotCanvas::imageMade()
{
    std::lock_guard<std::mutex> guard(mutex_);
    ++liveImages_;
    ++imagesMade_;
}

void DrawbotCanvas::imageReleased()
{
    std::lock_guard<std::mutex> guard(mutex_);
    --liveImages_;
}

// Every call is recorded, even one whose origin is non-finite or beyond 1e6 and so changes no
// pixel.
void DrawbotCanvas::composite(const DrawbotObject& image, float x, float y, float opacity)
{
    std::lock_guard<std::mutex> guard(mutex_);
    draws_.push_back({image.width, image.height, x, y, opacity});
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(opacity) || std::fabs(x) > 1e6f ||
        std::fabs(y) > 1e6f)
        return;
    // The origin rounds to whole pixels and opacity clamps to 0..1; pixels falling outside the
    // canvas are skipped.
    const long left = std::lround(x), top = std::lround(y);
    const float alpha = opacity < 0.0f ? 0.0f : (opacity > 1.0f ? 1.0f : opacity);
    for (int row = 0; row < image.height; ++row) {
        const long cy = top + row;
        if (cy < 0 || cy >= height_)
            continue;
        for (int col = 0; col < image.width; ++col) {
            const long cx = left + col;
            if (cx < 0 || cx >= width_)
                continue;
            const uint8_t* s = &image.bgra[(std::size_t(row) * image.width + col) * 4];
            uint8_t* d = &rgba_[(std::size_t(cy) * width_ + cx) * 4];
            // Straight alpha "over": colours weighted by their alphas.
            const float sa = s[3] / 255.0f * alpha, da = d[3] / 255.0f;
            const float oa = sa + da * (1.0f - sa);
            // The image is BGRA and the canvas RGBA, so bytes 2, 1 and 0 are R, G and B.
            const uint8_t src[3] = {s[2], s[1], s[0]};  // R, G, B
            for (int c = 0; c < 3; ++c) {
                const float value = oa > 0.0f ? (src[c] * sa + d[c] * da * (1.0f - sa)) / oa : 0.0f;
                d[c] = static_cast<uint8_t>(std::lround(std::fmin(255.0f, std::fmax(0.0f, value))));
            }
            // Alpha is stored rounded, so for example oa 0.5 becomes 128.
            d[3] = static_cast<uint8_t>(std::lround(oa * 255.0f));
        }
    }
}

// The total across all canvases since the process started.
long drawbotInvalidCalls()
{
    return g_invalidCalls.load();
}

const PF_EffectCustomUISuite1* effectCustomUISuite1() { return &kCustomUISuite; }
const DRAWBOT_DrawbotSuite1* drawbotSuite1() { return &kDrawSuite; }
const DRAWBOT_SupplierSuite1* drawbotSupplierSuite1() { return &kSupplierSuite; }
const DRAWBOT_SurfaceSuite2* drawbotSurfaceSuite2() { return &kSurfaceSuite; }
const DRAWBOT_PathSuite1* drawbotPathSuite1() { return &kPathSuite; }

PF_EventExtra drawEvent(DrawbotCanvas& canvas, PF_ParamIndex index, PF_EffectArea area, PF_Rect frame,
                        PF_Rect titleFrame)
{
    // Zeroed first so every field the event does not set reads as zero.
    PF_EventExtra extra;
    std::memset(&extra, 0, sizeof extra);
    // Only draw events carry the canvas context, through which the effect reaches
    // GetDrawingReference.
    extra.contextH = canvas.context();
    extra.e_type = PF_Event_DRAW;
    extra.effect_win.index = index;
    extra.effect_win.area = area;
    extra.effect_win.current_frame = frame;
    extra.effect_win.param_title_frame = titleFrame;
    return extra;
}

// A single click at the clock's current time, with no drawing context.
PF_EventExtra clickEvent(PF_ParamIndex index, const TickClock& clock, PF_EffectArea area)
{
    PF_EventExtra extra;
    std::memset(&extra, 0, sizeof extra);
    extra.e_type = PF_Event_DO_CLICK;
    extra.u.do_click.when = clock.now();
    extra.u.do_click.num_clicks = 1;
    extra.effect_win.index = index;
    extra.effect_win.area = area;
    return extra;
}

}  // namespace host
}  // namespace vorlith
