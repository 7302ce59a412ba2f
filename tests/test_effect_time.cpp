// The time arithmetic of the frames a render shows: the frame hold, the
// ghost offsets and the three edge modes, including layers and values a
// host should not send.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "frameTime.h"

namespace {

constexpr int kMax = std::numeric_limits<int32_t>::max();
constexpr int kMin = std::numeric_limits<int32_t>::min();

struct HoldCase {
    int time;
    double skip;
    int duration;
    int expected;
};

TEST(FrameHold, HoldsTimesOnTheSkipGrid)
{
    const HoldCase cases[] = {
        {5, 0.0, 1, 5},                 // no skip: unchanged
        {5, 1.0, 1, 4},                 // every second frame, shown twice
        {4, 1.0, 1, 4},
        {-3, 1.0, 1, -2},               // negative times move toward zero
        {5005, 1.0, 1001, 4004},        // frame 5 of 1001-unit frames gives frame 4
        {250, 0.5, 100, 150},           // a grid of 1.5 frames
        {1000000000, 1.0, 1001, 999999000},  // tenfold time leaves 32 bits
        {kMax, 1.0, 1, kMax - 1},
        {kMin, 1.0, 1, kMin},
        {7, 1.0, 0, 7},                 // frame duration 0: no grid to hold on
        {5, 1.0, -1, 4},                // a negative duration holds on the same grid
        {5005, 1.0, -1001, 4004},
        {250, 0.5, -100, 150},
        {5, -3.0, 1, 4},                // so does a skip below -1
        {7, std::nan(""), 1, 7},
        {7, -1.0, 1, 7},                // a grid of zero frames
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "time " << c.time << " skip " << c.skip << " duration " << c.duration);
        EXPECT_EQ(GetFrameSkipTime(c.time, c.skip, c.duration), c.expected);
    }
}

struct EdgeCase {
    int mode;
    int time;
    int expected;
};

TEST(EdgeTimeMode, BringsTimesIntoAHundredFrameLayer)
{
    const EdgeCase cases[] = {
        {kEdgeRepeatLast, -2, 0},   {kEdgeRepeatLast, 100, 99}, {kEdgeRepeatLast, 150, 99},
        {kEdgeRepeatLast, 42, 42},  {kEdgeWrap, 105, 5},        {kEdgeWrap, -1, 98},
        {kEdgeWrap, -100, 99},      {kEdgeWrap, 0, 0},          {kEdgeMirror, -3, 3},
        {kEdgeMirror, 100, 98},     {kEdgeMirror, 101, 97},     {kEdgeMirror, 250, 52},
        {kEdgeMirror, 99, 99},      {3, -7, -7},                // an unknown mode leaves the time alone
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " time " << c.time);
        EXPECT_EQ(ApplyEdgeTimeMode(c.time, c.mode, 100, 1), c.expected);
    }
}

// The reflection done step by step, as a reader would do it by hand.
int64_t mirrorByReflecting(int64_t t, int64_t total, int64_t step)
{
    const int64_t last = total - step;
    while (t < 0 || t >= total) {
        if (t < 0)
            t = -t;
        if (t >= total)
            t = 2 * last - t;
    }
    return t;
}

TEST(EdgeTimeMode, MirrorAgreesWithReflectingStepByStep)
{
    const int layers[][2] = {{100, 1}, {100 * 1001, 1001}, {3003, 1001}, {7, 3}, {2, 1}};
    for (const auto& layer : layers) {
        const int total = layer[0];
        const int step = layer[1];
        for (int64_t t = -5 * int64_t(total); t <= 7 * int64_t(total); t += 1 + total / 97) {
            SCOPED_TRACE(testing::Message() << "total " << total << " step " << step << " time " << t);
            EXPECT_EQ(ApplyEdgeTimeMode(static_cast<int>(t), kEdgeMirror, total, step),
                      mirrorByReflecting(t, total, step));
        }
    }
    // Far from a two-frame layer the answer comes at once: odd times land on frame 1.
    EXPECT_EQ(ApplyEdgeTimeMode(kMax, kEdgeMirror, 2, 1), 1);
    EXPECT_EQ(ApplyEdgeTimeMode(kMin, kEdgeMirror, 2, 1), 0);
}

