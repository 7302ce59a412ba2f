#include "extraction.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <opencv2/core/core_c.h>
#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/core/version.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include "trace.h"

namespace {

// Float to int, truncating toward zero; NaN gives 0 and values beyond the
// int range saturate, so a bad factor or value never makes an undefined
// conversion.
int32_t truncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

// The table's largest Sketching Steps and Additional Smoothing. Each pass
// or iteration beyond them repeats work over every contour, and a stored
// project or a host may hand any number, so larger values (and negative
// ones) are taken as the nearest value the table allows, as its slider
// would hold them.
constexpr int32_t kMostSketchingSteps = 4;
constexpr int32_t kMostAdditionalSmoothing = 16;

// The widest smoothing kernel that the table's values ask for at full
// resolution or below: Image Smoothing 20 becomes 19, a kernel of 39,
// grown by 24 on ghost frame 3.
constexpr int32_t kWidestTableKernel = 63;

// The widest Gaussian kernel worth running over a w x h frame: twice its
// larger side, so that every pixel sees the whole frame, and never less
// than the table's own widest, so that no value in its range changes.
int32_t widestKernel(int32_t w, int32_t h)
{
    return std::max<int32_t>(kWidestTableKernel, 2 * std::max(w, h) + 1);
}

struct ImageRelease {
    void operator()(IplImage* image) const { cvReleaseImage(&image); }
};
using ImagePtr = std::unique_ptr<IplImage, ImageRelease>;

ImagePtr makeGreyImage(int32_t width, int32_t height)
{
    ImagePtr image(cvCreateImage(cvSize(width, height), IPL_DEPTH_8U, 1));
    if (!image)
        throw std::bad_alloc();
    return image;
}

// Channel i of the pixel at `pixel`, which need not be aligned for the
// channel type (a host's row padding may be any number of bytes).
template <typename Channel>
inline Channel channelAt(const unsigned char* pixel, int i)
{
    Channel c;
    std::memcpy(&c, pixel + i * sizeof(Channel), sizeof(Channel));
    return c;
}

// Walks the rows of an ARGB source (rows `strideBytes` apart) and a grey
// destination, writing toGrey(red, green, blue) for each of the cols x rows
// pixels; alpha is ignored.
template <typename Channel, typename ToGrey>
void convertRows(IplImage* grey, const void* pixels, int32_t cols, int32_t rows, ptrdiff_t strideBytes, ToGrey toGrey)
{
    const unsigned char* src = static_cast<const unsigned char*>(pixels);
    constexpr ptrdiff_t kPixelBytes = 4 * sizeof(Channel);
    for (int32_t y = 0; y < rows; ++y) {
        const unsigned char* row = src + y * strideBytes;
        unsigned char* dst = reinterpret_cast<unsigned char*>(grey->imageData) + static_cast<ptrdiff_t>(y) * grey->widthStep;
        for (int32_t x = 0; x < cols; ++x) {
            const unsigned char* px = row + x * kPixelBytes;
            dst[x] = toGrey(channelAt<Channel>(px, 1), channelAt<Channel>(px, 2), channelAt<Channel>(px, 3));
        }
    }
}

// OpenCV's vector types with their arithmetic operators, as releases before
// 4.9 have them; later releases convert with the scalar loop alone.
#if CV_SIMD128 && CV_VERSION_MAJOR == 4 && CV_VERSION_MINOR < 9
#define VORLITH_GREY_SIMD 1
#else
#define VORLITH_GREY_SIMD 0
#endif

// The 8-bit rows: (R + G + B) / 3 truncated. The division is a 16-bit
// multiply-high by 21846, exact for every sum up to 765; sixteen pixels at a
// time are split into their channels with OpenCV's portable vector types.
inline unsigned char grey8(uint32_t sum)
{
    return static_cast<unsigned char>((sum * 21846u) >> 16);
}

void convertRows8(IplImage* grey, const void* pixels, int32_t cols, int32_t rows, ptrdiff_t strideBytes)
{
    const unsigned char* src = static_cast<const unsigned char*>(pixels);
    for (int32_t y = 0; y < rows; ++y) {
        const unsigned char* row = src + y * strideBytes;
        unsigned char* dst = reinterpret_cast<unsigned char*>(grey->imageData) + static_cast<ptrdiff_t>(y) * grey->widthStep;
        int32_t x = 0;
#if VORLITH_GREY_SIMD
        const cv::v_uint16x8 third = cv::v_setall_u16(21846);
        for (; x + 16 <= cols; x += 16) {
            cv::v_uint8x16 a, r, g, b;
            cv::v_load_deinterleave(row + 4 * x, a, r, g, b);
            cv::v_uint16x8 r0, r1, g0, g1, b0, b1;
            cv::v_expand(r, r0, r1);
            cv::v_expand(g, g0, g1);
            cv::v_expand(b, b0, b1);
            const cv::v_uint16x8 lo = cv::v_mul_hi(r0 + g0 + b0, third);
            const cv::v_uint16x8 hi = cv::v_mul_hi(r1 + g1 + b1, third);
            cv::v_store(dst + x, cv::v_pack(lo, hi));
        }
#endif
        for (; x < cols; ++x) {
            const unsigned char* px = row + 4 * x;  // alpha, red, green, blue
            dst[x] = grey8(uint32_t(px[1]) + px[2] + px[3]);
        }
    }
}

// (R + G + B) * 255 / 98304, truncated: 32768 in all three channels is 255.
// Channels above the host's 32768 are held at white rather than wrapping.
inline unsigned char grey16(uint32_t r, uint32_t g, uint32_t b)
{
    const uint32_t v = (r + g + b) * 255u / 98304u;
    return static_cast<unsigned char>(v > 255u ? 255u : v);
}

// The mean of the channels, clamped to 0..1, times 255 rounded to nearest
// with halves away from zero. A NaN mean (a NaN channel, or +inf meeting
// -inf) counts as black.
inline unsigned char greyFloat(float r, float g, float b)
{
    float v = (r + g + b) / 3.0f;
    if (!(v >= 0.0f))
        v = 0.0f;
    if (v > 1.0f)
        v = 1.0f;
    const float scaled = v * 255.0f;
    const float whole = static_cast<float>(static_cast<int32_t>(scaled));
    return static_cast<unsigned char>(scaled - whole >= 0.5f ? whole + 1.0f : whole);
}

}  // namespace

