#pragma once

#include "core/text/NamedAttributes.h"

namespace Tovik::Core {
class IMessageLog;
}

// Readers of the numbers a skin gives widgets where a number past a bound would hang a paint,
// fill memory or overflow an int. A value past the bound is clamped with a warning that names
// the attribute (the skin's log adds the line); the rest of the element loads as written.
// Any thread; the log (may be null) is the skin's.
namespace Tovik::AppEngine {

// The attribute's number (GetDoubleAttribute) within low..high: NaN or infinity gives the
// default with a warning, a finite value outside is clamped with a warning.
double ReadBoundedNumber(Core::IMessageLog* log,
                         const Containers::IConstNamedAttributes& attributes, const char* name,
                         double defaultValue, double low, double high);
// The attribute's integer (GetIntAttribute) within low..high; only values above high warn (a
// value below low is an ordinary "at least" rule of the attribute).
int ReadBoundedInt(Core::IMessageLog* log, const Containers::IConstNamedAttributes& attributes,
                   const char* name, int defaultValue, int low, int high);
// The warning, for readers that check their own values: "'name' value: replaced by used".
void WarnReplacedValue(Core::IMessageLog* log, const char* name, double value, double used);

} // namespace Tovik::AppEngine
