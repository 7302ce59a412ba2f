// Contour extraction: parameter adaptation, grey conversion in the three
// pixel formats, the route filter and pass copies, and whole-frame
// extraction on synthetic frames and a real photograph.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/core_c.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "extraction.h"
#include "support/DefaultParams.h"
#include "trace.h"

namespace {

// An ARGB frame as the host hands it over: rows padded beyond width x pixel
// size, the padding filled with a marker that must never be read as pixels.
struct HostFrame {
    std::vector<unsigned char> bytes;
    PF_LayerDef layer{};
    int32_t format = 0;

    int32_t channelBytes() const
    {
        return format == PF_PixelFormat_ARGB32 ? 1 : format == PF_PixelFormat_ARGB64 ? 2 : 4;
    }
};

// Builds a frame of the given format whose every pixel is grey level v of
// `grey` (R = G = B), encoded so that each format converts back to v: 8-bit
// v, 16-bit ceil(v * 32768 / 255), float v / 255.
HostFrame frameFromGrey(const cv::Mat& grey, int32_t format, int32_t padPixels = 3)
{
    HostFrame f;
    f.format = format;
    const int32_t pixelBytes = 4 * f.channelBytes();
    f.layer.width = grey.cols;
    f.layer.height = grey.rows;
    f.layer.rowbytes = (grey.cols + padPixels) * pixelBytes;
    f.bytes.assign(static_cast<size_t>(f.layer.rowbytes) * grey.rows, 0xA5);
    for (int y = 0; y < grey.rows; ++y) {
        unsigned char* row = f.bytes.data() + static_cast<size_t>(y) * f.layer.rowbytes;
        for (int x = 0; x < grey.cols; ++x) {
            const int v = grey.at<unsigned char>(y, x);
            unsigned char* px = row + x * pixelBytes;
            if (format == PF_PixelFormat_ARGB32) {
                const uint8_t c[4] = {255, uint8_t(v), uint8_t(v), uint8_t(v)};
                std::memcpy(px, c, sizeof c);
            } else if (format == PF_PixelFormat_ARGB64) {
                const uint16_t s = uint16_t((v * 32768 + 254) / 255);
                const uint16_t c[4] = {32768, s, s, s};
                std::memcpy(px, c, sizeof c);
            } else {
                const float s = float(v) / 255.0f;
                const float c[4] = {1.0f, s, s, s};
                std::memcpy(px, c, sizeof c);
            }
        }
    }
    f.layer.data = reinterpret_cast<PF_PixelPtr>(f.bytes.data());
    return f;
}

cv::Mat greyOf(IplImage* image) { return cv::cvarrToMat(image).clone(); }

struct GreyImage {
    IplImage* image;
    GreyImage(int w, int h) : image(cvCreateImage(cvSize(w, h), IPL_DEPTH_8U, 1)) { cvSet(image, cvScalar(7)); }
    ~GreyImage() { cvReleaseImage(&image); }
};

// A picture with edges known by construction: bright shapes on dark.
cv::Mat shapesPicture(int w, int h)
{
    cv::Mat m(h, w, CV_8UC1, cv::Scalar(20));
    cv::rectangle(m, cv::Rect(w / 8, h / 6, w / 3, h / 2), cv::Scalar(230), cv::FILLED);
    cv::circle(m, cv::Point(3 * w / 4, h / 2), h / 4, cv::Scalar(180), cv::FILLED);
    return m;
}

struct Extracted {
    std::vector<Router> routes;
    std::vector<RouterOtherInfo> tags;
};

Extracted extract(const HostFrame& current, ParamValues params, float factor,
                  std::vector<const HostFrame*> ghosts = {})
{
    params.ghostingStrength = static_cast<int32_t>(ghosts.size());
    const ExtractionSettings settings = AdaptParameters(params, factor);
    void* data[3] = {};
    int32_t strides[3] = {};
    for (size_t g = 0; g < ghosts.size(); ++g) {
        data[g] = ghosts[g]->layer.data;
        strides[g] = ghosts[g]->layer.rowbytes;
    }
    Extracted out;
    ExtractRoutes(current.layer, params, settings, data, strides, current.format, current.layer.width,
                  current.layer.height, out.routes, out.tags);
    return out;
}

void expectSameRoutes(const Extracted& a, const Extracted& b)
{
    ASSERT_EQ(a.routes.size(), b.routes.size());
    for (size_t k = 0; k < a.routes.size(); ++k) {
        ASSERT_EQ(a.routes[k].count, b.routes[k].count) << "route " << k;
        for (int32_t i = 0; i < a.routes[k].count; ++i) {
            EXPECT_EQ(a.routes[k].points[i].x, b.routes[k].points[i].x);
            EXPECT_EQ(a.routes[k].points[i].y, b.routes[k].points[i].y);
        }
    }
}

// The contours an independent OpenCV pipeline finds and keeps for one frame:
// blur with a k x k kernel (none when k <= 2), reduction by the grid divisor,
// Canny with aperture 5, tracing of every contour point, then the filter.
size_t referenceKept(const cv::Mat& grey, int kernel, int divisor, const ParamValues& p, int frame)
{
    cv::Mat work = grey.clone();
    if (kernel > 2)
        cv::GaussianBlur(work, work, cv::Size(kernel, kernel), 0, 0, cv::BORDER_REPLICATE);
    cv::Mat small, edges;
    cv::resize(work, small, cv::Size(grey.cols / divisor, grey.rows / divisor), 0, 0, cv::INTER_LINEAR);
    cv::Canny(small, edges, p.lowLimit, p.highLimit, 5);
    IplImage ipl = cvIplImage(edges);
    std::vector<Router> traced;
    Trace().TraceOpenCV(&ipl, traced, 1);
    size_t kept = 0;
    for (Router& r : traced) {
        r.CalcLength();
        kept += RetainRoute(r, p.minimumLength, frame) ? 1 : 0;
    }
    return kept;
}

size_t routesOfFrame(const Extracted& e, int frame)
{
    size_t n = 0;
    for (const RouterOtherInfo& t : e.tags)
        n += t.frame == frame ? 1 : 0;
    return n;
}

}  // namespace

