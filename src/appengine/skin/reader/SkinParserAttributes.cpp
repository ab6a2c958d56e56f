// The reader's services for loaders: cached file existence, numbers that may be constant
// formulas and path attributes with their file variants.

#include "appengine/skin/reader/SkinParser.h"
#include "audio/dsp/HostGlue.h"
#include "core/files/Files.h"
#include "core/files/Path.h"
#include "core/log/MessageLog.h"
#include "math/formula/FormulaBuilder.h"
#include "math/functions/Function.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Tovik::AppEngine {

namespace {

// The formula's value, or false when the text does not build.
bool EvaluateConstantFormula(const char* text, double& value) {
    // The builder hands over the constant, and the unique_ptr frees it on both ways out. The
    // argument value is written only on success, so a caller's number survives a text that does
    // not build.
    const std::unique_ptr<Math::IConstant> constant(Math::CreateConstantFromFormula(text));
    if (!constant)
        return false;
    value = constant->GetValue();
    return true;
}

// The whole text as a number with '.' as the decimal separator, whatever the thread's locale.
bool ReadWholeNumber(const char* text, double& value) {
    // Unlike strtod, from_chars skips no leading white space and takes no '+', so both are stepped
    // over by hand. White space after the number is not skipped and makes the read fail.
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (*text == '+')
        ++text;
    const char* end = text + std::strlen(text);
    double number = 0.0;
    // The number must reach the end of the text: "2*3" stops at '*' and is refused here, so that
    // the caller can try it as a formula instead of taking the 2. A number too large for a double
    // comes back as an error.
    const auto [stop, error] = std::from_chars(text, end, number);
    if (error != std::errc() || stop != end || stop == text)
        return false;
    value = number;
    return true;
}

// Joins the parts from index from up to, but not including, index to. Equal indices give an empty
// text, which FindExistingPathVariant needs in its first round.
Core::CCharString JoinParts(const CSkinParser::NameParts& parts, int from, int to) {
    Core::CCharString joined;
    for (int i = from; i < to; ++i)
        joined.Append(parts[i]);
    return joined;
}

// Inserts the text before the last '.' of the path's last component; nothing without one.
void InsertBeforeLastDot(Core::CCharString& path, const char* insertion) {
    const char* text = path;
    const char* dot = std::strrchr(text, '.');
    // A separator after the dot means that the dot belongs to a folder name, so "skins.v2/knob"
    // stays as it is, while "skins/knob.png" with "_on" becomes "skins/knob_on.png". Clearing dot
    // also ends the loop.
    for (const char* c = dot; dot && *c; ++c)
        if (System::IsPathSeparator(*c))
            dot = nullptr;
    if (dot)
        path.Insert(insertion, static_cast<int>(dot - text));
}

} // namespace

bool CSkinParser::IsExistingFile(const char* path) const {
    return System::IsRegularFile(path);
}

// Both answers are remembered, yes and no. A file created or removed after the first question is
// therefore not noticed as long as its entry stays in m_fileExists.
bool CSkinParser::FileExists(const char* path) {
    if (!path || !*path)
        return false;
    const auto found = m_fileExists.find(std::string_view(path));
    if (found != m_fileExists.end())
        return found->second;
    const bool exists = IsExistingFile(path);
    m_fileExists.emplace(path, exists);
    return exists;
}

// The result is false whatever happens, so that a caller can log the text and fail in one return
// statement.
bool CSkinParser::ReportInvalidFormula(const char* text) {
    Core::CCharString message;
    message.Format("Line %d:'", GetCurrentLine());
    message.Append(text);
    message.Append("' is an invalid formula.");
    LogError(0, message);
    return false;
}

bool CSkinParser::GetDoubleAttributeOrFormula(const Containers::IConstNamedAttributes& attributes,
                                              const char* name, double& value) {
    const char* text = attributes.GetAttribute(name);
    // A missing or empty attribute is a success that leaves value alone: what the caller put there
    // beforehand serves as the default.
    if (!text || !*text)
        return true;
    if (ReadWholeNumber(text, value))
        return true;
    double formula = 0.0;
    if (!EvaluateConstantFormula(text, formula))
        return ReportInvalidFormula(text);
    value = formula;
    return true;
}

// A missing attribute is read as empty text, for which strtol gives 0. So value becomes 0 here,
// where GetDoubleAttributeOrFormula would keep the caller's number.
bool CSkinParser::GetIntAttributeOrFormula(const Containers::IConstNamedAttributes& attributes,
                                           const char* name, int& value) {
    const char* attribute = attributes.GetAttribute(name);
    const char* text = attribute ? attribute : "";
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a leftover from an
    // earlier call would look like a failure.
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    // Clamping first makes the next test catch numbers beyond int: with a 64-bit long, 3000000000
    // becomes INT_MAX, differs from number and goes on to the formula check, which refuses it.
    // After a failure value still holds what strtol read, 12 for "12abc", so callers have to reset
    // it, as OnRepeatBegin does.
    value = number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN : static_cast<int>(number);
    if (*end == '\0' && errno == 0 && number == value)
        return true;
    double formula = 0.0;
    // A value no int can hold is refused rather than truncated.
    if (!EvaluateConstantFormula(text, formula) || !std::isfinite(formula) ||
        std::trunc(formula) < INT_MIN || std::trunc(formula) > INT_MAX)
        return ReportInvalidFormula(text);
    // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2. The range test above
    // used the truncated value, so the cast stays within int.
    value = static_cast<int>(formula);
    return true;
}

