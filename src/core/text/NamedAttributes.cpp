/*
 * Reads typed values and expands variables on any attribute bag, and stores such a bag in a hash
 * table. The shared helpers reach a bag through GetAttribute and its two iterators alone; values
 * stay text and are parsed anew at each read. In CNamedAttributes the table's keys and values are
 * new[] copies, which SetAttribute, RemoveAttribute and FreeAll make and free so that each has one
 * owner. Helpers that write to a target which may be the bag being read collect their results
 * first and set them after the walk.
 */
#include "core/text/NamedAttributes.h"

#include "core/CharString.h"
#include "core/text/CharHash.h"
#include "core/text/StringUtils.h"

#include <boost/unordered_map.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Tovik::Containers {

namespace StringUtils = Core::StringUtils;

// ---- typed readers and variable expansion (any implementation) -------------------------------

namespace {

// 1 for "true", 0 for "false", otherwise the default: what the number readers fall back on.
template <typename T>
T BooleanOr(const char* text, T defaultValue) {
    if (StringUtils::AreEqual(text, "true"))
        return 1;
    if (StringUtils::AreEqual(text, "false"))
        return 0;
    return defaultValue;
}

// Walks the names and values of a bag in step.
template <typename F>
void ForEachAttribute(const IConstNamedAttributes& attributes, F&& f) {
    // The pairing rests on both iterators walking in the same order, so f must leave the bag
    // unchanged. The smart pointers delete the iterators also when f throws.
    std::unique_ptr<IConstValueIterator<const char*>> names(attributes.CreateNamesIterator());
    std::unique_ptr<IConstValueIterator<const char*>> values(attributes.CreateValuesIterator());
    if (!names || !values)
        return;
    for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd();
         names->Next(), values->Next())
        f(names->GetValue(), values->GetValue());
}

} // namespace

bool IConstNamedAttributes::HasAttributeValue(const char* name, const char* value) const {
    return StringUtils::AreEqual(GetAttribute(name), value);
}

bool IConstNamedAttributes::IsAttributeTrue(const char* name) const {
    const char* text = GetAttribute(name);
    return StringUtils::AreEqual(text, "true") || StringUtils::AreEqual(text, "1");
}

bool IConstNamedAttributes::IsAttributeFalse(const char* name) const {
    const char* text = GetAttribute(name);
    return StringUtils::AreEqual(text, "false") || StringUtils::AreEqual(text, "0");
}

int IConstNamedAttributes::GetIntAttribute(const char* name, int defaultValue) const {
    const char* text = GetAttribute(name);
    int value = 0;
    // ToInt returns how many characters it read: "12px" gives 12, while "true" reads none and goes
    // on to BooleanOr.
    if (text && StringUtils::ToInt(text, value, 10) > 0)
        return value;
    return BooleanOr(text, defaultValue);
}

double IConstNamedAttributes::GetDoubleAttribute(const char* name, double defaultValue) const {
    const char* text = GetAttribute(name);
    double value = 0;
    if (text && StringUtils::ToDouble(text, value) > 0)
        return value;
    return BooleanOr(text, defaultValue);
}

float IConstNamedAttributes::GetFloatAttribute(const char* name, float defaultValue) const {
    return static_cast<float>(GetDoubleAttribute(name, defaultValue));
}

int IConstNamedAttributes::GetStrictIntAttribute(const char* name, int defaultValue) const {
    const char* text = GetAttribute(name);
    int value = 0;
    // The read must cover the whole text, so "12px" (2 of 4 characters) is turned down. Without
    // the emptiness test, "" would pass as 0 of 0.
    if (!StringUtils::IsEmpty(text) &&
        StringUtils::ToInt(text, value, 10) == StringUtils::GetLength(text))
        return value;
    return BooleanOr(text, defaultValue);
}

double IConstNamedAttributes::GetStrictDoubleAttribute(const char* name,
                                                       double defaultValue) const {
    const char* text = GetAttribute(name);
    double value = 0;
    if (text && StringUtils::ToDouble(text, value) == StringUtils::GetLength(text))
        return value;
    return BooleanOr(text, defaultValue);
}

Core::CColor IConstNamedAttributes::GetColorAttribute(const char* name,
                                                      const Core::CColor& defaultValue) const {
    const char* text = GetAttribute(name);
    if (!text || !std::strchr(text, '#'))
        return defaultValue;
    const unsigned long v = std::strtoul(text + 1, nullptr, 16);
    // Each cast keeps the low eight bits: "#FF8040" gives 0xFF, 0x80 and 0x40, and an eight-digit
    // text loses its two leading digits.
    return Core::CColor(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                        static_cast<std::uint8_t>(v));
}

