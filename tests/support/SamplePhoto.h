// The sample photographs as host worlds, for tests and benchmarks.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "HostWorld.h"

// A sample photograph (BGR) scaled to width x height.
inline cv::Mat SamplePhoto(const std::string& name, int width, int height)
{
    cv::Mat bgr = cv::imread(std::string(VORLITH_SAMPLES_DIR) + "/" + name, cv::IMREAD_COLOR);
    if (bgr.empty())
        throw std::runtime_error("sample photograph missing: " + name);
    cv::resize(bgr, bgr, cv::Size(width, height), 0, 0, width > bgr.cols ? cv::INTER_CUBIC : cv::INTER_AREA);
    return bgr;
}

// An opaque 8-bit host world holding a BGR picture.
inline std::unique_ptr<vorlith::host::HostWorld> World8(const cv::Mat& bgr)
{
    auto world = std::make_unique<vorlith::host::HostWorld>(bgr.cols, bgr.rows, PF_PixelFormat_ARGB32);
    for (int y = 0; y < bgr.rows; ++y)
        for (int x = 0; x < bgr.cols; ++x) {
            const cv::Vec3b c = bgr.at<cv::Vec3b>(y, x);
            world->setPixel(x, y, {255, double(c[2]), double(c[1]), double(c[0])});
        }
    return world;
}
