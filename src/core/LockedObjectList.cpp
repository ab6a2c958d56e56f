#include "core/LockedObjectList.h"

#include "core/ObjectAdapter.h"
#include "core/ScopedLock.h"

#include <algorithm>

namespace Tovik::System {

namespace {

// Built while the library loads, so that it exists before the first adapter and is destroyed
// (releasing what is left) when the library unloads.
[[maybe_unused]] CLockedObjectList& s_processList = CLockedObjectList::GetInstance();

} // namespace

CLockedObjectList& CLockedObjectList::GetInstance() {
    static CLockedObjectList list;
    return list;
}

CLockedObjectList::~CLockedObjectList() {
    ReleaseAll();
}

void CLockedObjectList::AddObject(Tovik::GUI::IObjectAdapter* object) {
    CScopedLock lock(*this);
    m_objects.push_back(object);
}

void CLockedObjectList::RemoveObject(Tovik::GUI::IObjectAdapter* object) {
    CScopedLock lock(*this);
    std::erase(m_objects, object);
}

void CLockedObjectList::ReleaseAll() {
    CScopedLock lock(*this);
    // The entry leaves the list before its object runs any code: Detach and the destructor may
    // change the list (remove themselves or others), which would invalidate a running iteration.
    while (!m_objects.empty()) {
        Tovik::GUI::IObjectAdapter* object = m_objects.front();
        // Every entry of the object goes at once: one listed twice is still released only once.
        std::erase(m_objects, object);
        if (!object)
            continue;
        object->Detach();
        delete object;
    }
}

} // namespace Tovik::System
