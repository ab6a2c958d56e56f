/*
 * Stores an object as XML text under one named clipboard format, and finds and reads such formats
 * again. A copy builds the format name from type and category, serializes into a document and only
 * then hands the text to the clipboard. Queries and pastes go the other way: VisitFormats lists
 * the formats, SplitFormatName takes each name apart, and a visitor decides whether to stop there
 * or go on. Names are compared first, and a format's text is parsed only once its name has
 * qualified.
 */
#include "serialization/clipboard/ObjectClipboard.h"

#include "core/CharString.h"
#include "core/clipboard/Clipboard.h"
#include "core/clipboard/ConstBuffer.h"
#include "core/runtime/ObjectsFactory.h"
#include "serialization/Serialize.h"
#include "serialization/xml/XmlDataObject.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string_view>

namespace Tovik::Serialization {

namespace {

constexpr char kFormatPrefix[] = "_OrvalisAudio_-[";
// The prefix must stay an array for this: sizeof counts its 16 characters plus the terminator, and
// taking one off lets strncmp compare the prefix alone. With a pointer, sizeof would give the
// pointer's size instead.
constexpr std::size_t kFormatPrefixLength = sizeof(kFormatPrefix) - 1;
constexpr const char* kCategoryEnd = "]-";
constexpr const char* kRootName = "ClipboardData";
constexpr const char* kReadRootName = "Root";
constexpr const char* kDataTypeEntry = "DataType";
constexpr const char* kDataEntry = "Data";

// A clipboard format of this system, split into its category and type.
struct CFormat {
    // Points into the format name without a terminator of its own, so it must be compared as a
    // view and not used after that name is gone.
    std::string_view category;
    const char* type = nullptr; // the rest of the name, terminated
};

bool SplitFormatName(const char* name, CFormat& format) {
    if (!name || std::strncmp(name, kFormatPrefix, kFormatPrefixLength) != 0)
        return false;
    const char* category = name + kFormatPrefixLength;
    // The first "]-" after the prefix ends the category, so a category must not contain it, while
    // a type may. "_OrvalisAudio_-[Preset]-Filter" gives "Preset" and "Filter"; a category "a]-b"
    // with type "T" would come back as "a" and "b]-T".
    const char* categoryEnd = std::strstr(category, kCategoryEnd);
    if (!categoryEnd)
        return false;
    format.category = std::string_view(category, static_cast<std::size_t>(categoryEnd - category));
    format.type = categoryEnd + std::strlen(kCategoryEnd);
    return true;
}

bool IsSame(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

// The type matches the wanted one itself or is a class registered for it as an interface.
bool TypeQualifies(const char* type, const char* wanted) {
    // The exact comparison comes first, so a plain name that is no registered class still matches
    // itself.
    return IsSame(type, wanted) || Runtime::IsObjectRegistered(type, wanted);
}

// Walks the formats of this system on the clipboard that match the category (any when null),
// holding the clipboard open, until visit returns true. Visits nothing when the formats cannot be
// listed (the clipboard is busy).
template <class Visit>
void VisitFormats(System::IClipboard& clipboard, const char* category, Visit visit) {
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> formats(
        clipboard.CreateFormatsIterator());
    if (!formats)
        return;
    for (formats->First(); !formats->IsEnd(); formats->Next()) {
        const char* name = formats->GetValue();
        CFormat format;
        if (!SplitFormatName(name, format))
            continue;
        // Null and empty differ here: null accepts any category, while "" accepts only formats
        // whose category is empty.
        if (category && format.category != std::string_view(category))
            continue;
        if (visit(name, format))
            return;
    }
}

// Parses the clipboard text of a format into the document. The clipboard block may lack the
// terminator the writer put there, so the text ends at the first zero or at the block's end.
bool ReadDocument(System::IClipboard& clipboard, const char* formatName, CXmlDataObject& document) {
    const std::unique_ptr<Core::IConstBuffer> data(clipboard.GetData(formatName));
    // The size is checked while it still has its own type; a negative one would become a huge
    // length in the cast below.
    if (!data || !data->GetData() || data->GetSize() <= 0)
        return false;
    const char* text = static_cast<const char*>(data->GetData());
    const std::size_t size = static_cast<std::size_t>(data->GetSize());
    const void* terminator = std::memchr(text, '\0', size);
    const std::size_t length =
        terminator ? static_cast<std::size_t>(static_cast<const char*>(terminator) - text) : size;
    return document.Parse(text, static_cast<int>(length));
}

// The class GUID stored with a typed copy under the format, or false when there is none.
bool ReadDataType(System::IClipboard& clipboard, const char* formatName,
                  const Containers::IConstNamedAttributes* metadata, Core::CCharString& dataType) {
    CXmlDataObject document(kReadRootName, CXmlBaseDataObject::kAttributeMode);
    document.SetMetadata(metadata);
    char* text = nullptr;
    // A copy made by CopyObject has no DataType entry, so the read fails and dataType keeps the
    // value it had.
    if (!ReadDocument(clipboard, formatName, document) ||
        !document.ReadString(kDataTypeEntry, text))
        return false;
    dataType.Attach(text);
    return true;
}

} // namespace

void MakeClipboardFormatName(const char* type, const char* category, Core::CCharString& name) {
    name = kFormatPrefix;
    // Without a category the brackets stay, as in "_OrvalisAudio_-[]-Filter", so SplitFormatName
    // can still split the name and finds an empty category.
    if (category)
        name.Append(category);
    name.Append(kCategoryEnd);
    if (type)
        name.Append(type);
}

CObjectClipboard::CObjectClipboard(System::IClipboard* clipboard)
    : m_clipboard(clipboard) {}

bool CObjectClipboard::Clear() {
    return m_clipboard && m_clipboard->Clear();
}

bool CObjectClipboard::CopyObject(const ISerialize& object, const char* typeName,
                                  const char* category) {
    // The null class GUID leaves out the DataType entry; such a copy can be read by PasteObject
    // but gives PasteTypedObject no class to create.
    return CopyToClipboard(object, nullptr, typeName, category);
}

bool CObjectClipboard::CopyTypedObject(const ITypeSerializable& object, const char* typeName,
                                       const char* category) {
    return CopyToClipboard(object, object.GetClassGUID(), typeName, category);
}

bool CObjectClipboard::CopyToClipboard(const ISerialize& object, const char* classGUID,
                                       const char* typeName, const char* category) {
    if (!m_clipboard)
        return false;
    Core::CCharString formatName;
    // The caller's type name wins over the class GUID. With neither, the type part is empty, and
    // only a search that accepts any type or an empty one matches by name.
    MakeClipboardFormatName(typeName ? typeName : classGUID, category, formatName);

    CXmlDataObject document(kRootName, CXmlBaseDataObject::kAttributeMode);
    document.SetMetadata(m_metadata);
    // Both writes can fail, and both come before SetData, so a failed serialization leaves the
    // clipboard as it was.
    if (classGUID && !document.WriteString(kDataTypeEntry, classGUID))
        return false;
    if (!document.WriteObject(kDataEntry, object))
        return false;

    char* text = nullptr;
    document.ToString(text);
    const std::unique_ptr<char[]> owned(text);
    const std::size_t length = std::strlen(text);
    // The size passed on is an int that includes the terminator: a length of INT_MAX - 1 still
    // fits as INT_MAX, one more would overflow.
    if (length >= static_cast<std::size_t>(INT_MAX))
        return false;
    return m_clipboard->SetData(text, static_cast<int>(length + 1), formatName);
}

bool CObjectClipboard::HasObject(const char* typeName, const char* category) {
    if (!m_clipboard)
        return false;
    bool found = false;
    VisitFormats(*m_clipboard, category, [&](const char*, const CFormat& format) {
        // Returning the result ends the walk at the first match, so a later format that does not
        // match cannot overwrite it with false.
        found = !typeName || TypeQualifies(format.type, typeName);
        return found;
    });
    return found;
}

bool CObjectClipboard::CanPasteTypedObject(const char* interfaceGUID, const char* category) {
    if (!m_clipboard || !interfaceGUID)
        return false;
    bool canPaste = false;
    VisitFormats(*m_clipboard, category, [&](const char* name, const CFormat& format) {
        // The type in the name may itself be a class GUID, as in a typed copy without a type name;
        // the registry then answers without parsing the text.
        if (Runtime::IsObjectRegistered(format.type, interfaceGUID)) {
            canPaste = true;
            return true;
        }
        if (!IsSame(format.type, interfaceGUID))
            return false;
        // Stored under the interface itself: the stored class decides, and the scan ends here.
        Core::CCharString dataType;
        // When the text cannot be parsed or holds no class GUID, canPaste stays false.
        if (ReadDataType(*m_clipboard, name, m_metadata, dataType))
            canPaste = Runtime::IsObjectRegistered(dataType, interfaceGUID);
        return true;
    });
    return canPaste;
}

bool CObjectClipboard::PasteObject(IDeSerialize& object, const char* typeName,
                                   const char* category) {
    if (!m_clipboard)
        return false;
    bool pasted = false;
    VisitFormats(*m_clipboard, category, [&](const char* name, const CFormat& format) {
        if (typeName && !TypeQualifies(format.type, typeName))
            return false;
        CXmlDataObject document(kReadRootName, CXmlBaseDataObject::kAttributeMode);
        document.SetMetadata(m_metadata);
        // The first format that qualifies decides: if its text does not parse or the object
        // refuses the data, the paste fails and no later format is tried. The object may have been
        // partly changed by then, since it reads straight from the document.
        pasted =
            ReadDocument(*m_clipboard, name, document) && document.ReadObject(kDataEntry, object);
        return true;
    });
    return pasted;
}

void* CObjectClipboard::PasteTypedObject(const char* interfaceGUID, const char* category) {
    if (!m_clipboard || !interfaceGUID)
        return nullptr;
    void* created = nullptr;
    VisitFormats(*m_clipboard, category, [&](const char* name, const CFormat& format) {
        if (!TypeQualifies(format.type, interfaceGUID))
            return false;
        Core::CCharString dataType;
        // The class comes from the stored DataType entry and not from the format name, because the
        // name may hold a caller's own type or the interface GUID. Without that entry the result
        // stays null and the walk still ends.
        if (ReadDataType(*m_clipboard, name, m_metadata, dataType))
            created = Runtime::CreateObject(dataType, interfaceGUID);
        return true;
    });
    return created;
}

} // namespace Tovik::Serialization
