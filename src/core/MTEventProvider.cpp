#include "core/MTEventProvider.h"

#include "core/ScopedLock.h"

namespace Tovik::System {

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
