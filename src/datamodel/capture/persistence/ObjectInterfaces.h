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

// Walks an object iterator and a names iterator in step; false when either is missing.
template <class Objects, class Visit>
bool WalkInStep(Objects* objects, Containers::IConstValueIterator<const char*>* names,
                Visit visit) {
    const std::unique_ptr<Objects> ownedObjects(objects);
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> ownedNames(names);
    if (!objects || !names)
        return false;
    for (objects->First(), names->First(); !objects->IsEnd() && !names->IsEnd();
         objects->Next(), names->Next())
        visit(names->GetValue(), *objects->GetCurrent());
    return true;
}

// Calls visit(name, object) for every entry, in the dictionary's order, through its const
// object iterator (ForEachWritableObject: its writable one) and its names iterator in step.
// False, visiting nothing, when the dictionary cannot give its iterators.
template <class Visit>
bool ForEachObject(const Runtime::IConstDynamicObjectsDictionary& objects, Visit visit) {
    return WalkInStep(objects.CreateConstIterator(), objects.CreateNamesIterator(), visit);
}

template <class Visit>
bool ForEachWritableObject(Runtime::IConstDynamicObjectsDictionary& objects, Visit visit) {
    return WalkInStep(objects.CreateIterator(), objects.CreateNamesIterator(), visit);
}

} // namespace Tovik::DataModel::Persistence
