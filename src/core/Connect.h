#pragma once

namespace Tovik::Core {

// Something that can be tied to an object of type T, which it then uses without owning it;
// connecting null cuts the tie. The caller keeps the object alive while it is connected.
template <class T>
class TIConnect {
public:
    virtual void Connect(T* object) = 0;
    virtual ~TIConnect() = default;
};

} // namespace Tovik::Core
