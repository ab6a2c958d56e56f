#pragma once

namespace Tovik::Core {

// A base that owns one object of type T as a member, so that a class can build that object before
// its other bases (which may be handed a pointer to it) and destroy it after them. N tells apart
// two holders of the same type in one class. The holder neither locks nor allocates by itself.
template <typename T, int N = 0>
class THolder {
public:
    THolder() = default;
    THolder(const THolder&) = default;
    THolder& operator=(const THolder&) = default;
    virtual ~THolder() = default;

    T& GetHeld() noexcept { return m_held; }
    const T& GetHeld() const noexcept { return m_held; }

protected:
    T m_held;
};

} // namespace Tovik::Core
