/*
 * Holds one element's attributes as an ordered list of name and value entries, of which only the
 * first m_count are live; the rest are spare strings waiting for reuse. Names become UTF-8 as they
 * are set, so lookups compare bytes, while a UTF-16 value stays a pointer until GetValue or a
 * substitution needs its text. Each way of filling an entry overwrites its value fields, because a
 * reused one still carries those of its former attribute. Substituted values trade storage with
 * one scratch string and add to totals that last until Clear.
 */
#include "appengine/skin/reader/XMLNamedAttributes.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Tovik::AppEngine {

// Walks the live entries by index and reads the set itself, not a snapshot, so the set has to
// outlive it and a change to the set shows in the walk. A null from GetValue can mean the end or
// an entry without a value; IsEnd tells them apart.
class CXMLNamedAttributes::CIterator : public Containers::IConstValueIterator<const char*> {
public:
    CIterator(const CXMLNamedAttributes& owner, bool names)
        : m_owner(owner)
        , m_names(names) {}

    bool IsEnd() const override { return m_index >= m_owner.m_count; }
    void GoToEnd() override { m_index = m_owner.m_count; }
    void First() override { m_index = 0; }
    void Next() override {
        if (!IsEnd())
            ++m_index;
    }
    const char* GetValue() const override {
        if (IsEnd())
            return nullptr;
        const CEntry& entry = m_owner.m_entries[m_index];
        if (m_names)
            return entry.name.c_str();
        return m_owner.GetValue(entry);
    }

private:
    const CXMLNamedAttributes& m_owner;
    bool m_names;
    int m_index = 0;
};

void CXMLNamedAttributes::ConvertToUTF8(const char16_t* text, std::string& out,
                                        System::CWideCharConverter& converter) {
    // OR-ing the characters tells in one pass whether one lies outside ASCII: 0x41 with 0xE9 gives
    // 0xE9, which is at least 0x80, while ASCII characters alone stay below it.
    char16_t all = 0;
    std::size_t length = 0;
    for (; text[length]; ++length)
        all |= text[length];
    if (all >= 0x80) {
        out = converter.ToUTF8(text);
        return;
    }
    out.resize(length);
    char* bytes = out.data();
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(text[i]);
}

void CXMLNamedAttributes::SetAttribute(const char16_t* name, const char16_t* value) {
    if (!name || !*name)
        return;
    // The name is converted into the first unused entry, which becomes the new one unless the
    // name is already present.
    if (m_count == static_cast<int>(m_entries.size()))
        m_entries.emplace_back();
    // Find looks only at the first m_count entries, so it cannot match this slot's own name. For a
    // known name the slot stays unused and the older entry takes the value, keeping its place in
    // the order.
    CEntry* entry = &m_entries[m_count];
    ConvertToUTF8(name, entry->name, m_converter);
    if (const int index = Find(entry->name.c_str()); index >= 0)
        entry = &m_entries[index];
    else
        ++m_count;
    // A null value still leaves an entry that is counted and iterated, but it reads as null; an
    // empty text reads as an empty string.
    entry->hasValue = value != nullptr;
    entry->wideValue = value;
    entry->value.clear();
}

const char* CXMLNamedAttributes::GetValue(const CEntry& entry) const {
    if (!entry.hasValue)
        return nullptr;
    // A null pointer marks the conversion as done, so later reads return the same string. The
    // fields are mutable because this happens inside const reads.
    if (entry.wideValue) {
        ConvertToUTF8(entry.wideValue, entry.value, m_converter);
        entry.wideValue = nullptr;
    }
    return entry.value.c_str();
}

bool CXMLNamedAttributes::ExpandVariablesInValues(
    const Containers::IConstNamedAttributes& variables, char delimiter, std::size_t maxLength) {
    bool changed = false;
    for (int i = 0; i < m_count; ++i) {
        CEntry& entry = m_entries[i];
        if (!entry.hasValue)
            continue;
        if (entry.wideValue) {
            // Only a value that holds the delimiter needs converting now.
            const char16_t wideDelimiter = static_cast<unsigned char>(delimiter);
            const char16_t* c = entry.wideValue;
            while (*c && *c != wideDelimiter)
                ++c;
            if (!*c)
                continue;
            GetValue(entry);
        }
        if (entry.value.find(delimiter) == std::string::npos)
            continue;
        if (variables.ExpandVariables(entry.value.c_str(), m_expanded, delimiter, maxLength)) {
            entry.value.swap(m_expanded);
            m_expandedChars += static_cast<long long>(entry.value.size());
            // Stays set until Clear; a value of exactly maxLength characters does not set it.
            m_overlong = m_overlong || entry.value.size() > maxLength;
            changed = true;
        }
    }
    return changed;
}

