#include "core/MTEventProvider.h"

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

} // namespace

void CMTEventProvider::AddListener(Tovik::Core::ICommand* listener) {
    CScopedLock lock(m_lock);
    m_provider.AddListener(listener);
}

void CMTEventProvider::AppendListener(Tovik::Core::ICommand* listener) {
    CScopedLock lock(m_lock);
    m_provider.AppendListener(listener);
}

void CMTEventProvider::RemoveListener(Tovik::Core::ICommand* listener) {
    CScopedLock lock(m_lock);
    m_provider.RemoveListener(listener);
}

void CMTEventProvider::DetachListener(Tovik::Core::ICommand*& listener, bool deleteListener) {
    CScopedLock lock(m_lock);
    m_provider.DetachListener(listener, deleteListener);
}

void CMTEventProvider::Notify() {
    CScopedLock lock(m_lock);
    m_provider.Notify();
}

void CMTEventProvider::EnableNotifications(bool enabled) {
    CScopedLock lock(m_lock);
    m_provider.EnableNotifications(enabled);
}

} // namespace Tovik::System
