#pragma once

#include "serialization/DataStream.h"
#include "serialization/Serialize.h"

namespace Tovik::Testing {

// A plug-in state of one number for the chunk tests; reading needs the entry "value".
class CNumberState final : public Serialization::ISerializable {
public:
    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        return !failWrite && stream.WriteDouble("value", value);
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        ++reads;
        return stream.ReadDouble("value", value);
    }

    double value = 0.25;
    bool failWrite = false;
    int reads = 0;
};

} // namespace Tovik::Testing
