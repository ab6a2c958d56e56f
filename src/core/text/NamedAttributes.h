#pragma once

#include "core/text/Color.h"
#include "core/text/ConstValueIterator.h"

#include <memory>
#include <string>

namespace Tovik::Core {
class CCharString;
}

namespace Tovik::Containers {

class INamedAttributes;

// Read access to a bag of name -> text pairs: the attributes of a skin element, the options of an
// action, the variables of a skin document. A value may be null (an attribute set to nothing).
// The non-virtual helpers read typed values from the texts (numbers always with '.' as decimal
// separator, whatever the process locale) and work on any implementation through the three
// virtual operations. No lock: one thread at a time; returned texts point into the bag and stay
// valid only while it is not changed.
class IConstNamedAttributes {
public:
    // The value, or null when the name is absent (or null).
    virtual const char* GetAttribute(const char* name) const = 0;
    // New iterators, deleted by the caller. Both walk the bag in the same order, so a names
    // iterator and a values iterator over an unchanged bag pair up entry by entry.
    virtual IConstValueIterator<const char*>* CreateNamesIterator() const = 0;
    virtual IConstValueIterator<const char*>* CreateValuesIterator() const = 0;
    virtual ~IConstNamedAttributes() = default;

    // A missing attribute matches only a null value.
    bool HasAttributeValue(const char* name, const char* value) const;
    bool IsAttributeTrue(const char* name) const;  // "true" or "1"
    bool IsAttributeFalse(const char* name) const; // "false" or "0"

    // The leading number of the text when at least one character parses; else 1 for "true",
    // 0 for "false"; else the default.
    int GetIntAttribute(const char* name, int defaultValue) const;
    double GetDoubleAttribute(const char* name, double defaultValue) const;
    float GetFloatAttribute(const char* name, float defaultValue) const;
    // As above, but the number counts only when it is the whole text. An empty text gives the
    // default for an int but 0 for a double.
    int GetStrictIntAttribute(const char* name, int defaultValue) const;
    double GetStrictDoubleAttribute(const char* name, double defaultValue) const;
    // The default unless the text holds a '#': then the text after its first character is read
    // as a hexadecimal 0xRRGGBB (reading stops at the first non-hexadecimal character).
    Core::CColor GetColorAttribute(const char* name, const Core::CColor& defaultValue) const;

    // Sets on target every attribute whose name begins with prefix, without the prefix (an
    // attribute named exactly the prefix would get an empty name and is therefore not set);
    // a null or empty prefix copies every attribute.
    void ExtractPrefixedAttributes(INamedAttributes& target, const char* prefix) const;

    // Replaces each name written between two delimiters ("$NAME$") that is an attribute of this
    // bag by its value. The closing delimiter of one candidate opens the next; unknown names and
    // an unclosed delimiter stay as they are. Returns whether anything was replaced; the text is
    // untouched otherwise.
    bool ExpandVariables(Core::CCharString& text, char delimiter) const;
    // As above, over a text that stays as it is: the expanded text goes to out (its storage
    // reused), which is left alone when nothing was replaced.
    bool ExpandVariables(const char* text, std::string& out, char delimiter) const;
    // As above, but out stops growing past maxLength characters: an expanded text longer than
    // that is cut to maxLength + 1, so that the caller sees it went over without it having grown
    // any further.
    bool ExpandVariables(const char* text, std::string& out, char delimiter,
                         std::size_t maxLength) const;
    // ExpandVariables, with this bag as the variables, on every value of target; changed values
    // are set back. Returns whether any attribute changed.
    bool ExpandVariablesInAttributes(INamedAttributes& target, char delimiter) const;
};

// Write access to a bag of attributes. Names are never null or empty.
class INamedAttributes : public virtual IConstNamedAttributes {
public:
    // A null or empty name does nothing; a null value is stored as null.
    virtual void SetAttribute(const char* name, const char* value) = 0;
    virtual void RemoveAttribute(const char* name) = 0; // a null or absent name does nothing
    virtual void Clear() = 0;
};

// The framework's attribute bag: a hash table from names to values, both held as copies that the
// bag owns. Lookups hash the name once (64-bit FNV-1a) and compare bytes only within one bucket.
// Iteration follows the table, not the insertion order. No lock: one thread at a time.
// Allocates, so not for the audio thread.
class CNamedAttributes : public INamedAttributes {
public:
    CNamedAttributes();
    CNamedAttributes(const CNamedAttributes& other);
    explicit CNamedAttributes(const IConstNamedAttributes& source);
    CNamedAttributes& operator=(const CNamedAttributes& other);
    CNamedAttributes& operator=(const IConstNamedAttributes& source);
    ~CNamedAttributes() override;

    virtual int GetCount() const;

    const char* GetAttribute(const char* name) const override;
    IConstValueIterator<const char*>* CreateNamesIterator() const override;
    IConstValueIterator<const char*>* CreateValuesIterator() const override;

    void SetAttribute(const char* name, const char* value) override;
    void RemoveAttribute(const char* name) override;
    void Clear() override;

    // Sets every attribute of the source on this bag (names already here take the new value).
    void CopyAttributes(const IConstNamedAttributes& source);

private:
    struct CTable;
    std::unique_ptr<CTable> m_table;
};

} // namespace Tovik::Containers
