// Route geometry: the point type TVector and the route class Router.
//
// A route is an ordered list of points through which a uniform Catmull-Rom
// spline is evaluated at fractional point indices. Every traced contour of a
// frame becomes one route; the extraction resamples and smooths it and the
// stroke renderer reads its points. All arithmetic is single precision unless
// a comment says otherwise, and is evaluated in the order written.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

template <typename T>
inline T sqr(T v)
{
    return v * v;
}

// Three floats and a validity flag: a position, a direction or a colour.
struct TVector {
    float x;
    float y;
    float z;
    int32_t valid;

    TVector() : x(0.0f), y(0.0f), z(0.0f), valid(1) {}
    TVector(float x_, float y_, float z_) : x(x_), y(y_), z(z_), valid(1) {}

    float mag() const { return std::sqrt(sqr<float>(x) + sqr<float>(y) + sqr<float>(z)); }
    // Scales to unit length in place; a zero vector becomes non-finite.
    TVector& unit()
    {
        const float inv = 1.0f / mag();
        x *= inv;
        y *= inv;
        z *= inv;
        return *this;
    }
    // 0 when either operand is flagged invalid.
    float dot(const TVector& b) const
    {
        if (valid == 0 || b.valid == 0)
            return 0.0f;
        return x * b.x + y * b.y + z * b.z;
    }
    bool isValid() const { return valid != 0; }

    float& X() { return x; }
    float& Y() { return y; }
    float& Z() { return z; }
    float X() const { return x; }
    float Y() const { return y; }
    float Z() const { return z; }

    // Component i: 0 x, 1 y, 2 z; any other i gives x.
    float& c(int i) { return i == 1 ? y : i == 2 ? z : x; }
    TVector& Default() { return *this; }

    static TVector& add(const TVector& a, const TVector& b, TVector& out)
    {
        out.x = a.x + b.x;
        out.y = a.y + b.y;
        out.z = a.z + b.z;
        out.valid = 1;
        return out;
    }
    static TVector& subtract(const TVector& a, const TVector& b, TVector& out)
    {
        out.x = a.x - b.x;
        out.y = a.y - b.y;
        out.z = a.z - b.z;
        out.valid = 1;
        return out;
    }
    static TVector& multiply(const TVector& a, const float& s, TVector& out)
    {
        out.x = a.x * s;
        out.y = a.y * s;
        out.z = a.z * s;
        out.valid = a.valid;
        return out;
    }
    static TVector& invert(const TVector& a, TVector& out)
    {
        out.x = -a.x;
        out.y = -a.y;
        out.z = -a.z;
        out.valid = a.valid;
        return out;
    }
    // Leaves out.valid as it was; out may be a or b.
    static TVector& cross(const TVector& a, const TVector& b, TVector& out)
    {
        const float cx = a.y * b.z - a.z * b.y;
        const float cy = a.z * b.x - a.x * b.z;
        const float cz = a.x * b.y - a.y * b.x;
        out.x = cx;
        out.y = cy;
        out.z = cz;
        return out;
    }

    TVector operator+(const TVector& b) const
    {
        TVector r;
        return add(*this, b, r);
    }
    TVector operator-(const TVector& b) const
    {
        TVector r;
        return subtract(*this, b, r);
    }
    TVector operator*(const float& s) const
    {
        TVector r;
        return multiply(*this, s, r);
    }
    TVector& operator+=(const TVector& b) { return add(*this, b, *this); }
    TVector& operator-=(const TVector& b) { return subtract(*this, b, *this); }
    TVector& operator*=(const float& s) { return multiply(*this, s, *this); }
};

// One traced curve. `count` always equals points.size(); code that fills
// `points` directly sets `count` afterwards.
class Router {
public:
    std::vector<TVector> points;
    std::vector<TVector> points2;  // read by the three-output Calcroute when mode > 1
    std::vector<TVector> points3;  // read by the three-output Calcroute when mode > 2
    int32_t mode;
    bool closed;
    int32_t count;
    double length;

    Router();                  // empty, closed, mode 3
    explicit Router(int mode); // empty, closed, the given mode
    Router(const Router& other) = default;
    Router& operator=(const Router& other);  // length ends 0; self-assignment keeps the route
    ~Router() = default;

    void Clearroute();
    void Addroute(const TVector& p);

    // The point at i clamped to the list; throws std::out_of_range on an empty route.
    TVector& _Route_pos(int i);
    const TVector& _Route_pos(int i) const;

    // Spline position at fractional point index t. On an empty route `out`
    // becomes the origin flagged invalid.
    void Calcroute(float t, TVector& out) const;
    // a = position at t, b = position at t + dt.
    void Calcroute(float t, float dt, TVector& a, TVector& b);
    // Positions of points, points2 and points3 at t, as `mode` asks; a list
    // shorter than `count` leaves its output unchanged.
    void Calcroute(float t, TVector& a, TVector& b, TVector& c) const;

    // Polyline length through the points in order (the closing segment of a
    // closed route is not included); 0 for an empty or one-point route.
    void CalcLength();
    // Resamples to n points evenly spaced along the route, measuring it with
    // sub spline steps per point interval. Needs sub >= 1 and 4 points or more.
    void Normalize(int n, int sub);
    // End-preserving circular 17-point moving average, `passes` times.
    void Smooth(int passes);
    // Whether every point lies inside `polygon` (x and y only).
    bool InRouter(const Router& polygon) const;

    // Text form: the count, then "x y z" per line. Save returns false when the
    // file cannot be written. Load reads all or nothing: on a missing or
    // malformed file it returns false and the route is left as it was.
    bool Save(const std::string& path) const;
    bool Load(const std::string& path);
};
