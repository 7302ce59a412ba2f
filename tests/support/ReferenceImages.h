// Whole rendered frames against the stored references in tests/references/:
// the three pixel formats, a world's pixels as 8-bit BGRA, and a comparison
// with a stated tolerance that writes the output and a difference picture
// next to a failure.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "HostWorld.h"

struct Format {
    const char* name;
    PF_PixelFormat format;
    double full;  // the channel value of full intensity
};
inline const Format k8Bit{"8bit", PF_PixelFormat_ARGB32, 255.0};
inline const Format k16Bit{"16bit", PF_PixelFormat_ARGB64, 32768.0};
inline const Format kFloat{"float", PF_PixelFormat_ARGB128, 1.0};

// The folder of the stored references (8-bit BGRA PNGs of the output's blue,
// green, red and alpha), found from the samples folder beside it.
inline std::filesystem::path ReferenceDir()
{
    return std::filesystem::path(VORLITH_SAMPLES_DIR).parent_path() / "tests" / "references";
}

// The world's pixels as 8-bit BGRA (full intensity 255; float clamped).
inline cv::Mat bgraOf(const vorlith::host::HostWorld& world, const Format& f)
{
    cv::Mat out(world.height(), world.width(), CV_8UC4);
    const auto level = [&](double v) { return cv::saturate_cast<uchar>(std::round(v / f.full * 255.0)); };
    for (int y = 0; y < world.height(); ++y)
        for (int x = 0; x < world.width(); ++x) {
            const vorlith::host::PixelChannels p = world.pixel(x, y);
            out.at<cv::Vec4b>(y, x) = cv::Vec4b(level(p.blue), level(p.green), level(p.red), level(p.alpha));
        }
    return out;
}

// How far two 8-bit BGRA images are apart: per pixel the largest channel
// difference.
struct Difference {
    cv::Mat perPixel;  // CV_8U
    int max = 0;
    double fractionAbove(int level) const
    {
        return static_cast<double>(cv::countNonZero(perPixel > level)) / static_cast<double>(perPixel.total());
    }
};

inline Difference differenceOf(const cv::Mat& a, const cv::Mat& b)
{
    Difference d;
    cv::Mat abs;
    cv::absdiff(a, b, abs);
    std::vector<cv::Mat> channels;
    cv::split(abs, channels);
    d.perPixel = channels[0].clone();
    for (size_t c = 1; c < channels.size(); ++c)
        d.perPixel = cv::max(d.perPixel, channels[c]);
    double maxValue = 0.0;
    cv::minMaxLoc(d.perPixel, nullptr, &maxValue);
    d.max = static_cast<int>(maxValue);
    return d;
}

// Tolerance of a comparison with a stored reference: a pixel differs when
// one of its channels is more than `level` apart; at most `fraction` of the
// pixels may differ, and none by more than `hardMax`.
struct Tolerance {
    int level;
    double fraction;
    int hardMax;
};

// llvmpipe computes the strokes' colours, their anti-aliased edges and the
// halo with the processor's own instruction set, so the same render can
// differ by 2 or 3 levels between processors (up to 5 on a few pixels when
// llvmpipe is kept from using SSE); where the contours run comes from
// OpenCV's integer edge detection and does not move. A stroke out of place
// or a wrong colour changes far more pixels by far more. Each pixel format
// has a reference of its own: the 16-bit and float renders convert to grey
// with other rounding than the 8-bit one, so some edges, and the strokes
// traced from them, differ between the formats.
constexpr Tolerance kReferenceTolerance{3, 0.01, 32};

// Whether two images agree within a tolerance; the message says how far not.
inline ::testing::AssertionResult similar(const cv::Mat& image, const cv::Mat& expected, const Tolerance& t)
{
    const Difference d = differenceOf(image, expected);
    const double fraction = d.fractionAbove(t.level);
    if (fraction <= t.fraction && d.max <= t.hardMax)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << fraction * 100.0 << " % of the pixels differ by more than " << t.level
                                         << " levels (at most " << t.fraction * 100.0
                                         << " % allowed), the largest difference is " << d.max << " (at most "
                                         << t.hardMax << ")";
}

// A picture's colour as it shows: in 8-bit levels (a 16-bit level is 1/257
// of one), and, with an alpha channel, weighted by it. A file's straight
// colour at an alpha of 1 or 2 levels swings across the whole range with a
// last-bit change of the render, and shows as nothing.
inline cv::Mat shownInEightBitLevels(const cv::Mat& image)
{
    cv::Mat levels;
    image.convertTo(levels, CV_32F, image.depth() == CV_16U ? 1.0 / 257.0 : 1.0);
    if (levels.channels() != 4)
        return levels;
    std::vector<cv::Mat> channels;
    cv::split(levels, channels);
    for (int c = 0; c < 3; ++c)
        channels[c] = channels[c].mul(channels[3], 1.0 / 255.0);
    cv::merge(channels, levels);
    return levels;
}

// Two 8- or 16-bit pictures compared within kReferenceTolerance as they show.
inline ::testing::AssertionResult similarInEightBitLevels(const cv::Mat& image, const cv::Mat& expected)
{
    if (expected.size() != image.size() || expected.type() != image.type())
        return ::testing::AssertionFailure() << "the picture is " << image.cols << " x " << image.rows << " of type "
                                             << image.type() << ", the expected one " << expected.cols << " x "
                                             << expected.rows << " of type " << expected.type();
    return similar(shownInEightBitLevels(image), shownInEightBitLevels(expected), kReferenceTolerance);
}

// Compares with the stored reference `name` within kReferenceTolerance. On a
// failure the output and the difference (largest channel difference x 4) are
// written into failureFolder, under the folder the test runs in (under CTest
// the build's tests folder).
inline ::testing::AssertionResult matchesStoredReference(const cv::Mat& image, const std::string& name,
                                                         const std::string& failureFolder)
{
    const std::filesystem::path reference = ReferenceDir() / (name + ".png");
    const cv::Mat expected = cv::imread(reference.string(), cv::IMREAD_UNCHANGED);
    if (expected.empty())
        return ::testing::AssertionFailure() << "no reference " << reference;
    if (expected.size() != image.size() || expected.type() != image.type())
        return ::testing::AssertionFailure() << "reference " << reference << " is " << expected.cols << " x "
                                             << expected.rows << ", the output " << image.cols << " x " << image.rows;
    ::testing::AssertionResult result = similar(image, expected, kReferenceTolerance);
    if (result)
        return result;
    const std::filesystem::path dir = std::filesystem::current_path() / failureFolder;
    std::filesystem::create_directories(dir);
    cv::imwrite((dir / (name + "_output.png")).string(), image);
    cv::Mat amplified;
    differenceOf(image, expected).perPixel.convertTo(amplified, CV_8U, 4.0);
    cv::imwrite((dir / (name + "_difference.png")).string(), amplified);
    return result << " against " << reference
                  << "; the output and the difference (largest channel difference x 4) are in " << dir;
}
