#pragma once

#include "serialization/Forward.h"

#include <cstddef>
#include <cstdint>

namespace Tovik::Serialization {

// Data streams: a tree of named entries, each holding one typed value (int, 64-bit integer,
// float, double, bool, text, bytes) or a nested object, which is a stream again. Objects write
// themselves into an IWriteDataStream and read themselves back from an IReadDataStream without
// knowing the storage behind it (XML document, memory data object, incremental state, ...).
//
// Conventions every implementation keeps:
// - Names are zero-terminated UTF-8 strings compared byte by byte. Writing a name that exists
//   replaces the entry, whatever its type.
// - Texts from ReadString and blocks from ReadData are new[] arrays that the caller frees with
//   delete[]. A read that fails leaves its outputs untouched.
// - A read fails when the entry is missing or does not hold the requested type; streams convert
//   between types only where their own documentation says so.
// - GetMetadata returns attributes that the stream's owner attaches for context (not owned by
//   the stream, may be null); nested streams pass the same pointer on.
// Threads: a stream belongs to one thread at a time; callers that share one provide the lock.

class IReadDataStream {
public:
    // True when the stream holds only changes: readers keep the current value of every missing
    // entry instead of treating it as an error.
    virtual bool IsIncremental() const = 0;
    // Lets the object read itself from the child stream of that name.
    virtual bool ReadObject(const char* name, IDeSerialize& object) const = 0;
    virtual bool ReadData(const char* name, void*& data, std::size_t& size) const = 0;
    virtual bool ReadDataWithIntSize(const char* name, void*& data, int& size) const = 0;
    virtual bool ReadString(const char* name, char*& text) const = 0;
    virtual bool ReadDouble(const char* name, double& value) const = 0;
    virtual bool ReadFloat(const char* name, float& value) const = 0;
    virtual bool ReadInt64(const char* name, std::int64_t& value) const = 0;
    virtual bool ReadInt(const char* name, int& value) const = 0;
    virtual bool ReadBool(const char* name, bool& value) const = 0;
    // With a null buffer: sets size to the byte count. With a buffer: fails and sets size to the
    // byte count when size is too small; otherwise copies the bytes and sets size.
    virtual bool ReadDataIntoBuffer(const char* name, void* buffer, std::size_t& size) const = 0;
    virtual const Containers::IConstNamedAttributes* GetMetadata() const = 0;
    virtual ~IReadDataStream() = default;
};

class IWriteDataStream {
public:
    // Creates the child stream of that name and lets the object write into it.
    virtual bool WriteObject(const char* name, const ISerialize& object) = 0;
    // The stream stores copies of the values it is given.
    virtual bool WriteData(const char* name, const void* data, std::size_t size) = 0;
    virtual bool WriteString(const char* name, const char* text) = 0;
    virtual bool WriteDouble(const char* name, const double& value) = 0;
    virtual bool WriteFloat(const char* name, const float& value) = 0;
    virtual bool WriteInt64(const char* name, const std::int64_t& value) = 0;
    virtual bool WriteInt(const char* name, const int& value) = 0;
    virtual bool WriteBool(const char* name, const bool& value) = 0;
    virtual const Containers::IConstNamedAttributes* GetMetadata() const = 0;
    virtual ~IWriteDataStream() = default;
};

class IReadWriteDataStream : public virtual IReadDataStream, public virtual IWriteDataStream {};

// The reader of one unnamed value: the operations of IReadDataStream without the name.
class IReadDataHolder {
public:
    virtual bool IsIncremental() const = 0;
    virtual bool ReadObject(IDeSerialize& object) const = 0;
    virtual bool ReadData(void*& data, std::size_t& size) const = 0;
    virtual bool ReadDataWithIntSize(void*& data, int& size) const = 0;
    virtual bool ReadString(char*& text) const = 0;
    virtual bool ReadDouble(double& value) const = 0;
    virtual bool ReadFloat(float& value) const = 0;
    virtual bool ReadInt64(std::int64_t& value) const = 0;
    virtual bool ReadInt(int& value) const = 0;
    virtual bool ReadBool(bool& value) const = 0;
    virtual const Containers::IConstNamedAttributes* GetMetadata() const = 0;
    virtual ~IReadDataHolder() = default;
};

// The writer of one unnamed value: the operations of IWriteDataStream without the name.
class IWriteDataHolder {
public:
    virtual bool WriteObject(const ISerialize& object) = 0;
    virtual bool WriteData(const void* data, std::size_t size) = 0;
    virtual bool WriteString(const char* text) = 0;
    virtual bool WriteDouble(const double& value) = 0;
    virtual bool WriteFloat(const float& value) = 0;
    virtual bool WriteInt64(const std::int64_t& value) = 0;
    virtual bool WriteInt(const int& value) = 0;
    virtual bool WriteBool(const bool& value) = 0;
    virtual ~IWriteDataHolder() = default;
};

class IReadWriteDataHolder : public virtual IReadDataHolder, public virtual IWriteDataHolder {};

} // namespace Tovik::Serialization
