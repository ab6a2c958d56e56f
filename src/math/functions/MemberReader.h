#pragma once

#include "serialization/DataStream.h"
#include "serialization/TypeSerializer.h"

// Reading the raw-pointer members of the combinations and If functions: each member is stored
// as a typed pointer under its own name. Included by their sources only.

namespace Tovik::Math::Detail {

// Reads the typed pointer stored under name into candidate: a stored object of candidate's class
// is read into it, another class creates a new object, a stored null sets candidate to null. On
// failure candidate is null or the object it started from; an object created here is gone.
template <class T>
bool ReadMemberCandidate(const Serialization::IReadDataStream& stream, const char* name,
                         T*& candidate) {
    Serialization::TRuntimeDeSerializer<T> reader(&candidate);
    return stream.ReadObject(name, reader);
}

// Installs what was read into member. owned says whether the object owned its members before the
// read; it owns all of them after it. A replaced owned member is deleted. A null candidate keeps
// the member; a member that was borrowed (a shared default, or someone else's object) is then
// replaced by its own copy, so that the object never comes to own what it did not create.
template <class T>
void CommitMember(T*& member, T* candidate, bool owned) {
    if (candidate) {
        if (owned && member != candidate)
            delete member;
        member = candidate;
    } else if (!owned) {
        member = member->Clone();
    }
}

} // namespace Tovik::Math::Detail
