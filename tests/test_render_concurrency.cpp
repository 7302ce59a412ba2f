// Renders on several host threads at once through the engine's own entry
// points: every frame rendered concurrently must equal, byte for byte, the
// same frame rendered alone on one thread, and the engine must render
// correctly again after a global set-down and a second set-up in the same
// process.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "EngineSession.h"
#include "HostInstance.h"
#include "HostWorld.h"
#include "render.h"
#include "support/DefaultParams.h"

using vorlith::host::EngineSession;
using vorlith::host::FrameRequest;
using vorlith::host::Host;
using vorlith::host::HostWorld;

namespace {

constexpr int kThreads = 8;

// The sanitizer builds are unoptimised and instrumented (ThreadSanitizer
// renders more than ten times slower), so there the threads render fewer
// frames each; all eight threads still render at the same time, and each
// one still renders every case once.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kFramesPerThread = 8;
constexpr int kFramesPerThreadAfterSetUp = 8;
#else
constexpr int kFramesPerThread = 50;
constexpr int kFramesPerThreadAfterSetUp = 16;
#endif

// One frame the threads render: a crop of the sample photograph (later
// ghost frames are crops moved further along, as if the camera panned), in
// one of the host's pixel formats, with some values changed from their
// defaults. The cases differ from each other so that an output mixed up
// between threads cannot pass.
struct FrameCase {
    const char* name;
    int cropX, cropY;
    int width, height;
    PF_PixelFormat format;
    int ghosts;          // earlier frames delivered, each 6 x 4 pixels further along
    A_long layerWidth;   // PF_InData's layer width; 0 renders at full resolution
    void (*adjust)(ParamValues&);
};

void keepDefaults(ParamValues&) {}

const FrameCase kCases[] = {
    {"8-bit", 0, 0, 320, 180, PF_PixelFormat_ARGB32, 0, 0, keepDefaults},
    {"8-bit wide strokes", 40, 30, 320, 180, PF_PixelFormat_ARGB32, 0, 0, [](ParamValues& p) { p.width = 4.0; }},
    {"16-bit", 80, 60, 320, 180, PF_PixelFormat_ARGB64, 0, 0, keepDefaults},
    {"float", 120, 90, 320, 180, PF_PixelFormat_ARGB128, 0, 0, keepDefaults},
    {"float with two ghost frames", 160, 120, 320, 180, PF_PixelFormat_ARGB128, 2, 0,
     [](ParamValues& p) { p.ghostingStrength = 2; }},
    {"8-bit halo and sketch", 200, 150, 320, 180, PF_PixelFormat_ARGB32, 0, 0,
     [](ParamValues& p) {
         p.haloMain = 60.0;
         p.sketchingSteps = 2;
     }},
    {"8-bit at half resolution", 240, 180, 320, 180, PF_PixelFormat_ARGB32, 0, 640, keepDefaults},
    {"16-bit smaller on the original", 280, 220, 256, 144, PF_PixelFormat_ARGB64, 0, 0,
     [](ParamValues& p) { p.compositeOnOriginal = 1; }},
};
constexpr int kCaseCount = static_cast<int>(std::size(kCases));

// Writes the photograph's pixels from (x0, y0) on into the world, opaque,
// in the world's format.
void fillFromPhoto(HostWorld& world, const cv::Mat& bgr, int x0, int y0)
{
    const double full = world.format() == PF_PixelFormat_ARGB32   ? 255.0
                        : world.format() == PF_PixelFormat_ARGB64 ? 32768.0
                                                                  : 1.0;
    auto channel = [&](std::uint8_t c) {
        const double v = c * full / 255.0;
        return world.format() == PF_PixelFormat_ARGB128 ? v : std::round(v);
    };
    for (int y = 0; y < world.height(); ++y)
        for (int x = 0; x < world.width(); ++x) {
            const cv::Vec3b c = bgr.at<cv::Vec3b>(y0 + y, x0 + x);
            world.setPixel(x, y, {full, channel(c[2]), channel(c[1]), channel(c[0])});
        }
}

// Every byte of the world's buffer, row padding included.
std::vector<std::uint8_t> bytesOf(const HostWorld& world)
{
    const PF_EffectWorld* w = world.world();
    const auto* first = reinterpret_cast<const std::uint8_t*>(w->data);
    return std::vector<std::uint8_t>(first, first + static_cast<size_t>(w->rowbytes) * w->height);
}

// A case's input and ghost frames, made once and only read by the renders.
struct CaseFrames {
    std::unique_ptr<HostWorld> input;
    std::vector<std::unique_ptr<HostWorld>> ghosts;
};

CaseFrames makeFrames(const FrameCase& c, const cv::Mat& photo)
{
    CaseFrames frames;
    frames.input = std::make_unique<HostWorld>(c.width, c.height, c.format);
    fillFromPhoto(*frames.input, photo, c.cropX, c.cropY);
    for (int g = 1; g <= c.ghosts; ++g) {
        frames.ghosts.push_back(std::make_unique<HostWorld>(c.width, c.height, c.format));
        fillFromPhoto(*frames.ghosts.back(), photo, c.cropX + 6 * g, c.cropY + 4 * g);
    }
    return frames;
}

struct Rendered {
    int result;
    std::vector<std::uint8_t> bytes;
};

// Renders the case into a fresh output world on the calling thread.
Rendered renderCase(EngineSession& session, const FrameCase& c, const CaseFrames& frames)
{
    HostWorld output(c.width, c.height, c.format);
    FrameRequest request;
    request.input = frames.input.get();
    request.output = &output;
    request.params = DefaultParamValues();
    c.adjust(request.params);
    for (size_t g = 0; g < frames.ghosts.size(); ++g)
        request.ghosts[g] = frames.ghosts[g].get();
    request.layerWidth = c.layerWidth;
    request.layerHeight = c.layerWidth != 0 ? c.layerWidth * c.height / c.width : 0;
    const int result = session.render(request);
    return {result, bytesOf(output)};
}

size_t differingBytes(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// kThreads threads start together and each renders `framesPerThread`
// frames, thread t taking case (t + k) % kCaseCount for its frame k, so that
// at any moment the threads render different cases and every thread renders
// every case. Returns one line per frame that failed or differs from its
// reference.
std::vector<std::string> renderOnThreads(EngineSession& session, const std::vector<CaseFrames>& frames,
                                         const std::vector<std::vector<std::uint8_t>>& references,
                                         int framesPerThread)
{
    std::vector<std::vector<std::string>> failures(kThreads);
    std::atomic<int> waiting{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
                std::this_thread::yield();
            for (int k = 0; k < framesPerThread; ++k) {
                const int i = (t + k) % kCaseCount;
                const Rendered r = renderCase(session, kCases[i], frames[i]);
                const size_t differing = differingBytes(r.bytes, references[i]);
                if (r.result != 0 || differing != 0) {
                    std::ostringstream line;
                    line << "thread " << t << " frame " << k << " (" << kCases[i].name << "): result "
                         << r.result << ", " << differing << " bytes differ";
                    failures[t].push_back(line.str());
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::vector<std::string> all;
    for (const auto& lines : failures)
        all.insert(all.end(), lines.begin(), lines.end());
    return all;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

}  // namespace

// Eight threads render at once, each frame equal to the one rendered alone
// on the main thread first. After set-down no context is left; a second
// set-up in the same process renders the same bytes again, on the main
// thread (which rendered in the first set-up) and on eight new threads.
TEST(RenderConcurrency, ConcurrentRendersEqualSingleThreadRendersAcrossASecondSetUp)
{
    const cv::Mat photo = cv::imread(std::string(VORLITH_SAMPLES_DIR) + "/coffee.png", cv::IMREAD_COLOR);
    ASSERT_FALSE(photo.empty()) << "sample photograph missing";

    std::vector<CaseFrames> frames;
    std::vector<std::vector<std::uint8_t>> inputsBefore;
    for (const FrameCase& c : kCases) {
        frames.push_back(makeFrames(c, photo));
        inputsBefore.push_back(bytesOf(*frames.back().input));
    }

    Host host;
    std::optional<EngineSession> session;
    session.emplace(host);

    // References, rendered alone on this thread. Each draws strokes, keeps
    // the row padding, and differs from every other case of its size.
    std::vector<std::vector<std::uint8_t>> references;
    for (int i = 0; i < kCaseCount; ++i) {
        const FrameCase& c = kCases[i];
        Rendered r = renderCase(*session, c, frames[i]);
        ASSERT_EQ(r.result, 0) << c.name;
        HostWorld blank(c.width, c.height, c.format);
        ASSERT_NE(r.bytes, bytesOf(blank)) << c.name << ": nothing drawn";
        references.push_back(std::move(r.bytes));
    }
    for (int i = 0; i < kCaseCount; ++i)
        for (int j = i + 1; j < kCaseCount; ++j)
            ASSERT_NE(references[i], references[j]) << kCases[i].name << " and " << kCases[j].name;

    {
        SCOPED_TRACE("first set-up, eight threads");
        const auto failures = renderOnThreads(*session, frames, references, kFramesPerThread);
        EXPECT_TRUE(failures.empty()) << failures.size() << " frames wrong:\n" << joinLines(failures);
    }

    // Set-down destroys every thread's context, those of finished threads too.
    session.reset();
    EXPECT_TRUE(t_renderContexts.empty());
    EXPECT_EQ(globalGLContext, nullptr);

    session.emplace(host);
    {
        SCOPED_TRACE("second set-up, main thread");
        for (int i = 0; i < kCaseCount; ++i) {
            const Rendered r = renderCase(*session, kCases[i], frames[i]);
            EXPECT_EQ(r.result, 0) << kCases[i].name;
            EXPECT_EQ(differingBytes(r.bytes, references[i]), 0u) << kCases[i].name;
        }
    }
    {
        SCOPED_TRACE("second set-up, eight new threads");
        const auto failures = renderOnThreads(*session, frames, references, kFramesPerThreadAfterSetUp);
        EXPECT_TRUE(failures.empty()) << failures.size() << " frames wrong:\n" << joinLines(failures);
    }
    session.reset();

    // The renders only read their inputs and gave back every host handle
    // and suite they took.
    for (int i = 0; i < kCaseCount; ++i)
        EXPECT_EQ(bytesOf(*frames[i].input), inputsBefore[i]) << kCases[i].name << ": input written";
    EXPECT_EQ(host.liveHandles(), 0);
    EXPECT_EQ(host.suitesHeld(), 0);
}