ExtractionSettings AdaptParameters(ParamValues& params, float downsampleFactor)
{
    const double f = downsampleFactor;
    double resolution = params.resolution * (102.54 - 14.95 * f) / 100.0;
    if (std::isnan(resolution))
        resolution = 100.0;
    params.resolution = std::clamp(resolution, 0.0, 100.0);
    params.imageSmoothing = truncToInt(params.imageSmoothing * (16.95 * f + 2.19) / 20.0);

    ExtractionSettings settings;
    const float detail = static_cast<float>(params.detail);
    settings.detailStep = truncToInt((1.0f - detail / 100.0f) * 24.0f + 1.0f);
    const float resolutionF = static_cast<float>(params.resolution);
    settings.gridDivisor = std::clamp(truncToInt((resolutionF / 100.0f) * -31.0f + 32.0f), 1, 32);
    return settings;
}

bool RetainRoute(const Router& route, int32_t minimumLength, int32_t frame)
{
    return route.length > minimumLength * 0.01 + 0.2 * frame && route.count > 8;
}

Router ResampledCopy(const Router& traced, const ParamValues& params, int32_t frame, int32_t pass)
{
    Router copy(traced);
    copy.closed = true;
    const int32_t n0 = copy.count;
    // In 64 bits: values from a stored project may be anywhere in int's range.
    const int64_t step = int64_t(params.smoothing) + int64_t(pass) * int64_t(params.sketchSmoothing);
    const float s = std::max(1.0f, static_cast<float>(step) + 20.0f * static_cast<float>(frame));
    copy.Normalize(truncToInt(static_cast<float>(n0) / s + 2.0f), 3);
    copy.Normalize(truncToInt(static_cast<float>(n0) * 1.5f), 3);
    copy.CalcLength();
    return copy;
}

void convertImageToGray(IplImage* grey, const void* pixels, int32_t width, int32_t height,
                        int32_t stride, int32_t pixelFormat)
{
    const ptrdiff_t pixelBytes = pixelFormat == PF_PixelFormat_ARGB64 ? 8 : pixelFormat == PF_PixelFormat_ARGB128 ? 16 : 4;
    ConvertRowsToGray(grey, pixels, width, height, stride * pixelBytes, pixelFormat);
}

