#pragma once

#include "core/CriticalSection.h"

#include <vector>

namespace Tovik::GUI {
class IObjectAdapter;
}

namespace Tovik::System {

// A lockable list of owned object adapters, released in one go when the library unloads. The
// process has one instance (GetInstance), built when the library loads and destroyed when it
// unloads; window adapters join it when they are made and leave it when they go.
//
// Every operation runs under the list's own critical section, which callers may also take to
// make several steps atomic. The lock is re-entrant, so an adapter may leave the list from its
// Detach or its destructor while the list releases it.
class CLockedObjectList : public CCriticalSection {
public:
    CLockedObjectList() = default;
    ~CLockedObjectList() override; // ReleaseAll

    CLockedObjectList(const CLockedObjectList&) = delete;
    CLockedObjectList& operator=(const CLockedObjectList&) = delete;

    // The process-wide list of window adapters.
    static CLockedObjectList& GetInstance();

    // Appends the pointer; the list owns the object from then on (until RemoveObject).
    void AddObject(Tovik::GUI::IObjectAdapter* object);
    // Removes every entry equal to the pointer, without deleting the object.
    void RemoveObject(Tovik::GUI::IObjectAdapter* object);
    // In list order: takes the first object off the list (every entry of it, so that an object
    // listed twice is released once), detaches it, deletes it. An object that leaves the list
    // meanwhile (because another one's clean-up deleted it) is not touched again; an object
    // added meanwhile is released too. The list ends empty.
    void ReleaseAll();

private:
    std::vector<Tovik::GUI::IObjectAdapter*> m_objects;
};

} // namespace Tovik::System
