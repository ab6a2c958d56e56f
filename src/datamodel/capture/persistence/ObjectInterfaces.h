#pragma once

#include "core/runtime/DynamicObject.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "core/runtime/Iterator.h"
#include "core/text/ConstValueIterator.h"

#include <memory>

// Small helpers of the persistence code: a dynamic object's interface by type, and a walk over a
// dictionary's objects paired with their names.

namespace Tovik::DataModel::Persistence {

template <class I>
const I* GetConst(const Runtime::IDynamicObject& object) {
    return static_cast<const I*>(object.GetConstInterface(Runtime::TTypeInfoTraits<I>::GUID));
}

template <class I>
I* Get(Runtime::IDynamicObject& object) {
    return static_cast<I*>(object.GetInterface(Runtime::TTypeInfoTraits<I>::GUID));
}

// Calls visit(name, object) for every entry, in the dictionary's order, through its const
// object iterator (ForEachWritableObject: its writable one) and its names iterator in step.
// False, visiting nothing, when the dictionary cannot give its iterators.
template <class Visit>
bool ForEachObject(const Runtime::IConstDynamicObjectsDictionary& objects, Visit visit) {
    std::unique_ptr<Containers::IConstIterator<Runtime::IDynamicObject>> it(
        objects.CreateConstIterator());
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        objects.CreateNamesIterator());
    if (!it || !names)
        return false;
    for (it->First(), names->First(); !it->IsEnd() && !names->IsEnd(); it->Next(), names->Next())
        visit(names->GetValue(), *it->GetCurrent());
    return true;
}

template <class Visit>
bool ForEachWritableObject(Runtime::IConstDynamicObjectsDictionary& objects, Visit visit) {
    std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> it(objects.CreateIterator());
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        objects.CreateNamesIterator());
    if (!it || !names)
        return false;
    for (it->First(), names->First(); !it->IsEnd() && !names->IsEnd(); it->Next(), names->Next())
        visit(names->GetValue(), *it->GetCurrent());
    return true;
}

} // namespace Tovik::DataModel::Persistence
