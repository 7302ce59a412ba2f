// The four graph painters.
#include "curveGraphs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "curves.h"
#include "paramReading.h"

namespace {

// The value every drawn pixel holds: eight neighbours over a 2 x 2 block give a reduced level of
// at most 4 * 8 * 7 = 224, inside the 256-entry tone table.
constexpr unsigned char kInk = 7;
constexpr int kColumns = 400;  // the time line's canvas
constexpr float kHalfPiF = 1.570796326795f;
constexpr float kTwoPiF = 6.28318530718f;
constexpr float kFullTurnF = 23592960.0f;  // 360 degrees in 16.16

// A float brought to an int by truncation or by rounding (halves away from
// zero), held within +-2^30 so that later sums stay within int; not a
// number gives 0.
int truncToInt(float v)
{
    // std::clamp passes a NaN through unchanged, so it must be caught before the cast.
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::trunc(std::clamp(v, -1073741824.0f, 1073741824.0f)));
}
int roundToInt(float v)
{
    // For example 95 * 0.5 = 47.5 becomes 48; the rounded value passes through truncToInt
    // unchanged.
    return truncToInt(std::round(std::isnan(v) ? 0.0f : std::clamp(v, -1073741824.0f, 1073741824.0f)));
}

// The painters' scratch canvas: one byte a pixel; pixels outside it are
// not drawn.
class Canvas {
public:
    // Every pixel starts at 0; the byte count is taken in size_t.
    Canvas(int width, int height) : width_(width), height_(height), bytes_(std::size_t(width) * height, 0) {}

    void set(int x, int y)
    {
        if (x >= 0 && x < width_ && y >= 0 && y < height_)
            bytes_[std::size_t(y) * width_ + x] = kInk;
    }
    // Unlike set, at reads without a range check, so its coordinates must lie inside the canvas.
    int at(int x, int y) const { return bytes_[std::size_t(y) * width_ + x]; }

    // The 2 : 1 reduction into the control's buffer: each output pixel's
    // level is the sum over its 2 x 2 block of each pixel's eight
    // neighbours, shown through the tone table.
    void reduceInto(unsigned char* pixels, const drawControlData& control, const GraphLayout& layout) const
    {
        // An empty block shows 64 and a full one, level 224, about 220; the sine brightens sparse
        // ink quickly.
        int tone[256];
        for (int k = 0; k < 256; ++k)
            tone[k] = 64 + static_cast<int>(159.0f * std::sin(static_cast<float>(k) / 255.0f * kHalfPiF));
        // The whole buffer is cleared, so pixels past pixelsPerRow in each pitch row, and rows
        // past layout.rows, stay 0.
        std::memset(pixels, 0, std::size_t(control.width) * control.height * 4);
        // Output pixel (p, q) reads the canvas block at (2 + 2p, 2 + 2q); with p = 0 that is
        // columns 2 and 3, whose neighbours reach columns 1 to 4.
        for (int q = 0; q < layout.rows; ++q)
            for (int p = 0; p < layout.pixelsPerRow; ++p) {
                int level = 0;
                for (int by = 0; by < 2; ++by)
                    for (int bx = 0; bx < 2; ++bx)
                        level += neighbours(2 + 2 * p + bx, 2 + 2 * q + by);
                // All four bytes get the same tone, alpha included.
                unsigned char* out = pixels + (std::size_t(q) * layout.pitch + p) * 4;
                std::memset(out, tone[level], 4);
            }
    }

private:
    // The centre pixel is left out: a pixel ringed by ink gives 8 * 7 = 56.
    int neighbours(int x, int y) const
    {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx != 0 || dy != 0)
                    sum += at(x + dx, y + dy);
        return sum;
    }

    int width_;
    int height_;
    std::vector<unsigned char> bytes_;
};

// Whether the control's buffer holds the picture's rows at their pitch.
bool fits(const drawControlData* control, const GraphLayout& layout)
{
    // The products are taken in 64 bits, so large sizes cannot overflow int.
    return control != nullptr && control->width > 0 && control->height > 0 &&
           static_cast<long long>(control->width) * control->height >=
               static_cast<long long>(layout.pitch) * layout.rows;
}

