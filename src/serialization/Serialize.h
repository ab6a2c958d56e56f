#pragma once

#include "serialization/Forward.h"

namespace Tovik::Serialization {

// An object that writes its state into a data stream. Serialize must not change the object, so
// a state can be saved from any const view of it. The result tells whether every entry the
// object meant to write was stored.
class ISerialize {
public:
    virtual bool Serialize(IWriteDataStream& stream) const = 0;
    virtual ~ISerialize() = default;
};

// An object that reads its state back from a data stream. On an incremental stream (see
// IReadDataStream::IsIncremental) a missing entry means "unchanged"; on a complete stream it
// means the state is incomplete, and the result is false.
class IDeSerialize {
public:
    virtual bool DeSerialize(const IReadDataStream& stream) = 0;
    virtual ~IDeSerialize() = default;
};

class ISerializable : public virtual ISerialize, public virtual IDeSerialize {};

// A serializable object whose class the object factory registry can recreate: typed pointers
// store the class GUID returned here and create the object from it when reading.
class ITypeSerializable : public virtual ISerializable {
public:
    // The class GUID string under which the class is registered; null when it has none.
    virtual const char* GetClassGUID() const = 0;
};

// Serializers of one value that is stored without a name of its own (one attribute, one entry
// chosen by the caller). CReadDataStreamAttribute and CWriteDataStreamAttribute bind a stream
// and a name into the holder these take.
class IValueSerialize {
public:
    virtual bool SerializeValue(IWriteDataHolder& holder) = 0;
    virtual ~IValueSerialize() = default;
};

class IValueDeSerialize {
public:
    virtual bool DeSerializeValue(const IReadDataHolder& holder) = 0;
    virtual ~IValueDeSerialize() = default;
};

class IValueSerializable : public virtual IValueSerialize, public virtual IValueDeSerialize {};

} // namespace Tovik::Serialization
