// Tests of route geometry: TVector arithmetic, the Catmull-Rom evaluation of
// Router, and the route operations built on it.
//
// Expected spline values come from a small reference Hermite evaluation in
// this file (single precision, same formula), fed with the neighbour indices
// and fraction each case expects; integer positions must give the point
// exactly, other positions agree to well under a thousandth.

#include "router.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Coordinates in the fixtures are of the order of 100; float rounding in the
// spline stays below 1e-4 there, while every fault these tests look for
// (wrong neighbour, wrong fraction) moves the result by 0.01 or more.
constexpr float kSplineTol = 1e-3f;

// Double-precision pi for building the fixture loops and the reference smoothing weight; only the
// final coordinates are cast to float.
constexpr double kPi = 3.14159265358979323846;

// Exact equality on all four fields, the valid flag included; used where the route must hand back
// a stored point unaltered or leave a sentinel output untouched.
void expectSameVector(const TVector& actual, const TVector& expected)
{
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
    EXPECT_EQ(actual.valid, expected.valid);
}

// Compares only the coordinates, within `tol`, and ignores the valid flag, so computed spline
// points are judged by position alone.
void expectNearVector(const TVector& actual, const TVector& expected, float tol)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

void expectSamePoints(const std::vector<TVector>& actual, const std::vector<TVector>& expected)
{
    // Asserting the sizes first means the loop below never indexes past the shorter list. A failed
    // ASSERT returns only from this helper, so the calling case goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        expectSameVector(actual[i], expected[i]);
    }
}

// Takes the vector by value, so a const fixture point can be flagged without being changed.
TVector withValid(TVector v, int32_t valid)
{
    v.valid = valid;
    return v;
}

// Builds the route through Addroute rather than filling `points` directly, so `count` is kept by
// the route itself; every other field keeps the default a plain Router has (mode 3, length 0,
// empty second and third lists).
Router makeRoute(const std::vector<TVector>& pts, bool closed)
{
    Router r;
    r.closed = closed;
    for (const TVector& p : pts)
        r.Addroute(p);
    return r;
}

// An irregular loop of radius about 100: neighbouring points are distinct and
// no two segments are alike, so a wrong neighbour or fraction shows.
std::vector<TVector> wobblyLoop(int n, int seed = 0)
{
    // The base is a circle of radius 100. Each point gets a wobble of up to 5 with frequencies 1.7
    // and 2.3 that do not repeat over the loop, and z = (7k + seed) mod 5 - 2, which lies in -2..2
    // for non-negative k and seed; for example k = 1, seed 0 gives z = 0. Different seeds (0, 11,
    // 23 below) give three lists that differ everywhere.
    std::vector<TVector> pts;
    pts.reserve(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const double a = 2.0 * kPi * k / n;
        pts.emplace_back(static_cast<float>(100.0 * std::cos(a) + 5.0 * std::sin(1.7 * k + seed)),
                         static_cast<float>(100.0 * std::sin(a) + 5.0 * std::cos(2.3 * k + seed)),
                         static_cast<float>((k * 7 + seed) % 5 - 2));
    }
    return pts;
}

// Cubic Hermite from p1 to p2 with Catmull-Rom tangents, one component.
float hermite(float p0, float p1, float p2, float p3, float f)
{
    // m1 and m2 are the Catmull-Rom tangents at p1 and p2: half the chord between each point's two
    // neighbours.
    const float m1 = (p2 - p0) * 0.5f;
    const float m2 = (p3 - p1) * 0.5f;
    return f * f * (f * (2.0f * p1 - 2.0f * p2 + m1 + m2) + (-3.0f * p1 + 3.0f * p2 - 2.0f * m1 - m2)) +
           f * m1 + p1;
}

using Quad = std::array<int, 4>;

// q holds, in order, the neighbour before, the segment's start, its end and the neighbour after.
// `at` throws on an index a case got wrong, so a mistyped quad fails loudly and reads nothing out
// of range.
TVector referenceSpline(const std::vector<TVector>& pts, const Quad& q, float f)
{
    const TVector& a = pts.at(q[0]);
    const TVector& b = pts.at(q[1]);
    const TVector& c = pts.at(q[2]);
    const TVector& d = pts.at(q[3]);
    return TVector(hermite(a.x, b.x, c.x, d.x, f), hermite(a.y, b.y, c.y, d.y, f),
                   hermite(a.z, b.z, c.z, d.z, f));
}

// Spline output must be the point itself at fraction 0, the reference curve
// otherwise.
void expectSpline(const TVector& actual, const std::vector<TVector>& pts, const Quad& q, float f)
{
    const TVector expected = referenceSpline(pts, q, f);
    // At fraction 0 the reference curve would also give p1, but here the route must return the
    // stored start point bit for bit, not a rounded cubic. The flag is not compared in either
    // branch.
    if (f == 0.0f) {
        EXPECT_EQ(actual.x, pts.at(q[1]).x);
        EXPECT_EQ(actual.y, pts.at(q[1]).y);
        EXPECT_EQ(actual.z, pts.at(q[1]).z);
    } else {
        expectNearVector(actual, expected, kSplineTol);
    }
}

