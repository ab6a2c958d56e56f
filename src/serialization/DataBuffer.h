#pragma once

#include "serialization/DataStream.h"
#include "serialization/Serialize.h"
#include "serialization/TypedValue.h"

#include <cstddef>
#include <cstdint>

namespace Tovik::Serialization {

// One typed value: nothing, a nested memory data object, a bool, an int, a float, a double, a
// text, a block of bytes or a 64-bit integer. It is the value of every entry of a memory data
// object, whose named reads and writes land on the unnamed ones here. A buffer answers only for
// its own type: there is no conversion between types.
//
// Two written forms: Serialize writes the self-describing pair "type" (the type's name) and
// "value", which is how a memory data object stores its entries in any other stream; WriteTo
// writes the value under a name with the write operation of its type (plain form, used to copy).
//
// Ownership: the buffer owns its value (bytes, text or nested object) and frees it when it is
// replaced or destroyed. The metadata is borrowed and handed to nested objects it creates.
// Threads: belongs to the thread that owns its memory data object; allocates, so not for the
// audio thread.
class CDataBuffer : public virtual IReadWriteDataHolder, public virtual ISerializable {
public:
    static constexpr const char* ClassGUID = "{E39EF26D-BED5-40a7-8E3F-F563B4FC5CCE}";
    // The registry creates the buffer as itself.
    static constexpr const char* InterfaceGUID = ClassGUID;

    // Type None. Callers pass size 0; a non-zero size reserves that many bytes, still of type None.
    explicit CDataBuffer(std::size_t size = 0,
                         const Containers::IConstNamedAttributes* metadata = nullptr);
    ~CDataBuffer() override;

    CDataBuffer(const CDataBuffer&) = delete;
    CDataBuffer& operator=(const CDataBuffer&) = delete;

    // IReadDataHolder: true with the value only when the buffer holds that type.
    bool IsIncremental() const override;
    bool ReadObject(IDeSerialize& object) const override;
    // An empty block gives null and 0.
    bool ReadData(void*& data, std::size_t& size) const override;
    bool ReadDataWithIntSize(void*& data, int& size) const override;
    // A String without text gives null.
    bool ReadString(char*& text) const override;
    bool ReadDouble(double& value) const override;
    bool ReadFloat(float& value) const override;
    bool ReadInt64(std::int64_t& value) const override;
    bool ReadInt(int& value) const override;
    bool ReadBool(bool& value) const override;
    const Containers::IConstNamedAttributes* GetMetadata() const override;

    // IWriteDataHolder: each replaces the value and its type.
    // Writes into the nested object when the buffer holds one already (its other entries stay);
    // reports success whatever the object's Serialize returned, since the entries it did write
    // are kept.
    bool WriteObject(const ISerialize& object) override;
    // Null data with a non-zero size is refused (false, value freed).
    bool WriteData(const void* data, std::size_t size) override;
    // A null text is stored as a String without text.
    bool WriteString(const char* text) override;
    bool WriteDouble(const double& value) override;
    bool WriteFloat(const float& value) override;
    bool WriteInt64(const std::int64_t& value) override;
    bool WriteInt(const int& value) override;
    bool WriteBool(const bool& value) override;

    // The self-describing form ("type" and "value").
    bool Serialize(IWriteDataStream& stream) const override;
    bool DeSerialize(const IReadDataStream& stream) override;

    // Bytes only. A null buffer asks for the size; a buffer smaller than the value gets nothing
    // and the size needed.
    virtual bool ReadDataIntoBuffer(void* buffer, std::size_t& size) const;
    // Comparisons used to share unchanged values: true when the buffer holds that type and an
    // equal value. Two NaNs are equal; a NaN never equals a number. Two empty blocks are equal.
    virtual bool IsEqualData(const void* data, std::size_t size) const;
    virtual bool IsEqualString(const char* text) const;
    virtual bool IsEqualDouble(const double& value) const;
    virtual bool IsEqualFloat(const float& value) const;
    virtual bool IsEqualInt64(const std::int64_t& value) const;
    virtual bool IsEqualInt(const int& value) const;
    virtual bool IsEqualBool(const bool& value) const;
    virtual const char* GetClassGUID() const;
    // Writes the value under the name with the write operation of its type (objects in the
    // plain form of CMemDataObjectWriter). Fails without writing for type None and for a value
    // without storage other than Bytes (a String without text).
    virtual bool WriteTo(IWriteDataStream& stream, const char* name) const;

private:
    bool m_incremental = false;
    // Type codes and names: None, Object, Bool, Int32, Float32, Float64, String, Bytes, Int64.
    Detail::TTypedValue<CMemDataObject> m_value;
    const Containers::IConstNamedAttributes* m_metadata;
};

} // namespace Tovik::Serialization
