/*
 * Keeps a list of names, plain ones in a hash set and wildcard patterns in an ordered set, and
 * answers whether a given name matches an entry. Storing turns "[*]" into "[]" and a query is also
 * tried with its index text removed, so one entry covers every element of an indexed name. The
 * entries can also be replayed to a collector with a leading prefix replaced or dropped.
 */
#include "appengine/skin/model/SkinModelExposure.h"

#include "core/Command.h"
#include "core/text/StringUtils.h"

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

namespace Tovik::AppEngine {

namespace {

// Looks names up as they are given: a query builds no string, so asking about a name that is
// not in the list allocates nothing (the publishers ask about every property they offer).
struct CNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept {
        return std::hash<std::string_view>{}(name);
    }
};

} // namespace

struct CSkinModelExposure::CSets {
    std::unordered_set<std::string, CNameHash, std::equal_to<>> plain{16};
    std::set<std::string> patterns;
};

CSkinModelExposure::CSkinModelExposure(bool hierarchical)
    : m_sets(std::make_unique<CSets>())
    , m_hierarchical(hierarchical) {
    m_sets->plain.max_load_factor(1.0f);
}

// Defined here because destroying m_sets needs the complete CSets.
CSkinModelExposure::~CSkinModelExposure() = default;

void CSkinModelExposure::Store(const char* name) {
    if (Core::StringUtils::HasWildcards(name))
        m_sets->patterns.insert(name);
    else
        m_sets->plain.insert(name);
}

void CSkinModelExposure::Expose(const char* name) {
    if (!name || !*name)
        return;
    std::string text(name);
    for (std::size_t at = text.find("[*]"); at != std::string::npos; at = text.find("[*]", at))
        text.replace(at, 3, "[]");
    Store(text.c_str());
    if (!m_hierarchical)
        return;
    // Parents are stored too: "rows[].x" also adds "rows" and "rows[]". Starting at 1 keeps an
    // empty parent out.
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '.' || text[i] == '[')
            Store(text.substr(0, i).c_str());
    }
}

// The name must not be null; IsExposed checks that first. Patterns are scanned one by one only
// after the hash lookup misses.
bool CSkinModelExposure::Accepts(const char* name) const {
    if (m_sets->plain.count(std::string_view(name)))
        return true;
    for (const std::string& pattern : m_sets->patterns) {
        if (Core::StringUtils::MatchWildcard(name, pattern.c_str(), true))
            return true;
    }
    return false;
}

bool CSkinModelExposure::IsExposed(const char* name) const {
    if (!name)
        return false;
    // "items[12].value" is reduced to "items[].value". The order of the tests keeps both brackets
    // and drops what lies between them. The name as given is still tried afterwards, so an entry
    // for one particular index matches too.
    if (std::strchr(name, '[')) {
        std::string reduced;
        bool inside = false;
        for (const char* c = name; *c; ++c) {
            if (*c == ']')
                inside = false;
            if (!inside)
                reduced += *c;
            if (*c == '[')
                inside = true;
        }
        if (reduced != name && Accepts(reduced.c_str()))
            return true;
    }
    return Accepts(name);
}

void CSkinModelExposure::ListExposedNames(Core::TIArgCommand<const char*>& collector,
                                          const char* prefix, const char* replacementPrefix) const {
    const std::size_t prefixLength = prefix ? std::strlen(prefix) : 0;
    auto report = [&](const std::string& name) {
        // Requiring the dot limits the match to whole segments: with prefix "sub" and replacement
        // "main", "sub.x" becomes "main.x", or "x" when the replacement is null, while "subway.x"
        // and "sub" itself are reported unchanged.
        if (prefixLength && name.size() > prefixLength &&
            name.compare(0, prefixLength, prefix) == 0 && name[prefixLength] == '.') {
            const std::string renamed = replacementPrefix
                                            ? replacementPrefix + name.substr(prefixLength)
                                            : name.substr(prefixLength + 1);
            collector.Execute(renamed.c_str());
        } else {
            collector.Execute(name.c_str());
        }
    };
    for (const std::string& name : m_sets->plain)
        report(name);
    for (const std::string& name : m_sets->patterns)
        report(name);
}

void CSkinModelExposure::Clear() {
    m_sets->plain.clear();
    m_sets->patterns.clear();
}

} // namespace Tovik::AppEngine
