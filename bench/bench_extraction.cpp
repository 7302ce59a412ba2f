// Contour extraction on a real photograph scaled to 1920 x 1080, with the
// default values (Image Smoothing 6, Low 150, High 500, Smoothing 10,
// Detail 100 %), measured against a plain OpenCV pipeline doing the same
// image work: grey, Gaussian blur 11 x 11, resize to 480 x 270, Canny
// 150/500 with aperture 5, contour finding.
//
// The argument is OpenCV's thread count: 1 for a single-threaded
// comparison, 0 for the library's default.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/imgproc_c.h>

#include "BenchProcess.h"
#include "extraction.h"
#include "support/DefaultParams.h"

namespace {

struct Frame {
    std::vector<unsigned char> argb;  // 8-bit ARGB, tightly packed rows
    PF_LayerDef layer{};
};

const Frame& photographFrame()
{
    static const Frame frame = [] {
        cv::Mat bgr = cv::imread(std::string(VORLITH_SAMPLES_DIR) + "/coffee.png", cv::IMREAD_COLOR);
        if (bgr.empty())
            throw std::runtime_error("sample photograph missing");
        cv::resize(bgr, bgr, cv::Size(1920, 1080), 0, 0, cv::INTER_CUBIC);
        Frame f;
        f.argb.resize(static_cast<size_t>(1920) * 1080 * 4);
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x) {
                const cv::Vec3b c = bgr.at<cv::Vec3b>(y, x);
                unsigned char* px = &f.argb[(static_cast<size_t>(y) * 1920 + x) * 4];
                px[0] = 255;
                px[1] = c[2];
                px[2] = c[1];
                px[3] = c[0];
            }
        f.layer.data = reinterpret_cast<PF_PixelPtr>(f.argb.data());
        f.layer.rowbytes = 1920 * 4;
        f.layer.width = 1920;
        f.layer.height = 1080;
        return f;
    }();
    return frame;
}


// Phases 1, 3, 4 and 5 of a render at full resolution.
void BM_Extraction(benchmark::State& state)
{
    cv::setNumThreads(static_cast<int>(state.range(0)) == 0 ? -1 : static_cast<int>(state.range(0)));
    const Frame& frame = photographFrame();
    size_t routes = 0;
    for (auto _ : state) {
        ParamValues p = DefaultParamValues();
        const ExtractionSettings settings = AdaptParameters(p, 1.0f);
        std::vector<Router> list;
        std::vector<RouterOtherInfo> tags;
        ExtractRoutes(frame.layer, p, settings, nullptr, nullptr, PF_PixelFormat_ARGB32, 1920, 1080, list, tags);
        routes = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["routes"] = static_cast<double>(routes);
}

// The same image work done directly with OpenCV.
void BM_PlainOpenCV(benchmark::State& state)
{
    cv::setNumThreads(static_cast<int>(state.range(0)) == 0 ? -1 : static_cast<int>(state.range(0)));
    const Frame& frame = photographFrame();
    const cv::Mat argb(1080, 1920, CV_8UC4, const_cast<unsigned char*>(frame.argb.data()));
    size_t contours = 0;
    for (auto _ : state) {
        cv::Mat grey, small, edges;
        cv::cvtColor(argb, grey, cv::COLOR_RGBA2GRAY);
        cv::GaussianBlur(grey, grey, cv::Size(11, 11), 0, 0, cv::BORDER_REPLICATE);
        cv::resize(grey, small, cv::Size(480, 270), 0, 0, cv::INTER_LINEAR);
        cv::Canny(small, edges, 150, 500, 5);
        std::vector<std::vector<cv::Point>> found;
        std::vector<cv::Vec4i> hierarchy;
        cv::findContours(edges, found, hierarchy, cv::RETR_CCOMP, CV_LINK_RUNS);
        contours = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["contours"] = static_cast<double>(contours);
}

}  // namespace

BENCHMARK(BM_Extraction)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainOpenCV)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

VORLITH_BENCHMARK_MAIN();
