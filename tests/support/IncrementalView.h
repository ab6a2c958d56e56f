#pragma once

#include "serialization/IncrementalView.h"

namespace Tovik::Testing {

// The tests' name for the serialization library's incremental view.
using Serialization::CIncrementalView;

} // namespace Tovik::Testing
