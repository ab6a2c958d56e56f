#pragma once

// The arithmetic of the 3D views' object-centred camera, without OpenGL: the rotation matrix of
// three Euler angles, the angles read back from a matrix, the virtual trackball and the
// intersection of a view ray with a plane of constant depth. Plain functions on values: any
// thread, no allocation.
namespace Tovik::GUI::OpenGL {

struct SVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline constexpr double kDegreesPerRadian = 180.0 * 0.3183098861837907;

// Axes and trackball vectors shorter than this count as null.
inline constexpr float kTrackballEpsilon = 4.37114e-5f;

// Rz · Ry · Rx for the angles (radians), as 16 floats row by row (4 × 4, 1 in the last place).
// Handed to glMultMatrixf, which reads columns, the matrix acts as Rx(−x) · Ry(−y) · Rz(−z).
void ComputeRotationMatrix(float x, float y, float z, float matrix[16]);

// The angles (radians) whose ComputeRotationMatrix gives the matrix m, read as OpenGL returns
// matrices (column by column): m[8] = −sin y. When |m[8]| reaches 1 (y = ∓90 degrees), x and z
// turn about the same axis: z is 0 and x takes the whole turn. Values of m[8] that rounding put
// just beyond ±1 count as ±1.
void ComputeEulerAngles(const float m[16], float& x, float& y, float& z);

// The point (physical pixels, y downwards) on the virtual sphere around the centre of a view of
// width × height pixels, normalised; null when it is (nearly) the centre itself. Views of 1 pixel
// or less in a direction have no trackball: the caller never asks for one.
SVector3 ComputeTrackballVector(float px, float py, float cx, float cy, int width, int height);

// The turn from trackball vector a to b: the angle (degrees) and the unnormalised axis a × b.
// False when the axis is too short to turn about (no turn).
bool ComputeTrackballTurn(const SVector3& a, const SVector3& b, float& angleDegrees,
                          SVector3& axis);

// Where the line from nearPoint to farPoint meets the plane z = planeZ: (0, 0, planeZ) when the
// line runs within a plane of constant depth.
void IntersectDepthPlane(const double nearPoint[3], const double farPoint[3], double planeZ,
                         double result[3]);

} // namespace Tovik::GUI::OpenGL
