#pragma once

namespace Tovik::System {

// Switches the calling thread to the "C" locale for its lifetime and restores the thread's
// previous locale setting when it ends. Numbers in stored formats always use '.' as the decimal
// separator, whatever locale the host process runs under; the process-wide locale is never
// touched, so other threads are unaffected.
//
// The "C" locale object is created once per process and shared; constructing a scope costs one
// uselocale call. Safe on any thread; not for use across threads (a scope belongs to its thread).
class CScopedCLocale {
public:
    CScopedCLocale() noexcept;
    ~CScopedCLocale();

    CScopedCLocale(const CScopedCLocale&) = delete;
    CScopedCLocale& operator=(const CScopedCLocale&) = delete;

private:
    void* m_previous; // the thread's locale_t before the switch; null when the switch failed
};

} // namespace Tovik::System
