// The plug-in module loaded by our host, for tests that go through
// EffectMain: the module (loaded once per test program, as a host keeps a
// plug-in loaded), a host per test, and small sample clips.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "Clip.h"
#include "EffectHost.h"
#include "HostInstance.h"
#include "HostWorld.h"
#include "PluginModule.h"

inline vorlith::host::PluginModule& LoadedModule()
{
    static vorlith::host::PluginModule module(VORLITH_MODULE_PATH);
    return module;
}

// A clip of count frames of width x height from a sample photograph: frame i
// is the photograph scaled a little larger and cut out 3 pixels further
// right and down, so neighbouring frames differ like a slow camera move.
inline std::unique_ptr<vorlith::host::MemoryClip> SampleClip(const std::string& name, int count, int width,
                                                            int height)
{
    cv::Mat bgr = cv::imread(std::string(VORLITH_SAMPLES_DIR) + "/" + name, cv::IMREAD_COLOR);
    if (bgr.empty())
        throw std::runtime_error("sample photograph missing: " + name);
    cv::resize(bgr, bgr, cv::Size(width + 3 * count, height + 3 * count), 0, 0, cv::INTER_AREA);
    std::vector<vorlith::host::ClipFrame> frames;
    for (int i = 0; i < count; ++i) {
        vorlith::host::ClipFrame frame(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const cv::Vec3b c = bgr.at<cv::Vec3b>(y + 3 * i, x + 3 * i);
                float* p = frame.pixel(x, y);
                p[0] = 1.0f;
                p[1] = c[2] / 255.0f;
                p[2] = c[1] / 255.0f;
                p[3] = c[0] / 255.0f;
            }
        frames.push_back(std::move(frame));
    }
    return std::make_unique<vorlith::host::MemoryClip>(std::move(frames));
}

// A host and the loaded module, with options for the effect instance.
class ModuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadedModule(); }

    std::unique_ptr<vorlith::host::EffectHost> Instance(vorlith::host::EffectHostOptions options = {})
    {
        return std::make_unique<vorlith::host::EffectHost>(LoadedModule(), host, options);
    }

    static vorlith::host::EffectHostOptions Premiere()
    {
        vorlith::host::EffectHostOptions options;
        options.app = vorlith::host::HostApp::PremierePro;
        return options;
    }

    vorlith::host::Host host;
};

// Every byte of a block is zero.
inline bool AllZero(const void* block, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// Byte for byte over the pixels (not the padding), which must stay intact.
inline bool SameImage(const vorlith::host::HostWorld& a, const vorlith::host::HostWorld& b)
{
    const std::size_t rowBytes = static_cast<std::size_t>(a.width()) * a.bytesPerPixel();
    for (A_long y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const char*>(a.world()->data) + y * a.world()->rowbytes;
        const auto* rb = reinterpret_cast<const char*>(b.world()->data) + y * b.world()->rowbytes;
        if (std::memcmp(ra, rb, rowBytes) != 0)
            return false;
    }
    return a.paddingIntact() && b.paddingIntact();
}

// A host block of size bytes holding 1, 2, 3, ...: a per-instance block the
// effect must keep as it is.
inline PF_Handle PatternBlock(PF_UtilCallbacks& utils, A_HandleSize size)
{
    PF_Handle h = utils.host_new_handle(size);
    for (A_HandleSize i = 0; i < size; ++i)
        static_cast<unsigned char*>(*h)[i] = static_cast<unsigned char>(i + 1);
    return h;
}
inline bool HoldsPattern(PF_Handle h, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        if (static_cast<unsigned char*>(*h)[i] != static_cast<unsigned char>(i + 1))
            return false;
    return true;
}
