#include "router.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <stdexcept>

// ---- spline evaluation -----------------------------------------------------

namespace {

// Float to integer, truncating toward zero. Values beyond +-2^62 saturate
// there and NaN gives 0, so a non-finite position can never turn into an
// undefined conversion, an index outside the route, or an overflow in the
// neighbour arithmetic.
int64_t truncToInt(float v)
{
    constexpr int64_t limit = int64_t(1) << 62;
    if (!(v == v))
        return 0;
    if (v >= static_cast<float>(limit))
        return limit;
    if (v <= -static_cast<float>(limit))
        return -limit;
    return static_cast<int64_t>(v);
}

// Segment start s, fraction f and the whole index i of a spline position.
struct Segment {
    int64_t i;
    int64_t s;
    float f;
};

// Closed-route position. Away from the seam the index is taken directly;
// near it the position is lifted by n * 10000 so that the remainder wraps
// it into the route. The sum is rounded to single precision, which
// quantises the fraction near the seam: routes of 839 points or more land on
// whole indices there.
Segment closedSegment(float t, int64_t n)
{
    if (t > 2.0f && t < static_cast<float>(n - 2)) {
        const int64_t i = truncToInt(t);
        return {i, i, t - static_cast<float>(i)};
    }
    const float u = static_cast<float>(n * 10000) + t;
    const int64_t i = truncToInt(u);
    return {i, i % n, u - static_cast<float>(i)};
}

// The remainder with the sign of the dividend, as the closed route's index
// arithmetic is defined.
int64_t remainderOf(int64_t a, int64_t n) { return a % n; }

// The four neighbour indices of a closed-route segment.
void closedNeighbours(const Segment& seg, int64_t n, int64_t idx[4])
{
    const int64_t s = seg.s;
    if (s > 0 && s < n - 2) {
        idx[0] = s - 1; idx[1] = s; idx[2] = s + 1; idx[3] = s + 2;
    } else if (s == 0) {
        idx[0] = remainderOf(seg.i - 1, n); idx[1] = 0; idx[2] = 1; idx[3] = 2;
    } else {
        idx[0] = s - 1; idx[1] = s;
        idx[2] = remainderOf(s + 1, n); idx[3] = remainderOf(s + 2, n);
    }
}

// The cubic Hermite curve from p1 to p2 with the Catmull-Rom tangents
// m1 = (p2 - p0) / 2 and m2 = (p3 - p1) / 2, per component:
//   f^2 (f (2 p1 - 2 p2 + m1 + m2) + (-3 p1 + 3 p2 - 2 m1 - m2)) + f m1 + p1.
// The coefficients depend only on the segment, so they are kept while
// consecutive evaluations stay on it; at f = 0 the curve yields p1 exactly.
// The components x, y, z (and an unused fourth lane) are laid out side by
// side so that the compiler can work on all of them at once; each lane's
// arithmetic is the same single-precision sequence.
struct Cubic {
    alignas(16) float a[4];
    alignas(16) float b[4];
    alignas(16) float m1[4];
    alignas(16) float p1[4];

    void set(const TVector& q0, const TVector& q1, const TVector& q2, const TVector& q3)
    {
        const float p0v[4] = {q0.x, q0.y, q0.z, 0.0f};
        const float p1v[4] = {q1.x, q1.y, q1.z, 0.0f};
        const float p2v[4] = {q2.x, q2.y, q2.z, 0.0f};
        const float p3v[4] = {q3.x, q3.y, q3.z, 0.0f};
        for (int c = 0; c < 4; ++c) {
            m1[c] = (p2v[c] - p0v[c]) * 0.5f;
            const float m2 = (p3v[c] - p1v[c]) * 0.5f;
            a[c] = 2.0f * p1v[c] - 2.0f * p2v[c] + m1[c] + m2;
            b[c] = -3.0f * p1v[c] + 3.0f * p2v[c] - 2.0f * m1[c] - m2;
            p1[c] = p1v[c];
        }
    }
    void at(float f, TVector& out) const
    {
        float r[4];
        for (int c = 0; c < 4; ++c)
            r[c] = f * f * (f * a[c] + b[c]) + f * m1[c] + p1[c];
        out.x = r[0];
        out.y = r[1];
        out.z = r[2];
    }
};

// The spline of one point list, remembering the last segment's coefficients.
class SegmentCurve {
public:
    explicit SegmentCurve(const std::vector<TVector>& pts) : pts_(pts) {}