// ---- parameter adaptation ---------------------------------------------------

TEST(AdaptParameters, DownsampleFactorTable)
{
    struct Case {
        float factor;
        double resolution;
        int32_t divisor;
        int32_t smoothing;
    };
    const Case cases[] = {
        {1.0f, 87.59, 4, 5},
        {0.5f, 95.065, 2, 3},
        {0.25f, 98.8025, 1, 1},
        {0.125f, 100.0, 1, 1},
    };
    for (const Case& c : cases) {
        ParamValues p = DefaultParamValues();
        const ExtractionSettings s = AdaptParameters(p, c.factor);
        EXPECT_NEAR(p.resolution, c.resolution, 1e-9) << "factor " << c.factor;
        EXPECT_EQ(s.gridDivisor, c.divisor) << "factor " << c.factor;
        EXPECT_EQ(p.imageSmoothing, c.smoothing) << "factor " << c.factor;
    }
}

TEST(AdaptParameters, DetailStepTable)
{
    const std::pair<double, int32_t> cases[] = {{100.0, 1}, {99.0, 1}, {50.0, 13}, {0.0, 25}};
    for (const auto& [detail, step] : cases) {
        ParamValues p = DefaultParamValues();
        p.detail = detail;
        EXPECT_EQ(AdaptParameters(p, 1.0f).detailStep, step) << "detail " << detail;
    }
}

