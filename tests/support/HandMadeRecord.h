#pragma once

#include "serialization/DataStream.h"
#include "serialization/Serialize.h"

#include <functional>
#include <utility>

namespace Tovik::Testing {

// Writes the entries a function writes: hand-made records for tests of readers (partial,
// untyped or malformed stored values).
//
//     stream.WriteObject("object", CEntries([](auto& r) { r.WriteString("type", "{...}"); }));
class CEntries : public virtual Serialization::ISerialize {
public:
    using Writer = std::function<void(Serialization::IWriteDataStream&)>;

    explicit CEntries(Writer write)
        : m_write(std::move(write)) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        m_write(stream);
        return true;
    }

private:
    Writer m_write;
};

} // namespace Tovik::Testing