    void eval(const int64_t idx[4], float f, TVector& out)
    {
        if (idx[0] != cached_[0] || idx[1] != cached_[1] || idx[2] != cached_[2] || idx[3] != cached_[3]) {
            curve_.set(pts_[static_cast<size_t>(idx[0])], pts_[static_cast<size_t>(idx[1])],
                       pts_[static_cast<size_t>(idx[2])], pts_[static_cast<size_t>(idx[3])]);
            std::copy(idx, idx + 4, cached_);
        }
        curve_.at(f, out);
    }

private:
    const std::vector<TVector>& pts_;
    int64_t cached_[4] = {-1, -1, -1, -1};
    Cubic curve_{};
};

// The one-output spline of a route, for loops that evaluate it many times
// along the route (length, resampling): same results as Calcroute, with the
// segment's coefficients reused between evaluations on one segment.
class RouteSpline {
public:
    explicit RouteSpline(const Router& route)
        : route_(route),
          curve_(route.points),
          n_(route.count),
          usable_(route.count > 0 && route.points.size() >= static_cast<size_t>(route.count)),
          interiorEnd_(static_cast<float>(static_cast<int64_t>(route.count) - 2))
    {
    }

    void at(float t, TVector& out)
    {
        if (usable_ && t > 2.0f && t < interiorEnd_) {
            // Away from the ends, open and closed routes alike take the
            // segment starting at trunc(t) and its direct neighbours.
            const int64_t i = static_cast<int64_t>(t);
            const int64_t idx[4] = {i - 1, i, i + 1, i + 2};
            curve_.eval(idx, t - static_cast<float>(i), out);
            return;
        }
        nearEnds(t, out);
    }

private:
    void nearEnds(float t, TVector& out)
    {
        const int64_t n = n_;
        if (!usable_) {
            out = TVector();
            out.valid = 0;
            return;
        }

        Segment seg;
        int64_t idx[4];
        if (route_.closed) {
            seg = closedSegment(t, n);
            closedNeighbours(seg, n, idx);
        } else {
            const int64_t i = truncToInt(t);
            float f = t - static_cast<float>(i);
            if (t > static_cast<float>(n))
                f = 1.0f;
            if (t < 0.0f)
                f = 0.0f;
            const int64_t s = std::clamp<int64_t>(i, 0, n - 1);
            seg = {i, s, f};
            for (int k = 0; k < 4; ++k)
                idx[k] = std::clamp<int64_t>(s - 1 + k, 0, n - 1);
        }
        // Indices outside the route (only on very short routes, or far
        // outside the route's range) fall back to the last point.
        for (int64_t& v : idx)
            if (v < 0 || v >= n)
                v = n - 1;

        curve_.eval(idx, seg.f, out);

        if (!route_.closed) {
            if (t > static_cast<float>(n))
                out = route_.points[static_cast<size_t>(n - 1)];
            else if (t < 0.0f)
                out = route_.points[0];
        }
    }

    const Router& route_;
    SegmentCurve curve_;
    int64_t n_;
    bool usable_;
    float interiorEnd_;
};

}  // namespace

// ---- Router ----------------------------------------------------------------

Router::Router() : mode(3), closed(true), count(0), length(0.0)
{
    Clearroute();
    closed = true;
}

Router::Router(int mode_) : mode(3), closed(true), count(0), length(0.0)
{
    Clearroute();
    mode = mode_;
}

Router& Router::operator=(const Router& other)
{
    if (this == &other)
        return *this;
    Clearroute();
    count = other.count;
    mode = other.mode;
    closed = other.closed;
    points.insert(points.end(), other.points.begin(), other.points.end());
    points2.insert(points2.end(), other.points2.begin(), other.points2.end());
    points3.insert(points3.end(), other.points3.begin(), other.points3.end());
    return *this;
}

void Router::Clearroute()
{
    count = 0;
    length = 0.0;
    mode = 3;
    points.clear();
    points2.clear();
    points3.clear();
}

void Router::Addroute(const TVector& p)
{
    points.push_back(p);
    count += 1;
}

TVector& Router::_Route_pos(int i)
{
    return const_cast<TVector&>(static_cast<const Router&>(*this)._Route_pos(i));
}

