#include "serialization/xml/XmlBaseDataObject.h"

#include "core/text/StringUtils.h"
#include "serialization/Base64.h"
#include "serialization/Serialize.h"

#include <tinyxml2.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <type_traits>

namespace Tovik::Serialization {

namespace {

constexpr const char* kNameAttribute = "name";
constexpr const char* kObjectKind = "OBJECT";
constexpr const char* kStringKind = "STRING";
constexpr const char* kDataKind = "DATA";

// The element or attribute kind under which a value type is stored in typed mode.
template <class T>
constexpr const char* KindOf();
template <>
constexpr const char* KindOf<int>() {
    return "INTEGER";
}
template <>
constexpr const char* KindOf<std::int64_t>() {
    return "INTEGER64";
}
template <>
constexpr const char* KindOf<float>() {
    return "FLOAT";
}
template <>
constexpr const char* KindOf<double>() {
    return "DOUBLE";
}
template <>
constexpr const char* KindOf<bool>() {
    return "BOOL";
}

// Large enough for any number below at 20 significant digits with sign and exponent.
constexpr std::size_t kNumberTextSize = 48;

// The text of a number as a classic-locale output stream writes it with its precision set to
// the type's decimal digits plus 5 in the default floating-point format, that is printf's %g at
// that precision (float 11 digits, double 20): enough digits for every value to read back
// exactly. With shortest, a double is the shortest text that reads back as the same double
// ("333.3", not "333.30000000000001137"). Booleans are "1" and "0". False when the text does not
// fit (never for these types).
template <class T>
bool FormatNumber(T value, char (&text)[kNumberTextSize], bool shortest) {
    char* const last = text + kNumberTextSize - 1;
    std::to_chars_result result{};
    if constexpr (std::is_same_v<T, bool>) {
        result = std::to_chars(text, last, value ? 1 : 0);
    } else if constexpr (std::is_same_v<T, double>) {
        result = shortest ? std::to_chars(text, last, value)
                          : std::to_chars(text, last, value, std::chars_format::general,
                                          std::numeric_limits<T>::digits10 + 5);
    } else if constexpr (std::is_floating_point_v<T>) {
        result = std::to_chars(text, last, value, std::chars_format::general,
                               std::numeric_limits<T>::digits10 + 5);
    } else {
        result = std::to_chars(text, last, value);
    }
    if (result.ec != std::errc())
        return false;
    *result.ptr = '\0';
    return true;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The longest number at the start of the text after leading white space, as a classic-locale
// input stream reads it ('+' or '-' sign, '.' decimal separator; doubles also take "inf" and
// "nan", the texts that non-finite values are written as). A boolean is read as an integer: 0 is
// false and any other, however large, true, as the stream stores it. False, and value untouched,
// when the text does not start with such a number or a number is out of the type's range.
template <class T>
bool ParseNumber(const char* text, T& value) {
    const char* first = text;
    while (IsSpace(*first))
        ++first;
    if (*first == '+') {
        ++first;
        if (*first == '+' || *first == '-')
            return false;
    }
    const char* const last = first + std::strlen(first);
    if constexpr (std::is_same_v<T, bool>) {
        std::int64_t number = 0;
        const auto result = std::from_chars(first, last, number);
        if (result.ec == std::errc::result_out_of_range) {
            value = true;
            return true;
        }
        if (result.ec != std::errc())
            return false;
        value = number != 0;
    } else {
        T number{};
        const auto result = std::from_chars(first, last, number);
        if (result.ec != std::errc())
            return false;
        value = number;
    }
    return true;
}

// The parser counts the document as one more level. An element at the parser's limit must be
// empty ("<n/>"): one level less leaves room for any content.
static_assert(CXmlBaseDataObject::kMaxElementDepth == TINYXML2_MAX_ELEMENT_DEPTH - 2);

// The depth of the element in its document, the root being at depth 1.
int ElementDepth(const tinyxml2::XMLNode* element) {
    int depth = 0;
    for (; element && element->ToElement(); element = element->Parent())
        ++depth;
    return depth;
}

} // namespace

CXmlBaseDataObject::CXmlBaseDataObject(tinyxml2::XMLElement* element, int mode,
                                       const Containers::IConstNamedAttributes* metadata,
                                       bool incremental)
    : m_element(element)
    , m_mode(mode)
    , m_metadata(metadata)
    , m_incremental(incremental) {}

tinyxml2::XMLElement* CXmlBaseDataObject::FindChild(const char* name) const {
    if (!m_element || !name)
        return nullptr;
    if (m_mode != kTypedMode)
        return m_element->FirstChildElement(name);
    for (tinyxml2::XMLElement* child = m_element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        const char* childName = child->Attribute(kNameAttribute);
        if (childName && std::strcmp(childName, name) == 0)
            return child;
    }
    return nullptr;
}

const char* CXmlBaseDataObject::FindValueText(const char* name) const {
    if (!m_element || !name)
        return nullptr;
    if (m_mode != kElementMode && m_mode != kTypedMode)
        return m_element->Attribute(name);
    const tinyxml2::XMLElement* child = FindChild(name);
    return child ? child->GetText() : nullptr;
}

bool CXmlBaseDataObject::CanWrite(const char* name, bool addsElement) const {
    if (!m_element || !name || !*name)
        return false;
    if (addsElement && ElementDepth(m_element) >= kMaxElementDepth)
        return false;
    if (m_mode == kTypedMode)
        return true; // the name is an attribute value there: any text will do
    if (!tinyxml2::XMLUtil::IsNameStartChar(static_cast<unsigned char>(*name)))
        return false;
    for (const char* c = name + 1; *c; ++c) {
        if (!tinyxml2::XMLUtil::IsNameChar(static_cast<unsigned char>(*c)))
            return false;
    }
    return true;
}

bool CXmlBaseDataObject::HasValue(const char* name) const {
    if (!m_element || !name)
        return false;
    if (m_mode != kElementMode && m_mode != kTypedMode && m_element->Attribute(name))
        return true;
    return FindChild(name) != nullptr;
}

bool CXmlBaseDataObject::RemoveValue(const char* name) {
    if (!m_element)
        return false;
    if (!name)
        return true;
    if (m_mode != kElementMode && m_mode != kTypedMode)
        m_element->DeleteAttribute(name);
    if (tinyxml2::XMLElement* child = FindChild(name))
        m_element->DeleteChild(child);
    return true;
}

void CXmlBaseDataObject::Clear() {
    if (!m_element)
        return;
    if (m_mode != kElementMode && m_mode != kTypedMode) {
        while (const tinyxml2::XMLAttribute* attribute = m_element->FirstAttribute())
            m_element->DeleteAttribute(attribute->Name());
    }
    m_element->DeleteChildren();
}

bool CXmlBaseDataObject::IsIncremental() const {
    return m_incremental;
}

const Containers::IConstNamedAttributes* CXmlBaseDataObject::GetMetadata() const {
    return m_metadata;
}

bool CXmlBaseDataObject::ReadObject(const char* name, IDeSerialize& object) const {
    tinyxml2::XMLElement* child = FindChild(name);
    if (!child)
        return false;
    CXmlBaseDataObject stream(child, m_mode, m_metadata, m_incremental);
    stream.SetShortestDoubles(m_shortestDoubles);
    return object.DeSerialize(stream);
}

bool CXmlBaseDataObject::ReadString(const char* name, char*& text) const {
    if (!HasValue(name))
        return false;
    const char* value = FindValueText(name);
    text = Core::StringUtils::Duplicate(value ? value : "");
    return true;
}

bool CXmlBaseDataObject::ReadData(const char* name, void*& data, std::size_t& size) const {
    if (!HasValue(name))
        return false;
    const char* text = FindValueText(name);
    data = text ? DecodeBase64(text, size) : nullptr;
    return true;
}

bool CXmlBaseDataObject::ReadDataWithIntSize(const char* name, void*& data, int& size) const {
    if (!HasValue(name))
        return false;
    const char* text = FindValueText(name);
    if (text) {
        data = DecodeBase64WithIntSize(text, size);
    } else {
        data = nullptr;
        size = 0;
    }
    return true;
}

bool CXmlBaseDataObject::ReadDataIntoBuffer(const char* name, void* buffer,
                                            std::size_t& size) const {
    if (!HasValue(name))
        return false;
    const char* text = FindValueText(name);
    if (!text)
        return true;
    return DecodeBase64IntoSizedBuffer(text, buffer, size);
}

template <class T>
bool CXmlBaseDataObject::ReadNumber(const char* name, T& value) const {
    const char* text = FindValueText(name);
    if (!text)
        return false;
    // A text that is no number leaves the value as it was; the read still succeeds, as readers
    // of older documents expect.
    ParseNumber(text, value);
    return true;
}

bool CXmlBaseDataObject::ReadDouble(const char* name, double& value) const {
    return ReadNumber(name, value);
}

bool CXmlBaseDataObject::ReadFloat(const char* name, float& value) const {
    return ReadNumber(name, value);
}

bool CXmlBaseDataObject::ReadInt64(const char* name, std::int64_t& value) const {
    return ReadNumber(name, value);
}

bool CXmlBaseDataObject::ReadInt(const char* name, int& value) const {
    return ReadNumber(name, value);
}

bool CXmlBaseDataObject::ReadBool(const char* name, bool& value) const {
    return ReadNumber(name, value);
}

bool CXmlBaseDataObject::WriteObject(const char* name, const ISerialize& object) {
    if (!CanWrite(name, true))
        return false;
    RemoveValue(name);
    tinyxml2::XMLElement* child =
        m_element->GetDocument()->NewElement(m_mode == kTypedMode ? kObjectKind : name);
    if (m_mode == kTypedMode)
        child->SetAttribute(kNameAttribute, name);
    m_element->InsertEndChild(child);
    CXmlBaseDataObject stream(child, m_mode, m_metadata, m_incremental);
    stream.SetShortestDoubles(m_shortestDoubles);
    return object.Serialize(stream);
}

bool CXmlBaseDataObject::WriteText(const char* name, const char* text, const char* kind) {
    if (!CanWrite(name, m_mode == kElementMode || m_mode == kTypedMode))
        return false;
    RemoveValue(name);
    if (!text)
        text = "";
    if (m_mode != kElementMode && m_mode != kTypedMode) {
        m_element->SetAttribute(name, text);
        return true;
    }
    tinyxml2::XMLDocument* document = m_element->GetDocument();
    tinyxml2::XMLElement* child = document->NewElement(m_mode == kTypedMode ? kind : name);
    if (m_mode == kTypedMode)
        child->SetAttribute(kNameAttribute, name);
    // An empty text gets no text node: "<n/>" reads back the same way it is written. (The
    // printer keeps a text that is white space only.)
    if (*text)
        child->InsertEndChild(document->NewText(text));
    m_element->InsertEndChild(child);
    return true;
}

bool CXmlBaseDataObject::WriteString(const char* name, const char* text) {
    return WriteText(name, text, kStringKind);
}

bool CXmlBaseDataObject::WriteData(const char* name, const void* data, std::size_t size) {
    if (!CanWrite(name, false) || (!data && size > 0))
        return false;
    const std::unique_ptr<char[]> text(EncodeBase64(data, size));
    return text && WriteText(name, text.get(), kDataKind);
}

template <class T>
bool CXmlBaseDataObject::WriteNumber(const char* name, T value) {
    if (!m_element)
        return false;
    char text[kNumberTextSize];
    return FormatNumber(value, text, m_shortestDoubles) && WriteText(name, text, KindOf<T>());
}

bool CXmlBaseDataObject::WriteDouble(const char* name, const double& value) {
    return WriteNumber(name, value);
}

bool CXmlBaseDataObject::WriteFloat(const char* name, const float& value) {
    return WriteNumber(name, value);
}

bool CXmlBaseDataObject::WriteInt64(const char* name, const std::int64_t& value) {
    return WriteNumber(name, value);
}

bool CXmlBaseDataObject::WriteInt(const char* name, const int& value) {
    return WriteNumber(name, value);
}

bool CXmlBaseDataObject::WriteBool(const char* name, const bool& value) {
    return WriteNumber(name, value);
}

} // namespace Tovik::Serialization
