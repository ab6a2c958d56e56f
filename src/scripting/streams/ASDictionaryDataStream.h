#pragma once

#include "serialization/DataStream.h"

namespace AngelScript {
class asIScriptEngine;
class CScriptDictionary;
} // namespace AngelScript

namespace Tovik::Containers {
class CNamedAttributes;
}

namespace Tovik::AngelScriptEngine {

// What both dictionary streams share: the engine and dictionary of the calling script (neither
// owned; the caller holds its reference to the dictionary for the stream's life), the metadata
// read from the dictionary's "[@METADATA]" entry once it was asked for, and the engine's type ids
// of "string" and "dictionary@".
class CASDictionaryStreamState {
public:
    CASDictionaryStreamState(const CASDictionaryStreamState&) = delete;
    CASDictionaryStreamState& operator=(const CASDictionaryStreamState&) = delete;

protected:
    CASDictionaryStreamState(AngelScript::asIScriptEngine* engine,
                             AngelScript::CScriptDictionary* dictionary);
    ~CASDictionaryStreamState();

    // The metadata of a root stream: cached once found; null while the entry is missing or null.
    const Containers::IConstNamedAttributes* GetOwnMetadata() const;

    AngelScript::asIScriptEngine* m_engine;
    AngelScript::CScriptDictionary* m_dictionary;
    mutable Containers::CNamedAttributes* m_metadata = nullptr;
    int m_stringTypeId;
    int m_dictionaryTypeId;
};

// A framework read stream over a script dictionary: every named entry is one key; numbers and
// bools are typed values (or texts that parse as such), strings are "string" values, binary data
// is Base64 text and nested objects are "dictionary@" handles. Not incremental. Nested streams
// answer metadata from the outermost stream. Scripts own the dictionaries, which may hold
// themselves: nesting deeper than kMaxScriptDataNesting is refused. No script exception is ever
// raised. One thread: the one running the calling script.
class CASDictionaryReadDataStream : public CASDictionaryStreamState,
                                    public virtual Serialization::IReadDataStream {
public:
    CASDictionaryReadDataStream(AngelScript::asIScriptEngine* engine,
                                AngelScript::CScriptDictionary* dictionary,
                                const CASDictionaryReadDataStream* root);

    bool IsIncremental() const override;
    bool ReadObject(const char* name, Serialization::IDeSerialize& object) const override;
    // Empty text is zero bytes; a non-empty text the decoder gives no block for (a length that
    // is no multiple of four) fails and hands out nothing.
    bool ReadData(const char* name, void*& data, std::size_t& size) const override;
    bool ReadDataWithIntSize(const char* name, void*& data, int& size) const override;
    bool ReadString(const char* name, char*& text) const override;
    bool ReadDouble(const char* name, double& value) const override;
    bool ReadFloat(const char* name, float& value) const override;
    bool ReadInt64(const char* name, std::int64_t& value) const override;
    bool ReadInt(const char* name, int& value) const override;
    bool ReadBool(const char* name, bool& value) const override;
    bool ReadDataIntoBuffer(const char* name, void* buffer, std::size_t& size) const override;
    const Containers::IConstNamedAttributes* GetMetadata() const override;

private:
    CASDictionaryReadDataStream(AngelScript::asIScriptEngine* engine,
                                AngelScript::CScriptDictionary* dictionary,
                                const CASDictionaryReadDataStream* root, int depth);

    const CASDictionaryReadDataStream* m_root;
    int m_depth;
};

// A framework write stream over a script dictionary, in the encoding of the read stream. Every
// write replaces the entry of its name. A nested stream is its own root.
class CASDictionaryWriteDataStream : public CASDictionaryStreamState,
                                     public virtual Serialization::IWriteDataStream {
public:
    CASDictionaryWriteDataStream(AngelScript::asIScriptEngine* engine,
                                 AngelScript::CScriptDictionary* dictionary,
                                 const CASDictionaryWriteDataStream* root);

    // Stores the nested dictionary only when the object's serializer succeeded.
    bool WriteObject(const char* name, const Serialization::ISerialize& object) override;
    bool WriteData(const char* name, const void* data, std::size_t size) override;
    // A null text is written as the empty string.
    bool WriteString(const char* name, const char* text) override;
    bool WriteDouble(const char* name, const double& value) override;
    bool WriteFloat(const char* name, const float& value) override;
    bool WriteInt64(const char* name, const std::int64_t& value) override;
    bool WriteInt(const char* name, const int& value) override;
    bool WriteBool(const char* name, const bool& value) override;
    const Containers::IConstNamedAttributes* GetMetadata() const override;

private:
    void WriteText(const char* name, const char* text);

    const CASDictionaryWriteDataStream* m_root;
};

} // namespace Tovik::AngelScriptEngine
