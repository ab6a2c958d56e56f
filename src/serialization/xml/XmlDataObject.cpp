#include "serialization/xml/XmlDataObject.h"

#include "serialization/xml/XmlCharacters.h"

#include <tinyxml2.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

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

    // The parser drops a text that is white space only, so such a text goes into a CDATA
    // section, unless it holds a carriage return: that is written as a reference, which the
    // parser does not take for white space, and which a CDATA section would keep as it stands.
    bool Visit(const tinyxml2::XMLText& text) override {
        const char* value = text.Value();
        PushText(value, text.CData() || (IsXmlWhiteSpaceOnly(value) && !std::strchr(value, '\r')));
        return true;
    }
};

// Appended to the input of every parse. The parser stops without an error at an end tag that
// closes nothing and drops the rest of the text, so only a parse that reached this mark has read
// the whole input.
constexpr std::string_view kEndMarkName = "tovik-end-of-input";
constexpr std::string_view kEndMark = "<tovik-end-of-input/>";

// Whether the parsed input was one whole document: the end mark was reached, and before it there
// is one element, with nothing but declarations, comments and (before the element) a document
// type beside it. Removes the end mark.
bool TakeEndMark(tinyxml2::XMLDocument& document) {
    tinyxml2::XMLNode* last = document.LastChild();
    const tinyxml2::XMLElement* mark = last ? last->ToElement() : nullptr;
    if (!mark || kEndMarkName != mark->Name() || mark->FirstAttribute() || mark->FirstChild())
        return false;
    int elements = 0;
    for (const tinyxml2::XMLNode* node = document.FirstChild(); node != last;
         node = node->NextSibling()) {
        if (node->ToElement())
            ++elements;
        else if (node->ToText() || (node->ToUnknown() && elements > 0))
            return false;
    }
    document.DeleteChild(last);
    return elements == 1;
}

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
    SetShortestDoubles(other.HasShortestDoubles());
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
    // The text ends at its first zero byte, as it always has: a block stored with its
    // terminator reads the same as the text without it.
    const std::size_t size =
        length < 0 ? std::strlen(text) : strnlen(text, static_cast<std::size_t>(length));
    // The parser reads a malformed character reference as a zero that cuts its value short.
    if (!HasOnlyWellFormedCharacterReferences(text, text + size))
        return TakeRoot(tinyxml2::XML_ERROR_PARSING_TEXT);
    std::string input;
    input.reserve(size + kEndMark.size());
    input.append(text, size).append(kEndMark);
    int code = document.Parse(input.data(), input.size());
    if (code == tinyxml2::XML_SUCCESS && !TakeEndMark(document))
        code = tinyxml2::XML_ERROR_PARSING;
    return TakeRoot(code);
}

const char* CXmlDataObject::GetRootName() const {
    return GetElement() ? GetElement()->Name() : nullptr;
}

bool CXmlDataObject::LoadFile(const char* fileName) {
    GetDocument().Clear();
    std::FILE* file = fileName ? std::fopen(fileName, "rb") : nullptr;
    if (!file)
        return TakeRoot(tinyxml2::XML_ERROR_FILE_NOT_FOUND);
    std::string content;
    char block[4096];
    std::size_t read = 0;
    while ((read = std::fread(block, 1, sizeof block, file)) > 0)
        content.append(block, read);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || content.size() > static_cast<std::size_t>(INT_MAX))
        return TakeRoot(tinyxml2::XML_ERROR_FILE_READ_ERROR);
    // Parse finds the end at the first zero byte; a file holding one is no document.
    if (content.find('\0') != std::string::npos)
        return TakeRoot(tinyxml2::XML_ERROR_PARSING);
    return Parse(content.data(), static_cast<int>(content.size()));
}

bool CXmlDataObject::SaveFile(const char* fileName) const {
    if (!fileName)
        return false;
    std::FILE* file = std::fopen(fileName, "w");
    if (!file)
        return false;
    const bool written = SaveFile(*file);
    // A full disk shows only here: report it instead of claiming a save that did not happen.
    return std::fclose(file) == 0 && written;
}

bool CXmlDataObject::SaveFile(std::FILE& file) const {
    CPrinter printer(&file, false);
    GetDocument().Print(&printer);
    return std::fflush(&file) == 0 && std::ferror(&file) == 0;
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
