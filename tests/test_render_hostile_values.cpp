// Parameter records no host's sliders would give, as a stored project or a
// buggy host may hand them: every field drawn at random, whole-range
// integers, not-a-number and infinities included, together with odd layer
// widths (the downsample factor), at 64 x 64 in the three pixel formats.
// Every render must come back with 0, draw nothing outside its output and
// give back every host handle; in the sanitizer builds, any overflow or
// undefined conversion on the way stops the test.
//
// The seed list is fixed, so a failure names the record that caused it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <sstream>

#include "EngineSession.h"
#include "HostInstance.h"
#include "HostWorld.h"
#include "render.h"
#include "support/DefaultParams.h"
#include "support/SamplePhoto.h"

using vorlith::host::EngineSession;
using vorlith::host::Host;
using vorlith::host::HostWorld;
using vorlith::host::PixelChannels;

namespace {

constexpr int kSize = 64;
constexpr uint32_t kFirstSeed = 20240601;
constexpr int kRecords = 300;

// Draws the kinds of values that break arithmetic: small ones around the
// table's ranges, the type's extremes, and anything at all.
class HostileValues {
public:
    explicit HostileValues(uint32_t seed) : random_(seed) {}

    int32_t integer()
    {
        switch (pick(6)) {
        case 0: return static_cast<int32_t>(pick(70)) - 5;  // around the table's ranges
        case 1: return std::numeric_limits<int32_t>::max() - static_cast<int32_t>(pick(3));
        case 2: return std::numeric_limits<int32_t>::min() + static_cast<int32_t>(pick(3));
        case 3: return 65536 * static_cast<int32_t>(pick(4));
        case 4: return -static_cast<int32_t>(pick(100000));
        default: return static_cast<int32_t>(random_());
        }
    }

    double real()
    {
        switch (pick(9)) {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return std::numeric_limits<double>::infinity();
        case 2: return -std::numeric_limits<double>::infinity();
        case 3: return std::numeric_limits<double>::max();
        case 4: return -std::numeric_limits<double>::max();
        case 5: return std::numeric_limits<double>::denorm_min();
        case 6: return -0.0;
        case 7: return static_cast<double>(pick(300)) - 50.0;  // around the table's ranges
        default: return std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(random_), static_cast<int>(pick(80)));
        }
    }

    float colourChannel() { return static_cast<float>(pick(3) == 0 ? real() : double(pick(256)) / 255.0); }
    PF_PixelFloat colour() { return PF_PixelFloat{colourChannel(), colourChannel(), colourChannel(), colourChannel()}; }

    uint32_t pick(uint32_t n) { return static_cast<uint32_t>(random_() % n); }

private:
    std::mt19937 random_;
};

// A record with every value field drawn at random (the ghost frames are
// the host's own images and stay real).
ParamValues hostileRecord(HostileValues& v)
{
    ParamValues p = DefaultParamValues();
    p.imageSmoothing = v.integer();
    p.lowLimit = v.integer();
    p.highLimit = v.integer();
    p.resolution = v.real();
    p.width = v.real();
    p.widthBias = v.real();
    p.smoothing = v.integer();
    p.additionalSmoothing = v.integer();
    p.detail = v.real();
    p.mainColor = v.colour();
    p.mainOpacity = v.real();
    p.minimumLength = v.integer();
    p.haloMain = v.real();
    p.haloSize = v.real();
    p.sketchingSteps = v.integer();
    p.sketchSmoothing = v.integer();
    p.sketchColor = v.colour();
    p.sketchOpacity = v.real();
    p.lightingCoverage = v.integer();
    p.lightingWidthScale = v.real();
    p.lightingAngle = v.integer();
    p.lightingColor = v.colour();
    p.lightingOpacity = v.real();
    p.haloHighlightBias = v.real();
    p.compositeOnOriginal = v.integer();
    p.blending = v.integer();
    p.lineStyle = v.integer();
    p.lineStyleLength = v.integer();
    p.lineStylePhase = v.integer();
    p.lineEndingWidth = v.real();
    p.lineEndingLength = v.real();
    p.ghostingStrength = v.integer();
    p.steppingUnit = v.integer();
    p.timeStepSeconds = v.real();
    p.timeStepFrames = v.real();
    p.edgeTimeMode = v.integer();
    p.ghostingColor = v.colour();
    p.ghostingOpacityFirst = v.real();
    p.ghostingOpacityLast = v.real();
    p.mainSourceColorMix = v.real();
    p.sketchSourceColorMix = v.real();
    p.skipFrames = v.real();
    return p;
}

// The layer width PF_InData reports; the output is 64 wide, so this sets
// the downsample factor, to anything from 1e-9 to none at all.
A_long hostileLayerWidth(HostileValues& v)
{
    const A_long widths[] = {kSize, 0, 1, -kSize, 2 * kSize, std::numeric_limits<A_long>::max(),
                             std::numeric_limits<A_long>::min()};
    return widths[v.pick(7)];
}

struct Frames {
    std::unique_ptr<HostWorld> input;
    std::unique_ptr<HostWorld> ghosts[3];
};

Frames photoFrames(PF_PixelFormat format)
{
    const cv::Mat bgr = SamplePhoto("coffee.png", kSize + 12, kSize + 12);
    const double full = format == PF_PixelFormat_ARGB32 ? 255.0 : format == PF_PixelFormat_ARGB64 ? 32768.0 : 1.0;
    auto world = [&](int x0, int y0) {
        auto w = std::make_unique<HostWorld>(kSize, kSize, format);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const cv::Vec3b c = bgr.at<cv::Vec3b>(y0 + y, x0 + x);
                auto channel = [&](int k) {
                    const double value = c[k] * full / 255.0;
                    return format == PF_PixelFormat_ARGB128 ? value : std::round(value);
                };
                w->setPixel(x, y, PixelChannels{full, channel(2), channel(1), channel(0)});
            }
        return w;
    };
    Frames f;
    f.input = world(0, 0);
    for (int g = 0; g < 3; ++g)
        f.ghosts[g] = world(4 * (g + 1), 3 * (g + 1));
    return f;
}

}  // namespace

TEST(HostileValues, EveryRandomRecordRendersAndReturns)
{
    const PF_PixelFormat formats[] = {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128};
    Frames frames[3];
    for (int k = 0; k < 3; ++k)
        frames[k] = photoFrames(formats[k]);

    Host host;
    EngineSession session(host);
    int failures = 0;
    for (int r = 0; r < kRecords && failures < 5; ++r) {
        const uint32_t seed = kFirstSeed + static_cast<uint32_t>(r);
        HostileValues values(seed);
        const int k = r % 3;
        ParamValues params = hostileRecord(values);
        for (int g = 0; g < 3; ++g)
            params.ghostLayers[g] = values.pick(4) == 0 ? nullptr : frames[k].ghosts[g]->world();

        HostWorld output(kSize, kSize, formats[k]);
        PF_InData in = *host.inData();
        in.width = hostileLayerWidth(values);
        in.height = kSize;
        PF_OutData out{};
        int result = -1;
        {
            AEGP_SuiteHandler suites(in.pica_basicP);
            result = RenderCommon(&in, &out, frames[k].input->world(), output.world(), suites, formats[k], &params);
        }
        std::ostringstream record;
        record << "record of seed " << seed << " in format " << k;
        if (result != 0) {
            ++failures;
            ADD_FAILURE() << record.str() << " returned " << result;
        }
        EXPECT_TRUE(output.paddingIntact()) << record.str();
        EXPECT_EQ(host.liveHandles(), 0) << record.str();
    }
}
