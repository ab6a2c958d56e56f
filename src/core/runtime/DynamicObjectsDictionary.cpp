#include "core/runtime/DynamicObjectsDictionary.h"

#include "core/CharString.h"
#include "core/Ownership.h"
#include "core/log/MessageLog.h"
#include "core/runtime/CStringMap.h"
#include "core/runtime/Iterator.h"
#include "core/text/ConstValueIterator.h"

namespace Tovik::Runtime {

namespace {

using CHolder = Core::TOwnership<IDynamicObject>;

// One entry: the holder of the object, whether its removal is being notified, and whether its
// addition is. An entry being removed is never erased by anyone but the call that is removing
// it, so that call can rely on the entry's key while listeners run. An entry being added stays
// in place until every listener of its addition has seen it: a removal asked for meanwhile is
// carried out when that notification ends.
struct CSlot {
    std::unique_ptr<CHolder> holder;
    bool removing = false;
    bool adding = false;
    bool removeWhenAdded = false;
};

void LogError(Core::IMessageLog& log, const char* identifier, const char* middle, const char* kind,
              const char* end) {
    Core::CCharString text(identifier);
    text.Append(middle);
    text.Append(kind);
    text.Append(end);
    log.LogMessage(0, text, 0);
}

} // namespace

struct CDynamicObjectsDictionary::CMap : Detail::TCStringMap<CSlot> {
    CMap()
        : TCStringMap(16) {}

    // Marks the entry as being removed, notifies its removal (with notifiedName) and takes it out
    // of the map. Returns its holder, so that the caller decides what becomes of the object.
    std::unique_ptr<CHolder> EndEntry(iterator entry, const char* notifiedName,
                                      Core::TArgEventProvider<Entry&>& removedEvent) {
        entry->second.removing = true;
        const char* key = entry->first;
        Entry notified{notifiedName ? notifiedName : key, entry->second.holder->Get()};
        removedEvent.Notify(notified);
        // Listeners may have added entries (and rehashed the map), but not removed this one.
        return Extract(Find(key)).holder;
    }

    // The entry under name unless its removal is already being notified. An entry whose
    // addition is being notified is marked to go when that notification ends, and not returned.
    iterator FindRemovable(const char* name) {
        auto entry = Find(name);
        if (entry == end() || entry->second.removing)
            return end();
        if (entry->second.adding) {
            entry->second.removeWhenAdded = true;
            return end();
        }
        return entry;
    }
};

namespace {

using CMapIterator = Detail::TCStringMap<CSlot>::const_iterator;

// The walk shared by the three iterators: the dictionary's map in its own order.
template <class Interface, class Map>
class TMapWalk : public Interface {
public:
    explicit TMapWalk(const Map& map)
        : m_map(map)
        , m_current(map.begin()) {}

