/*
 * Supplies the small value types for points, rotations, colours and matrices, plus scalar helpers
 * for clamping, blending, angles and smoothing. Quaternions are expected to have unit length:
 * rotating a vector, inverting and comparing rely on it. Equality on vectors, quaternions and
 * colours allows a tolerance, so it is not transitive and does not suit hashing. The Lerp forms
 * clamp t to 0..1, while the LerpUnclamped forms extrapolate. The one value carried between calls
 * is the velocity that a caller of SmoothDamp keeps.
 */
#pragma once
// Vectors, quaternions, colours and the scalar helpers the game uses.
// Units: metres, seconds, degrees for Euler angles (radians only inside the math).
// Left-handed, y up, z forward (as the level data is authored): yaw turns +z towards +x.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace eng {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;
// Tolerance used by vector equality (squared distance below 1e-5 squared).
constexpr float kVecEpsilon = 1e-5f;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    bool operator==(Vec2 o) const { return (*this - o).SqrMagnitude() < kVecEpsilon * kVecEpsilon; }
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // Lengths up to 1e-5 give the zero vector instead of a division by almost nothing. Vec3 does
    // the same, and Quat::LookRotation tests for that zero.
    Vec2 Normalized() const { float m = Magnitude(); return m > 1e-5f ? *this / m : Vec2{}; }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Magnitude(); }
    static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static Vec2 Lerp(Vec2 a, Vec2 b, float t) { t = std::clamp(t, 0.f, 1.f); return a + (b - a) * t; }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    bool operator==(Vec3 o) const { return (*this - o).SqrMagnitude() < kVecEpsilon * kVecEpsilon; }
    bool operator!=(Vec3 o) const { return !(*this == o); }
    // Reads the three floats as an array, so x, y and z must stay adjacent and in this order. i
    // must be 0 to 2.
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vec3 Normalized() const { float m = Magnitude(); return m > 1e-5f ? *this / m : Vec3{}; }

    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Down() { return {0, -1, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
    static constexpr Vec3 Back() { return {0, 0, -1}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Left() { return {-1, 0, 0}; }
    static constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static constexpr Vec3 Cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Magnitude(); }
    static Vec3 Lerp(Vec3 a, Vec3 b, float t) { t = std::clamp(t, 0.f, 1.f); return a + (b - a) * t; }
    static Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    static Vec3 MoveTowards(Vec3 cur, Vec3 target, float maxDelta) {
        Vec3 d = target - cur;
        float m = d.Magnitude();
        // Arriving returns target itself, so no rounding error is left over. A negative maxDelta
        // moves away from the target, and the second test then avoids dividing by zero.
        if (m <= maxDelta || m < 1e-9f) return target;
        return cur + d / m * maxDelta;
    }
    // Unsigned angle in degrees between two directions.
    static float Angle(Vec3 a, Vec3 b) {
        float den = std::sqrt(a.SqrMagnitude() * b.SqrMagnitude());
        if (den < 1e-15f) return 0.f;
        return std::acos(std::clamp(Dot(a, b) / den, -1.f, 1.f)) * kRad2Deg;
    }
    static Vec3 ProjectOnPlane(Vec3 v, Vec3 n) {
        float s = n.SqrMagnitude();
        if (s < 1e-12f) return v;
        // Dividing by the squared length lets n have a length other than 1: v = (1,2,3) and n =
        // (0,2,0) give (1,2,3) - (0,2,0) * (4/4) = (1,0,3).
        return v - n * (Dot(v, n) / s);
    }
    static Vec3 ClampMagnitude(Vec3 v, float max) {
        float s = v.SqrMagnitude();
        // Comparing squares avoids a root for short vectors: (3,4,0) with max 2 has 25 > 4 and
        // becomes (1.2,1.6,0). max must not be negative, as squaring hides its sign.
        return s > max * max ? v.Normalized() * max : v;
    }
};
inline constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quat Identity() { return {}; }

    // a * b applies b first, then a; the order matters, since turns about different axes do not
    // commute in general.
    Quat operator*(Quat b) const {
        return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
                w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
    }
    // Same result as q * v * inverse(q), with two cross products instead. It holds for unit
    // quaternions only; another length distorts the vector.
    Vec3 operator*(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = Vec3::Cross(u, v) * 2.f;
        return v + t * w + Vec3::Cross(u, t);
    }
    // q and -q are the same rotation, hence the absolute value. Rotations less than about 0.16
    // degrees apart compare equal.
    bool operator==(Quat o) const { return std::fabs(Dot(*this, o)) > 1.f - 1e-6f; }
    static float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    Quat Normalized() const {
        float m = std::sqrt(x * x + y * y + z * z + w * w);
        return m > 1e-9f ? Quat{x / m, y / m, z / m, w / m} : Quat{};
    }
    // This is the conjugate, which equals the inverse only at unit length; normalize first
    // otherwise.
    Quat Inverse() const { return Quat{-x, -y, -z, w}; }

    static Quat AngleAxis(float degrees, Vec3 axis) {
        Vec3 a = axis.Normalized();
        float h = degrees * kDeg2Rad * 0.5f;
        float s = std::sin(h);
        return {a.x * s, a.y * s, a.z * s, std::cos(h)};
    }
    // Euler degrees applied z, then x, then y (roll, pitch, yaw), as the level data is authored.
    static Quat Euler(float xDeg, float yDeg, float zDeg) {
        // The rightmost factor acts first. EulerAngles() undoes exactly this product, so both must
        // change together.
        return AngleAxis(yDeg, Vec3::Up()) * AngleAxis(xDeg, Vec3::Right()) *
               AngleAxis(zDeg, Vec3::Forward());
    }
    static Quat Euler(Vec3 e) { return Euler(e.x, e.y, e.z); }
    // Inverse of Euler(); each angle in [0, 360).
    Vec3 EulerAngles() const;
    // Rotation whose forward (+z) points along `forward`, with up as close to `up` as possible.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
    static Quat FromToRotation(Vec3 from, Vec3 to);
    static Quat Slerp(Quat a, Quat b, float t);
    static Quat Lerp(Quat a, Quat b, float t);
    static Quat RotateTowards(Quat from, Quat to, float maxDegrees);
    static float Angle(Quat a, Quat b);
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
    bool operator==(Color o) const {
        return std::fabs(r - o.r) < 1e-4f && std::fabs(g - o.g) < 1e-4f &&
               std::fabs(b - o.b) < 1e-4f && std::fabs(a - o.a) < 1e-4f;
    }
    static Color Lerp(Color x, Color y, float t) {
        t = std::clamp(t, 0.f, 1.f);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                x.a + (y.a - x.a) * t};
    }
};