// Reads parameter values by id: from the array when the host gave one,
// otherwise checked out and in again at once.
class Values {
public:
    Values(PF_InData* in_data, PF_ParamDef* params[]) : in_data_(in_data), params_(params) {}

    // Popup values start at 1 and become 0-based (1 gives 0); the 64-bit subtraction and the floor
    // at INT_MIN keep an INT_MIN value from wrapping.
    int popup(int id) { return static_cast<int>(std::max<int64_t>(read(id).u.pd.value - int64_t(1), INT_MIN)); }
    int angle(int id) { return read(id).u.ad.value; }
    // 16.16 fixed point rounded with halves upward: 1.5 gives 2 and -1.5 gives -1; the sum is
    // taken in 64 bits so a value near INT_MAX cannot overflow.
    int roundedFixed(int id) { return static_cast<int>((static_cast<int64_t>(read(id).u.fd.value) + 32768) >> 16); }
    float number(int id) { return static_cast<float>(read(id).u.fs_d.value); }
    int checkbox(int id) { return read(id).u.bd.value; }

private:
    // The value is copied before the check-in, and the check-in is made only when there is no
    // array, the case in which the definition was checked out.
    PF_ParamDef read(int id)
    {
        PF_ParamDef scratch;
        std::memset(&scratch, 0, sizeof scratch);
        PF_ParamDef* def = getParam(in_data_, params_, id, &scratch);
        const PF_ParamDef value = *def;
        if (params_ == nullptr)
            in_data_->inter.checkin_param(in_data_->effect_ref, def);
        return value;
    }

    PF_InData* in_data_;
    PF_ParamDef** params_;
};

