/*
 * Formats through a stream held to the classic locale and assigns the target only after the stream
 * reports success, so a failed conversion cannot leave partial text.
 */
#include "audio/dsp/IntToString.h"

#include "core/CharString.h"

#include <locale>
#include <sstream>

namespace Tovik::Audio::DSP {

void IntToString(const int& value, Core::CCharString& text, bool shrink, unsigned flags) {
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream.precision(14);
    if ((flags & kIntToStringFixed) != 0) {
        stream << std::fixed;
    }
    stream << value;
    if (!stream.fail()) {
        text.Assign(stream.str().c_str(), shrink);
    }
}

} // namespace Tovik::Audio::DSP
