#pragma once

#include "core/CharString.h"
#include "core/CriticalSection.h"
#include "win/Types.h"

#include <unordered_map>

namespace Tovik::GUI {

// The process-wide record of the window classes that the framework registers, so that all of
// them are unregistered, each with the instance it was registered with, when the library goes.
// Any thread (one lock); the instance lives from its first use to process exit.
class CWin32WindowClassManager {
public:
    CWin32WindowClassManager() = default;
    ~CWin32WindowClassManager();

    CWin32WindowClassManager(const CWin32WindowClassManager&) = delete;
    CWin32WindowClassManager& operator=(const CWin32WindowClassManager&) = delete;

    // Registers the class; false, and nothing recorded, when the system refuses it (a class of
    // that name exists already, for one).
    bool RegisterClass(const Platform::Win::WNDCLASSEXA& windowClass);
    // Unregisters every recorded class and forgets them.
    void UnregisterAll();

private:
    struct SHash {
        std::size_t operator()(const Core::CCharString& name) const noexcept;
    };

    System::CCriticalSection m_lock;
    std::unordered_map<Core::CCharString, Platform::Win::HINSTANCE, SHash> m_classes;
};

CWin32WindowClassManager& GetWindowClassManager();

} // namespace Tovik::GUI
