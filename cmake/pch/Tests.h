// The common headers of a test executable, precompiled when the build precompiles headers
// (TOVIK_PCH).
#include "Common.h"
#ifdef __cplusplus
#include <gtest/gtest.h>
#endif
