/*
 * Checks the arithmetic behind a 3D camera without a window: angles to a matrix and back, mouse
 * points to trackball vectors and the turn between them, and the point where a view ray reaches a
 * given depth. Eigen supplies independent reference values for the rotations and the trackball.
 * The two rotation tests share one table of angles and one reference product, and the way back is
 * judged by the rotation it gives. Units differ: the Euler angles are in radians, while the
 * trackball's turn is in degrees.
 */
#include "graphics/widgets/opengl/CameraMath.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>

// The camera's arithmetic against Eigen's rotations.
namespace {

using namespace Tovik::GUI::OpenGL;

constexpr double kPi = 3.14159265358979323846;

// The rightmost factor acts first: x, then y, then z, in radians. Element (2, 0) of this product
// is -sin y, which becomes m[8] and decides whether a rotation is at a pole.
Eigen::Matrix3d EigenRotation(double x, double y, double z) {
    return (Eigen::AngleAxisd(z, Eigen::Vector3d::UnitZ()) *
            Eigen::AngleAxisd(y, Eigen::Vector3d::UnitY()) *
            Eigen::AngleAxisd(x, Eigen::Vector3d::UnitX()))
        .toRotationMatrix();
}

// The 16 floats as OpenGL hands back the matrix that ComputeRotationMatrix's array became: the
// array read column by column is the rotation's transpose, so its floats are the rotation's rows.
void AsReadBack(const Eigen::Matrix3d& rotation, float m[16]) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            // The test for index 3 comes first because the rotation is only 3 × 3; the fourth row
            // and column are filled from the identity.
            double value =
                row == 3 || column == 3 ? (row == column ? 1.0 : 0.0) : rotation(row, column);
            // Whole values exactly, as at the poles.
            if (std::abs(value - std::round(value)) < 1e-12)
                value = std::round(value);
            m[row * 4 + column] = static_cast<float>(value);
        }
}

struct SAngles {
    double x, y, z; // degrees
};

// The table includes y beyond 90 degrees, where other angles may come back: (-30, 100, 20) is the
// same rotation as (150, 80, -160). With y at 89 the rotation is close to a pole without being on
// it.
const SAngles kAngles[] = {
    {0, 0, 0},
    {30, 0, 0},
    {0, 40, 0},
    {0, 0, 50},
    {10, 20, 30},
    {-70, 35, 160},
    {120, -60, -45},
    {179, 89, 1},
    {-30, 100, 20},
    // The poles: m[8] is exactly -1 or 1.
    {25, 90, 0},
    {-60, -90, 0},
    {40, 90, 30},
    {10, -90, -70},
};

TEST(CameraMath, RotationMatrixIsRzRyRxRowByRow) {
    for (const SAngles& a : kAngles) {
        const double x = a.x * kPi / 180, y = a.y * kPi / 180, z = a.z * kPi / 180;
        float m[16];
        ComputeRotationMatrix(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                              m);
        const Eigen::Matrix3d expected = EigenRotation(x, y, z);
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column)
                EXPECT_NEAR(m[row * 4 + column], expected(row, column), 1e-6)
                    << a.x << ", " << a.y << ", " << a.z << " at " << row << ", " << column;
            // The last column and row are compared exactly, since a pure rotation has no
            // translation and no rounding to allow for there.
            EXPECT_EQ(m[row * 4 + 3], 0.0f);
            EXPECT_EQ(m[12 + row], 0.0f);
        }
        EXPECT_EQ(m[15], 1.0f);
    }
}

// Angles are not unique (at the poles x and z share one turn), so the angles read back must give
// the same rotation again.
TEST(CameraMath, EulerAnglesReadBackGiveTheSameRotation) {
    for (const SAngles& a : kAngles) {
        const Eigen::Matrix3d rotation =
            EigenRotation(a.x * kPi / 180, a.y * kPi / 180, a.z * kPi / 180);
        float m[16];
        AsReadBack(rotation, m);
        float x = 0, y = 0, z = 0;
        ComputeEulerAngles(m, x, y, z);
        const Eigen::Matrix3d again = EigenRotation(x, y, z);
        EXPECT_TRUE(again.isApprox(rotation, 1e-5))
            << a.x << ", " << a.y << ", " << a.z << " read back as " << x * 180 / kPi << ", "
            << y * 180 / kPi << ", " << z * 180 / kPi;
        // At a pole z is fixed at 0 and x takes the whole turn: (40, 90, 30) reads back as x = 10,
        // y = 90, z = 0, because only x - z matters there. At y = -90 it is x + z.
        if (std::abs(m[8]) == 1.0f) {
            EXPECT_EQ(z, 0.0f);
            EXPECT_NEAR(y, -m[8] * kPi / 2, 1e-7);
        }
    }
}

