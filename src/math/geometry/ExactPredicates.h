#pragma once

namespace Tovik::Math {

// A point of the plane, y pointing up.
struct SPlanePoint {
    double x;
    double y;
};

// The two signs that a plane triangulation decides on, exact for any finite double coordinates:
// the answer is the sign of the true determinant of the given coordinates, not of a rounded one,
// so nearly collinear or nearly co-circular points are told apart correctly and exactly collinear
// or co-circular ones give 0. Most calls are settled by a floating-point estimate whose error is
// bounded; the rest by exact arithmetic on the doubles' own bits, which needs no heap memory
// unless a coordinate other than 0 lies outside about 1e-60 to 1e75 in magnitude. Pure functions:
// any thread may call them. A NaN or infinite coordinate gives 0.

// Sign of the cross product (q - p) x (r - p): 1 when r lies to the left of the line from p to q,
// -1 to the right, 0 on the line.
int OrientSign(SPlanePoint p, SPlanePoint q, SPlanePoint r);

// Sign of the in-circle determinant of a, b, c and p: 1 when p lies inside the circle through a,
// b and c taken counter-clockwise, -1 outside, 0 on it. Clockwise a, b, c swap the signs.
int InCircleSign(SPlanePoint a, SPlanePoint b, SPlanePoint c, SPlanePoint p);

} // namespace Tovik::Math
