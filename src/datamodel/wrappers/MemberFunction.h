#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace Tovik::DataModel {

// A member function of C (or of a base of C), held without its exact type and called on a C
// with arguments A...; its result is converted to R (and dropped when R is void). One wrapper
// class thus serves a const and a non-const getter alike, a setter that takes its argument by
// value or by constant reference, and a setter or command that returns something (a resize that
// returns the new count). Empty when built from nothing or from a null member pointer.
//
// A value type: copying copies the reference to the function. Calling allocates nothing and
// takes no lock; the call runs on the calling thread.
template <class C, class R, class... A>
class TMemberFunction {
public:
    TMemberFunction() = default;
    TMemberFunction(std::nullptr_t) {}

    template <class M>
    requires std::is_member_function_pointer_v<M> && requires(C& target, M method, A... arguments) {
        static_cast<R>((target.*method)(arguments...));
    }
    TMemberFunction(M method) {
        static_assert(sizeof(M) <= sizeof(Storage) && std::is_trivially_copyable_v<M>);
        if (method) {
            // The member pointer's own bytes; Call<M> copies them back into an M.
            std::memcpy(&m_method, &method, sizeof(M));
            m_call = &Call<M>;
        }
    }

    explicit operator bool() const { return m_call != nullptr; }

    // Must not be empty.
    R operator()(C& target, A... arguments) const { return m_call(target, m_method, arguments...); }

private:
    // Room for any member function pointer (two words in this ABI, even with virtual bases).
    struct Storage {
        alignas(void*) unsigned char bytes[2 * sizeof(void*)];
    };
    using Caller = R (*)(C&, const Storage&, A...);

    template <class M>
    static R Call(C& target, const Storage& storage, A... arguments) {
        M method;
        std::memcpy(&method, &storage, sizeof(M));
        return static_cast<R>((target.*method)(arguments...));
    }

    Storage m_method{};
    Caller m_call = nullptr;
};

} // namespace Tovik::DataModel