void IConstNamedAttributes::ExtractPrefixedAttributes(INamedAttributes& target,
                                                      const char* prefix) const {
    const int prefixLength = StringUtils::GetLength(prefix);
    // Collected first: target may be this very bag, which must not change under the walk.
    struct CEntry {
        std::string name;
        // Keeps a null value apart from an empty text.
        std::optional<std::string> value;
    };
    std::vector<CEntry> extracted;
    ForEachAttribute(*this, [&](const char* name, const char* value) {
        // The length is tested first because prefix may be null when it is 0, and strncmp must not
        // get null. With the prefix "on.", "on.click" is collected as "click".
        if (prefixLength == 0 || std::strncmp(name, prefix, prefixLength) == 0)
            extracted.push_back(
                {name + prefixLength, value ? std::optional<std::string>(value) : std::nullopt});
    });
    for (const CEntry& entry : extracted)
        target.SetAttribute(entry.name.c_str(), entry.value ? entry.value->c_str() : nullptr);
}

bool IConstNamedAttributes::ExpandVariables(Core::CCharString& text, char delimiter) const {
    std::string output;
    if (!ExpandVariables(text, output, delimiter))
        return false;
    text = output.c_str();
    return true;
}

bool IConstNamedAttributes::ExpandVariables(const char* text, std::string& out,
                                            char delimiter) const {
    // The largest limit that works: the cut, one more than it, is then npos and does not wrap.
    return ExpandVariables(text, out, delimiter, std::string::npos - 1);
}

bool IConstNamedAttributes::ExpandVariables(const char* text, std::string& out, char delimiter,
                                            std::size_t maxLength) const {
    if (delimiter == '\0' || !text)
        return false;
    // maxLength must be below npos, or this wraps to 0. Since out never grows beyond cut, the
    // subtraction in append cannot wrap either.
    const std::size_t cut = maxLength + 1;
    const auto append = [&out, cut](const char* piece, std::size_t length) {
        out.append(piece, std::min(length, cut - out.size()));
        return out.size() < cut;
    };
    std::string name;
    const char* position = text;
    bool replaced = false;
    // With A=1 and B=2, "$A$B$" gives "12": the middle delimiter closes A and opens B. With U
    // unknown, "x$U$A$" gives "x$U1", as the delimiter after U goes to A. Inserted values are not
    // scanned again, so a value that holds "$B$" goes in as it is.
    for (const char* b = std::strchr(text, delimiter); b;) {
        const char* c = std::strchr(b + 1, delimiter);
        if (!c)
            break;
        name.assign(b + 1, c);
        // A name whose value is null stays in the text like an unknown one. So does the empty name
        // between two adjacent delimiters, since bags hold no empty names.
        if (const char* value = GetAttribute(name.c_str())) {
            // text must not point into out, which is overwritten from here on while text is still
            // being read.
            if (!replaced)
                out.clear();
            replaced = true;
            // After a replacement the closing delimiter opens the next candidate: position is
            // past it then.
            const auto before = position < b ? static_cast<std::size_t>(b - position) : 0u;
            // At the cut the rest of the text is not looked at; something was replaced, so the
            // answer is still true.
            if (!append(position, before) || !append(value, std::strlen(value)))
                return true;
            position = c + 1;
        }
        b = c;
    }
    if (!replaced)
        return false;
    append(position, std::strlen(position));
    return true;
}

bool IConstNamedAttributes::ExpandVariablesInAttributes(INamedAttributes& target,
                                                        char delimiter) const {
    // Collected first: setting values while walking target could disturb the walk, and target
    // may be this very bag. Only the values that hold a delimiter are copied (templates replay
    // every element through here).
    std::vector<std::pair<std::string, std::string>> changed;
    std::string expanded;
    ForEachAttribute(target, [&](const char* name, const char* value) {
        if (value && std::strchr(value, delimiter) && ExpandVariables(value, expanded, delimiter))
            changed.emplace_back(name, expanded);
    });
    for (const auto& [name, value] : changed)
        target.SetAttribute(name.c_str(), value.c_str());
    return !changed.empty();
}

// ---- CNamedAttributes ------------------------------------------------------------------------

namespace {
// Names are const: they are the keys. Values are the bag's own copies (or null).
using CAttributeMap =
    boost::unordered_map<const char*, char*, CoreUtilities::CCharHash, CoreUtilities::CCharEquals>;
} // namespace

// Owns the strings, which the map itself only points to: code that takes an entry out must delete
// both its name and its value.
struct CNamedAttributes::CTable {
    CAttributeMap map{16};

    CTable() { map.max_load_factor(1.0f); }
    ~CTable() { FreeAll(); }

    // Nothing may look up the map between the deletes and clear(), because its keys dangle there.
    void FreeAll() {
        for (auto& [name, value] : map) {
            delete[] value;
            delete[] name;
        }
        map.clear();
    }
};

