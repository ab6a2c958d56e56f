#pragma once

#include "core/ScopedLock.h"

namespace Tovik::Core {

// A process-wide instance of T shared by reference count: the first holder to Acquire creates
// it, the last to Release destroys it. Tag tells apart singletons of the same T (the plug-in
// instances' message-loop thread and the plug-in models' are two). TLock guards the count and
// the pointer; it is a function-local static, built on first use.
//
// Each holder acquires at most once and releases once (a second Acquire returns the instance
// it holds). Any thread; creation and destruction run under the lock, on the acquiring or
// releasing thread. Not for the audio thread.
template <class T, class Tag, class TLock>
class TSingletonInstance {
public:
    TSingletonInstance() = default;
    ~TSingletonInstance() { Release(); }

    TSingletonInstance(const TSingletonInstance&) = delete;
    TSingletonInstance& operator=(const TSingletonInstance&) = delete;

    T* Acquire() {
        if (m_instance)
            return m_instance;
        auto& shared = Shared();
        System::CScopedLock guard(shared.lock);
        if (++shared.count == 1)
            shared.instance = new T();
        m_instance = shared.instance;
        return m_instance;
    }
    void Release() {
        if (!m_instance)
            return;
        auto& shared = Shared();
        System::CScopedLock guard(shared.lock);
        if (--shared.count == 0) {
            delete shared.instance;
            shared.instance = nullptr;
        }
        m_instance = nullptr;
    }
    T* Get() const { return m_instance; }

    // Holders in the process; for tests.
    static int GetHoldersCount() {
        auto& shared = Shared();
        System::CScopedLock guard(shared.lock);
        return shared.count;
    }

private:
    struct CShared {
        TLock lock;
        T* instance = nullptr;
        int count = 0;
    };
    static CShared& Shared() {
        static CShared shared;
        return shared;
    }

    T* m_instance = nullptr;
};

} // namespace Tovik::Core