// A file in the temporary directory, removed when the test ends.
class TempFile {
public:
    // The tag names the calling case. The random number makes it unlikely that runs at the same
    // time share a file.
    explicit TempFile(const std::string& tag)
    {
        std::random_device rd;
        path_ = fs::temp_directory_path() /
                ("vorlith_router_" + tag + "_" + std::to_string(rd()) + ".txt");
    }
    ~TempFile()
    {
        // The error_code overload of remove does not throw, so a file that was never written, or
        // already removed, cannot make the destructor throw.
        std::error_code ec;
        fs::remove(path_, ec);
    }
    // Not copyable, so one object alone owns the path and removes it.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    std::string path() const { return path_.string(); }
    void write(const std::string& text) const
    {
        // Truncation makes a write replace any older content. Binary mode keeps "\n" untranslated,
        // because read() is compared with exact text.
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::string read() const
    {
        // Reads the whole file byte for byte, again in binary mode, so the text compared is
        // exactly what Save wrote.
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    fs::path path_;
};

// ---------------------------------------------------------------------------
// TVector

TEST(TVectorTest, OperationsComputeComponentsAndSetValidAsDefined)
{
    const TVector a(1.0f, 2.0f, 3.0f);
    const TVector b(4.0f, -5.0f, 6.0f);
    const TVector badA = withValid(a, 0);
    const TVector badB = withValid(b, 0);
    const float s = -2.0f;

    // Each case supplies a function rather than a value, so it can start from its own output
    // vector with the flag it needs.
    struct Case {
        const char* name;
        std::function<TVector()> run;
        TVector expected;
        int32_t expectedValid;
    };
    // The numbers are a + b = (5, -3, 9), a - b = (-3, 7, -3), a * -2 = (-2, -4, -6), -a = (-1,
    // -2, -3) and a x b = (2*6 - 3*(-5), 3*4 - 1*6, 1*(-5) - 2*4) = (27, 6, -13). The flags pin
    // three rules: add and subtract set valid to 1 even from invalid inputs; multiply and invert
    // copy their input's flag; cross leaves the output's own flag, 0 or 7.
    const Case cases[] = {
        {"add sets valid", [&] { TVector o = withValid({}, 0); return TVector::add(badA, badB, o); },
         {5, -3, 9}, 1},
        {"subtract sets valid", [&] { TVector o = withValid({}, 0); return TVector::subtract(badA, badB, o); },
         {-3, 7, -3}, 1},
        {"operator+ gives valid", [&] { return badA + badB; }, {5, -3, 9}, 1},
        {"operator- gives valid", [&] { return badA - badB; }, {-3, 7, -3}, 1},
        {"+= sets valid", [&] { TVector o = badA; o += badB; return o; }, {5, -3, 9}, 1},
        {"-= sets valid", [&] { TVector o = badA; o -= badB; return o; }, {-3, 7, -3}, 1},
        {"multiply copies invalid input", [&] { TVector o; return TVector::multiply(badA, s, o); },
         {-2, -4, -6}, 0},
        {"multiply copies valid input", [&] { TVector o = withValid({}, 0); return TVector::multiply(a, s, o); },
         {-2, -4, -6}, 1},
        {"operator* copies invalid", [&] { return badA * s; }, {-2, -4, -6}, 0},
        {"*= keeps invalid", [&] { TVector o = badA; o *= s; return o; }, {-2, -4, -6}, 0},
        {"invert copies invalid input", [&] { TVector o; return TVector::invert(badA, o); }, {-1, -2, -3}, 0},
        {"invert copies valid input", [&] { TVector o = withValid({}, 0); return TVector::invert(a, o); },
         {-1, -2, -3}, 1},
        {"cross keeps output flag 0", [&] { TVector o = withValid({}, 0); return TVector::cross(a, b, o); },
         {27, 6, -13}, 0},
        {"cross keeps output flag 7", [&] { TVector o = withValid({}, 7); return TVector::cross(badA, badB, o); },
         {27, 6, -13}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameVector(c.run(), withValid(c.expected, c.expectedValid));
    }
}

TEST(TVectorTest, StaticOperationsReturnTheirOutput)
{
    // Every static operation, and Default, returns the very output object it was given, which lets
    // calls be chained.
    const TVector a(1, 2, 3), b(4, 5, 6);
    TVector o;
    EXPECT_EQ(&TVector::add(a, b, o), &o);
    EXPECT_EQ(&TVector::subtract(a, b, o), &o);
    EXPECT_EQ(&TVector::multiply(a, 2.0f, o), &o);
    EXPECT_EQ(&TVector::invert(a, o), &o);
    EXPECT_EQ(&TVector::cross(a, b, o), &o);
    EXPECT_EQ(&o.Default(), &o);
}

TEST(TVectorTest, DotIsZeroWhenEitherOperandIsInvalid)
{
    const TVector a(1.0f, 2.0f, 3.0f);
    const TVector b(4.0f, -5.0f, 6.0f);
    struct Case {
        const char* name;
        int32_t validA, validB;
        float expected;
    };
    // a.b = 4 - 10 + 18 = 12. The last case shows that any non-zero flag, negative included,
    // counts as valid.
    const Case cases[] = {
        {"both valid", 1, 1, 12.0f},
        {"left invalid", 0, 1, 0.0f},
        {"right invalid", 1, 0, 0.0f},
        {"both invalid", 0, 0, 0.0f},
        {"any non-zero flag is valid", -3, 2, 12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withValid(a, c.validA).dot(withValid(b, c.validB)), c.expected);
    }
}

TEST(TVectorTest, ComponentIndexOutsideZeroToTwoGivesX)
{
    const struct {
        int index;
        float expected;
    } cases[] = {{0, 7.0f}, {1, 8.0f}, {2, 9.0f}, {3, 7.0f}, {-1, 7.0f}, {INT_MAX, 7.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE("c(" + std::to_string(c.index) + ")");
        TVector v(7.0f, 8.0f, 9.0f);
        // Indices 3, -1 and INT_MAX all fall back to x; INT_MAX checks that the range test does
        // not overflow.
        EXPECT_EQ(v.c(c.index), c.expected);
        // The component is returned by reference: writing through it changes the vector.
        v.c(c.index) = -1.0f;
        // After -1 is written into the chosen component, the sum loses that component's old value
        // and gains -1. For index 3, x is the one written, so 8 + 9 - 1 = 16 = 24 - 7 - 1.
        EXPECT_EQ(v.x + v.y + v.z, 7.0f + 8.0f + 9.0f - c.expected - 1.0f);
    }
}

TEST(TVectorTest, MagnitudeAndUnit)
{
    // 3-4-12 and 3-0-4 triangles give exact float magnitudes, so equality holds without tolerance.
    EXPECT_EQ(TVector(3.0f, 4.0f, 12.0f).mag(), 13.0f);
    EXPECT_EQ(TVector(-3.0f, 0.0f, -4.0f).mag(), 5.0f);
    EXPECT_EQ(TVector().mag(), 0.0f);

    TVector v(3.0f, 4.0f, 12.0f);
    // unit() normalises in place, returns the vector itself and sets the flag to 1.
    EXPECT_EQ(&v.unit(), &v);
    expectNearVector(v, TVector(3.0f / 13.0f, 4.0f / 13.0f, 12.0f / 13.0f), 1e-6f);
    EXPECT_EQ(v.valid, 1);

    TVector zero;
    // The zero vector is divided by its zero magnitude with no guard, which leaves non-finite
    // components; this pins that behaviour.
    zero.unit();
    EXPECT_FALSE(std::isfinite(zero.x));
}

// ---------------------------------------------------------------------------
// Router construction and the list operations

TEST(RouterTest, ConstructionClearAndAdd)
{
    // A default route is closed, in mode 3, with no points and zero length.
    const Router plain;
    EXPECT_TRUE(plain.closed);
    EXPECT_EQ(plain.mode, 3);
    EXPECT_EQ(plain.count, 0);
    EXPECT_EQ(plain.length, 0.0);
    EXPECT_TRUE(plain.points.empty() && plain.points2.empty() && plain.points3.empty());

    const Router withMode(2);
    EXPECT_TRUE(withMode.closed);
    EXPECT_EQ(withMode.mode, 2);
    EXPECT_EQ(withMode.count, 0);
    EXPECT_EQ(withMode.length, 0.0);
    EXPECT_TRUE(withMode.points.empty() && withMode.points2.empty() && withMode.points3.empty());

    // Addroute keeps all four fields of the point.
    Router r(1);
    r.closed = false;
    r.Addroute(withValid(TVector(1, 2, 3), 0));
    r.Addroute(TVector(4, 5, 6));
    ASSERT_EQ(r.count, 2);
    expectSamePoints(r.points, {withValid(TVector(1, 2, 3), 0), TVector(4, 5, 6)});

    // Clearroute resets everything except closed.
    r.points2 = r.points;
    r.points3 = r.points;
    r.length = 5.0;
    // The route was made with mode 1 and then opened, so the checks below show that Clearroute
    // puts mode back to 3 but leaves closed as the caller set it.
    r.Clearroute();
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.length, 0.0);
    EXPECT_EQ(r.mode, 3);
    EXPECT_FALSE(r.closed);
    EXPECT_TRUE(r.points.empty() && r.points2.empty() && r.points3.empty());
}

// ---------------------------------------------------------------------------
// One-output Calcroute

struct SplineCase {
    // One evaluation: a wobbly loop of `count` points, open or closed, evaluated at t;
    // `neighbours` and `fraction` are what the reference curve is fed.
    const char* name;
    int count;
    bool closed;
    float t;
    Quad neighbours;  // the four points the segment is built from
    float fraction;   // the fraction the evaluation must use
};

void runSplineCases(const std::vector<SplineCase>& cases)
{
    for (const SplineCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " (count " + std::to_string(c.count) +
                     (c.closed ? " closed" : " open") + ", t " + std::to_string(c.t) + ")");
        // Every case builds its own fixture with seed 0, so the indices in `neighbours` refer to
        // wobblyLoop(count).
        const std::vector<TVector> pts = wobblyLoop(c.count);
        const Router r = makeRoute(pts, c.closed);
        TVector out;
        r.Calcroute(c.t, out);
        expectSpline(out, pts, c.neighbours, c.fraction);
    }
}

TEST(CalcrouteTest, ClosedRouteWrapsAroundTheSeam)
{
    // Closed routes treat t modulo count: 10 and 10.5 land on the segment from point 0, -0.5 on
    // the closing segment from 9 to 0. The far neighbour wraps too, so the segment from 8 uses
    // point 0.
    runSplineCases({
        {"integer t gives point 4", 10, true, 4.0f, {3, 4, 5, 6}, 0.0f},
        {"integer t at the seam gives point 0", 10, true, 10.0f, {9, 0, 1, 2}, 0.0f},
        {"integer t gives last point", 10, true, 9.0f, {8, 9, 0, 1}, 0.0f},
        {"interior", 10, true, 4.75f, {3, 4, 5, 6}, 0.75f},
        {"first segment uses the last point", 10, true, 0.5f, {9, 0, 1, 2}, 0.5f},
        {"second segment", 10, true, 1.25f, {0, 1, 2, 3}, 0.25f},
        {"segment before last wraps its far neighbour", 10, true, 8.5f, {7, 8, 9, 0}, 0.5f},
        {"closing segment from point 9 to point 0", 10, true, 9.5f, {8, 9, 0, 1}, 0.5f},
        {"negative t is the closing segment", 10, true, -0.5f, {8, 9, 0, 1}, 0.5f},
        {"next period", 10, true, 10.5f, {9, 0, 1, 2}, 0.5f},
        // Near the seam the fraction is that of count * 10000 + t in single
        // precision: steps of 1/128 for ten points, so 0.3 becomes 38/128.
        {"seam fraction quantised to 1/128", 10, true, 0.3f, {9, 0, 1, 2}, 38.0f / 128.0f},
    });
}

TEST(CalcrouteTest, ClosedRouteIsPeriodic)
{
    // Results at t and t + count are compared exactly, flag included, so the closed route must
    // reduce both positions to the same segment and fraction; -9.5 and 0.5 cover a full period
    // backwards.
    const Router r = makeRoute(wobblyLoop(10), true);
    const float pairs[][2] = {{-0.5f, 9.5f}, {0.5f, 10.5f}, {-9.5f, 0.5f}};
    for (const auto& p : pairs) {
        SCOPED_TRACE("t " + std::to_string(p[0]) + " and " + std::to_string(p[1]));
        TVector a, b;
        r.Calcroute(p[0], a);
        r.Calcroute(p[1], b);
        expectSameVector(a, b);
    }
}

TEST(CalcrouteTest, OpenRouteClampsAtItsEnds)
{
    // Before 0 and from just past count onward the route returns a copy of the end point. Between
    // count - 1 and count the curve runs on along the last tangent and comes back to the last
    // point exactly at t = count.
    runSplineCases({
        {"far before start gives first point", 10, false, -3.0f, {0, 0, 0, 0}, 0.0f},
        {"just before start gives first point", 10, false, -0.5f, {0, 0, 0, 0}, 0.0f},
        {"t 0 gives first point", 10, false, 0.0f, {0, 0, 1, 2}, 0.0f},
        {"first segment uses the first point twice", 10, false, 0.5f, {0, 0, 1, 2}, 0.5f},
        {"second segment", 10, false, 1.5f, {0, 1, 2, 3}, 0.5f},
        {"interior", 10, false, 4.5f, {3, 4, 5, 6}, 0.5f},
        {"last segment uses the last point twice", 10, false, 8.5f, {7, 8, 9, 9}, 0.5f},
        {"integer t gives last point", 10, false, 9.0f, {8, 9, 9, 9}, 0.0f},
        {"beyond last point along the tangent", 10, false, 9.5f, {8, 9, 9, 9}, 0.5f},
        {"t equal to count returns to last point", 10, false, 10.0f, {8, 9, 9, 9}, 0.0f},
        {"just past count gives last point", 10, false, 10.25f, {9, 9, 9, 9}, 0.0f},
        {"far past count gives last point", 10, false, 12.0f, {9, 9, 9, 9}, 0.0f},
        {"huge t gives last point", 10, false, 1e30f, {9, 9, 9, 9}, 0.0f},
        {"infinite t gives last point", 10, false, HUGE_VALF, {9, 9, 9, 9}, 0.0f},
        {"minus infinite t gives first point", 10, false, -HUGE_VALF, {0, 0, 0, 0}, 0.0f},
    });
}

TEST(CalcrouteTest, NonFinitePositionsStayInsideTheRoute)
{
    // Whatever a non-finite or huge position evaluates to on a closed route,
    // it must not read outside the point lists (checked by the sanitizer build).
    const float positions[] = {std::nanf(""), HUGE_VALF, -HUGE_VALF, 1e30f, -1e30f, -4e9f};
    // Counts 1 and 2 reach the routes that have too few neighbours; 10 reaches the general path.
    // No position is compared, because only the absence of an out-of-range read is required.
    for (int count : {1, 2, 10}) {
        for (bool closed : {true, false}) {
            Router r = makeRoute(wobblyLoop(count), closed);
            // The second and third lists are filled so that the multi-output forms read all three
            // lists at each position.
            r.points2 = r.points;
            r.points3 = r.points;
            for (float t : positions) {
                SCOPED_TRACE("count " + std::to_string(count) + (closed ? " closed" : " open") + ", t " +
                             std::to_string(t));
                TVector out, a, b, c;
                r.Calcroute(t, out);
                r.Calcroute(t, a, b, c);
                r.Calcroute(t, 1.0f, a, b);
                // Even for these positions the two-output form must leave mode as it was.
                EXPECT_EQ(r.mode, 3);
            }
        }
    }
}

TEST(CalcrouteTest, OpenRouteOvershootsAlongTheLastTangent)
{
    // Half-way between t = count - 1 and count the Hermite curve with
    // p1 = p2 = p3 = last point and m1 = (last - before last) / 2 sits at
    // last + (last - before last) / 16.
    const std::vector<TVector> pts = wobblyLoop(10);
    const Router r = makeRoute(pts, false);
    TVector out;
    r.Calcroute(9.5f, out);
    // With p1 = p2 = p3 = L and m2 = 0 at f = 0.5, the cubic term is m1/8, the square term -m1/2
    // and the linear term m1/2. They sum to m1/8 = (L - B)/16, hence the factor 0.0625.
    const TVector expected = pts[9] + (pts[9] - pts[8]) * 0.0625f;
    expectNearVector(out, expected, kSplineTol);
}

TEST(CalcrouteTest, LargeClosedRouteQuantisesTheSeam)
{
    // With 1000 points count * 10000 + t rounds to a whole number near the
    // seam, so the fraction there is 0 and the segment may be the next one;
    // interior positions keep their fraction.
    runSplineCases({
        {"0.25 rounds to point 0", 1000, true, 0.25f, {999, 0, 1, 2}, 0.0f},
        {"-0.25 rounds to point 0", 1000, true, -0.25f, {999, 0, 1, 2}, 0.0f},
        {"0.6 rounds to point 1", 1000, true, 0.6f, {0, 1, 2, 3}, 0.0f},
        {"999.25 rounds to point 999", 1000, true, 999.25f, {998, 999, 0, 1}, 0.0f},
        {"interior keeps its fraction", 1000, true, 3.25f, {2, 3, 4, 5}, 0.25f},
        {"interior near the end keeps its fraction", 1000, true, 997.5f, {996, 997, 998, 999}, 0.5f},
    });
}

TEST(CalcrouteTest, VeryLargeRoutesEvaluateTheirInterior)
{
    // Routes longer than 32,767 points must not lose their indices.
    runSplineCases({
        {"closed, integer t", 40000, true, 35000.0f, {34999, 35000, 35001, 35002}, 0.0f},
        {"closed, fractional t", 40000, true, 35000.5f, {34999, 35000, 35001, 35002}, 0.5f},
        {"open, integer t", 40000, false, 35000.0f, {34999, 35000, 35001, 35002}, 0.0f},
        {"open, fractional t", 40000, false, 33000.25f, {32999, 33000, 33001, 33002}, 0.25f},
    });
}

TEST(CalcrouteTest, RoutesOfOneAndTwoPoints)
{
    // -3.7 on a one-point closed route reduces to fraction 0.3. Two points closed use neighbours
    // {1, 0, 1, 1}: the far neighbour stays point 1 here, where the multi-output form below wraps
    // it to 0.
    runSplineCases({
        {"one point, closed, t 0", 1, true, 0.0f, {0, 0, 0, 0}, 0.0f},
        {"one point, closed, fractional t", 1, true, 0.5f, {0, 0, 0, 0}, 0.5f},
        {"one point, closed, negative t", 1, true, -3.7f, {0, 0, 0, 0}, 0.3f},
        {"one point, closed, large t", 1, true, 41.25f, {0, 0, 0, 0}, 0.25f},
        {"one point, open, fractional t", 1, false, 0.5f, {0, 0, 0, 0}, 0.5f},
        {"one point, open, beyond the end", 1, false, 3.0f, {0, 0, 0, 0}, 0.0f},
        {"one point, open, before the start", 1, false, -2.0f, {0, 0, 0, 0}, 0.0f},
        {"two points, closed, first segment", 2, true, 0.5f, {1, 0, 1, 1}, 0.5f},
        {"two points, closed, closing segment", 2, true, 1.5f, {0, 1, 0, 1}, 0.5f},
        {"two points, open, the segment", 2, false, 0.5f, {0, 0, 1, 1}, 0.5f},
    });
    // All four neighbours are the one point, so the curve is that point exactly.
    const TVector p(3.5f, -7.25f, 1.0f);
    // Compared exactly, flag included: four equal neighbours must give the stored point unchanged
    // at any t.
    const Router r = makeRoute({p}, true);
    for (float t : {-3.7f, 0.0f, 0.5f, 0.999f, 41.25f}) {
        TVector out;
        r.Calcroute(t, out);
        SCOPED_TRACE("one point, t " + std::to_string(t));
        expectSameVector(out, p);
    }
}

TEST(CalcrouteTest, ValidFlagIsKeptExceptForOpenEndCopies)
{
    // The first point is flagged invalid: copies of it carry the flag, the
    // curve itself leaves the output's flag alone.
    std::vector<TVector> pts = wobblyLoop(10);
    // Only point 0 carries flag 0. At t = 0 on the closed route its coordinates are returned while
    // the output keeps its own flag 1, so the closed form copies coordinates only; the open ends
    // copy whole points.
    pts[0].valid = 0;
    struct Case {
        const char* name;
        bool closed;
        float t;
        int32_t before, after;
    };
    const Case cases[] = {
        {"closed interior keeps 0", true, 4.5f, 0, 0},
        {"closed seam keeps 0", true, 9.5f, 0, 0},
        {"closed seam keeps 1", true, 0.0f, 1, 1},
        {"open interior keeps 0", false, 4.5f, 0, 0},
        {"open before start copies first point's 0", false, -3.0f, 1, 0},
        {"open past end copies last point's 1", false, 12.0f, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Router r = makeRoute(pts, c.closed);
        TVector out = withValid({}, c.before);
        r.Calcroute(c.t, out);
        EXPECT_EQ(out.valid, c.after);
    }
}

TEST(CalcrouteTest, EmptyRouteGivesInvalidOrigin)
{
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        Router r;
        r.closed = closed;
        // The output starts at a non-zero point, so the checks show it is overwritten with the
        // origin and flag 0, not left alone.
        TVector out(5.0f, 6.0f, 7.0f);
        r.Calcroute(1.5f, out);
        expectSameVector(out, withValid(TVector(), 0));
    }
}

// ---------------------------------------------------------------------------
// Three- and two-output Calcroute: always evaluated as a closed route, with the
// neighbour indices wrapped and no end handling.

TEST(CalcrouteMultiTest, EvaluatesTheListsModeAsksFor)
{
    struct Case {
        const char* name;
        int count;
        bool closed;
        int mode;
        bool fill2, fill3;
        float t;
        Quad neighbours;
        float fraction;
    };
    // Open routes here wrap like closed ones: 12.25 on ten points becomes 2.25, so the quad is {1,
    // 2, 3, 4}, and -0.5 lands on the closing segment.
    const Case cases[] = {
        {"mode 3, interior", 10, true, 3, true, true, 4.5f, {3, 4, 5, 6}, 0.5f},
        {"mode 2 leaves the third output", 10, true, 2, true, true, 0.5f, {9, 0, 1, 2}, 0.5f},
        {"mode 1 leaves the second and third", 10, true, 1, true, true, 9.5f, {8, 9, 0, 1}, 0.5f},
        {"open route wraps like a closed one", 10, false, 3, true, true, 9.5f, {8, 9, 0, 1}, 0.5f},
        {"open route before start wraps", 10, false, 3, true, true, -0.5f, {8, 9, 0, 1}, 0.5f},
        {"open route beyond count wraps", 10, false, 3, true, true, 12.25f, {1, 2, 3, 4}, 0.25f},
        {"two points wrap without the guard", 2, true, 3, true, true, 0.5f, {1, 0, 1, 0}, 0.5f},
        {"short second list leaves its output", 10, true, 3, false, true, 4.5f, {3, 4, 5, 6}, 0.5f},
        {"short third list leaves its output", 10, true, 3, true, false, 4.5f, {3, 4, 5, 6}, 0.5f},
    };
    // Far outside every fixture coordinate and flagged 0, so an output the call was not meant to
    // write is easy to tell from one it wrote.
    const TVector sentinel = withValid(TVector(-1e6f, -1e6f, -1e6f), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three lists from different seeds: evaluating the wrong list for an output moves the
        // result by far more than the tolerance.
        const std::vector<TVector> p1 = wobblyLoop(c.count, 0);
        const std::vector<TVector> p2 = wobblyLoop(c.count, 11);
        const std::vector<TVector> p3 = wobblyLoop(c.count, 23);
        Router r = makeRoute(p1, c.closed);
        r.mode = c.mode;
        if (c.fill2)
            r.points2 = p2;
        if (c.fill3)
            r.points3 = p3;

        TVector a = sentinel, b = sentinel, cc = sentinel;
        r.Calcroute(c.t, a, b, cc);
        expectSpline(a, p1, c.neighbours, c.fraction);
        // An output is checked against its list only when mode asks for it and the list is filled;
        // otherwise the sentinel must survive. This shows the route neither writes the output nor
        // reads a list that is too short.
        if (c.mode > 1 && c.fill2)
            expectSpline(b, p2, c.neighbours, c.fraction);
        else
            expectSameVector(b, sentinel);
        if (c.mode > 2 && c.fill3)
            expectSpline(cc, p3, c.neighbours, c.fraction);
        else
            expectSameVector(cc, sentinel);
    }
}

TEST(CalcrouteMultiTest, EmptyRouteGivesThreeMarkerPointsAndOnePointWritesNothing)
{
    // An empty route writes one marker point to all three outputs, whatever they held before; a
    // one-point route, checked next, writes none of them.
    Router empty;
    TVector a = withValid({}, 0), b = withValid({}, 0), c = withValid({}, 0);
    empty.Calcroute(0.5f, a, b, c);
    for (const TVector* v : {&a, &b, &c})
        expectSameVector(*v, TVector(100.0f, 0.0f, 0.0f));

    Router one = makeRoute({TVector(1, 2, 3)}, true);
    one.points2 = one.points;
    one.points3 = one.points;
    const TVector sentinel = withValid(TVector(9, 9, 9), 0);
    a = b = c = sentinel;
    one.Calcroute(0.5f, a, b, c);
    for (const TVector* v : {&a, &b, &c})
        expectSameVector(*v, sentinel);
}

TEST(CalcrouteMultiTest, TwoOutputFormEvaluatesTAndTPlusDtAndRestoresMode)
{
    struct Case {
        const char* name;
        bool closed;
        int mode;
        float t, dt;
        Quad qa;
        float fa;
        Quad qb;
        float fb;
    };
    // The second output is the curve at t + dt. 4.75 + 0.5 = 5.25 moves to the segment from point
    // 5 with fraction 0.25, and 9.5 + 1 on the open route wraps to 0.5 on the segment from point
    // 0.
    const Case cases[] = {
        {"interior step", true, 3, 4.5f, 0.25f, {3, 4, 5, 6}, 0.5f, {3, 4, 5, 6}, 0.75f},
        {"step across a point", true, 2, 4.75f, 0.5f, {3, 4, 5, 6}, 0.75f, {4, 5, 6, 7}, 0.25f},
        {"open route steps over the seam", false, 3, 9.5f, 1.0f, {8, 9, 0, 1}, 0.5f, {9, 0, 1, 2}, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TVector> pts = wobblyLoop(10);
        Router r = makeRoute(pts, c.closed);
        r.mode = c.mode;  // second and third lists stay empty: only points is read
        TVector a, b;
        r.Calcroute(c.t, c.dt, a, b);
        expectSpline(a, pts, c.qa, c.fa);
        expectSpline(b, pts, c.qb, c.fb);
        // Whatever mode the call uses inside, it must be back to the caller's value afterwards.
        EXPECT_EQ(r.mode, c.mode);
    }
}

// ---------------------------------------------------------------------------
// CalcLength

TEST(CalcLengthTest, PolylineLengthWithoutTheClosingSegment)
{
    struct Case {
        const char* name;
        std::vector<TVector> pts;
        bool closed;
        double expected;
    };
    // The closed square gives 3, not 4: the length never includes the last-to-first segment. The
    // 3-4-5 step plus 12 along z gives 17.
    const Case cases[] = {
        {"closed unit square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true, 3.0},
        {"open unit square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false, 3.0},
        {"3-4-5 then 12 along z", {{0, 0, 0}, {3, 4, 0}, {3, 4, 12}}, true, 17.0},
        {"one point", {{5, 6, 7}}, true, 0.0},
        {"empty route", {}, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Router r = makeRoute(c.pts, c.closed);
        // Length is preset to 99 so a route for which CalcLength keeps the old value, such as the
        // empty one, fails instead of passing by chance.
        r.length = 99.0;
        r.CalcLength();
        EXPECT_DOUBLE_EQ(r.length, c.expected);
    }
}

// ---------------------------------------------------------------------------
// _Route_pos

TEST(RoutePosTest, ClampsToTheListAndReturnsThePointItself)
{
    Router r = makeRoute(wobblyLoop(6), true);
    const struct {
        int i;
        int expected;
    } cases[] = {{INT_MIN, 0}, {-5, 0}, {-1, 0}, {0, 0}, {3, 3}, {5, 5}, {6, 5}, {6 + 5, 5}, {INT_MAX, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE("i " + std::to_string(c.i));
        EXPECT_EQ(&r._Route_pos(c.i), &r.points[c.expected]);
    }
}

TEST(RoutePosTest, EmptyRouteThrowsOutOfRange)
{
    Router r;
    // With no points there is nothing to clamp to, and an out_of_range exception is expected
    // rather than a reference to nothing.
    EXPECT_THROW(r._Route_pos(0), std::out_of_range);
    EXPECT_THROW(r._Route_pos(-5), std::out_of_range);
}

// ---------------------------------------------------------------------------
// Normalize

TEST(NormalizeTest, TooFewPointsOrNoStepsLeaveTheRouteUntouched)
{
    struct Case {
        const char* name;
        int count;
        int n, sub;
    };
    // Three points or fewer, or a step count of zero or below, make Normalize a no-op.
    const Case cases[] = {
        {"three points", 3, 20, 3},
        {"sub 0", 10, 20, 0},
        {"negative sub", 10, 20, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TVector> pts = wobblyLoop(c.count);
        Router r = makeRoute(pts, true);
        // Mode and length are set to values Normalize would change, so the checks show whether the
        // route was touched at all.
        r.mode = 1;
        r.length = 42.0;
        r.Normalize(c.n, c.sub);
        expectSamePoints(r.points, pts);
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(r.mode, 1);
        EXPECT_EQ(r.length, 42.0);
    }
}

TEST(NormalizeTest, ZeroOrOneTargetPoints)
{
    const std::vector<TVector> pts = wobblyLoop(10);
    for (int n : {-3, 0}) {
        SCOPED_TRACE("n " + std::to_string(n));
        Router r = makeRoute(pts, true);
        r.mode = 1;
        // A target count of zero or below empties the route and also resets mode to 3.
        r.Normalize(n, 3);
        EXPECT_EQ(r.count, 0);
        EXPECT_TRUE(r.points.empty());
        EXPECT_EQ(r.mode, 3);
    }
    // One point: the spline at t = 0, which is the first point.
    Router r = makeRoute(pts, true);
    r.Normalize(1, 3);
    ASSERT_EQ(r.count, 1);
    expectSameVector(r.points[0], pts[0]);
}

TEST(NormalizeTest, NonFiniteCoordinatesStillGiveTheAskedNumberOfPoints)
{
    // A non-finite coordinate makes the length table non-finite, so no
    // interval holds the targets; the search must stay inside the table.
    const float bad[] = {std::nanf(""), HUGE_VALF};
    for (float v : bad) {
        for (int sub : {1, 3}) {
            SCOPED_TRACE("coordinate " + std::to_string(v) + ", sub " + std::to_string(sub));
            std::vector<TVector> pts = wobblyLoop(10);
            pts[4].y = v;
            Router r = makeRoute(pts, true);
            // Twelve points are asked for whatever sub is; both the count field and the list size
            // must match.
            r.Normalize(12, sub);
            EXPECT_EQ(r.count, 12);
            EXPECT_EQ(r.points.size(), 12u);
        }
    }
}

TEST(NormalizeTest, ChordMeasureIncludesTheWayBackOnAnOpenRoute)
{
    // Four points on a line, 1 apart. Measured by chords the route is
    // 1 + 1 + 1 + 3 (last point back to the first) = 6, so six points land one
    // unit apart in the table: the four points, then two on the open piece past
    // the last point at t = 3 + 1/3 and 3 + 2/3. There the curve is
    // x = 3 + (f^3 - 2f^2 + f) / 2, giving 3 + 2/27 and 3 + 1/27.
    Router r = makeRoute({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, false);
    r.Normalize(6, 1);
    ASSERT_EQ(r.count, 6);
    // f = 1/3 gives (1/27 - 2/9 + 1/3)/2 = 2/27, and f = 2/3 gives (8/27 - 8/9 + 2/3)/2 = 1/27.
    // The curve turns back towards the last point, so the sixth point lies nearer than the fifth.
    const float expectedX[] = {0.0f, 1.0f, 2.0f, 3.0f, 3.0f + 2.0f / 27.0f, 3.0f + 1.0f / 27.0f};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE("new point " + std::to_string(k));
        expectNearVector(r.points[k], TVector(expectedX[k], 0.0f, 0.0f), 1e-4f);
    }
    // Resampling an open route must not close it.
    EXPECT_FALSE(r.closed);
}

TEST(NormalizeTest, SpacesPointsEvenlyAroundALoop)
{
    // 64 points on a circle of radius 100, bunched on one side (spacing from
    // 6.9 to 12.7). After resampling, neighbouring points (the last and the
    // first included) are equally far apart. The tolerance covers the seam,
    // where positions are rounded to steps of 1/16 of a point interval, which
    // moves a point by up to 0.4 on this circle (1.5% of the 24-point gap).
    constexpr int kPoints = 64;
    std::vector<TVector> pts;
    for (int k = 0; k < kPoints; ++k) {
        // Shifting the angle by 0.3 sin(...) scales the spacing by 1 + 0.3 cos(...), i.e. 0.7 to
        // 1.3 times the even chord of about 9.8, which gives the 6.9 to 12.7 quoted above.
        const double a = 2.0 * kPi * k / kPoints + 0.3 * std::sin(2.0 * kPi * k / kPoints);
        pts.emplace_back(static_cast<float>(100.0 * std::cos(a)), static_cast<float>(100.0 * std::sin(a)), 0.0f);
    }
    struct Case {
        const char* name;
        int n, sub;
        double tol;  // relative spread allowed around the mean spacing
    };
    const Case cases[] = {
        {"16 points, chord measure", 16, 1, 0.02},
        {"16 points, 3 steps", 16, 3, 0.02},
        {"24 points, 8 steps", 24, 8, 0.025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Router r = makeRoute(pts, true);
        r.mode = 1;
        // The length is computed first, so the reset to 0 checked below comes from Normalize
        // itself.
        r.CalcLength();
        r.Normalize(c.n, c.sub);
        ASSERT_EQ(r.count, c.n);
        ASSERT_EQ(r.points.size(), static_cast<size_t>(c.n));
        EXPECT_EQ(r.length, 0.0);
        EXPECT_EQ(r.mode, 3);
        EXPECT_TRUE(r.closed);
        // The first point of the loop is kept exactly, as the resampling starts at t = 0.
        expectSameVector(r.points[0], pts[0]);

        std::vector<double> gaps;
        double sum = 0.0;
        for (int k = 0; k < c.n; ++k) {
            const TVector& p = r.points[k];
            // Taking (k + 1) mod n includes the gap from the last point back to the first, so the
            // seam must be evenly spaced too.
            const TVector& q = r.points[(k + 1) % c.n];
            EXPECT_NEAR(std::hypot(p.x, p.y), 100.0, 0.1) << "point " << k << " leaves the circle";
            gaps.push_back(std::hypot(double(q.x) - p.x, double(q.y) - p.y));
            sum += gaps.back();
        }
        const double mean = sum / c.n;
        // For a regular n-gon on radius 100 each chord is 200 sin(pi / n), e.g. about 39.02 for 16
        // points.
        EXPECT_NEAR(mean, 2.0 * 100.0 * std::sin(kPi / c.n), 0.05);
        for (int k = 0; k < c.n; ++k)
            EXPECT_NEAR(gaps[k], mean, c.tol * mean) << "gap after point " << k;
    }
}

// ---------------------------------------------------------------------------
// Smooth

// One pass as the route defines it: the circular 17-point mean of the points as
// they were before the pass, blended back by (1 - |sin(pi k / (count - 1))|)^8.
std::vector<TVector> referenceSmoothPass(const std::vector<TVector>& pts)
{
    const int n = static_cast<int>(pts.size());
    // Results go into a separate vector, so every mean is taken from the points as they were
    // before the pass.
    std::vector<TVector> out(pts.size());
    for (int k = 0; k < n; ++k) {
        double sx = 0, sy = 0, sz = 0;
        for (int j = -8; j <= 8; ++j) {
            // C++ % keeps the sign of a negative left operand, so adding n and taking % again maps
            // -8..-1 onto the end of the list.
            const TVector& p = pts[static_cast<size_t>(((k + j) % n + n) % n)];
            sx += p.x;
            sy += p.y;
            sz += p.z;
        }
        // At k = 0 the weight is 1 and the point stays; at k = (n - 1)/2 it is 0 and the point
        // becomes the plain mean. The eighth power keeps the weight close to 0 over a wide middle
        // range.
        const double e = 1.0 - std::fabs(std::sin(kPi * k / (n - 1.0)));
        const double w = std::pow(e, 8.0);
        const TVector& p = pts[static_cast<size_t>(k)];
        out[static_cast<size_t>(k)] =
            TVector(static_cast<float>(sx / 17 + (p.x - sx / 17) * w), static_cast<float>(sy / 17 + (p.y - sy / 17) * w),
                    static_cast<float>(sz / 17 + (p.z - sz / 17) * w));
    }
    return out;
}

TEST(SmoothTest, NoPassesOrOnePointChangeNothing)
{
    struct Case {
        const char* name;
        int count;
        int passes;
    };
    // Zero or negative passes, and a route of one point, must leave points and count exactly as
    // they were.
    const Case cases[] = {{"0 passes", 21, 0}, {"-2 passes", 21, -2}, {"one-point route", 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TVector> pts = wobblyLoop(c.count);
        Router r = makeRoute(pts, true);
        r.Smooth(c.passes);
        expectSamePoints(r.points, pts);
        EXPECT_EQ(r.count, c.count);
    }
}

TEST(SmoothTest, ThreePointsWrapTheWindow)
{
    // 17 window positions over 3 points: the middle point (weight 0) becomes
    // (6 p0 + 5 p1 + 6 p2) / 17; the first point stays put and the last moves
    // by less than 1e-6 of its distance to its own mean.
    const std::vector<TVector> pts = {{0, 0, 0}, {17, 34, 0}, {34, -17, 17}};
    Router r = makeRoute(pts, true);
    // For k = 1 the window holds positions -7..9, which fall on p0 six times, p1 five and p2 six,
    // giving the weights in the expected value.
    r.Smooth(1);
    ASSERT_EQ(r.count, 3);
    EXPECT_FLOAT_EQ(r.points[0].x, 0.0f);
    EXPECT_FLOAT_EQ(r.points[0].y, 0.0f);
    EXPECT_FLOAT_EQ(r.points[0].z, 0.0f);
    expectNearVector(r.points[1], TVector((5 * 17 + 6 * 34) / 17.0f, (5 * 34 - 6 * 17) / 17.0f, 6 * 17 / 17.0f),
                     1e-4f);
    // sin(pi) in floating point is about 1.2e-16, not 0, so the last point's weight falls just
    // short of 1 and is compared with a tolerance.
    expectNearVector(r.points[2], pts[2], 1e-4f);
}

TEST(SmoothTest, EachPassBlendsTowardsTheWindowMean)
{
    // 21 points: point 10 is half-way (plain mean of points 2..18), the window
    // of the points near either end wraps around, and a second pass works on
    // the result of the first.
    std::vector<TVector> pts;
    for (int k = 0; k < 21; ++k)
        pts.emplace_back(0.5f * k * k, 10.0f * std::sin(1.3f * k), static_cast<float>(k % 4) * 2.0f);
    // One point enters flagged invalid; after smoothing every point must carry flag 1.
    pts[5].valid = 0;

    for (int passes : {1, 2}) {
        SCOPED_TRACE(std::to_string(passes) + " passes");
        Router r = makeRoute(pts, true);
        r.Smooth(passes);
        std::vector<TVector> expected = pts;
        for (int p = 0; p < passes; ++p)
            expected = referenceSmoothPass(expected);
        ASSERT_EQ(r.count, 21);
        for (int k = 0; k < 21; ++k) {
            SCOPED_TRACE("point " + std::to_string(k));
            expectNearVector(r.points[k], expected[k], 1e-3f);
            EXPECT_EQ(r.points[k].valid, 1);
        }
        // sin(0) is exactly 0, so the first point's weight is exactly 1 and it may not move at
        // all, in either pass.
        EXPECT_FLOAT_EQ(r.points[0].x, pts[0].x);
        EXPECT_FLOAT_EQ(r.points[0].y, pts[0].y);
        EXPECT_FLOAT_EQ(r.points[0].z, pts[0].z);
    }

    // Half-way the result is the plain mean, independent of the point itself.
    Router r = makeRoute(pts, true);
    r.Smooth(1);
    // A default vector serves as the zero accumulator; the 17 points 2..18 are summed and scaled
    // by 1/17.
    TVector mean;
    for (int k = 2; k <= 18; ++k)
        mean += pts[k];
    mean *= 1.0f / 17.0f;
    expectNearVector(r.points[10], mean, 1e-3f);
}

// ---------------------------------------------------------------------------
// InRouter

TEST(InRouterTest, CountsRayCrossingsForEveryPoint)
{
    const std::vector<TVector> square = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    // The vertex (10, 5) lies at the height of the test points, so the ray
    // meets both edges that end there.
    const std::vector<TVector> triangle = {{0, 0, 0}, {10, 5, 0}, {0, 10, 0}};
    // `expected` holds only when every route point lies inside the polygon; an empty route or a
    // polygon of fewer than two points gives false.
    struct Case {
        const char* name;
        std::vector<TVector> route;
        std::vector<TVector> polygon;
        bool expected;
    };
    // The triangle cases place the ray towards larger x: from (5, 5) it meets only the two edges
    // ending at (10, 5), an even count, while from (-5, 5) it also crosses the edge on x = 0,
    // which makes three.
    const Case cases[] = {
        {"empty route", {}, square, false},
        {"polygon of one point", {{0, 0, 0}}, {{0, 0, 0}}, false},
        {"empty polygon", {{5, 5, 0}}, {}, false},
        {"centre of square", {{5, 5, 0}}, square, true},
        {"z is ignored", {{5, 5, 1000}}, square, true},
        {"right of square", {{15, 5, 0}}, square, false},
        {"left of square", {{-1, 5, 0}}, square, false},
        {"above square", {{5, 11, 0}}, square, false},
        {"every point inside", {{1, 1, 0}, {9, 9, 0}, {5, 2, 0}}, square, true},
        {"one point outside", {{1, 1, 0}, {11, 5, 0}, {5, 5, 0}}, square, false},
        {"on the right edge counts its crossing", {{10, 5, 0}}, square, true},
        {"on the left edge crosses both sides", {{0, 5, 0}}, square, false},
        {"at the bottom's height skips the flat edge", {{5, 0, 0}}, square, true},
        {"ray through a vertex from inside meets both edges", {{5, 5, 0}}, triangle, false},
        {"ray through a vertex from outside meets three edges", {{-5, 5, 0}}, triangle, true},
        {"inside the triangle off the vertex height", {{2, 4, 0}}, triangle, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Router route = makeRoute(c.route, true);
        const Router polygon = makeRoute(c.polygon, true);
        EXPECT_EQ(route.InRouter(polygon), c.expected);
    }
}

// ---------------------------------------------------------------------------
// Save and Load

TEST(SaveLoadTest, SavedTextIsCountThenOneLinePerPoint)
{
    TempFile file("text");
    const Router r = makeRoute({{0.5f, -1.0f, 0.0f}, {123.456789f, -0.000123f, 1e7f}}, true);
    ASSERT_TRUE(r.Save(file.path()));
    // Six significant digits, the stream default: 123.456789 is written 123.457 and 1e7 as 1e+07.
    EXPECT_EQ(file.read(), "2\n0.5 -1 0\n123.457 -0.000123 1e+07\n");

    // Saving again replaces the file's content.
    const Router one = makeRoute({{0.5f, -1.0f, 0.0f}}, true);
    // The second save is shorter, so leftover text from the first would show in the read.
    ASSERT_TRUE(one.Save(file.path()));
    EXPECT_EQ(file.read(), "1\n0.5 -1 0\n");
}

TEST(SaveLoadTest, RoundTripGivesValidPointsAndResetsModeAndLength)
{
    struct Case {
        const char* name;
        std::vector<TVector> pts;
    };
    const Case cases[] = {
        {"empty route", {}},
        {"one point", {{0.5f, -1.0f, 0.0f}}},
        {"several points", {{0.5f, -1.0f, 0.0f}, {123.25f, 7.125f, -3.0f}, {-0.001f, 42.0f, 1e-05f}, {1e6f, -2e-3f, 0.75f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file("roundtrip");
        std::vector<TVector> saved = c.pts;
        if (!saved.empty())
            saved[0].valid = 0;  // the flag is not part of the text form
        ASSERT_TRUE(makeRoute(saved, true).Save(file.path()));

        // The target starts with five points and a non-default mode and length, so a load that
        // only appends, or leaves them, fails the checks.
        Router loaded = makeRoute(wobblyLoop(5), false);
        loaded.mode = 1;
        loaded.length = 12.0;
        ASSERT_TRUE(loaded.Load(file.path()));
        ASSERT_EQ(loaded.count, static_cast<int32_t>(c.pts.size()));
        ASSERT_EQ(loaded.points.size(), c.pts.size());
        for (size_t i = 0; i < c.pts.size(); ++i) {
            SCOPED_TRACE("point " + std::to_string(i));
            EXPECT_FLOAT_EQ(loaded.points[i].x, c.pts[i].x);
            EXPECT_FLOAT_EQ(loaded.points[i].y, c.pts[i].y);
            EXPECT_FLOAT_EQ(loaded.points[i].z, c.pts[i].z);
            EXPECT_EQ(loaded.points[i].valid, 1);
        }
        EXPECT_EQ(loaded.mode, 3);
        EXPECT_EQ(loaded.length, 0.0);
        EXPECT_FALSE(loaded.closed);  // not part of the text form
    }
}

TEST(SaveLoadTest, FailedLoadLeavesTheRouteAsItWas)
{
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file at all
    };
    // Each text is wrong in one way: no file at all, no count, a bad count, too few points or a
    // bad coordinate. In every case nothing at all, not even the first good point, may reach the
    // route.
    const Case cases[] = {
        {"missing file", nullptr},
        {"empty file", ""},
        {"negative count", "-2\n1 2 3\n4 5 6\n"},
        {"count is not a number", "two\n1 2 3\n4 5 6\n"},
        {"fewer points than the count", "3\n1 2 3\n4 5 6\n"},
        {"last point cut short", "2\n1 2 3\n4 5\n"},
        {"coordinate is not a number", "2\n1 2 3\n4 x 6\n"},
    };
    const std::vector<TVector> pts = {withValid(TVector(1, 2, 3), 0), TVector(4, 5, 6)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file("badload");
        if (c.text)
            file.write(c.text);
        Router r = makeRoute(pts, false);
        r.mode = 2;
        r.length = 7.5;
        EXPECT_FALSE(r.Load(file.path()));
        expectSamePoints(r.points, pts);
        EXPECT_EQ(r.count, 2);
        EXPECT_EQ(r.mode, 2);
        EXPECT_EQ(r.length, 7.5);
        EXPECT_FALSE(r.closed);
    }
}

TEST(SaveLoadTest, SaveIntoMissingDirectoryFails)
{
    TempFile file("missingdir");
    // The temporary file's path is never created, so it cannot be a directory; Save must fail and
    // create nothing there.
    const fs::path target = fs::path(file.path()) / "route.txt";  // the directory does not exist
    const Router r = makeRoute({{1, 2, 3}}, true);
    EXPECT_FALSE(r.Save(target.string()));
    EXPECT_FALSE(fs::exists(target));
}

// ---------------------------------------------------------------------------
// Copying

Router richRoute()
{
    // An open route with a flagged point, a third list shorter than the others, mode 2 and a
    // computed length: every field a copy must carry differs from the defaults.
    Router r = makeRoute(wobblyLoop(5), false);
    r.points[2].valid = 0;
    r.points2 = wobblyLoop(5, 11);
    r.points3 = wobblyLoop(4, 23);
    r.mode = 2;
    r.CalcLength();
    return r;
}

// Compares everything except length, which assignment and copy construction treat differently.
void expectSameRouteData(const Router& actual, const Router& expected)
{
    expectSamePoints(actual.points, expected.points);
    expectSamePoints(actual.points2, expected.points2);
    expectSamePoints(actual.points3, expected.points3);
    EXPECT_EQ(actual.count, expected.count);
    EXPECT_EQ(actual.mode, expected.mode);
    EXPECT_EQ(actual.closed, expected.closed);
}

TEST(RouterCopyTest, AssignmentReplacesEverythingButLeavesLengthZero)
{
    const Router source = richRoute();
    ASSERT_GT(source.length, 0.0);

    // The target is longer (7 points) and has its own second list, so points left over from it
    // would show after the assignment.
    Router target = makeRoute(wobblyLoop(7, 3), true);
    target.points2 = wobblyLoop(7, 4);
    target.mode = 1;
    target.length = 99.0;
    target = source;
    expectSameRouteData(target, source);
    EXPECT_EQ(target.length, 0.0);
}

TEST(RouterCopyTest, CopyConstructionKeepsLength)
{
    const Router source = richRoute();
    const Router copy(source);
    expectSameRouteData(copy, source);
    // Unlike assignment, copy construction carries the computed length across.
    EXPECT_EQ(copy.length, source.length);
}

TEST(RouterCopyTest, SelfAssignmentKeepsTheRoute)
{
    // Assignment always drops the length, so only the lists and flags are
    // promised here.
    const Router before = richRoute();
    Router r = before;
    const Router& alias = r;
    // Assigning through a reference to itself is a self-assignment; the lists and flags must
    // survive it.
    r = alias;
    expectSameRouteData(r, before);
}

}  // namespace
