#include "core/LockedObjectList.h"

#include "core/ObjectAdapter.h"

#include <algorithm>

namespace Tovik::System {

namespace {

class CScopedLock {
public:
    explicit CScopedLock(CCriticalSection& lock)
        : m_lock(lock) {
        m_lock.Lock();
    }
    ~CScopedLock() { m_lock.Unlock(); }

    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

private:
    CCriticalSection& m_lock;
};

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
        m_objects.erase(m_objects.begin());
        if (!object)
            continue;
        object->Detach();
        delete object;
    }
}

} // namespace Tovik::System
