#pragma once

#include "serialization/Forward.h"

namespace Tovik::Core {
class CCharString;
}

namespace Tovik::System {
class IClipboard;
}

namespace Tovik::Serialization {

// Copies serializable objects to the clipboard as XML text and pastes them back.
//
// An object travels under a private clipboard format named "_OrvalisAudio_-[" category "]-"
// type, so that several objects (one per category and type) can be on the clipboard at once.
// The type is a name chosen by the caller or, for a typed copy without one, the object's class
// GUID. Category and type select what a paste may take; a type also matches a stored type that
// the class registry knows as a class implementing the interface whose GUID it is.
class IObjectClipboard {
public:
    // Empties the system clipboard.
    virtual bool Clear() = 0;
    // Puts the object's serialization on the clipboard (without clearing other formats). False,
    // and the clipboard unchanged, when the object fails to serialize.
    virtual bool CopyObject(const ISerialize& object, const char* typeName,
                            const char* category) = 0;
    // As CopyObject, also storing the object's class GUID so that a paste can recreate the class;
    // a null type name uses the class GUID as the type.
    virtual bool CopyTypedObject(const ITypeSerializable& object, const char* typeName,
                                 const char* category) = 0;
    // Whether an object of that type (any when null) and category (any when null) is there.
    virtual bool HasObject(const char* typeName, const char* category) = 0;
    // Whether a typed copy whose class implements the interface can be pasted.
    virtual bool CanPasteTypedObject(const char* interfaceGUID, const char* category) = 0;
    // Reads the first matching object's data into the given object.
    virtual bool PasteObject(IDeSerialize& object, const char* typeName, const char* category) = 0;
    // A new object of the stored class seen as the interface (the caller owns it and casts it to
    // that interface), or null. Its values are not read: PasteObject does that.
    virtual void* PasteTypedObject(const char* interfaceGUID, const char* category) = 0;
    virtual ~IObjectClipboard() = default;
};

// The format name "_OrvalisAudio_-[" category "]-" type; a null part contributes nothing.
void MakeClipboardFormatName(const char* type, const char* category, Core::CCharString& name);

// The object clipboard over a system clipboard.
//
// The clipboard holds, per format, the compact text of an XML document (root "ClipboardData",
// attribute mode) with the entries "DataType" (the class GUID, typed copies only) and "Data"
// (the object), followed by a terminator. A paste reads the text only within the size of the
// clipboard's block, so data without a terminator is read safely; the root element's name is
// not checked.
//
// Ownership: borrows the system clipboard and the metadata, which every document written or read
// gets as its metadata; both must outlive this object. Threads: the system clipboard's (one
// thread at a time). Not for the audio thread. Failures are reported as false or null only.
class CObjectClipboard : public virtual IObjectClipboard {
public:
    explicit CObjectClipboard(System::IClipboard* clipboard);
    ~CObjectClipboard() override = default;

    CObjectClipboard(const CObjectClipboard&) = delete;
    CObjectClipboard& operator=(const CObjectClipboard&) = delete;

    void SetMetadata(const Containers::IConstNamedAttributes* metadata) { m_metadata = metadata; }

    bool Clear() override;
    bool CopyObject(const ISerialize& object, const char* typeName, const char* category) override;
    bool CopyTypedObject(const ITypeSerializable& object, const char* typeName,
                         const char* category) override;
    bool HasObject(const char* typeName, const char* category) override;
    bool CanPasteTypedObject(const char* interfaceGUID, const char* category) override;
    bool PasteObject(IDeSerialize& object, const char* typeName, const char* category) override;
    void* PasteTypedObject(const char* interfaceGUID, const char* category) override;

private:
    bool CopyToClipboard(const ISerialize& object, const char* classGUID, const char* typeName,
                         const char* category);

    System::IClipboard* m_clipboard;
    const Containers::IConstNamedAttributes* m_metadata = nullptr;
};

} // namespace Tovik::Serialization
