#include "core/runtime/TargetWatcher.h"

#include <utility>
#include <vector>

namespace Tovik::Runtime {

CTargetWatcher::CTargetWatcher(IConstDynamicObjectsDictionary& dictionary)
    : m_dictionary(dictionary)
    , m_removed(this, &CTargetWatcher::OnObjectRemoved) {}

CTargetWatcher::~CTargetWatcher() {
    Disconnect();
}

bool CTargetWatcher::Watch(const char* name, DropCallback drop) {
    IDynamicObject* object = m_dictionary.GetObject(name);
    if (!object)
        return false;
    m_watched.emplace(object, std::move(drop));
    Listen(true);
    return true;
}

CTargetWatcher::WatchEntry CTargetWatcher::WatchObject(const IDynamicObject& object,
                                                       DropCallback drop) {
    const WatchEntry watch = m_watched.emplace(&object, std::move(drop));
    Listen(true);
    return watch;
}

void CTargetWatcher::Unwatch(WatchEntry watch) {
    m_watched.erase(watch);
    if (m_watched.empty())
        Listen(false);
}

bool CTargetWatcher::IsWatching(const IDynamicObject& object) const {
    return m_watched.find(&object) != m_watched.end();
}

void CTargetWatcher::Disconnect() {
    m_watched.clear();
    Listen(false);
}

void CTargetWatcher::Listen(bool listen) {
    if (listen == m_listening)
        return;
    m_listening = listen;
    if (listen)
        m_dictionary.GetObjectRemovedEvent().AppendListener(&m_removed);
    else
        m_dictionary.GetObjectRemovedEvent().RemoveListener(&m_removed);
}

void CTargetWatcher::OnObjectRemoved(IConstDynamicObjectsDictionary::Entry& entry) {
    const auto [first, last] = m_watched.equal_range(entry.object);
    if (first == last)
        return;
    // Forgotten before any callback runs, so a callback that watches or disconnects finds the
    // watcher in order, and the event is left as soon as nothing is watched any more.
    std::vector<DropCallback> drops;
    for (auto watched = first; watched != last; ++watched)
        drops.push_back(std::move(watched->second));
    m_watched.erase(first, last);
    if (m_watched.empty())
        Listen(false);
    // The event skips a listener that is running, so a removal that a callback makes would not
    // reach this one: a stand-in listens while the callbacks run.
    Core::TArgCommand<CTargetWatcher, IConstDynamicObjectsDictionary::Entry&> standIn(
        this, &CTargetWatcher::OnObjectRemoved);
    m_dictionary.GetObjectRemovedEvent().AppendListener(&standIn);
    for (DropCallback& drop : drops)
        drop();
    m_dictionary.GetObjectRemovedEvent().RemoveListener(&standIn);
}

} // namespace Tovik::Runtime
