#pragma once

#include "core/Ownership.h"
#include "core/runtime/DynamicObject.h"

namespace Tovik::AppEngine {

// A new dynamic object that offers one interface it does not own (the model's view of a widget
// or service that lives elsewhere); the caller owns the holder.
template <class I>
Runtime::CDynamicObject* NewBorrowingObject(I* object) {
    auto* holder = new Runtime::CDynamicObject(1);
    holder->AddInterface(new Core::TOwnership<I>(object, false), Runtime::TTypeInfoTraits<I>::GUID);
    return holder;
}

} // namespace Tovik::AppEngine
