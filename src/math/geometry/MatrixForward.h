#pragma once

// Declarations of the dense double matrix types that the geometry headers name. The matrix
// library itself is heavy, so only .cpp files include it; a header that needs a matrix in a
// signature includes this one instead. The aliases are the library's own dynamic, column-major
// double matrix and column vector, so code that includes the library may use either spelling.

namespace Eigen {
template <typename Scalar, int Rows, int Cols, int Options, int MaxRows, int MaxCols>
class Matrix;
} // namespace Eigen

namespace Tovik::Math {

using CDoubleMatrix = Eigen::Matrix<double, -1, -1, 0, -1, -1>;
using CDoubleVector = Eigen::Matrix<double, -1, 1, 0, -1, 1>;

} // namespace Tovik::Math
