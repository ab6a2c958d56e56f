#pragma once

#include <new>
#include <utility>

namespace Tovik::Core {

// Storage for an object that is built once and never destroyed: static objects torn down after
// it may still use it, and, being no heap block, it goes with the library's own memory when the
// library is unloaded (nothing left behind for the leak checker). For objects that own no other
// memory. Declare it as a function-local static; Get may be called from any thread.
template <class T>
class TNeverDestroyed {
public:
    template <class... Args>
    explicit TNeverDestroyed(Args&&... args) {
        ::new (static_cast<void*>(m_storage)) T(std::forward<Args>(args)...);
    }

    TNeverDestroyed(const TNeverDestroyed&) = delete;
    TNeverDestroyed& operator=(const TNeverDestroyed&) = delete;

    T& Get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};

} // namespace Tovik::Core