const TVector& Router::_Route_pos(int i) const
{
    if (points.empty())
        throw std::out_of_range("route has no points");
    const int last = static_cast<int>(points.size()) - 1;
    return points[static_cast<size_t>(std::clamp(i, 0, last))];
}

void Router::Calcroute(float t, TVector& out) const
{
    RouteSpline(*this).at(t, out);
}

void Router::Calcroute(float t, TVector& a, TVector& b, TVector& c) const
{
    if (points.empty()) {
        a = TVector(100.0f, 0.0f, 0.0f);
        b = a;
        c = a;
        return;
    }
    const int64_t n = count;
    if (n < 2 || points.size() < static_cast<size_t>(n))
        return;

    const Segment seg = closedSegment(t, n);
    int64_t idx[4];
    closedNeighbours(seg, n, idx);
    for (int64_t& v : idx) {
        v = remainderOf(v, n);
        if (v < 0)  // only for positions far below the route's range
            v += n;
    }

    SegmentCurve(points).eval(idx, seg.f, a);
    if (mode > 2 && points3.size() >= static_cast<size_t>(n)) {
        TVector r;
        SegmentCurve(points3).eval(idx, seg.f, r);
        for (int k = 0; k < 3; ++k)
            c.c(k) = r.c(k);
    }
    if (mode > 1 && points2.size() >= static_cast<size_t>(n))
        SegmentCurve(points2).eval(idx, seg.f, b);
}

void Router::Calcroute(float t, float dt, TVector& a, TVector& b)
{
    const int32_t savedMode = mode;
    mode = 1;
    TVector scratch;
    Calcroute(t, a, scratch, scratch);
    Calcroute(t + dt, b, scratch, scratch);
    mode = savedMode;
}

void Router::CalcLength()
{
    if (count <= 0) {
        length = 0.0;
        return;
    }
    // Away from the ends the curve passes exactly through finite points at
    // whole indices, so there the points are read directly.
    bool finite = count < (1 << 24);
    for (int32_t i = 0; finite && i < count; ++i)
        finite = std::isfinite(points[i].x) && std::isfinite(points[i].y) && std::isfinite(points[i].z);

    RouteSpline spline(*this);
    TVector previous;
    spline.at(0.0f, previous);
    double total = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        TVector current;
        if (finite && i > 2 && i < count - 2)
            current = TVector(points[static_cast<size_t>(i)].x, points[static_cast<size_t>(i)].y, points[static_cast<size_t>(i)].z);
        else
            spline.at(static_cast<float>(i), current);
        total += (current - previous).mag();
        previous = current;
    }
    length = total;
}

void Router::Normalize(int n, int sub)
{
    if (points.size() < 4 || sub <= 0)
        return;

    // Cumulative lengths along the route, measured in `sub` steps per interval.
    const int64_t steps = static_cast<int64_t>(count) * sub;
    std::vector<float> table(static_cast<size_t>(steps + 1));
    float total = 0.0f;
    table[0] = 0.0f;
    if (sub == 1) {
        // Chords between consecutive points, including the one from the last
        // point back to the first, whether the route is closed or not.
        for (int32_t j = 0; j < count; ++j) {
            const TVector& a = points[static_cast<size_t>(j)];
            const TVector& b = points[static_cast<size_t>((j + 1) % count)];
            total += (a - b).mag();
            table[static_cast<size_t>(j + 1)] = total;
        }
    } else {
        // The spline at every step k / sub (each step's end is the next
        // step's start, so each is evaluated once), then the step lengths,
        // then their running total in order.
        RouteSpline spline(*this);
        std::vector<TVector> samples(static_cast<size_t>(steps + 1));
        for (int64_t k = 0; k <= steps; ++k)
            spline.at(static_cast<float>(k) / static_cast<float>(sub), samples[static_cast<size_t>(k)]);
        for (int64_t k = 0; k < steps; ++k)
            table[static_cast<size_t>(k + 1)] = (samples[static_cast<size_t>(k)] - samples[static_cast<size_t>(k + 1)]).mag();
        for (int64_t k = 0; k < steps; ++k) {
            total += table[static_cast<size_t>(k + 1)];
            table[static_cast<size_t>(k + 1)] = total;
        }
    }

    // One forward sweep over the targets. The search stops at the last
    // interval, so a target that no interval holds (possible only with
    // non-finite coordinates) never reads past the table.
    std::vector<TVector> fresh;
    fresh.reserve(static_cast<size_t>(std::max(n, 0)));
    RouteSpline spline(*this);
    int64_t q = 0;
    for (int k = 0; k < n; ++k) {
        const float target = total * (static_cast<float>(k) / static_cast<float>(n));
        while (!(target >= table[static_cast<size_t>(q)] && target <= table[static_cast<size_t>(q + 1)])
               && q < steps - 1)
            ++q;
        float d = table[static_cast<size_t>(q + 1)] - table[static_cast<size_t>(q)];
        if (d <= 0.001f)
            d = 0.001f;
        const float frac = (target - table[static_cast<size_t>(q)]) / d;
        TVector p;
        spline.at((static_cast<float>(q) + frac) / static_cast<float>(sub), p);
        fresh.push_back(p);
    }

    Clearroute();
    points.swap(fresh);
    count = static_cast<int32_t>(points.size());
}