// The attribute called name plus suffix comes first. Failing that, and only when an insertion is
// given, the path of the plain attribute is changed: "knob.png" with "_hover" gives
// "knob_hover.png". Neither result is checked for existence. The caller owns the returned text.
char* CSkinParser::GetPathAttributeWithSuffix(const Containers::IConstNamedAttributes& attributes,
                                              const char* name, const char* suffix,
                                              const char* insertion) const {
    Core::CCharString fullName(name);
    fullName.Append(suffix);
    if (char* path = Audio::DSP::GetPathAttribute(attributes, fullName, m_context.currentDirectory))
        return path;
    if (!insertion)
        return nullptr;
    Core::CCharString path;
    path.Attach(Audio::DSP::GetPathAttribute(attributes, name, m_context.currentDirectory));
    if (path.IsEmpty())
        return nullptr;
    InsertBeforeLastDot(path, insertion);
    return path.Detach();
}

char* CSkinParser::GetPathAttributeFromParts(const Containers::IConstNamedAttributes& attributes,
                                             const NameParts& parts) const {
    return Audio::DSP::GetPathAttribute(attributes, JoinParts(parts, 0, parts.GetSize()),
                                        m_context.currentDirectory);
}

// Each round uses the first i parts as the attribute name and puts the others into the file name.
// For {"image", "_hover", "_big"} it tries image_hover_big as it stands, then image_hover with
// "_big" before the extension, then image with "_hover_big". The first file that exists wins, so
// longer attribute names go before shorter ones.
char* CSkinParser::FindExistingPathVariant(const Containers::IConstNamedAttributes& attributes,
                                           const NameParts& parts) {
    for (int i = parts.GetSize(); i >= 1; --i) {
        Core::CCharString path;
        path.Attach(Audio::DSP::GetPathAttribute(attributes, JoinParts(parts, 0, i),
                                                 m_context.currentDirectory));
        if (path.IsEmpty())
            continue;
        InsertBeforeLastDot(path, JoinParts(parts, i, parts.GetSize()));
        if (FileExists(path))
            return path.Detach();
    }
    return nullptr;
}

char* CSkinParser::FindPathAttribute(const Containers::IConstNamedAttributes& attributes,
                                     const NameParts& parts) {
    // An attribute with the full name is taken without asking whether its file exists; the
    // variants below count only when it does.
    if (char* path = GetPathAttributeFromParts(attributes, parts))
        return path;
    NameParts first;
    // Parts are dropped from the end, from {a, b, c} to {a, b} to {a}. A dropped part appears
    // neither in the attribute name nor in the file name, so the search moves from specific to
    // general.
    for (int n = parts.GetSize(); n >= 1; --n) {
        first.SetSize(n, false);
        for (int i = 0; i < n; ++i)
            first[i] = parts[i];
        if (char* path = FindExistingPathVariant(attributes, first))
            return path;
    }
    return nullptr;
}

char* CSkinParser::FindPathAttribute(const Containers::IConstNamedAttributes& attributes,
                                     const NameParts& parts, const NameParts& suffixParts) {
    Core::CCharString fullName(JoinParts(parts, 0, parts.GetSize()));
    fullName.Append(JoinParts(suffixParts, 0, suffixParts.GetSize()));
    if (char* path = Audio::DSP::GetPathAttribute(attributes, fullName, m_context.currentDirectory))
        return path;
    NameParts candidate;
    // Here k is how many leading parts are kept and m how many suffix parts are dropped from the
    // front. With parts {A, B} and suffix {x, y} the order is ABxy, ABy, Axy, Ay: the first part
    // and the last suffix part are in each candidate. An empty suffix gives no candidates, which
    // leaves only the lookup above.
    for (int k = parts.GetSize(); k >= 1; --k) {
        for (int m = 0; m < suffixParts.GetSize(); ++m) {
            candidate.SetSize(k + suffixParts.GetSize() - m, false);
            for (int i = 0; i < k; ++i)
                candidate[i] = parts[i];
            for (int i = m; i < suffixParts.GetSize(); ++i)
                candidate[k + i - m] = suffixParts[i];
            if (char* path = FindExistingPathVariant(attributes, candidate))
                return path;
        }
    }
    return nullptr;
}

} // namespace Tovik::AppEngine