TEST(EdgeTimeMode, DegenerateLayersGiveATimeInsideTheLayerOrZero)
{
    const int layers[][2] = {
        {0, 1001},     // an empty layer
        {1001, 1001},  // one frame
        {500, 1001},   // shorter than one frame
        {3003, 0},     // a frame duration of 0
        {3003, -1001}, // a negative frame duration
        {-1001, 1001}, // a negative duration
    };
    const int times[] = {kMin, -5000, -1001, -1, 0, 1, 1000, 1001, 5000, kMax};
    for (const auto& layer : layers) {
        for (int mode : {kEdgeRepeatLast, kEdgeWrap, kEdgeMirror}) {
            for (int t : times) {
                SCOPED_TRACE(testing::Message() << "total " << layer[0] << " step " << layer[1] << " mode " << mode
                                                << " time " << t);
                const int result = ApplyEdgeTimeMode(t, mode, layer[0], layer[1]);
                if (layer[0] <= 0) {
                    EXPECT_EQ(result, 0);
                } else {
                    EXPECT_GE(result, 0);
                    EXPECT_LT(result, layer[0]);
                }
            }
        }
    }
}

TEST(EdgeTimeMode, WrapKeepsTimesBetweenFrameStartsInsideTheLayer)
{
    // 0.1 s back at 30000 units per second in a three-frame layer: the
    // one-frame-early backward wrap would land before the start.
    const int t = ApplyEdgeTimeMode(-3000, kEdgeWrap, 3003, 1001);
    EXPECT_GE(t, 0);
    EXPECT_LT(t, 3003);
    EXPECT_EQ(ApplyEdgeTimeMode(-1001, kEdgeWrap, 3003, 1001), 1001);  // as the frames fall
}

TEST(GhostOffsets, SecondsAndFramesGiveTheStepsInTimeUnits)
{
    // Current time 0, 30000 units a second, frames of 1001 units.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(OffsetTime(0, -0.05 * (i + 1), false, 30000), -1500 * (i + 1));
        EXPECT_EQ(OffsetTime(0, 1001.0 * -2.0 * (i + 1), true, 30000), -2002 * (i + 1));
        EXPECT_EQ(OffsetTimeByFrames(0, -2 * (i + 1), 1001), -2002 * (i + 1));
    }
    EXPECT_EQ(OffsetTime(100, 0.9999, true, 30000), 100);  // truncated toward zero
    EXPECT_EQ(OffsetTime(100, -0.9999, true, 30000), 100);
}

TEST(GhostOffsets, OffsetsBeyondThirtyTwoBitsSaturate)
{
    EXPECT_EQ(OffsetTime(kMax - 10, 1.0, false, 30000), kMax);
    EXPECT_EQ(OffsetTime(kMin + 10, -1.0, false, 30000), kMin);
    EXPECT_EQ(OffsetTime(0, 1e300, false, 30000), kMax);
    EXPECT_EQ(OffsetTime(0, -HUGE_VAL, true, 30000), kMin);
    EXPECT_EQ(OffsetTime(77, std::nan(""), false, 30000), 77);
    EXPECT_EQ(OffsetTime(0, 5.0, false, 4000000000u), kMax);  // time_scale read as unsigned
    EXPECT_EQ(OffsetTimeByFrames(kMax, 5, 1001), kMax);
    EXPECT_EQ(OffsetTimeByFrames(kMin, -256, 1001), kMin);
    EXPECT_EQ(SaturateToInt32(std::nan("")), 0);
    EXPECT_EQ(SaturateToInt32(-2.7), -2);
}

}  // namespace
