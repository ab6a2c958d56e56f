/*
 * Registers window classes with the system and keeps their names and instances in a map under one
 * lock, from which a function-local static unregisters them at process exit.
 */
#include "gui/windows/WindowClassManager.h"

#include "core/ScopedLock.h"
#include "core/text/CharHash.h"
#include "win/Window.h"

namespace Tovik::GUI {

namespace Win = Platform::Win;

std::size_t
CWin32WindowClassManager::SHash::operator()(const Core::CCharString& name) const noexcept {
    return CoreUtilities::CCharHash{}(name);
}

CWin32WindowClassManager::~CWin32WindowClassManager() {
    UnregisterAll();
}

bool CWin32WindowClassManager::RegisterClass(const Win::WNDCLASSEXA& windowClass) {
    if (!Win::RegisterClassExA(&windowClass) || !windowClass.lpszClassName)
        return false;
    System::CScopedLock lock(m_lock);
    m_classes.emplace(Core::CCharString(windowClass.lpszClassName), windowClass.hInstance);
    return true;
}

void CWin32WindowClassManager::UnregisterAll() {
    System::CScopedLock lock(m_lock);
    // Windows refuses to unregister a class that still has windows; the result is not looked at,
    // and the entry is forgotten either way.
    for (const auto& [name, instance] : m_classes)
        Win::UnregisterClassA(name, instance);
    m_classes.clear();
}

CWin32WindowClassManager& GetWindowClassManager() {
    static CWin32WindowClassManager manager;
    return manager;
}

} // namespace Tovik::GUI
