/*
 * Writes a double in the classic locale, so with '.' whatever the global locale, to 20 significant
 * digits, or 20 decimals when the fixed flag is set.
 */
#include "core/text/NumberToString.h"

#include "core/CharString.h"

#include <locale>
#include <sstream>

namespace Tovik::Core {

template <>
void ToString<double>(const double& value, CCharString& text, bool shrink, int flags) {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream.precision(20);
    if ((flags & kToStringFixed) != 0)
        stream << std::fixed;
    stream << value;
    if (!stream.fail())
        text.Assign(stream.str().c_str(), shrink);
}

} // namespace Tovik::Core
