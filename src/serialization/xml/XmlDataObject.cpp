#include "serialization/xml/XmlDataObject.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstring>

namespace Tovik::Serialization {

namespace {

// tinyxml2's printer with one difference: a carriage return in a value is written as the
// reference "&#xD;". Written raw, the parser would read it back as a line feed (as XML requires),
// and a value holding "\r\n" would not survive a save and load. After parsing, the document
// holds no other carriage return, so values are the only place one can come from.
class CPrinter : public tinyxml2::XMLPrinter {
public:
    using XMLPrinter::Write;
    using XMLPrinter::XMLPrinter;

    void Write(const char* data, std::size_t size) override {
        const char* const end = data + size;
        while (const void* found = std::memchr(data, '\r', static_cast<std::size_t>(end - data))) {
            const char* cr = static_cast<const char*>(found);
            XMLPrinter::Write(data, static_cast<std::size_t>(cr - data));
            XMLPrinter::Write("&#xD;", 5);
            data = cr + 1;
        }
        XMLPrinter::Write(data, static_cast<std::size_t>(end - data));
    }
};

} // namespace

CXmlDocHolder::CXmlDocHolder()
    : m_document(std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE)) {}

CXmlDocHolder::~CXmlDocHolder() = default;

CXmlDataObject::CXmlDataObject(const char* rootName, int mode)
    : CXmlBaseDataObject(nullptr, mode, nullptr, false) {
    tinyxml2::XMLDocument& document = GetDocument();
    document.InsertEndChild(document.NewDeclaration());
    tinyxml2::XMLElement* root = document.NewElement(rootName ? rootName : "");
    document.InsertEndChild(root);
    SetElement(root);
}

CXmlDataObject::CXmlDataObject(const CXmlDataObject& other)
    : CXmlDocHolder()
    , CXmlBaseDataObject(nullptr, other.GetMode(), other.GetMetadata(), other.IsIncremental()) {
    char* text = nullptr;
    other.ToString(text);
    Parse(text);
    delete[] text;
}

CXmlDataObject::~CXmlDataObject() = default;

bool CXmlDataObject::TakeRoot(int code) {
    SetElement(code == tinyxml2::XML_SUCCESS ? GetDocument().RootElement() : nullptr);
    return GetElement() != nullptr;
}

bool CXmlDataObject::Parse(const char* text, int length) {
    tinyxml2::XMLDocument& document = GetDocument();
    document.Clear();
    if (!text)
        return TakeRoot(tinyxml2::XML_ERROR_EMPTY_DOCUMENT);
    const std::size_t size = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    return TakeRoot(document.Parse(text, size));
}

bool CXmlDataObject::LoadFile(const char* fileName) {
    tinyxml2::XMLDocument& document = GetDocument();
    document.Clear();
    if (!fileName)
        return TakeRoot(tinyxml2::XML_ERROR_FILE_NOT_FOUND);
    return TakeRoot(document.LoadFile(fileName));
}

bool CXmlDataObject::SaveFile(const char* fileName) const {
    if (!fileName)
        return false;
    std::FILE* file = std::fopen(fileName, "w");
    if (!file)
        return false;
    CPrinter printer(file, false);
    GetDocument().Print(&printer);
    // A full disk shows only here: report it instead of claiming a save that did not happen.
    const bool written = std::ferror(file) == 0;
    return std::fclose(file) == 0 && written;
}

bool CXmlDataObject::ToString(char*& text) const {
    CPrinter printer(nullptr, true);
    GetDocument().Print(&printer);
    const std::size_t size = static_cast<std::size_t>(printer.CStrSize()); // terminator included
    text = new char[size];
    std::memcpy(text, printer.CStr(), size);
    return true;
}

} // namespace Tovik::Serialization
