// The standard headers that most of the project's sources include, parsed once per target when
// the build precompiles headers (TOVIK_PCH). Only C++ sources see them.
#ifdef __cplusplus
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#endif
