#pragma once

#include "serialization/DataStream.h"

#include <cstddef>
#include <cstdint>

namespace tinyxml2 {
class XMLElement;
}

namespace Tovik::Serialization {

// A read/write data stream over one element of an XML document that someone else owns (the
// document of a CXmlDataObject, or the parent stream's document for the child streams that
// WriteObject and ReadObject create).
//
// Where an entry named n lives depends on the mode:
// - attribute mode (0): a value is the attribute n of the element; an object is the child
//   element n. Every document the system stores uses this mode.
// - element mode (1): a value is the text of the child element n; an object is the child
//   element n.
// - typed mode (2): a value is the text of a child element named by its kind ("INTEGER",
//   "INTEGER64", "FLOAT", "DOUBLE", "BOOL", "STRING", "DATA") with the attribute name="n"; an
//   object is the child element "OBJECT" with name="n". A read finds the entry by its "name"
//   only, so a "FLOAT" entry reads as a double.
//
// Every value is kept as text and parsed on request: numbers in the "C" locale with the type's
// decimal digits plus 5 significant digits (float 11, double 20, so they read back exactly),
// booleans as "1" and "0", bytes as Base64. With SetShortestDoubles a double is written as the
// shortest text that reads back as the same double instead ("333.3"); readers take both. Writing a
// name removes its entry first, so a re-written entry moves to the end. A number read from a text
// that is not a number reports success (as it always has) but leaves the caller's value unchanged.
//
// Names that cannot name an attribute or element (null, empty, or not an XML name in modes 0
// and 1) are refused by every write, so that one bad name cannot make the whole document
// unreadable. For the same reason a write that would add an element deeper than
// kMaxElementDepth (the root is at depth 1) is refused and leaves the entry as it was: the XML
// parser refuses deeper documents. That bounds the nesting of objects, and in modes 1 and 2 of
// values too, which sit in elements there. Without an element every operation fails.
//
// Ownership: borrows the element and the metadata; both must outlive the stream. Threads: the
// document and every stream over it belong to one thread at a time. Allocates: not for the
// audio thread.
class CXmlBaseDataObject : public virtual IReadWriteDataStream {
public:
    static constexpr int kAttributeMode = 0;
    static constexpr int kElementMode = 1;
    static constexpr int kTypedMode = 2;
    // The deepest element the parser reads back with content (text or child elements).
    static constexpr int kMaxElementDepth = 98;

    CXmlBaseDataObject(tinyxml2::XMLElement* element, int mode,
                       const Containers::IConstNamedAttributes* metadata, bool incremental);
    ~CXmlBaseDataObject() override = default;

    CXmlBaseDataObject(const CXmlBaseDataObject&) = delete;
    CXmlBaseDataObject& operator=(const CXmlBaseDataObject&) = delete;

    // Modes 1 and 2: a child element for the name exists. Mode 0: an attribute or a child
    // element of that name exists.
    virtual bool HasValue(const char* name) const;
    // Deletes the attribute (mode 0) and the first child element for the name; true whenever
    // there is an element.
    virtual bool RemoveValue(const char* name);
    // Deletes every attribute (mode 0) and every child of the element.
    virtual void Clear();

    void SetMetadata(const Containers::IConstNamedAttributes* metadata) { m_metadata = metadata; }
    // For this stream and the streams of the objects written through it.
    void SetShortestDoubles(bool shortest) { m_shortestDoubles = shortest; }
    bool HasShortestDoubles() const { return m_shortestDoubles; }
    int GetMode() const { return m_mode; }

    bool IsIncremental() const override;
    bool ReadObject(const char* name, IDeSerialize& object) const override;
    // A text that is missing or not a multiple of four long gives a null block and true; ReadData
    // then leaves size as it was, ReadDataWithIntSize sets it to 0.
    bool ReadData(const char* name, void*& data, std::size_t& size) const override;
    bool ReadDataWithIntSize(const char* name, void*& data, int& size) const override;
    // An entry without text (an empty element; in mode 0 a child element) gives an empty text.
    bool ReadString(const char* name, char*& text) const override;
    // Numbers and booleans: false only when the entry has no text (mode 0: no attribute).
    bool ReadDouble(const char* name, double& value) const override;
    bool ReadFloat(const char* name, float& value) const override;
    bool ReadInt64(const char* name, std::int64_t& value) const override;
    bool ReadInt(const char* name, int& value) const override;
    bool ReadBool(const char* name, bool& value) const override;
    bool ReadDataIntoBuffer(const char* name, void* buffer, std::size_t& size) const override;
    const Containers::IConstNamedAttributes* GetMetadata() const override;

    // Returns the object's own result; what it wrote stays in the document when it fails. False,
    // writing nothing, when its element would lie deeper than kMaxElementDepth.
    bool WriteObject(const char* name, const ISerialize& object) override;
    bool WriteData(const char* name, const void* data, std::size_t size) override;
    // A null text is stored as an empty text.
    bool WriteString(const char* name, const char* text) override;
    bool WriteDouble(const char* name, const double& value) override;
    bool WriteFloat(const char* name, const float& value) override;
    bool WriteInt64(const char* name, const std::int64_t& value) override;
    bool WriteInt(const char* name, const int& value) override;
    bool WriteBool(const char* name, const bool& value) override;

protected:
    tinyxml2::XMLElement* GetElement() const { return m_element; }
    void SetElement(tinyxml2::XMLElement* element) { m_element = element; }

private:
    tinyxml2::XMLElement* FindChild(const char* name) const;
    // The text of a value entry: the attribute in mode 0, the child element's text otherwise.
    const char* FindValueText(const char* name) const;
    // A valid name, and room for a child element when the entry is one.
    bool CanWrite(const char* name, bool addsElement) const;
    // Stores a formatted value under the element name of its kind (used in mode 2).
    bool WriteText(const char* name, const char* text, const char* kind);
    template <class T>
    bool ReadNumber(const char* name, T& value) const;
    template <class T>
    bool WriteNumber(const char* name, T value);

    tinyxml2::XMLElement* m_element;
    int m_mode;
    const Containers::IConstNamedAttributes* m_metadata;
    bool m_incremental;
    bool m_shortestDoubles = false;
};

} // namespace Tovik::Serialization
