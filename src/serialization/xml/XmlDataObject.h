#pragma once

#include "serialization/xml/XmlBaseDataObject.h"

#include <cstdio>
#include <memory>

namespace tinyxml2 {
class XMLDocument;
}

namespace Tovik::Serialization {

// Owns the XML document of a CXmlDataObject; a base of its own so that the document exists
// before the stream part is given its root element.
class CXmlDocHolder {
public:
    CXmlDocHolder();
    ~CXmlDocHolder();

    CXmlDocHolder(const CXmlDocHolder&) = delete;
    CXmlDocHolder& operator=(const CXmlDocHolder&) = delete;

protected:
    tinyxml2::XMLDocument& GetDocument() const { return *m_document; }

private:
    std::unique_ptr<tinyxml2::XMLDocument> m_document;
};

// An XML document read and written as a data stream on its root element: the plug-in state
// chunk and preset files (root "Preset"), settings, saved objects and clipboard data. See
// CXmlBaseDataObject for where entries live and how values are written.
//
// Text forms: ToString gives the compact text (declaration and root on one line, no
// indentation) that the host stores as the state chunk; SaveFile writes the indented form, one
// element per line. A text that is white space only is printed as a CDATA section, because the
// parser drops such a text; every document printed therefore parses back to the same values.
// Parse and LoadFile replace the document, and read it back so that writing it again gives the
// same text; the parsed root becomes the current element whatever its name. They accept only an
// input that is one whole well-formed document: one root element, with nothing after it but
// comments and white space, and no malformed character reference (such as "&#x;") or reference
// to a character XML does not allow; anything else fails as other malformed text does. After a
// failed parse or load the object has no current element and every read and write fails until a
// later one succeeds.
//
// Ownership: owns its document; the metadata is borrowed. Never incremental. Threads: one thread
// at a time. Allocates: not for the audio thread.
class CXmlDataObject : public CXmlDocHolder, public CXmlBaseDataObject {
public:
    // A document holding the standard declaration (version 1.0, UTF-8) and an empty root
    // element of that name.
    CXmlDataObject(const char* rootName, int mode);
    // Takes the other's mode, metadata and number form and a copy of its document (through its
    // text).
    CXmlDataObject(const CXmlDataObject& other);
    CXmlDataObject& operator=(const CXmlDataObject&) = delete;
    ~CXmlDataObject() override;

    // Replaces the document with the parsed text: length bytes of it, or up to its first zero
    // byte when that comes first (a negative length: up to the terminator). True when the text
    // is one document, whose root element becomes the current one.
    bool Parse(const char* text, int length = -1);
    // As Parse with the whole file; a file holding a zero byte is no document.
    bool LoadFile(const char* fileName);
    // The root element's name; null after a failed parse or load.
    const char* GetRootName() const;
    // Writes the indented form; true on success.
    bool SaveFile(const char* fileName) const;
    // Writes the indented form into a file open for writing, which stays open; true when no
    // write failed. Taken by reference, so that SaveFile(nullptr) still names the one above.
    bool SaveFile(std::FILE& file) const;
    // The compact text as a new[] string that the caller frees with delete[]. Always true.
    bool ToString(char*& text) const;

private:
    // Makes the root element current after a parse or load that returned code.
    bool TakeRoot(int code);
};

} // namespace Tovik::Serialization