    bool IsEnd() const override { return m_current == m_map.end(); }
    void GoToEnd() override { m_current = m_map.end(); }
    void First() override { m_current = m_map.begin(); }
    void Next() override {
        if (!IsEnd())
            ++m_current;
    }

protected:
    IDynamicObject* CurrentObject() const {
        return IsEnd() ? nullptr : m_current->second.holder->Get();
    }
    const char* CurrentName() const { return IsEnd() ? nullptr : m_current->first; }

private:
    const Map& m_map;
    typename Map::const_iterator m_current;
};

template <class Map>
class TObjectsIterator : public TMapWalk<Containers::IIterator<IDynamicObject>, Map> {
public:
    using TMapWalk<Containers::IIterator<IDynamicObject>, Map>::TMapWalk;
    IDynamicObject* GetCurrent() override { return this->CurrentObject(); }
};

template <class Map>
class TConstObjectsIterator : public TMapWalk<Containers::IConstIterator<IDynamicObject>, Map> {
public:
    using TMapWalk<Containers::IConstIterator<IDynamicObject>, Map>::TMapWalk;
    const IDynamicObject* GetCurrent() const override { return this->CurrentObject(); }
};

template <class Map>
class TNamesIterator : public TMapWalk<Containers::IConstValueIterator<const char*>, Map> {
public:
    using TMapWalk<Containers::IConstValueIterator<const char*>, Map>::TMapWalk;
    const char* GetValue() const override { return this->CurrentName(); }
};

} // namespace

IDynamicObject*
IConstDynamicObjectsDictionary::LookUpObject(const IConstDynamicObjectsDictionary& dictionary,
                                             const char* identifier, Core::IMessageLog* log) {
    IDynamicObject* object = dictionary.GetObject(identifier);
    if (!object)
        ReportMissingObject(log, identifier);
    return object;
}

void IConstDynamicObjectsDictionary::ReportMissingObject(Core::IMessageLog* log,
                                                         const char* identifier) {
    if (log)
        LogError(*log, identifier, ": Unknown identifier (object does not exist).", "", "");
}

void* IConstDynamicObjectsDictionary::LookUpInterface(IDynamicObject& object,
                                                      const char* identifier,
                                                      const char* interfaceGUID,
                                                      Core::IMessageLog* log, const char* kind) {
    void* found = object.GetInterface(interfaceGUID);
    if (!found && log)
        LogError(*log, identifier, ": Unknown ", kind, " identifier (wrong object type).");
    return found;
}

CDynamicObjectsDictionary::CDynamicObjectsDictionary()
    : m_objects(std::make_unique<CMap>()) {}

CDynamicObjectsDictionary::~CDynamicObjectsDictionary() {
    Clear();
}

IDynamicObject* CDynamicObjectsDictionary::GetObject(const char* name) const {
    const CMap& objects = *m_objects;
    auto entry = objects.Find(name);
    return entry != objects.end() ? entry->second.holder->Get() : nullptr;
}

Containers::IIterator<IDynamicObject>* CDynamicObjectsDictionary::CreateIterator() {
    return new TObjectsIterator<CMap>(*m_objects);
}

Containers::IConstIterator<IDynamicObject>* CDynamicObjectsDictionary::CreateConstIterator() const {
    return new TConstObjectsIterator<CMap>(*m_objects);
}

Containers::IConstValueIterator<const char*>*
CDynamicObjectsDictionary::CreateNamesIterator() const {
    return new TNamesIterator<CMap>(*m_objects);
}

Core::TIArgEventProvider<IConstDynamicObjectsDictionary::Entry&>&
CDynamicObjectsDictionary::GetObjectAddedEvent() {
    return m_objectAdded;
}

Core::TIArgEventProvider<IConstDynamicObjectsDictionary::Entry&>&
CDynamicObjectsDictionary::GetObjectRemovedEvent() {
    return m_objectRemoved;
}

bool CDynamicObjectsDictionary::AddObject(const char* name, IDynamicObject* object, bool owned) {
    // The holder is made first, so that a refused object passed as owned is deleted with it;
    // except the object already held under this very name: deleting it would leave its entry
    // dangling.
    auto present = m_objects->Find(name);
    const bool held = present != m_objects->end() && present->second.holder->Get() == object;
    CSlot slot{std::make_unique<CHolder>(object, owned && !held)};
    if (!object || !m_objects->Insert(name, slot))
        return false;
    auto entry = m_objects->Find(name);
    entry->second.adding = true;
    const CHolder* holder = entry->second.holder.get();
    const char* key = entry->first;
    Entry added{key, object};
    m_objectAdded.Notify(added);
    // Listeners may have added entries (and rehashed the map), but not removed this one.
    entry = m_objects->Find(key);
    if (entry != m_objects->end() && entry->second.holder.get() == holder) {
        entry->second.adding = false;
        if (entry->second.removeWhenAdded)
            m_objects->EndEntry(entry, nullptr, m_objectRemoved); // deletes an owned object
    }
    return true;
}

void CDynamicObjectsDictionary::RemoveObject(const char* name) {
    auto entry = m_objects->FindRemovable(name);
    if (entry != m_objects->end())
        m_objects->EndEntry(entry, name, m_objectRemoved); // the holder goes with its object
}

IDynamicObject* CDynamicObjectsDictionary::DetachObject(const char* name, bool& owned) {
    auto entry = m_objects->Find(name);
    if (entry != m_objects->end() && entry->second.adding) {
        if (entry->second.removeWhenAdded)
            return nullptr; // already removed or detached, in effect
        // Its addition is still being announced: the caller takes the object now, the entry
        // goes (without deleting it) when the announcement ends.
        CHolder& holder = *entry->second.holder;
        owned = holder.IsOwned();
        IDynamicObject* object = holder.Get();
        holder.Set(object, false);
        entry->second.removeWhenAdded = true;
        return object;
    }
    entry = m_objects->FindRemovable(name);
    if (entry == m_objects->end())
        return nullptr;
    owned = entry->second.holder->IsOwned();
    std::unique_ptr<CHolder> holder = m_objects->EndEntry(entry, name, m_objectRemoved);
    IDynamicObject* object = holder->Get();
    holder->Set(object, false);
    return object;
}

void CDynamicObjectsDictionary::Clear() {
    // One entry at a time, each notified with the dictionary's copy of its name; entries that
    // listeners add meanwhile are cleared too. Entries whose removal an outer call is notifying
    // are left to that call; entries whose addition is being notified go when it ends.
    for (;;) {
        auto entry = m_objects->begin();
        while (entry != m_objects->end() && (entry->second.removing || entry->second.adding)) {
            if (entry->second.adding)
                entry->second.removeWhenAdded = true;
            ++entry;
        }
        if (entry == m_objects->end())
            break;
        m_objects->EndEntry(entry, nullptr, m_objectRemoved);
    }
}

} // namespace Tovik::Runtime
