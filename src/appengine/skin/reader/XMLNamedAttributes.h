#pragma once

#include "core/text/NamedAttributes.h"
#include "core/text/WideCharConverter.h"

#include <string>
#include <vector>

namespace Tovik::AppEngine {

// The attributes of one element as the XML parser delivers them (UTF-16 names and values), kept
// as UTF-8 copies in the order given. A later value for a name already present replaces the
// earlier one. Made to be refilled for every element: Clear keeps the storage, so a reader that
// reuses one set allocates only for longer texts. Lookups compare names one by one, which suits
// the handful of attributes an element has. One thread at a time.
//
// A UTF-16 value is converted when first read, as most elements have values nobody reads: the
// text given to SetAttribute must stay valid until the set is cleared or refilled (as the XML
// parser's do during the element's call).
class CXMLNamedAttributes : public Containers::INamedAttributes {
public:
    CXMLNamedAttributes() = default;
    CXMLNamedAttributes(const CXMLNamedAttributes&) = delete;
    CXMLNamedAttributes& operator=(const CXMLNamedAttributes&) = delete;

    virtual void SetAttribute(const char16_t* name, const char16_t* value);

    // Substitutes the variables into the values that hold the delimiter, in place; names stay as
    // written. True when a value changed. A value that would grow past maxLength characters is
    // cut at maxLength + 1 and marked (HasOverlongValue).
    bool ExpandVariablesInValues(const Containers::IConstNamedAttributes& variables, char delimiter,
                                 std::size_t maxLength);
    // The characters of the values substitution made since the set was last cleared, and
    // whether one of them went past its maximum length.
    long long GetExpandedChars() const { return m_expandedChars; }
    bool HasOverlongValue() const { return m_overlong; }

    // Converts UTF-16 text to UTF-8 into out, reusing its storage (text with only ASCII
    // characters skips the general conversion). converter serves the other texts.
    static void ConvertToUTF8(const char16_t* text, std::string& out,
                              System::CWideCharConverter& converter);

    int GetCount() const { return m_count; }
    // The name and the value of the entry at index (0 .. GetCount() - 1), in the set's order.
    const char* GetNameAt(int index) const { return m_entries[index].name.c_str(); }
    const char* GetValueAt(int index) const { return GetValue(m_entries[index]); }
    const char* GetAttribute(const char* name) const override;
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override;
    Containers::IConstValueIterator<const char*>* CreateValuesIterator() const override;
    void SetAttribute(const char* name, const char* value) override;
    // A name the set does not hold yet (not checked), added after the others.
    void AppendAttribute(const char* name, const char* value);
    // Storage a caller fills with a substituted value, then hands over with AppendScratchValue:
    // the value is added as substitution's (counted by GetExpandedChars, marked overlong past
    // maxLength characters). Whatever the storage held before is no longer meaningful.
    std::string& GetScratchName() { return m_scratchName; }
    std::string& GetScratchValue() { return m_expanded; }
    void AppendScratchValue(const char* name, std::size_t maxLength);
    // Sets every attribute of the source in its order, as SetAttribute does one by one.
    void SetAttributes(const Containers::IConstNamedAttributes& source);
    void RemoveAttribute(const char* name) override;
    void Clear() override;

private:
    struct CEntry {
        std::string name;
        mutable std::string value;
        mutable const char16_t* wideValue = nullptr; // not converted into value yet
        bool hasValue = false;
    };
    class CIterator;

    int Find(const char* name) const;
    const char* GetValue(const CEntry& entry) const;

    std::vector<CEntry> m_entries; // the first m_count are in use
    int m_count = 0;
    std::string m_expanded; // spare storage that a substituted value swaps with
    std::string m_scratchName;
    long long m_expandedChars = 0;
    bool m_overlong = false;
    mutable System::CWideCharConverter m_converter;
};

} // namespace Tovik::AppEngine