TEST(AdaptParameters, NonFiniteFactorStaysInRange)
{
    const float factors[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
    for (float f : factors) {
        ParamValues p = DefaultParamValues();
        const ExtractionSettings s = AdaptParameters(p, f);
        EXPECT_GE(p.resolution, 0.0);
        EXPECT_LE(p.resolution, 100.0);
        EXPECT_GE(s.gridDivisor, 1);
        EXPECT_LE(s.gridDivisor, 32);
    }
}

// ---- grey conversion ----------------------------------------------------------

TEST(ConvertImageToGray, PixelValuesPerFormat)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        int32_t format;
        std::vector<double> rgb;  // channel values in the format's own units
        int expected;
    };
    const Case cases[] = {
        {"8-bit white", PF_PixelFormat_ARGB32, {255, 255, 255}, 255},
        {"8-bit truncates", PF_PixelFormat_ARGB32, {1, 1, 0}, 0},
        {"8-bit mixed", PF_PixelFormat_ARGB32, {10, 20, 31}, 20},
        {"16-bit full scale", PF_PixelFormat_ARGB64, {32768, 32768, 32768}, 255},
        {"16-bit half", PF_PixelFormat_ARGB64, {16384, 16384, 16384}, 127},
        {"16-bit beyond full scale held at white", PF_PixelFormat_ARGB64, {65535, 65535, 65535}, 255},
        {"float above one", PF_PixelFormat_ARGB128, {1.5, 1.5, 1.5}, 255},
        {"float below zero", PF_PixelFormat_ARGB128, {-1, 0, 0}, 0},
        {"float half rounds up", PF_PixelFormat_ARGB128, {0.5, 0.5, 0.5}, 128},
        {"float NaN is black", PF_PixelFormat_ARGB128, {nan, 1, 1}, 0},
        {"float +inf and -inf is black", PF_PixelFormat_ARGB128, {inf, -inf, 0}, 0},
        {"float +inf is white", PF_PixelFormat_ARGB128, {inf, 0, 0}, 255},
    };
    for (const Case& c : cases) {
        unsigned char buf[16];
        if (c.format == PF_PixelFormat_ARGB32) {
            const uint8_t px[4] = {0, uint8_t(c.rgb[0]), uint8_t(c.rgb[1]), uint8_t(c.rgb[2])};
            std::memcpy(buf, px, sizeof px);
        } else if (c.format == PF_PixelFormat_ARGB64) {
            const uint16_t px[4] = {0, uint16_t(c.rgb[0]), uint16_t(c.rgb[1]), uint16_t(c.rgb[2])};
            std::memcpy(buf, px, sizeof px);
        } else {
            const float px[4] = {0, float(c.rgb[0]), float(c.rgb[1]), float(c.rgb[2])};
            std::memcpy(buf, px, sizeof px);
        }
        GreyImage grey(1, 1);
        convertImageToGray(grey.image, buf, 1, 1, 1, c.format);
        EXPECT_EQ(static_cast<unsigned char>(grey.image->imageData[0]), c.expected) << c.name;
    }
}

TEST(ConvertImageToGray, UnknownFormatWritesNothing)
{
    const uint8_t px[4] = {255, 255, 255, 255};
    GreyImage grey(1, 1);
    convertImageToGray(grey.image, px, 1, 1, 1, 0x12345678);
    EXPECT_EQ(grey.image->imageData[0], 7);
}

// The same picture in the three formats, with padded rows, gives the same
// grey image and the same routes.
TEST(ExtractRoutes, SamePictureInEveryFormatGivesSameGreyAndRoutes)
{
    const cv::Mat picture = shapesPicture(160, 96);
    std::vector<cv::Mat> greys;
    std::vector<Extracted> results;
    for (int32_t format : {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128}) {
        const HostFrame f = frameFromGrey(picture, format);
        GreyImage grey(f.layer.width, f.layer.height);
        convertImageToGray(grey.image, f.layer.data, f.layer.width, f.layer.height,
                           f.layer.rowbytes / (4 * f.channelBytes()), format);
        greys.push_back(greyOf(grey.image));
        results.push_back(extract(f, DefaultParamValues(), 1.0f));
    }
    for (size_t k = 0; k < greys.size(); ++k) {
        EXPECT_EQ(cv::norm(greys[k], picture, cv::NORM_INF), 0.0) << "format " << k;
        expectSameRoutes(results[0], results[k]);
    }
    EXPECT_GE(results[0].routes.size(), 2u);
}

// ---- filter and pass copies -----------------------------------------------------