TEST(CameraMath, PoleJustBeyondOneStillGivesFiniteAngles) {
    float m[16];
    AsReadBack(EigenRotation(0.3, -kPi / 2, 0), m);
    // This is the next float above 1. An arcsine taken of it directly would be NaN, so the value
    // has to be treated as the pole itself.
    m[8] = std::nextafter(1.0f, 2.0f);
    float x = 0, y = 0, z = 0;
    ComputeEulerAngles(m, x, y, z);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y) && std::isfinite(z));
    EXPECT_NEAR(y, -kPi / 2, 1e-6);
}

TEST(CameraMath, TrackballVectorsLieOnTheUnitSphere) {
    // A 101 × 81 view centred at (50, 40): its edges are at ±1.
    struct SCase {
        float px, py;
        double x, y; // before normalising
    };
    // Offsets are scaled by 2 / (size - 1), with y flipped: column 75 gives (75 - 50) · 2 / 100 =
    // 0.5, and row 70 gives (70 - 40) · -2 / 80 = -0.75.
    const SCase cases[] = {{50, 40, 0, 0},  {75, 40, 0.5, 0}, {50, 20, 0, 0.5},
                           {100, 40, 1, 0}, {100, 0, 1, 1},   {10, 70, -0.8, -0.75}};
    for (const SCase& c : cases) {
        const SVector3 v = ComputeTrackballVector(c.px, c.py, 50, 40, 101, 81);
        const double z2 = 1 - c.x * c.x - c.y * c.y;
        // Points outside the unit circle get z = 0 and are pulled back to its rim: (1, 1) becomes
        // about (0.707, 0.707, 0). Inside, (0.5, 0) gets z = 0.866 and already has length 1.
        Eigen::Vector3d expected(c.x, c.y, z2 > 0 ? std::sqrt(z2) : 0);
        expected.normalize();
        EXPECT_NEAR(v.x, expected.x(), 1e-6) << c.px << ", " << c.py;
        EXPECT_NEAR(v.y, expected.y(), 1e-6) << c.px << ", " << c.py;
        EXPECT_NEAR(v.z, expected.z(), 1e-6) << c.px << ", " << c.py;
    }
}

TEST(CameraMath, TrackballTurnIsTheShortestRotationBetweenTheVectors) {
    // The two points map to (-0.2, -0.25) and (0.4, 0.25), both inside the circle, and lie about
    // 46 degrees apart.
    const SVector3 from = ComputeTrackballVector(40, 50, 50, 40, 101, 81);
    const SVector3 to = ComputeTrackballVector(70, 30, 50, 40, 101, 81);
    float angle = 0;
    SVector3 axis;
    ASSERT_TRUE(ComputeTrackballTurn(from, to, angle, axis));
    const Eigen::AngleAxisd expected(Eigen::Quaterniond::FromTwoVectors(
        Eigen::Vector3d(from.x, from.y, from.z), Eigen::Vector3d(to.x, to.y, to.z)));
    EXPECT_NEAR(angle, expected.angle() * 180 / kPi, 1e-3);
    // Just the axis's direction is compared, so its length is divided out first.
    const Eigen::Vector3d direction = Eigen::Vector3d(axis.x, axis.y, axis.z).normalized();
    EXPECT_TRUE(direction.isApprox(expected.axis(), 1e-5));

    // The same point twice: no turn.
    EXPECT_FALSE(ComputeTrackballTurn(from, from, angle, axis));
}

TEST(CameraMath, ViewRayMeetsTheDepthPlane) {
    const double nearPoint[3] = {0.1, -0.2, -0.1};
    const double farPoint[3] = {100, -200, -100};
    double result[3];
    // The ray covers 1.9 of its 99.9 units of depth, so x = 0.1 + 99.9 · 1.9 / 99.9 = 2 and y =
    // -0.2 - 199.8 · 1.9 / 99.9 = -4.
    IntersectDepthPlane(nearPoint, farPoint, -2, result);
    EXPECT_NEAR(result[0], 2.0, 1e-12);
    EXPECT_NEAR(result[1], -4.0, 1e-12);
    EXPECT_EQ(result[2], -2.0);
    // A ray within a plane of constant depth meets none.
    const double flat[3] = {5, 5, -0.1};
    // Both ends have depth -0.1, so the division by their difference is impossible. The result
    // still holds 2 and -4 from before, so the zeros show that it is written in this case too.
    IntersectDepthPlane(nearPoint, flat, -2, result);
    EXPECT_EQ(result[0], 0.0);
    EXPECT_EQ(result[1], 0.0);
    EXPECT_EQ(result[2], -2.0);
}

} // namespace
