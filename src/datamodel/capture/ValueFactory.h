#pragma once

#include "datamodel/capture/ValueInterfaces.h"

namespace Tovik::Core {

// What a value factory hands out: a text as a new[] array, an object (T = const X&) as a new
// object. The caller owns it (delete[] for texts, delete for objects).
template <class T>
struct TValueFactoryResult {
    using Type = T;
};
template <>
struct TValueFactoryResult<const char*> {
    using Type = char*;
};
template <class X>
struct TValueFactoryResult<const X&> {
    using Type = X*;
};

// An observable value that is read by copy: unlike TIConstValue, GetValue hands out a new copy
// that the caller owns, so a value shared between threads is never read in place. Which threads
// may call depends on the implementation.
template <class T>
class TIConstValueFactory : public virtual IValueChangedEventProvider {
public:
    using Result = typename TValueFactoryResult<T>::Type;
    virtual Result GetValue() const = 0;
};

// The writable form: SetValue stores a copy of the value; the caller keeps its own.
template <class T>
class TIValueFactory : public virtual TIConstValueFactory<T> {
public:
    virtual void SetValue(T value) = 0;
};

} // namespace Tovik::Core