void ConvertRowsToGray(IplImage* grey, const void* pixels, int32_t width, int32_t height, ptrdiff_t strideBytes,
                       int32_t pixelFormat)
{
    if (grey == nullptr || pixels == nullptr)
        return;
    const int32_t cols = std::min(width, grey->width);
    const int32_t rows = std::min(height, grey->height);
    switch (pixelFormat) {
    case PF_PixelFormat_ARGB32:
        convertRows8(grey, pixels, cols, rows, strideBytes);
        break;
    case PF_PixelFormat_ARGB64:
        convertRows<uint16_t>(grey, pixels, cols, rows, strideBytes, grey16);
        break;
    case PF_PixelFormat_ARGB128:
        convertRows<float>(grey, pixels, cols, rows, strideBytes, greyFloat);
        break;
    default:
        break;
    }
}

void ExtractRoutes(const PF_LayerDef& current, const ParamValues& params,
                   const ExtractionSettings& settings, void* const* ghostData,
                   const int32_t* ghostStrides, int32_t pixelFormat, int32_t w, int32_t h,
                   std::vector<Router>& routes, std::vector<RouterOtherInfo>& tags)
{
    const int32_t divisor = std::max(settings.gridDivisor, 1);
    const int32_t gridW = w > 0 ? w / divisor : 0;
    const int32_t gridH = h > 0 ? h / divisor : 0;
    if (gridW <= 0 || gridH <= 0 || current.data == nullptr)
        return;  // no pixels, or a frame smaller than one grid cell: nothing to trace

    // Phase 3: the images and the grey conversion of every frame.
    const int32_t ghosts = std::clamp(params.ghostingStrength, 0, 3);
    ImagePtr grey[4];
    grey[0] = makeGreyImage(w, h);
    for (int32_t g = 1; g <= ghosts; ++g)
        grey[g] = makeGreyImage(w, h);
    ImagePtr downsized = makeGreyImage(gridW, gridH);
    ImagePtr edges = makeGreyImage(gridW, gridH);

    // Rows are addressed by their byte strides, whatever padding the host keeps.
    ConvertRowsToGray(grey[0].get(), current.data, current.width, current.height, current.rowbytes, pixelFormat);
    for (int32_t g = 1; g <= ghosts; ++g) {
        if (ghostData == nullptr || ghostData[g - 1] == nullptr)
            cvSetZero(grey[g].get());  // a frame without pixels has no edges
        else
            ConvertRowsToGray(grey[g].get(), ghostData[g - 1], w, h, ghostStrides[g - 1], pixelFormat);
    }

    // Phase 4: per frame, smoothing, reduction, edges, tracing, filtering and
    // one resampled copy per drawing pass. The kernel grows by 4i from frame
    // to frame, so frame i is smoothed with k0 + 2i(i + 1).
    float kernel = 2.0f * static_cast<float>(params.imageSmoothing) + 1.0f;
    const int32_t widest = widestKernel(w, h);  // odd, as every kernel size must be
    const int32_t sketchingSteps = std::clamp(params.sketchingSteps, 0, kMostSketchingSteps);
    int32_t detailStep = settings.detailStep;
    std::vector<Router> traced;
    for (int32_t i = 0; i <= ghosts; ++i) {
        const int32_t passes = i == 0 ? sketchingSteps + 1 : 1;
        IplImage* frame = grey[i].get();
        kernel += 4.0f * static_cast<float>(i);
        if (kernel > 2.0f)
            cvSmooth(frame, frame, CV_GAUSSIAN, std::min(truncToInt(kernel), widest), 0, 0, 0);
        cvResize(frame, downsized.get(), CV_INTER_LINEAR);
        cvCanny(downsized.get(), edges.get(), static_cast<double>(params.lowLimit),
                static_cast<double>(params.highLimit), 5);

        traced.clear();
        detailStep = std::max(detailStep, 1);
        Trace tracer;
        tracer.step = detailStep;
        tracer.TraceOpenCV(edges.get(), traced, 1);

        for (Router& route : traced) {
            route.CalcLength();
            if (!RetainRoute(route, params.minimumLength, i))
                continue;
            for (int32_t j = 0; j < passes; ++j) {
                // Once a contour is kept, later frames are traced point by point.
                detailStep = 1;
                routes.push_back(ResampledCopy(route, params, i, j));
                tags.push_back(RouterOtherInfo{i, j, passes});
            }
        }
    }

    // Phase 5: additional smoothing.
    const int32_t smoothingPasses = std::min(params.additionalSmoothing, kMostAdditionalSmoothing);
    if (smoothingPasses > 0)
        for (Router& route : routes)
            route.Smooth(smoothingPasses);
}