// Column-major 4x4 matrix, for transforms and the renderer.
struct Mat4 {
    // Identity by default: Ortho fills only the entries that differ from it, and Inverse returns
    // it for a singular matrix.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static Mat4 TRS(Vec3 t, Quat r, Vec3 s);
    static Mat4 Perspective(float fovYDeg, float aspect, float nearZ, float farZ);
    static Mat4 Ortho(float l, float r, float b, float t, float n, float f);
    static Mat4 LookAt(Vec3 eye, Vec3 target, Vec3 up);
    Mat4 operator*(const Mat4& o) const;
    Vec3 MultiplyPoint(Vec3 p) const;
    Vec3 MultiplyVector(Vec3 v) const;
    Mat4 Inverse() const;
};

namespace mathf {
inline float Clamp(float v, float lo, float hi) { return std::clamp(v, lo, hi); }
inline int Clamp(int v, int lo, int hi) { return std::clamp(v, lo, hi); }
inline float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Works with a above b too: InverseLerp(10, 0, 2.5) is -7.5 / -10 = 0.75. An empty range gives 0.
inline float InverseLerp(float a, float b, float v) {
    return a != b ? Clamp01((v - a) / (b - a)) : 0.f;
}
inline float MoveTowards(float cur, float target, float maxDelta) {
    if (std::fabs(target - cur) <= maxDelta) return target;
    return cur + (target > cur ? maxDelta : -maxDelta);
}
// Shortest signed difference between two angles in degrees, in (-180, 180].
inline float DeltaAngle(float a, float b) {
    // fmod keeps the sign of b - a, so the result needs folding: from 350 to 10 it is -340, and
    // adding 360 gives 20.
    float d = std::fmod(b - a, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d <= -180.f) d += 360.f;
    return d;
}
inline float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
// Within one step the target is returned as passed in. Otherwise the step heads for cur + d, the
// short way round: 350 towards 10 by 5 gives 355, not 345.
inline float MoveTowardsAngle(float cur, float target, float maxDelta) {
    float d = DeltaAngle(cur, target);
    if (-maxDelta < d && d < maxDelta) return target;
    return MoveTowards(cur, cur + d, maxDelta);
}
// Moves like a critically damped spring. vel is state the caller keeps and passes back unchanged
// on the next call; resetting it in between makes the motion jerk.
inline float SmoothDamp(float cur, float target, float& vel, float smoothTime, float dt,
                        float maxSpeed = INFINITY) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.f / smoothTime;
    float x = omega * dt;
    // Approximates e^-x without calling exp: for x = 1 it is 1 / 2.715 = 0.368.
    float exp = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = cur - target;
    float maxChange = maxSpeed * smoothTime;
    // Limiting the distance to maxSpeed * smoothTime caps the speed; tgt then takes the place of
    // the real target for this step.
    change = std::clamp(change, -maxChange, maxChange);
    float tgt = cur - change;
    float temp = (vel + omega * change) * dt;
    vel = (vel - omega * temp) * exp;
    float out = tgt + (change + temp) * exp;
    // True when the step passed the target, from either side. The value stops there and vel
    // becomes 0, so it does not swing back.
    if ((target - cur > 0.f) == (out > target)) {
        out = target;
        vel = (out - target) / dt;
    }
    return out;
}
// floor, unlike fmod, also folds negatives upwards: Repeat(-1, 5) = -1 + 5 = 4. The clamp absorbs
// rounding at the ends.
inline float Repeat(float t, float len) { return std::clamp(t - std::floor(t / len) * len, 0.f, len); }
// With len 5, t = 7 gives 5 - |7 - 5| = 3, on the way back down.
inline float PingPong(float t, float len) { t = Repeat(t, len * 2.f); return len - std::fabs(t - len); }
inline bool Approximately(float a, float b) {
    // The tolerance is one millionth of the larger value; near 0 the fixed floor of about 9.5e-7
    // takes over, so tiny values can equal 0.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1.1920929e-7f * 8);
}
// Rounds half to even, as the game's number texts expect.
inline int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
inline int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
inline int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }
// Zero counts as positive, so the result is never 0.
inline float Sign(float v) { return v >= 0.f ? 1.f : -1.f; }
}  // namespace mathf

}  // namespace eng