void Router::Smooth(int passes)
{
    if (passes <= 0 || count <= 1)
        return;  // a single point is its own mean and keeps its place

    const int32_t n = count;
    const float inv17 = 1.0f / 17.0f;
    const float pi = 3.14159265358979323846f;
    std::vector<TVector> work(points.begin(), points.begin() + n);
    for (int pass = 0; pass < passes; ++pass) {
        for (int32_t k = 0; k < n; ++k) {
            TVector sum(0.0f, 0.0f, 0.0f);
            for (int32_t j = -8; j <= 8; ++j) {
                int32_t idx = (k + j) % n;
                if (idx < 0)
                    idx += n;
                sum += points[static_cast<size_t>(idx)];
            }
            const TVector mean = sum * inv17;

            // Weight (1 - |sin(pi * k / (n - 1))|)^8: 1 at the first point,
            // 0 half-way along, so the route's start stays where it is.
            const float angle = pi * static_cast<float>(k) / (static_cast<float>(n) - 1.0f);
            const float e = static_cast<float>(1.0 - std::fabs(static_cast<double>(std::sin(angle))));
            float w = e * e;
            w = w * w;
            w = w * w;
            w = std::clamp(w, 0.0f, 1.0f);

            TVector moved = mean + (points[static_cast<size_t>(k)] - mean) * w;
            moved.valid = 1;
            work[static_cast<size_t>(k)] = moved;
        }
        std::copy(work.begin(), work.end(), points.begin());
    }
}

bool Router::InRouter(const Router& polygon) const
{
    if (count <= 0 || polygon.count < 2)
        return false;
    const int32_t m = polygon.count;
    for (int32_t k = 0; k < count; ++k) {
        const TVector& p = points[static_cast<size_t>(k)];
        int crossings = 0;
        for (int32_t j = 0; j < m; ++j) {
            const TVector& a = polygon.points[static_cast<size_t>(j)];
            const TVector& b = polygon.points[static_cast<size_t>((j + 1) % m)];
            if (std::fabs(b.y - a.y) <= 1e-7f)
                continue;
            const float s = (p.y - a.y) / (b.y - a.y);
            if (s < 0.0f || s > 1.0f)
                continue;
            if (a.x + s * (b.x - a.x) >= p.x)
                ++crossings;
        }
        if (crossings % 2 == 0)
            return false;
    }
    return true;
}

bool Router::Save(const std::string& path) const
{
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (!out)
        return false;
    out << count << '\n';
    for (int32_t k = 0; k < count; ++k) {
        const TVector& p = points[static_cast<size_t>(k)];
        out << p.x << ' ' << p.y << ' ' << p.z << '\n';
    }
    out.flush();
    return static_cast<bool>(out);
}

bool Router::Load(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return false;
    long long announced = 0;
    if (!(in >> announced) || announced < 0 || announced > std::numeric_limits<int32_t>::max())
        return false;

    // Read into a fresh list first: a short or malformed file leaves the
    // route as it was. Nothing is reserved from the announced count, which
    // the file alone vouches for.
    std::vector<TVector> read;
    for (long long k = 0; k < announced; ++k) {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        if (!(in >> x >> y >> z))
            return false;
        read.push_back(TVector(x, y, z));
    }

    Clearroute();
    for (const TVector& p : read)
        Addroute(p);
    return true;
}
