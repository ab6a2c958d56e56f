/*
 * Turns a check request into a stream of lines and counted byte runs, and reads it back. Writer
 * and reader walk the same order: magic line, configuration, files, includes, sections, units,
 * with a count ahead of each list. Nothing in the stream names a field, so a change to one side's
 * order or types needs the same change on the other. The small helpers below carry the format's
 * limits, and the first one that refuses its input ends the whole read with false.
 */
#include "scripting/check/ScriptCheckRequest.h"

#include <algorithm>
#include <limits>

namespace Tovik::AngelScriptEngine {
namespace {

// The reader compares this whole line before it parses anything else, so a stream in another
// format is refused at once.
constexpr const char* kScriptCheckMagic = "tovik-script-check 1";

// A field is its byte count on a line, then its bytes and a line end: any text travels as it is.
void WriteCheckField(std::ostream& stream, const std::string& text) {
    // The four bytes "a", "b", line end, "c" go out as "4", a line end, those bytes and a closing
    // line end; the count keeps the inner line end from being taken for the field's end.
    stream << text.size() << '\n';
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    stream << '\n';
}

void WriteCheckNumber(std::ostream& stream, long long number) {
    stream << number << '\n';
}

bool ReadCheckNumber(std::istream& stream, long long& number) {
    std::string line;
    // Twenty characters hold the longest 64-bit value, -9223372036854775808 with its sign.
    if (!std::getline(stream, line) || line.empty() || line.size() > 20)
        return false;
    std::size_t used = 0;
    try {
        // Throws when there are no digits or the value does not fit; both become a plain false.
        number = std::stoll(line, &used);
    } catch (...) {
        return false;
    }
    // Refuses trailing characters: "12x" converts to 12 but uses two of three characters.
    return used == line.size();
}

// A field's bytes are read in steps of this many at most: the size it claims takes memory only
// as its bytes arrive, so that a short request cannot claim a gigabyte.
constexpr std::size_t kCheckFieldStepBytes = std::size_t{1} << 20;

bool ReadCheckField(std::istream& stream, std::string& text) {
    long long size = 0;
    if (!ReadCheckNumber(stream, size) || size < 0 || size > (1ll << 30))
        return false;
    // The loop appends at the text's current size, so old content must go first.
    text.clear();
    for (auto left = static_cast<std::size_t>(size); left > 0;) {
        const std::size_t step = std::min(left, kCheckFieldStepBytes);
        const std::size_t start = text.size();
        text.resize(start + step);
        // A stream that ends early fails here, leaving the text partly filled.
        if (!stream.read(text.data() + start, static_cast<std::streamsize>(step)))
            return false;
        left -= step;
    }
    // The closing line end proves that the count matched the bytes. An empty field skips the loop
    // and still needs it.
    return stream.get() == '\n';
}

bool ReadCheckInt(std::istream& stream, int& number) {
    long long value = 0;
    // Checked while still wide: 2147483648 is refused, not wrapped to a negative int.
    if (!ReadCheckNumber(stream, value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        return false;
    number = static_cast<int>(value);
    return true;
}

bool ReadCheckCount(std::istream& stream, std::size_t& count) {
    long long value = 0;
    // Caps a list at 16777216 entries, which bounds the loops below.
    if (!ReadCheckNumber(stream, value) || value < 0 || value > (1ll << 24))
        return false;
    count = static_cast<std::size_t>(value);
    return true;
}

} // namespace

void WriteScriptCheckRequest(const SScriptCheckRequest& request, std::ostream& stream) {
    stream << kScriptCheckMagic << '\n';
    WriteCheckField(stream, request.config);
    WriteCheckNumber(stream, static_cast<long long>(request.files.size()));
    // The map iterates in key order, so equal file sets are written as equal bytes.
    for (const auto& [path, text] : request.files) {
        WriteCheckField(stream, path);
        WriteCheckField(stream, text);
    }
    WriteCheckNumber(stream, static_cast<long long>(request.includes.size()));
    for (const auto& [from, path] : request.includes) {
        WriteCheckField(stream, from.first);
        WriteCheckField(stream, from.second);
        WriteCheckField(stream, path);
    }
    WriteCheckNumber(stream, static_cast<long long>(request.sections.size()));
    for (const SScriptCheckSection& section : request.sections) {
        WriteCheckNumber(stream, section.isFile ? 1 : 0);
        WriteCheckField(stream, section.name);
        WriteCheckField(stream, section.text);
        WriteCheckNumber(stream, section.lineOffset);
    }
    WriteCheckNumber(stream, static_cast<long long>(request.units.size()));
    for (const SScriptCheckUnit& unit : request.units) {
        WriteCheckNumber(stream, unit.isBuild ? 1 : 0);
        WriteCheckField(stream, unit.section);
        WriteCheckField(stream, unit.text);
        WriteCheckNumber(stream, unit.lineOffset);
    }
}

// Expects a fresh request: sections and units are appended to what it holds, and a failure leaves
// the parts read so far in it.
bool ReadScriptCheckRequest(std::istream& stream, SScriptCheckRequest& request) {
    std::string magic;
    if (!std::getline(stream, magic) || magic != kScriptCheckMagic)
        return false;
    if (!ReadCheckField(stream, request.config))
        return false;
    std::size_t count = 0;
    if (!ReadCheckCount(stream, count))
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        std::string path;
        std::string text;
        if (!ReadCheckField(stream, path) || !ReadCheckField(stream, text))
            return false;
        // A path that comes twice keeps its last text.
        request.files[path] = std::move(text);
    }
    if (!ReadCheckCount(stream, count))
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        std::string from;
        std::string name;
        std::string path;
        if (!ReadCheckField(stream, from) || !ReadCheckField(stream, name) ||
            !ReadCheckField(stream, path))
            return false;
        request.includes[{from, name}] = std::move(path);
    }
    if (!ReadCheckCount(stream, count))
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        SScriptCheckSection section;
        int isFile = 0;
        // The operands run left to right and stop at the first failure, so their order is the
        // stream's order.
        if (!ReadCheckInt(stream, isFile) || !ReadCheckField(stream, section.name) ||
            !ReadCheckField(stream, section.text) || !ReadCheckInt(stream, section.lineOffset))
            return false;
        section.isFile = isFile != 0;
        request.sections.push_back(std::move(section));
    }
    if (!ReadCheckCount(stream, count))
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        SScriptCheckUnit unit;
        int isBuild = 0;
        if (!ReadCheckInt(stream, isBuild) || !ReadCheckField(stream, unit.section) ||
            !ReadCheckField(stream, unit.text) || !ReadCheckInt(stream, unit.lineOffset))
            return false;
        unit.isBuild = isBuild != 0;
        request.units.push_back(std::move(unit));
    }
    // Whatever follows the last unit stays unread in the stream.
    return true;
}

} // namespace Tovik::AngelScriptEngine
