#pragma once

#include "core/Ownership.h"
#include "serialization/DataStream.h"
#include "serialization/TypeSerializer.h"

namespace Tovik::Serialization {

// Reads one typed pointer into an ownership holder of a const object (the members of the
// function compositions and proxies), handed to ReadObject under the member's name.
//
// - An owned object reads a stored object of its own class in place.
// - A borrowed object (a shared default, or someone else's) is never read into: an incremental
//   entry without "type" updates a clone of it, any other entry creates a new object.
// - On success the holder takes the object read and owns it; the object it held before is
//   deleted when it was owned and differs.
// - A failed read, and a stored null (a holder member is never null), leave the holder as it
//   was; the result is then false on a complete stream and true on an incremental one. Objects
//   created by the failed read are deleted.
//
// Borrows the holder; one thread at a time.
template <class T>
class TOwnershipWithCloneTypeDeSerializer : public virtual IDeSerialize {
public:
    explicit TOwnershipWithCloneTypeDeSerializer(Core::TOwnershipWithClone<const T>& holder)
        : m_holder(holder) {}

    bool DeSerialize(const IReadDataStream& stream) override {
        // The holder's own object is ours to change; a borrowed one is not.
        T* const held = const_cast<T*>(m_holder.Get());
        T* start = nullptr;
        if (m_holder.IsOwned()) {
            start = held;
        } else {
            CTypeDeSerializerTester tester;
            tester.DeSerialize(stream);
            if (tester.IsIncremental() && !tester.HasType() && held)
                start = held->Clone();
        }

        T* candidate = start;
        TRuntimeDeSerializer<T> reader(&candidate);
        if (reader.DeSerialize(stream) && candidate) {
            if (start && start != candidate && start != held)
                delete start;
            m_holder.Set(candidate, true);
            return true;
        }
        if (candidate && candidate != held && candidate != start)
            delete candidate;
        if (start && start != held)
            delete start;
        return stream.IsIncremental();
    }

private:
    Core::TOwnershipWithClone<const T>& m_holder;
};

} // namespace Tovik::Serialization