namespace {

// A closed square route of `points` points spread evenly on a square of the
// given side (in route units), starting at a corner.
Router squareRoute(int points, float side)
{
    Router r;
    for (int k = 0; k < points; ++k) {
        const float u = 4.0f * static_cast<float>(k) / static_cast<float>(points);
        const int edge = static_cast<int>(u);
        const float f = (u - static_cast<float>(edge)) * side;
        const TVector corners[4] = {{0, 0, 0}, {side, 0, 0}, {side, side, 0}, {0, side, 0}};
        const TVector dirs[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
        r.Addroute(corners[edge] + dirs[edge] * f);
    }
    r.CalcLength();
    return r;
}

}  // namespace

TEST(RetainRoute, CountAndLengthBoundaries)
{
    struct Case {
        const char* name;
        int points;
        double length;
        int32_t minimumLength;
        int32_t frame;
        bool kept;
    };
    const Case cases[] = {
        {"8 points never kept", 8, 10.0, 0, 0, false},
        {"9 points above the threshold kept", 9, 10.0, 0, 0, true},
        {"length equal to the threshold dropped", 9, 0.5, 50, 0, false},
        {"length just above the threshold kept", 9, 0.5000001, 50, 0, true},
        {"zero length with minimum 0 dropped", 9, 0.0, 0, 0, false},
        {"ghost frame 2 needs more than 0.4", 9, 0.4, 0, 2, false},
        {"ghost frame 2 above 0.4 kept", 9, 0.41, 0, 2, true},
        {"ghost frame 3 adds to the minimum", 9, 0.7, 10, 3, false},
    };
    for (const Case& c : cases) {
        Router r = squareRoute(c.points, 0.1f);
        r.length = c.length;
        EXPECT_EQ(RetainRoute(r, c.minimumLength, c.frame), c.kept) << c.name;
    }
}

// Each pass copy is the traced route resampled through a coarse route of
// trunc(n0 / s + 2) points, s = Smoothing + pass * Sketch Smoothing + 20 * frame.
TEST(ResampledCopy, CoarseStepPerPassAndFrame)
{
    struct Case {
        int32_t smoothing, sketchSmoothing, frame, pass;
        float s;
    };
    const Case cases[] = {
        {10, 5, 0, 0, 10}, {10, 5, 0, 2, 20}, {10, 5, 1, 0, 30}, {10, 5, 3, 0, 70}, {0, 0, 0, 0, 1},
    };
    const Router traced = squareRoute(400, 1.0f);
    for (const Case& c : cases) {
        ParamValues p = DefaultParamValues();
        p.smoothing = c.smoothing;
        p.sketchSmoothing = c.sketchSmoothing;
        Router expected(traced);
        expected.Normalize(static_cast<int>(400.0f / c.s + 2.0f), 3);
        expected.Normalize(600, 3);
        const Router copy = ResampledCopy(traced, p, c.frame, c.pass);
        ASSERT_EQ(copy.count, 600);
        EXPECT_TRUE(copy.closed);
        EXPECT_GT(copy.length, 0.0);
        for (int i = 0; i < 600; ++i) {
            EXPECT_EQ(copy.points[i].x, expected.points[i].x) << "s " << c.s << " point " << i;
            EXPECT_EQ(copy.points[i].y, expected.points[i].y) << "s " << c.s << " point " << i;
        }
    }
}

TEST(ResampledCopy, CoarseTargetBelowFourKeepsTheCoarseRoute)
{
    ParamValues p = DefaultParamValues();
    p.smoothing = 5;  // 9 points / 5 + 2 = 3 points; the fine pass leaves them alone
    const Router copy = ResampledCopy(squareRoute(9, 1.0f), p, 0, 0);
    EXPECT_EQ(copy.count, 3);
}

// ---- whole frames -------------------------------------------------------------

TEST(ExtractRoutes, PassesAndTagsInOrder)
{
    const cv::Mat picture = shapesPicture(160, 96);
    const HostFrame current = frameFromGrey(picture, PF_PixelFormat_ARGB32);
    ParamValues p = DefaultParamValues();
    p.sketchingSteps = 2;
    const Extracted e = extract(current, p, 1.0f, {&current, &current});
    ASSERT_EQ(e.routes.size(), e.tags.size());

    size_t k = 0;
    size_t currentContours = 0;
    for (; k < e.tags.size() && e.tags[k].frame == 0; k += 3, ++currentContours) {
        for (int32_t j = 0; j < 3; ++j) {
            ASSERT_LT(k + j, e.tags.size());
            EXPECT_EQ(e.tags[k + j].frame, 0);
            EXPECT_EQ(e.tags[k + j].pass, j);
            EXPECT_EQ(e.tags[k + j].passCount, 3);
        }
    }
    EXPECT_GE(currentContours, 2u);
    int32_t lastFrame = 0;
    for (; k < e.tags.size(); ++k) {
        EXPECT_GE(e.tags[k].frame, lastFrame);
        EXPECT_EQ(e.tags[k].pass, 0);
        EXPECT_EQ(e.tags[k].passCount, 1);
        lastFrame = e.tags[k].frame;
    }
    EXPECT_EQ(lastFrame, 2);
    for (const Router& r : e.routes) {
        EXPECT_TRUE(r.closed);
        for (const TVector& pt : r.points) {
            EXPECT_GE(pt.x, -1.01f);
            EXPECT_LE(pt.x, 1.01f);
        }
    }
}

// With Image Smoothing 0 the current frame is not smoothed and ghost frames
// 1, 2 and 3 are smoothed with kernels 5, 13 and 25: the number of contours
// kept per frame matches an independent pipeline with those kernels.
TEST(ExtractRoutes, SmoothingKernelGrowsPerGhostFrame)
{
    cv::Mat photo = cv::imread(std::string(VORLITH_SAMPLES_DIR) + "/chelsea.png", cv::IMREAD_GRAYSCALE);
    ASSERT_FALSE(photo.empty());
    const HostFrame frame = frameFromGrey(photo, PF_PixelFormat_ARGB32);
    ParamValues p = DefaultParamValues();
    p.imageSmoothing = 0;
    p.lowLimit = 40;
    p.highLimit = 120;
    const Extracted e = extract(frame, p, 1.0f, {&frame, &frame, &frame});

    const int kernels[] = {1, 5, 13, 25};
    for (int g = 0; g <= 3; ++g)
        EXPECT_EQ(routesOfFrame(e, g), referenceKept(photo, kernels[g], 4, p, g)) << "frame " << g;
    // The fixture tells the kernels apart: a kernel that did not accumulate
    // (9 for frame 2, 13 for frame 3) keeps a different number of contours.
    EXPECT_NE(referenceKept(photo, 9, 4, p, 2), referenceKept(photo, 13, 4, p, 2));
    EXPECT_NE(referenceKept(photo, 13, 4, p, 3), referenceKept(photo, 25, 4, p, 3));
}

// The detail step thins the current frame's contours; once a contour is
// kept, ghost frames are traced point by point.
TEST(ExtractRoutes, DetailStepAppliesUntilAContourIsKept)
{
    const cv::Mat picture = cv::imread(std::string(VORLITH_SAMPLES_DIR) + "/chelsea.png", cv::IMREAD_GRAYSCALE);
    ASSERT_FALSE(picture.empty());
    const cv::Mat flat(picture.rows, picture.cols, CV_8UC1, cv::Scalar(20));
    const HostFrame shapes = frameFromGrey(picture, PF_PixelFormat_ARGB32);
    const HostFrame empty = frameFromGrey(flat, PF_PixelFormat_ARGB32);
    ParamValues fine = DefaultParamValues();
    ParamValues coarse = DefaultParamValues();
    coarse.detail = 50.0;  // step 13

    // Current frame with shapes: the ghost frame is traced at step 1 either way.
    const Extracted a = extract(shapes, fine, 1.0f, {&shapes});
    const Extracted b = extract(shapes, coarse, 1.0f, {&shapes});
    ASSERT_GT(routesOfFrame(b, 0), 0u);
    size_t ghostA = 0, ghostB = 0;
    for (size_t k = 0; k < a.routes.size(); ++k)
        ghostA += a.tags[k].frame == 1 ? a.routes[k].count : 0;
    for (size_t k = 0; k < b.routes.size(); ++k)
        ghostB += b.tags[k].frame == 1 ? b.routes[k].count : 0;
    EXPECT_GT(ghostA, 0u);
    EXPECT_EQ(ghostA, ghostB);

    // Flat current frame: nothing kept, so the ghost frame keeps the detail
    // step and yields far fewer points than at step 1.
    const Extracted c = extract(empty, coarse, 1.0f, {&shapes});
    EXPECT_EQ(routesOfFrame(c, 0), 0u);
    size_t ghostC = 0;
    for (size_t k = 0; k < c.routes.size(); ++k)
        ghostC += c.routes[k].count;
    EXPECT_LT(ghostC * 4, ghostA);
}

TEST(ExtractRoutes, FramesWithoutEdgesGiveNoRoutes)
{
    const cv::Mat flat(64, 64, CV_8UC1, cv::Scalar(128));
    const HostFrame f = frameFromGrey(flat, PF_PixelFormat_ARGB128);
    EXPECT_TRUE(extract(f, DefaultParamValues(), 1.0f).routes.empty());

    // Smaller than one grid cell (4 x 4 at full resolution).
    const HostFrame tiny = frameFromGrey(shapesPicture(3, 3), PF_PixelFormat_ARGB32);
    EXPECT_TRUE(extract(tiny, DefaultParamValues(), 1.0f).routes.empty());

    HostFrame missing = frameFromGrey(shapesPicture(64, 64), PF_PixelFormat_ARGB32);
    missing.layer.data = nullptr;
    EXPECT_TRUE(extract(missing, DefaultParamValues(), 1.0f).routes.empty());

    // A ghost frame without pixels contributes nothing; the current one still does.
    const HostFrame shapes = frameFromGrey(shapesPicture(160, 96), PF_PixelFormat_ARGB32);
    const Extracted withGhost = extract(shapes, DefaultParamValues(), 1.0f, {&missing});
    EXPECT_GT(routesOfFrame(withGhost, 0), 0u);
    EXPECT_EQ(routesOfFrame(withGhost, 1), 0u);
}

// A real photograph with the default values: the current frame's routes
// are the contours an independent OpenCV pipeline keeps, every one closed
// and inside the frame, and additional smoothing leaves the count alone.
TEST(ExtractRoutes, RealPhotographWithDefaults)
{
    cv::Mat photo = cv::imread(std::string(VORLITH_SAMPLES_DIR) + "/coffee.png", cv::IMREAD_GRAYSCALE);
    ASSERT_FALSE(photo.empty());
    const HostFrame frame = frameFromGrey(photo, PF_PixelFormat_ARGB64);
    ParamValues p = DefaultParamValues();
    const Extracted e = extract(frame, p, 1.0f);
    ASSERT_GE(e.routes.size(), 5u);
    EXPECT_EQ(e.routes.size(), referenceKept(photo, 11, 4, p, 0));
    for (const Router& r : e.routes) {
        EXPECT_TRUE(r.closed);
        EXPECT_GT(r.length, 0.0);
        for (const TVector& pt : r.points) {
            EXPECT_TRUE(std::isfinite(pt.x) && std::isfinite(pt.y));
            EXPECT_GE(pt.y, -1.01f);
            EXPECT_LE(pt.y, 1.01f);
        }
    }

    p.additionalSmoothing = 3;
    const Extracted smoothed = extract(frame, p, 1.0f);
    ASSERT_EQ(smoothed.routes.size(), e.routes.size());
    for (size_t k = 0; k < e.routes.size(); ++k) {
        ASSERT_EQ(smoothed.routes[k].count, e.routes[k].count);
        EXPECT_NEAR(smoothed.routes[k].points[0].x, e.routes[k].points[0].x, 1e-6f) << "the first point stays";
    }
}
