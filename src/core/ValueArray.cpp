#include "core/ValueArray.h"

namespace Tovik::Core {

// The arrays of doubles (filter parameter values, model actions) are built once here rather than
// in every file that uses them.
template class CValueArray<double>;

} // namespace Tovik::Core
