#pragma once

#include "core/EventProvider.h"
#include "core/Ownership.h"
#include "datamodel/info/Forward.h"

namespace Tovik::Runtime {
class IClonableNamedObjectsFactory;
} // namespace Tovik::Runtime

namespace Tovik::DataModel {

// Read-only view of the description every model object carries: a display name, a comment, an
// optional factory of named sub-objects (the object's metadata) and an event fired after any
// change of the description. Texts are never null ("" when absent) and belong to the
// description. Not synchronised: one thread at a time; listeners run on the changing thread.
class IConstObjectInfo {
public:
    virtual const char* GetName() const = 0;
    virtual const char* GetComment() const = 0;
    // The factory of named sub-objects, or null; it belongs to the description.
    virtual const Runtime::IClonableNamedObjectsFactory* GetObjectsFactory() const = 0;
    // Notified after the description changed; a listener sees the new state.
    virtual Core::IEventProvider& GetInfoChangedEvent() const = 0;

    virtual ~IConstObjectInfo() = default;
};

// Writable view of an object description. Each setter notifies once after storing.
class IObjectInfo : public virtual IConstObjectInfo {
public:
    // A copy of the text is kept; null makes it absent (read back as "").
    virtual void SetName(const char* name) = 0;
    virtual void SetComment(const char* comment) = 0;
    // A clone of the factory is kept; null removes the factory.
    virtual void SetObjectsFactory(const Runtime::IClonableNamedObjectsFactory* factory) = 0;
    // Copies name, comment and (a clone of) the factory of another description.
    virtual void Set(const IConstObjectInfo& other) = 0;
};

// The one implementation of the object description that every information class of the data
// model extends (non-virtually; the interfaces of each kind are virtual bases, so one object
// answers all of them).
//
// Ownership: the name and comment are private copies; a factory installed through the
// constructors and setters is a private clone, owned and deleted with the description.
// AttachObjectsFactory may install a borrowed factory, which the caller keeps alive.
// Threads: not synchronised; one thread at a time. Every change notifies the info-changed event
// synchronously on the changing thread, after the new state is stored. Not for the audio thread
// (setters allocate).
class CObjectInfo : public virtual IObjectInfo, public virtual IConstObjectInfo {
public:
    explicit CObjectInfo(const char* name = nullptr, const char* comment = nullptr,
                         const Runtime::IClonableNamedObjectsFactory* factory = nullptr);
    // Absent texts of the other description stay absent; its factory is cloned.
    CObjectInfo(const CObjectInfo& other);
    // Texts as the source returns them (an absent text becomes ""); its factory is cloned.
    explicit CObjectInfo(const IConstObjectInfo& other);
    // Copies name, comment and factory and notifies (see Assign).
    CObjectInfo& operator=(const CObjectInfo& other);
    ~CObjectInfo() override;

    // Copies the source's name and comment, leaves the factory alone and notifies once.
    virtual void CopyNameAndComment(const IConstObjectInfo& other);
    // Set of IObjectInfo with the other description: name, comment and factory only.
    virtual CObjectInfo& Assign(const CObjectInfo& other);
    // Equal names and comments by content (absent reads as ""); the factory is not compared.
    virtual bool IsEqual(const IConstObjectInfo& other) const;

    const char* GetName() const override;
    const char* GetComment() const override;
    const Runtime::IClonableNamedObjectsFactory* GetObjectsFactory() const override;
    Core::IEventProvider& GetInfoChangedEvent() const override;

    void SetName(const char* name) override;
    void SetComment(const char* comment) override;
    void SetObjectsFactory(const Runtime::IClonableNamedObjectsFactory* factory) override;
    void Set(const IConstObjectInfo& other) override;

    // Installs the factory itself, without cloning: owned or borrowed as the flag says (a
    // borrowed factory must outlive the description or be replaced first). Notifies.
    void AttachObjectsFactory(const Runtime::IClonableNamedObjectsFactory* factory, bool owned);

protected:
    // For the derived classes' copy operations; none of these notifies.
    void CopyObjectInfo(const IConstObjectInfo& other); // name, comment and a factory clone
    void CopyNameAndCommentOnly(const IConstObjectInfo& other);
    void CopyObjectsFactory(const Runtime::IClonableNamedObjectsFactory* factory);

    // Runs the info-changed listeners.
    void NotifyInfoChanged();

private:
    mutable Core::CEventProvider m_infoChanged;
    char* m_name = nullptr;
    char* m_comment = nullptr;
    Core::TOwnership<const Runtime::IClonableNamedObjectsFactory> m_factory;
};

} // namespace Tovik::DataModel
