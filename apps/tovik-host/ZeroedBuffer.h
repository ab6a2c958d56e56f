#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace Tovik::Host {

// A fixed buffer of count values, zero from the start. A vector writes every byte when it is
// made, so each page of a large buffer faults in before the run needs it, however short the
// file; calloc takes pages the system hands out zeroed as they are, so the pages a run never
// touches cost nothing.
template <typename T>
class TZeroedBuffer {
    static_assert(std::is_trivial_v<T>);

public:
    explicit TZeroedBuffer(std::size_t count)
        : m_values(static_cast<T*>(std::calloc(count == 0 ? 1 : count, sizeof(T))))
        , m_count(count) {
        if (!m_values)
            throw std::bad_alloc();
    }

    T* data() { return m_values.get(); }
    const T* data() const { return m_values.get(); }
    std::size_t size() const { return m_count; }

private:
    struct SFree {
        void operator()(T* values) const { std::free(values); }
    };

    std::unique_ptr<T[], SFree> m_values;
    std::size_t m_count;
};

} // namespace Tovik::Host
