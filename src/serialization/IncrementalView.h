#pragma once

#include "serialization/DataStream.h"
#include "serialization/Serialize.h"

#include <cstddef>
#include <cstdint>

namespace Tovik::Serialization {

// Presents a stored state as an incremental stream: a missing entry then means "unchanged"
// instead of a failure. Every child stream reached through ReadObject is presented the same way,
// so nested objects read incrementally too. Every other read goes to the wrapped stream as is.
//
//     CMemDataObject stored;
//     object.Serialize(stored);
//     EXPECT_TRUE(other.DeSerialize(CIncrementalView(stored)));
//
// Borrows the stream for its own lifetime; one thread at a time, like the stream.
class CIncrementalView : public virtual IReadDataStream {
public:
    explicit CIncrementalView(const IReadDataStream& stream)
        : m_stream(stream) {}

    bool IsIncremental() const override { return true; }

    bool ReadObject(const char* name, IDeSerialize& object) const override {
        // Hands the child stream to the object as an incremental view of itself.
        class CForward : public virtual IDeSerialize {
        public:
            explicit CForward(IDeSerialize& target)
                : m_target(target) {}
            bool DeSerialize(const IReadDataStream& child) override {
                return m_target.DeSerialize(CIncrementalView(child));
            }

        private:
            IDeSerialize& m_target;
        } forward(object);
        return m_stream.ReadObject(name, forward);
    }
    bool ReadData(const char* name, void*& data, std::size_t& size) const override {
        return m_stream.ReadData(name, data, size);
    }
    bool ReadDataWithIntSize(const char* name, void*& data, int& size) const override {
        return m_stream.ReadDataWithIntSize(name, data, size);
    }
    bool ReadString(const char* name, char*& text) const override {
        return m_stream.ReadString(name, text);
    }
    bool ReadDouble(const char* name, double& value) const override {
        return m_stream.ReadDouble(name, value);
    }
    bool ReadFloat(const char* name, float& value) const override {
        return m_stream.ReadFloat(name, value);
    }
    bool ReadInt64(const char* name, std::int64_t& value) const override {
        return m_stream.ReadInt64(name, value);
    }
    bool ReadInt(const char* name, int& value) const override {
        return m_stream.ReadInt(name, value);
    }
    bool ReadBool(const char* name, bool& value) const override {
        return m_stream.ReadBool(name, value);
    }
    bool ReadDataIntoBuffer(const char* name, void* buffer, std::size_t& size) const override {
        return m_stream.ReadDataIntoBuffer(name, buffer, size);
    }
    const Containers::IConstNamedAttributes* GetMetadata() const override {
        return m_stream.GetMetadata();
    }

private:
    const IReadDataStream& m_stream;
};

} // namespace Tovik::Serialization
