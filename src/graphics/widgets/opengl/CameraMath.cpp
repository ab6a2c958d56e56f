/*
 * Holds the camera arithmetic: angles to matrix and back, pointer positions to sphere vectors, two
 * such vectors to a turn, and a ray to a point at a given depth. The functions share no state, and
 * results come back by value or through the output parameters.
 */
#include "graphics/widgets/opengl/CameraMath.h"

#include <algorithm>
#include <cmath>

namespace Tovik::GUI::OpenGL {

namespace {

constexpr double kHalfPi = 1.5707963267948966;

float Length(const SVector3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace

void ComputeRotationMatrix(float x, float y, float z, float matrix[16]) {
    const float cx = std::cos(x), sx = std::sin(x);
    const float cy = std::cos(y), sy = std::sin(y);
    const float cz = std::cos(z), sz = std::sin(z);
    // Rz · Ry · Rx written out.
    const float rows[16] = {
        cz * cy,
        cz * sy * sx - sz * cx,
        cz * sy * cx + sz * sx,
        0.0f, //
        sz * cy,
        sz * sy * sx + cz * cx,
        sz * sy * cx - cz * sx,
        0.0f, //
        -sy,
        cy * sx,
        cy * cx,
        0.0f, //
        0.0f,
        0.0f,
        0.0f,
        1.0f,
    };
    std::copy(rows, rows + 16, matrix);
}

void ComputeEulerAngles(const float m[16], float& x, float& y, float& z) {
    if (m[8] > -1.0f && m[8] < 1.0f) {
        y = static_cast<float>(-std::asin(m[8]));
        // The arc sine keeps y within ±90 degrees, where its cosine is not negative; the sign
        // guards against rounding at the ends, so that both arc tangents keep their quadrant.
        const float s = std::cos(y) >= 0.0f ? 1.0f : -1.0f;
        x = static_cast<float>(std::atan2(s * m[9], s * m[10]));
        z = static_cast<float>(std::atan2(s * m[4], s * m[0]));
        return;
    }
    // Gimbal lock: m[8] = −sin y = ±1, so y = ∓90 degrees, and the first row reads
    // (0, −m[8] · sin(x ∓ z), −m[8] · cos(x ∓ z)); with z = 0 all of the turn goes to x.
    const float sign = m[8] >= 1.0f ? 1.0f : -1.0f;
    z = 0.0f;
    y = static_cast<float>(-sign * kHalfPi);
    x = static_cast<float>(std::atan2(-sign * m[1], -sign * m[2]));
}

// In a view 201 pixels wide with its centre at x = 100, the point x = 150 on the centre line gives
// v.x = 0.5 and v.z = 0.866. Beyond the unit circle z is 0 and the vector is shortened onto the
// rim.
SVector3 ComputeTrackballVector(float px, float py, float cx, float cy, int width, int height) {
    SVector3 v;
    v.x = (px - cx) * 2.0f / static_cast<float>(width - 1);
    v.y = (py - cy) * -2.0f / static_cast<float>(height - 1);
    const float squared = 1.0f - v.x * v.x - v.y * v.y;
    v.z = squared > 0.0f ? std::sqrt(squared) : 0.0f;
    const float length = Length(v);
    // Written as a negation so that a NaN length also gives the null vector.
    if (!(length > kTrackballEpsilon))
        return {};
    v.x /= length;
    v.y /= length;
    v.z /= length;
    return v;
}

bool ComputeTrackballTurn(const SVector3& a, const SVector3& b, float& angleDegrees,
                          SVector3& axis) {
    // Rounding can push the dot product of unit vectors just past 1, where the arc cosine is NaN.
    // Opposite vectors give 180 degrees but no axis, so the result is false.
    const float dot = std::clamp(a.x * b.x + a.y * b.y + a.z * b.z, -1.0f, 1.0f);
    angleDegrees = static_cast<float>(std::acos(dot) * kDegreesPerRadian);
    axis = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    return Length(axis) > kTrackballEpsilon;
}

void IntersectDepthPlane(const double nearPoint[3], const double farPoint[3], double planeZ,
                         double result[3]) {
    if (nearPoint[2] == farPoint[2]) {
        result[0] = 0.0;
        result[1] = 0.0;
        result[2] = planeZ;
        return;
    }
    // With near z = 1, far z = -1 and the plane at 0.5, t is 0.25. It is not clamped: a plane
    // outside the two points extends the line.
    const double t = (nearPoint[2] - planeZ) / (nearPoint[2] - farPoint[2]);
    result[0] = nearPoint[0] + (farPoint[0] - nearPoint[0]) * t;
    result[1] = nearPoint[1] + (farPoint[1] - nearPoint[1]) * t;
    result[2] = planeZ;
}

} // namespace Tovik::GUI::OpenGL
