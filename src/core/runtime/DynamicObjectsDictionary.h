#pragma once

#include "core/EventProvider.h"
#include "core/runtime/DynamicObject.h"
#include "core/runtime/TypeInfo.h"

#include <memory>

namespace Tovik::Containers {
template <typename T>
class IIterator;
template <typename T>
class IConstIterator;
template <typename T>
class IConstValueIterator;
} // namespace Tovik::Containers

namespace Tovik::Core {
class IMessageLog;
} // namespace Tovik::Core

namespace Tovik::Runtime {

// Read access to dynamic objects held by name (names compare byte for byte, letter case
// included; one name holds one object), with the events that announce every addition and
// removal. Iterators visit the entries in the dictionary's own order (neither sorted nor the
// order of insertion); they must not outlive the dictionary or be used across a change of it.
class IConstDynamicObjectsDictionary {
public:
    // What the added and removed events pass to their listeners.
    struct Entry {
        const char* name;
        IDynamicObject* object;
    };

    // The object stored under the name; null for a null or unknown name.
    virtual IDynamicObject* GetObject(const char* name) const = 0;
    // New iterators (the caller deletes them) over the objects and over the names; a name is the
    // dictionary's own copy, valid while its entry exists.
    virtual Containers::IIterator<IDynamicObject>* CreateIterator() = 0;
    virtual Containers::IConstIterator<IDynamicObject>* CreateConstIterator() const = 0;
    virtual Containers::IConstValueIterator<const char*>* CreateNamesIterator() const = 0;
    // Notified after each addition, with the new entry already in the dictionary.
    virtual Core::TIArgEventProvider<Entry&>& GetObjectAddedEvent() = 0;
    // Notified for each removal, while the entry is still in the dictionary and its object alive.
    virtual Core::TIArgEventProvider<Entry&>& GetObjectRemovedEvent() = 0;
    virtual ~IConstDynamicObjectsDictionary() = default;

    // The object stored under the identifier, seen as interface T (asked by T's GUID); null when
    // there is no such object or it lacks T. With a log, each failure writes one error (type 0,
    // level 0): "<id>: Unknown identifier (object does not exist)." or
    // "<id>: Unknown <kind> identifier (wrong object type).", kind being the caller's word for
    // what it wanted ("object", "parameter", ...).
    template <class T>
    static T* GetTypedObject(const IConstDynamicObjectsDictionary& dictionary,
                             const char* identifier, Core::IMessageLog* log, const char* kind) {
        IDynamicObject* object = LookUpObject(dictionary, identifier, log);
        if (!object)
            return nullptr;
        return static_cast<T*>(
            LookUpInterface(*object, identifier, TTypeInfo<T>::GetInstance().GetGUID(), log, kind));
    }

    // The two messages of a typed lookup, for lookups that find their objects elsewhere (a custom
    // action's link to its model): the object-does-not-exist error, and the interface step.
    static void ReportMissingObject(Core::IMessageLog* log, const char* identifier);
    static void* LookUpInterface(IDynamicObject& object, const char* identifier,
                                 const char* interfaceGUID, Core::IMessageLog* log,
                                 const char* kind);

protected:
    // The first step of a typed lookup, writing its message to the log when one is given.
    static IDynamicObject* LookUpObject(const IConstDynamicObjectsDictionary& dictionary,
                                        const char* identifier, Core::IMessageLog* log);
};

// Adding and removing objects. An object added as owned is deleted by the dictionary when its
// entry ends (also at once when AddObject refuses it); an object added as not owned never is.
class IDynamicObjectsDictionary : public virtual IConstDynamicObjectsDictionary {
public:
    // Removes every entry: the removed event is notified for each, and each owned object is
    // deleted after its own notification. The dictionary is empty afterwards.
    virtual void Clear() = 0;
    // False, keeping any existing entry, when the name is null, empty or present or the object
    // is null; the given object is then deleted when it was passed as owned, unless it is the
    // very object already held under that name.
    virtual bool AddObject(const char* name, IDynamicObject* object, bool owned) = 0;
    // Nothing for a null or unknown name.
    virtual void RemoveObject(const char* name) = 0;
};

// The objects dictionary. Listeners run synchronously, on the thread that changes the
// dictionary, inside the changing call, and may look the dictionary up and change it. An entry
// whose removal is being notified still answers lookups but counts as gone for removals made
// from inside the notification, so every removal is notified exactly once. An entry whose
// addition is being notified stays in place until every listener has seen it: removing (or
// clearing) it from inside that notification takes effect when the notification ends, and
// detaching it hands the object over at once and takes the entry out then.
//
// No lock: a dictionary shared between threads is guarded by its owner. Not for the audio
// thread.
class CDynamicObjectsDictionary : public virtual IDynamicObjectsDictionary,
                                  public virtual IConstDynamicObjectsDictionary {
public:
    CDynamicObjectsDictionary();
    // Clears the dictionary, notifying the removed event for each remaining entry.
    ~CDynamicObjectsDictionary() override;

    CDynamicObjectsDictionary(const CDynamicObjectsDictionary&) = delete;
    CDynamicObjectsDictionary& operator=(const CDynamicObjectsDictionary&) = delete;

    // Removes the entry without deleting its object and hands the object over; owned receives
    // whether the dictionary owned it, a duty that passes to the caller. The removed event is
    // notified. Null for a null or unknown name.
    virtual IDynamicObject* DetachObject(const char* name, bool& owned);

    IDynamicObject* GetObject(const char* name) const override;
    Containers::IIterator<IDynamicObject>* CreateIterator() override;
    Containers::IConstIterator<IDynamicObject>* CreateConstIterator() const override;
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override;
    Core::TIArgEventProvider<Entry&>& GetObjectAddedEvent() override;
    Core::TIArgEventProvider<Entry&>& GetObjectRemovedEvent() override;

    void Clear() override;
    bool AddObject(const char* name, IDynamicObject* object, bool owned) override;
    void RemoveObject(const char* name) override;

private:
    struct CMap;

    std::unique_ptr<CMap> m_objects;
    Core::TArgEventProvider<Entry&> m_objectAdded;
    Core::TArgEventProvider<Entry&> m_objectRemoved;
};

} // namespace Tovik::Runtime