namespace {

// Walks the table in its own order, reading the names or the values.
template <bool Names>
class TStdConstValueIterator final : public IConstValueIterator<const char*> {
public:
    using Map = CAttributeMap;

    explicit TStdConstValueIterator(const Map& map)
        : m_map(map)
        , m_current(map.end()) {}

    bool IsEnd() const override { return m_current == m_map.end(); }
    void GoToEnd() override { m_current = m_map.end(); }
    void First() override { m_current = m_map.begin(); }
    void Next() override {
        if (m_current != m_map.end())
            ++m_current;
    }
    const char* GetValue() const override {
        if (m_current == m_map.end())
            return nullptr;
        if constexpr (Names)
            return m_current->first;
        else
            return m_current->second;
    }

private:
    const Map& m_map;
    // An insertion into the map may rehash it and invalidate this position.
    Map::const_iterator m_current;
};

} // namespace

CNamedAttributes::CNamedAttributes()
    : m_table(std::make_unique<CTable>()) {}

// Once the delegated constructor has finished, the destructor runs even if CopyAttributes throws,
// so the entries copied so far are freed.
CNamedAttributes::CNamedAttributes(const CNamedAttributes& other)
    : CNamedAttributes() {
    CopyAttributes(other);
}

CNamedAttributes::CNamedAttributes(const IConstNamedAttributes& source)
    : CNamedAttributes() {
    CopyAttributes(source);
}

CNamedAttributes& CNamedAttributes::operator=(const CNamedAttributes& other) {
    // The cast selects the other overload; without it this operator would call itself without end.
    return *this = static_cast<const IConstNamedAttributes&>(other);
}

CNamedAttributes& CNamedAttributes::operator=(const IConstNamedAttributes& source) {
    // Clearing first would empty the source too.
    if (&source != static_cast<const IConstNamedAttributes*>(this)) {
        Clear();
        CopyAttributes(source);
    }
    return *this;
}

// Defined here because unique_ptr needs the complete CTable to delete it.
CNamedAttributes::~CNamedAttributes() = default;

int CNamedAttributes::GetCount() const {
    return static_cast<int>(m_table->map.size());
}

const char* CNamedAttributes::GetAttribute(const char* name) const {
    if (!name)
        return nullptr;
    const auto found = m_table->map.find(name);
    return found != m_table->map.end() ? found->second : nullptr;
}

IConstValueIterator<const char*>* CNamedAttributes::CreateNamesIterator() const {
    return new TStdConstValueIterator<true>(m_table->map);
}

IConstValueIterator<const char*>* CNamedAttributes::CreateValuesIterator() const {
    return new TStdConstValueIterator<false>(m_table->map);
}

void CNamedAttributes::SetAttribute(const char* name, const char* value) {
    if (StringUtils::IsEmpty(name))
        return;
    // The value is copied before the old one goes: it may point into it.
    char* copy = StringUtils::Duplicate(value);
    const auto found = m_table->map.find(name);
    if (found != m_table->map.end()) {
        // The stored name stays as the key and only the value changes hands. Texts that
        // GetAttribute returned for this name earlier dangle afterwards.
        delete[] std::exchange(found->second, copy);
        return;
    }
    char* nameCopy = StringUtils::Duplicate(name);
    // The map owns the two copies only once emplace succeeds, and emplace may throw when it
    // allocates. The find above showed the name to be absent, so a successful emplace does insert
    // them.
    try {
        m_table->map.emplace(nameCopy, copy);
    } catch (...) {
        delete[] nameCopy;
        delete[] copy;
        throw;
    }
}

void CNamedAttributes::RemoveAttribute(const char* name) {
    if (!name)
        return;
    const auto found = m_table->map.find(name);
    if (found == m_table->map.end())
        return;
    // name may be the stored copy itself: it is not read after the erase.
    const char* storedName = found->first;
    char* storedValue = found->second;
    // The entry leaves the map before its strings are deleted, so the map never holds a dangling
    // key.
    m_table->map.erase(found);
    delete[] storedValue;
    delete[] storedName;
}

void CNamedAttributes::Clear() {
    m_table->FreeAll();
}

void CNamedAttributes::CopyAttributes(const IConstNamedAttributes& source) {
    if (&source == static_cast<const IConstNamedAttributes*>(this))
        return;
    // A bag of this very class is read from its table, in the order its iterators would give,
    // without making them.
    if (typeid(source) == typeid(CNamedAttributes)) {
        // The interface is a virtual base, from which static_cast cannot go down to the class. The
        // exact type match leaves derived classes, which may override the iterators, to the
        // general walk below.
        for (const auto& [name, value] : dynamic_cast<const CNamedAttributes&>(source).m_table->map)
            SetAttribute(name, value);
        return;
    }
    ForEachAttribute(source,
                     [&](const char* name, const char* value) { SetAttribute(name, value); });
}

} // namespace Tovik::Containers