int CXMLNamedAttributes::Find(const char* name) const {
    for (int i = 0; i < m_count; ++i) {
        const std::string& entry = m_entries[i].name;
        // Comparing the first characters spares the strcmp call for names that start differently.
        if (entry[0] == name[0] && std::strcmp(entry.c_str(), name) == 0)
            return i;
    }
    return -1;
}

const char* CXMLNamedAttributes::GetAttribute(const char* name) const {
    const int index = name ? Find(name) : -1;
    return index < 0 ? nullptr : GetValue(m_entries[index]);
}

Containers::IConstValueIterator<const char*>* CXMLNamedAttributes::CreateNamesIterator() const {
    return new CIterator(*this, true);
}

Containers::IConstValueIterator<const char*>* CXMLNamedAttributes::CreateValuesIterator() const {
    return new CIterator(*this, false);
}

void CXMLNamedAttributes::SetAttribute(const char* name, const char* value) {
    if (!name || !*name)
        return;
    int index = Find(name);
    if (index < 0) {
        // The new entry's index is the old m_count; a spare slot there is reused, and the vector
        // grows only when there is none.
        index = m_count++;
        if (index == static_cast<int>(m_entries.size()))
            m_entries.emplace_back();
        m_entries[index].name = name;
    }
    CEntry& entry = m_entries[index];
    entry.hasValue = value != nullptr;
    // Without this, GetValue would convert a UTF-16 text set earlier over the new value.
    entry.wideValue = nullptr;
    entry.value = value ? value : "";
}

// Skips the search that SetAttribute makes, so a duplicate would sit behind the first entry, where
// Find never reaches it. The name must not be null.
void CXMLNamedAttributes::AppendAttribute(const char* name, const char* value) {
    if (m_count == static_cast<int>(m_entries.size()))
        m_entries.emplace_back();
    CEntry& entry = m_entries[m_count++];
    entry.name.assign(name);
    entry.hasValue = value != nullptr;
    entry.wideValue = nullptr;
    entry.value.assign(value ? value : "");
}

void CXMLNamedAttributes::AppendScratchValue(const char* name, std::size_t maxLength) {
    if (m_count == static_cast<int>(m_entries.size()))
        m_entries.emplace_back();
    CEntry& entry = m_entries[m_count++];
    entry.name.assign(name);
    entry.hasValue = true;
    entry.wideValue = nullptr;
    // Hands the text over without copying it; the scratch string gets the slot's old content.
    entry.value.swap(m_expanded);
    m_expandedChars += static_cast<long long>(entry.value.size());
    m_overlong = m_overlong || entry.value.size() > maxLength;
}

void CXMLNamedAttributes::SetAttributes(const Containers::IConstNamedAttributes& source) {
    // Another set of this type is read entry by entry, without iterators.
    if (const auto* set = dynamic_cast<const CXMLNamedAttributes*>(&source)) {
        // Reading through GetValue converts the source's pending UTF-16 values, so this set gets
        // UTF-8 copies of its own and does not depend on the source's text.
        for (int i = 0; i < set->m_count; ++i)
            SetAttribute(set->m_entries[i].name.c_str(), set->GetValue(set->m_entries[i]));
        return;
    }
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        source.CreateNamesIterator());
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> values(
        source.CreateValuesIterator());
    // The two iterators move in step to pair a name with its value; the shorter one ends the loop.
    for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd();
         names->Next(), values->Next())
        SetAttribute(names->GetValue(), values->GetValue());
}

// The entries behind the removed one move up and keep their order: with A, B, C in use, removing A
// gives B, C, A and a count of 2, so A's strings become the next spare slot.
void CXMLNamedAttributes::RemoveAttribute(const char* name) {
    const int index = name ? Find(name) : -1;
    if (index < 0)
        return;
    // The removed entry's storage moves behind those in use, for reuse.
    std::rotate(m_entries.begin() + index, m_entries.begin() + index + 1,
                m_entries.begin() + m_count);
    --m_count;
}

// Entries keep their strings and old UTF-16 pointers, which are not read while they lie past
// m_count.
void CXMLNamedAttributes::Clear() {
    m_count = 0;
    m_expandedChars = 0;
    m_overlong = false;
}

} // namespace Tovik::AppEngine
