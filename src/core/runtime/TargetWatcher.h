#pragma once

#include "core/Command.h"
#include "core/Disconnect.h"
#include "core/runtime/DynamicObjectsDictionary.h"

#include <functional>
#include <map>

namespace Tovik::Runtime {

// Lets whatever holds objects taken from an objects dictionary (a link, a selector, a control)
// let go of them before they go: each watched object has a drop callback, which runs once when
// the object's entry leaves the dictionary (removed, detached or cleared), while the object is
// still alive, and the object is forgotten first. Objects are matched by identity, so an object
// watched for several ends runs each end's callback.
//
// The watcher listens to the dictionary's removed event only while it watches something. Since
// a dictionary announces the removal of every entry before it goes, a watcher never listens to
// a dead dictionary: it may outlive the dictionary, and only the dictionary must outlive the
// watcher's Watch calls. Disconnect (also on destruction) forgets every object without calling
// back; the holder disconnects its watcher when it disconnects itself.
//
// A drop callback may change the dictionary (a removal it makes drops what the watcher watches
// there too) or the watcher (watch, disconnect); it must destroy neither. Threads: the dictionary's
// (no lock). Not for the audio thread.
class CTargetWatcher : public virtual Core::IDisconnect {
public:
    using DropCallback = std::function<void()>;

    explicit CTargetWatcher(IConstDynamicObjectsDictionary& dictionary);
    ~CTargetWatcher() override;

    CTargetWatcher(const CTargetWatcher&) = delete;
    CTargetWatcher& operator=(const CTargetWatcher&) = delete;

    // Watches the object stored under the name; false, watching nothing, when there is none.
    bool Watch(const char* name, DropCallback drop);
    // One watch of an object, for Unwatch: good until its callback starts, Unwatch or Disconnect.
    using WatchEntry = std::multimap<const IDynamicObject*, DropCallback>::iterator;

    // Watches the object, which must be stored in the dictionary (under any name).
    WatchEntry WatchObject(const IDynamicObject& object, DropCallback drop);
    // Forgets the one watch without calling back (its holder let go of the object first).
    void Unwatch(WatchEntry watch);
    bool IsWatching(const IDynamicObject& object) const;
    bool IsWatchingAny() const { return !m_watched.empty(); }

    void Disconnect() override;

private:
    void OnObjectRemoved(IConstDynamicObjectsDictionary::Entry& entry);
    void Listen(bool listen);

    IConstDynamicObjectsDictionary& m_dictionary;
    std::multimap<const IDynamicObject*, DropCallback> m_watched;
    Core::TArgCommand<CTargetWatcher, IConstDynamicObjectsDictionary::Entry&> m_removed;
    bool m_listening = false;
};

} // namespace Tovik::Runtime