// Paints with `draw` on a canvas of the given size and reduces it into the
// control's buffer; 0 when the canvas cannot be had or the buffer is too
// small for the picture.
template <typename Draw>
int paint(unsigned char* pixels, const drawControlData* control, int canvasWidth, int canvasHeight,
          const GraphLayout& layout, Draw draw)
{
    // Nothing is allocated and the buffer is untouched when the picture cannot fit.
    if (pixels == nullptr || !fits(control, layout))
        return 0;
    // Only a failed allocation is turned into 0; any other exception leaves the function.
    try {
        Canvas canvas(canvasWidth, canvasHeight);
        draw(canvas);
        canvas.reduceInto(pixels, *control, layout);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// A curve of heights 0 to 95 (more are off the canvas) drawn two pixels
// thick, with the columns between neighbouring samples joined; `hatch`, when
// given, marks the area below each joining segment.
template <typename Hatch>
void drawCurve(Canvas& canvas, const int* heights, int count, Hatch hatch)
{
    // previous is read only from the second sample on, so its first value is never used.
    int previous = 0;
    for (int x = 2; x < 2 + count; ++x) {
        // Heights beyond the canvas draw nothing more than these limits do.
        const int y = std::clamp(heights[x - 2], -4, 100);
        // Sample s goes to column s + 2: height 0 lands on rows 97 and 98, height 95 on rows 2 and
        // 3.
        canvas.set(x, 98 - y);
        canvas.set(x, 97 - y);
        if (x >= 3) {
            // Column x - 1 is filled between the two neighbouring heights; the hatch is given the
            // lower one first, so the curve is drawn over it.
            const int low = std::min(previous, y), high = std::max(previous, y);
            hatch(x, low);
            for (int j = low; j <= high; ++j) {
                canvas.set(x - 1, 97 - j);
                canvas.set(x - 1, 96 - j);
            }
        }
        previous = y;
    }
}

}  // namespace

// 96 samples across columns 2 to 97 of a 100 x 100 canvas; 1 when painted, 0 otherwise.
int CurveGraphDraw(unsigned char* pixels, PF_InData* in_data, PF_ParamDef* params[], drawControlData* control)
{
    constexpr int kSamples = 96;
    return paint(pixels, control, 100, 100, kCurveGraphLayout, [&](Canvas& canvas) {
        Values values(in_data, params);
        const int* ids = control->paramIds;
        const int shape = values.popup(ids[0]);
        const int shift = getAngleVal(values.angle(ids[1]), kSamples);
        // An id of -1 leaves the curve as it is; a mix of 1 flattens it to 95.
        const float mix = ids[2] == -1 ? 0.0f : values.number(ids[2]);
        const float width = values.number(ids[3]);

        // Two periods, so that any 96 consecutive entries from 0 to 95 are one.
        int table[2 * kSamples];
        for (int s = 0; s < kSamples; ++s) {
            // Entry (s + shift) % 96 holds sample s, rotating the curve right by shift: with shift
            // 10, sample 90 lands at entry 4.
            const int c = roundToInt(getCurveVal(shape, s, kSamples, 95.0f, 0.0f, width, 0));
            // The curve is pulled toward 95: mix 0.5 and c = 35 give 47.5 + 17.5 = 65.
            const int y = roundToInt(95.0f * mix + static_cast<float>(c) * (1.0f - mix));
            table[(s + shift) % kSamples] = y;
            table[(s + shift) % kSamples + kSamples] = y;
        }

        // Each offset picks the 96-entry window of the doubled table a curve reads; without
        // markers only bit 0 is set, so one curve is drawn at offset 0.
        int offsets[3] = {0, 0, 0};
        int mask = 1;
        const int markers = control->markerFunction != nullptr ? control->markerFunction(in_data, params, 4) : 0;
        if (markers != 0) {
            const int a = values.angle(ids[4]);
            offsets[0] = getAngleVal(a, kSamples);
            // The second offset uses the negated angle; INT_MIN is replaced by INT_MAX because its
            // negation overflows int.
            offsets[2] = getAngleVal(a == INT_MIN ? INT_MAX : -a, kSamples);
            mask = markers;
        }
        // Bits 0, 1 and 2 draw the curves at offsets[0], 0 and offsets[2], unhatched.
        for (int b = 0; b < 3; ++b)
            if (mask & (1 << b))
                drawCurve(canvas, table + offsets[b], kSamples, [](int, int) {});
    });
}

int TimelineGraphDraw(unsigned char* pixels, PF_InData* in_data, PF_ParamDef* params[], drawControlData* control)
{
    return paint(pixels, control, kColumns, 60, kTimelineGraphLayout, [&](Canvas& canvas) {
        Values values(in_data, params);
        const int* ids = control->paramIds;
        // Unit 0 takes the seconds step and time_scale as a unit's length; any other value takes
        // the frames step and time_step.
        const int unit = values.popup(ids[0]);
        // At least the current frame is shown.
        const int echoes = std::max(1, values.roundedFixed(ids[1]));
        const float secondsStep = values.number(ids[2]);
        const float framesStep = values.number(ids[3]);
        const float offsetFraction = values.number(ids[4]);

        const float step = unit == 0 ? secondsStep : framesStep;
        const float unitLength = static_cast<float>(unit == 0 ? static_cast<double>(in_data->time_scale)
                                                              : static_cast<double>(in_data->time_step));
        // The time from first to last echo in host time units: 5 echoes, a step of 0.5 and a
        // time_scale of 30 give 4 * 0.5 * 30 = 60.
        int64_t span = truncToInt(static_cast<float>(echoes - 1) * step * unitLength);
        int64_t stepT = truncToInt(step * unitLength);
        // The offset slides the window: a fraction of -0.5 on a span of 60 gives start -30 and end
        // 30.
        const int64_t shift = truncToInt(offsetFraction * static_cast<float>(span));
        int64_t start = shift, end = span + shift;
        // A negative step makes both span and stepT positive, and the swap below puts start at the
        // lower end; echoes are then laid out left to right, and direction keeps the step's sense
        // for the bar and arrowhead.
        if (span < 0) {
            span = -span;
            stepT = -stepT;
        }
        int direction = 1;
        if (start > end) {
            std::swap(start, end);
            direction = -1;
        }
        // lo and hi always include time 0, so the current time lies on the line; range is at least
        // span, so it is non-zero whenever span is, the only case in which position is used.
        const int64_t lo = std::min<int64_t>(start, 0), hi = std::max<int64_t>(end, 0), range = hi - lo;
        // Position of a time within the 390 columns, and its column.
        const auto position = [&](int64_t t) {
            // Time lo maps to 0 and hi to 390; with lo -30 and hi 30, time 0 maps to 195, which
            // column puts at 200.
            return truncToInt(390.0f * (static_cast<float>(t - lo) / static_cast<float>(range)));
        };
        const auto column = [&](int64_t t) { return 5 + position(t); };

        int tick[kColumns] = {}, mark[kColumns] = {};
        // Columns off the canvas are ignored.
        const auto setHeight = [](int* heights, int col, int h) {
            if (col >= 0 && col < kColumns)
                heights[col] = h;
        };
        // Marks every multiple of unit on the way out from time 0 while its
        // position lies on the line; a unit far finer than the columns marks
        // them all.
        const auto walk = [&](int64_t unitT, int h, bool twoColumns) {
            // A unit of zero or less, as from a zero time_step, marks nothing.
            if (unitT <= 0)
                return;
            // More than 1600 units in the range: every position is marked.
            if (range / unitT >= 4 * kColumns) {
                for (int pos = 0; pos < 390; ++pos) {
                    setHeight(tick, 5 + pos, h);
                    if (twoColumns)
                        setHeight(tick, 4 + pos, h);
                }
                return;
            }
            // Time 0 always lies on the line, so each direction starts inside it and stops at the
            // first multiple outside 0 to 390.
            for (int sign : {1, -1})
                for (int64_t t = (sign == 1 ? 0 : -unitT);; t += sign * unitT) {
                    const int pos = position(t);
                    if (pos < 0 || pos > 390)
                        break;
                    setHeight(tick, 5 + pos, h);
                    if (twoColumns)
                        setHeight(tick, 4 + pos, h);
                }
        };

        // With no span the line shows one mark and the current time at column 199.
        int current = 199, first = 0, last = 0;
        if (span != 0) {
            const int64_t frame = std::abs(static_cast<int64_t>(in_data->time_step));
            // Frame ticks are 6 high; more than 200 frames in the range make them solid over
            // columns 5 to 394.
            if (frame > 0 && range / frame >= 200) {
                for (int col = 5; col <= 394; ++col)
                    tick[col] = 6;
            } else {
                walk(frame, 6, false);
            }
            // Second ticks, 12 high and two columns wide, come after the frame ticks and overwrite
            // them.
            walk(static_cast<int64_t>(in_data->time_scale), 12, true);
            // Each echo is a two-column mark 16 high; first and last hold the left columns of the
            // first and last echoes.
            for (int j = 0; j < echoes; ++j) {
                const int col = column(start + j * stepT);
                setHeight(mark, col, 16);
                setHeight(mark, col - 1, 16);
                if (j == 0)
                    first = col - 1;
                if (j == echoes - 1)
                    last = col - 1;
            }
            // In 64-bit integers: lo -30 and range 60 give 5 + 30 * 390 / 60 = 200.
            current = static_cast<int>(5 + (-lo * 390) / range);
        } else {
            mark[199] = 16;
        }

        // Marks are centred on row 28 (height 16 covers rows 20 to 35); ticks rise from row 57
        // (height 6 covers rows 52 to 57).
        for (int col = 0; col < kColumns; ++col) {
            for (int r = 0; r < mark[col]; ++r)
                canvas.set(col, 28 - mark[col] / 2 + r);
            for (int row = 58 - tick[col]; row <= 57; ++row)
                canvas.set(col, row);
        }
        // The current time: a dotted line.
        for (int r = 1; r < 48; r += 2) {
            // Rows 5, 7 and so on to 51, in the current column and the one to its left.
            canvas.set(current, 4 + r);
            canvas.set(current - 1, 4 + r);
        }
        if (span != 0) {
            // The echoes' extent, with a bar at the first echo's end and an
            // arrowhead at the other.
            for (int col = std::max(first, -1); col <= std::min(last, kColumns); ++col) {
                // The loop's limits are held to -1 and 400, so a far echo costs at most one pass
                // over the canvas.
                canvas.set(col, 7);
                canvas.set(col, 8);
            }
            // The bar, rows 3 to 12 and two columns wide, marks where the sequence starts: the
            // first echo when direction is 1, the last otherwise.
            const int bar = direction == 1 ? first : last;
            for (int row = 3; row <= 12; ++row) {
                canvas.set(bar, row);
                canvas.set(bar + 1, row);
            }
            // Five two-column steps narrowing from rows 3 and 12 to rows 7 and 8, so the head
            // points away from the bar.
            for (int r = 0; r < 5; ++r) {
                const int c = direction == 1 ? last - 4 + r : first + 4 - r;
                for (int col : {c, c + 1}) {
                    canvas.set(col, 3 + r);
                    canvas.set(col, 12 - r);
                }
            }
        }
    });
}

// 196 samples across a 200 x 140 canvas: the two ramps above, their combination in a strip below.
int BlendCurveGraphDraw(unsigned char* pixels, PF_InData* in_data, PF_ParamDef* params[],
                        drawControlData* control)
{
    constexpr int kSamples = 196;
    return paint(pixels, control, 200, 140, kBlendCurveGraphLayout, [&](Canvas& canvas) {
        Values values(in_data, params);
        const int* ids = control->paramIds;
        // Modes outside the lists fall back to the first one.
        int combine = values.popup(ids[0]);
        if (combine < 0 || combine > 3)
            combine = 0;
        int edge = values.popup(ids[1]);
        if (edge < 0 || edge > 2)
            edge = 0;
        const int shapeA = values.popup(ids[2]);
        // Percentages become fractions, and the position is scaled by what the length leaves:
        // length 40 and position 50 give a start of 0.3.
        const float lengthA = values.number(ids[3]) / 100.0f;
        const float startA = (1.0f - lengthA) * values.number(ids[4]) / 100.0f;
        const int shapeB = values.popup(ids[5]);
        const float lengthB = values.number(ids[6]) / 100.0f;
        const float startB = (1.0f - lengthB) * values.number(ids[7]) / 100.0f;
        const bool invertA = values.checkbox(ids[8]) != 0;

        int curveA[kSamples], curveB[kSamples];
        for (int i = 0; i < kSamples; ++i) {
            // x runs from 0 to 195/196 and never reaches 1.
            const float x = static_cast<float>(i) / static_cast<float>(kSamples);
            float a = getBlendCurveVal(x, startA, lengthA, shapeA, 0);
            if (invertA)
                a = 1.0f - a;
            curveA[i] = truncToInt(95.0f * a);
            curveB[i] = truncToInt(95.0f * getBlendCurveVal(x, startB, lengthB, shapeB, 0));
        }
        // Two diagonal hatches leaning opposite ways under the two ramps.
        const auto hatchUnder = [&](int sense) {
            // A two-row stripe every 8 rows, shifted one row per column; sense 1 and -1 lean
            // opposite ways, and the double modulo keeps negative remainders within 0 to 7.
            return [&canvas, sense](int x, int low) {
                for (int r = low; r >= 0; --r)
                    if ((((r + sense * x) % 8) + 8) % 8 < 2)
                        canvas.set(x - 1, 97 - r);
            };
        };
        drawCurve(canvas, curveA, kSamples, hatchUnder(1));
        drawCurve(canvas, curveB, kSamples, hatchUnder(-1));

        // The combination, as dots in the strip below.
        for (int x = 2; x < 2 + kSamples; ++x) {
            const int a = curveA[x - 2], b = curveB[x - 2];
            int v = 0;
            switch (combine) {
            // Sum, difference, product scaled so that 95 * 95 / 95 = 95, and quotient; the b + 1
            // test guards a height of -1.
            case 0: v = a + b; break;
            case 1: v = a - b; break;
            case 2: v = a * b / 95; break;
            default: v = b + 1 == 0 ? 0 : a * 95 / (b + 1); break;
            }
            // Clamp, fold or wrap into 0 to 95: folding 120 gives 190 - 120 = 70; wrapping -10
            // gives 85 and 100 gives 4.
            if (edge == 0) {
                v = std::clamp(v, 0, 95);
            } else if (edge == 1) {
                v = std::abs(v) % 191;
                if (v > 95)
                    v = 190 - v;
            } else {
                if (v < 0)
                    v += 95;
                v = ((v % 96) + 96) % 96;
            }
            // The strip is 33 rows: 0 to 95 maps to y 0 to 32, so 95 lands on rows 104 and 105.
            const int y = v * 32 / 95;
            for (int col : {x, x + 1}) {
                canvas.set(col, 137 - y);
                canvas.set(col, 136 - y);
            }
        }
    });
}

int SplitGraphDraw(unsigned char* pixels, PF_InData* in_data, PF_ParamDef* params[], drawControlData* control)
{
    constexpr int kMaxDots = 16;
    return paint(pixels, control, 100, 100, kSplitGraphLayout, [&](Canvas& canvas) {
        Values values(in_data, params);
        const int* ids = control->paramIds;
        // At most 16 dots, the size of the angle arrays; a count of 0 draws only the cross.
        const int count = std::clamp(values.roundedFixed(ids[0]), 0, kMaxDots);
        // The 16.16 angle as a fraction of the full turn, in radians.
        const float rotation = kTwoPiF * static_cast<float>(values.angle(ids[1])) / kFullTurnF;
        const int group = std::max(1, values.roundedFixed(ids[2]));
        const float split = values.number(ids[3]) / 100.0f;

        // A dashed cross through the centre.
        for (int i = 0; i < 100; ++i)
            if ((i / 2) % 2 == 1) {
                // Pixels whose index halved is odd (2, 3, 6, 7 and so on) on rows and columns 49
                // and 50.
                canvas.set(i, 49);
                canvas.set(i, 50);
                canvas.set(49, i);
                canvas.set(50, i);
            }

        float base[kMaxDots], target[kMaxDots];
        // Evenly spaced: 4 dots sit at 0, pi/2, pi and 3pi/2.
        for (int i = 0; i < count; ++i)
            base[i] = kTwoPiF * static_cast<float>(i) / static_cast<float>(count);
        // Runs of `group` dots share the mean of their angles as target, and the last run may be
        // shorter: 4 dots in groups of 2 aim at pi/4 twice, then 5pi/4 twice.
        for (int g0 = 0; g0 < count; g0 += group) {
            const int g1 = std::min(count, g0 + group);
            float sum = 0.0f;
            for (int i = g0; i < g1; ++i)
                sum += base[i];
            for (int i = g0; i < g1; ++i)
                target[i] = sum / static_cast<float>(g1 - g0);
        }
        // Row widths of an 8 x 8 disc, each row centred by (8 - width) / 2.
        static const int kDiscRow[8] = {4, 6, 8, 8, 8, 8, 6, 4};
        for (int i = 0; i < count; ++i) {
            // Split 0 leaves a dot at its own angle; split 1 moves it to its group's mean.
            const float theta = base[i] + (target[i] - base[i]) * split;
            const float dx = std::sin(rotation + theta), dy = std::cos(rotation + theta);
            // The disc's corner is 4 pixels up and left of a point 40 pixels from (control width,
            // control height) along the angle; angle 0 points straight down, since the cosine
            // moves rows.
            const int left = truncToInt(static_cast<float>(control->width) - 4.0f + 40.0f * dx);
            const int top = truncToInt(static_cast<float>(control->height) - 4.0f + 40.0f * dy);
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < kDiscRow[r]; ++c)
                    canvas.set(left + (8 - kDiscRow[r]) / 2 + c, top + r);
        }
    });
}
