/*
 * Reads and writes framework values as entries of a script dictionary. Typed reads take a
 * primitive entry directly and otherwise parse a text entry, while binary data passes through
 * Base64. Nested objects recurse: a child stream is built over the nested dictionary, the object
 * serialises itself through it, and the handle is released afterwards. Type ids are looked up once
 * at construction, and an id that is not positive turns the text and nested-object paths into
 * failures or no-ops. Metadata is built on first request and kept by the root stream, so its
 * pointer must not outlive that stream.
 */
#include "scripting/streams/ASDictionaryDataStream.h"

#include "core/text/NamedAttributes.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/ScriptLimits.h"
#include "serialization/Base64.h"
#include "serialization/Serialize.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptdictionary.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <locale>
#include <memory>
#include <sstream>
#include <string>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

namespace {

const char* const kMetadataEntry = "[@METADATA]";

// A null entry name counts as the empty one, as the single-value holders write it.
std::string DictionaryKey(const char* name) {
    // Building a std::string from a null pointer is undefined, so null is replaced before it
    // reaches the dictionary.
    return name ? std::string(name) : std::string();
}

// The text is the stream's own, never the script's: the dictionary copies into it with the
// script's string assignment, which counts a script's string to the skin while a script runs, so
// the count is given back at once (the native copy goes without telling anyone).
bool GetDictionaryText(const CScriptDictionary& dictionary, int stringTypeId, const char* name,
                       std::string& text) {
    // The id test comes first because the constructor leaves -1 when there is no engine. A missing
    // entry or one that is no string leaves the text empty and gives false.
    const bool read = stringTypeId > 0 && dictionary.Get(DictionaryKey(name), &text, stringTypeId);
    ForgetScriptString(text);
    return read;
}

// A handle the caller releases; null when the entry is missing, no dictionary or null.
CScriptDictionary* GetDictionaryHandle(const CScriptDictionary& dictionary, int dictionaryTypeId,
                                       const char* name) {
    // Starts as null so that an entry holding a null handle, for which Get can succeed, also ends
    // up as null for the caller.
    CScriptDictionary* handle = nullptr;
    if (dictionaryTypeId <= 0 || !dictionary.Get(DictionaryKey(name), &handle, dictionaryTypeId))
        return nullptr;
    return handle;
}

// The add-on's typed gets convert between numbers and bools, but they also answer a bool for any
// object (true when it is not null): a text entry would read as true whatever it says. Texts go
// to the parser instead.
bool HoldsPrimitive(const CScriptDictionary& dictionary, const std::string& key) {
    return dictionary.Exists(key) && !(dictionary.GetTypeId(key) & asTYPEID_MASK_OBJECT);
}

// Formatted extraction in the classic locale: leading blanks skipped, trailing characters
// ignored, bools only as 0 or 1. The target changes only on success.
template <class T>
bool ParseNumber(const std::string& text, T& value) {
    std::istringstream input(text);
    input.imbue(std::locale::classic());
    // Extraction stores 0 or a limit in its target on failure, so it works on a local and the
    // caller's value survives. For example "12abc" gives 12, "3.7" read as an integer gives 3, and
    // "true" read as a bool fails.
    T parsed{};
    input >> std::noboolalpha >> parsed;
    if (input.fail() || input.bad())
        return false;
    value = parsed;
    return true;
}

// A double beyond the float range becomes the infinity of its sign instead of an undefined
// conversion.
float NarrowToFloat(double value) {
    // NaN and the infinities skip this branch and convert as they are. 1e39 is finite but above
    // FLT_MAX, so it becomes positive infinity, and -1e39 negative infinity.
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
        return value > 0 ? HUGE_VALF : -HUGE_VALF;
    return static_cast<float>(value);
}

// Text that decodes: empty, or a length the decoder accepts (a multiple of four).
bool IsDecodable(const std::string& text) {
    // Length 0 passes and stands for zero bytes; "abc" has length 3 and is refused before the
    // decoder sees it. Only the length is tested, so the decoder's own null result must still be
    // checked.
    return text.size() % 4 == 0;
}

} // namespace

CASDictionaryStreamState::CASDictionaryStreamState(asIScriptEngine* engine,
                                                   CScriptDictionary* dictionary)
    : m_engine(engine)
    , m_dictionary(dictionary)
    , m_stringTypeId(engine ? engine->GetTypeIdByDecl("string") : -1)
    , m_dictionaryTypeId(engine ? engine->GetTypeIdByDecl("dictionary@") : -1) {}

CASDictionaryStreamState::~CASDictionaryStreamState() {
    // The attributes were released from a unique_ptr into this raw pointer, so this is their one
    // owner. The header only forward-declares their class, which is why the deletion has to stay
    // here, where the type is complete.
    delete m_metadata;
}

// Turns the metadata dictionary into named attributes, taking only its string entries and skipping
// the others. The result is a snapshot: once cached, later script changes to the entry are not
// seen. A failed lookup is not cached, so an entry added later can still be found.
const Containers::IConstNamedAttributes* CASDictionaryStreamState::GetOwnMetadata() const {
    if (m_metadata)
        return m_metadata;
    if (!m_dictionary)
        return nullptr;
    CScriptDictionary* entries =
        GetDictionaryHandle(*m_dictionary, m_dictionaryTypeId, kMetadataEntry);
    if (!entries)
        return nullptr;
    // GetKeys hands over a new array with a reference of its own, so both it and the entries
    // handle need a release on the way out.
    CScriptArray* keys = entries->GetKeys();
    if (!keys) {
        entries->Release();
        return nullptr;
    }
    auto attributes = std::make_unique<Containers::CNamedAttributes>();
    for (asUINT i = 0; i < keys->GetSize(); ++i) {
        const auto& key = *static_cast<const std::string*>(keys->At(i));
        std::string value;
        if (GetDictionaryText(*entries, m_stringTypeId, key.c_str(), value))
            attributes->SetAttribute(key.c_str(), value.c_str());
    }
    keys->Release();
    entries->Release();
    m_metadata = attributes.release();
    return m_metadata;
}

// ---- read stream

CASDictionaryReadDataStream::CASDictionaryReadDataStream(asIScriptEngine* engine,
                                                         CScriptDictionary* dictionary,
                                                         const CASDictionaryReadDataStream* root)
    : CASDictionaryReadDataStream(engine, dictionary, root, 0) {}

// The outermost stream starts at depth 0 and is its own root; ReadObject uses this constructor to
// pass the root on and count one level more.
CASDictionaryReadDataStream::CASDictionaryReadDataStream(asIScriptEngine* engine,
                                                         CScriptDictionary* dictionary,
                                                         const CASDictionaryReadDataStream* root,
                                                         int depth)
    : CASDictionaryStreamState(engine, dictionary)
    , m_root(root ? root : this)
    , m_depth(depth) {}

bool CASDictionaryReadDataStream::IsIncremental() const {
    return false;
}

bool CASDictionaryReadDataStream::ReadObject(const char* name,
                                             Serialization::IDeSerialize& object) const {
    // A dictionary that contains itself would otherwise recurse without end. The outermost stream
    // has depth 0, so the deepest stream that can exist has depth kMaxScriptDataNesting, and it
    // refuses to open another.
    if (!m_dictionary || m_depth >= kMaxScriptDataNesting)
        return false;
    CScriptDictionary* nested = GetDictionaryHandle(*m_dictionary, m_dictionaryTypeId, name);
    if (!nested)
        return false;
    // The inner scope destroys the child stream before the handle is released, because the stream
    // only borrows the dictionary.
    bool result;
    {
        const CASDictionaryReadDataStream stream(m_engine, nested, m_root, m_depth + 1);
        result = object.DeSerialize(stream);
    }
    nested->Release();
    return result;
}

bool CASDictionaryReadDataStream::ReadData(const char* name, void*& data, std::size_t& size) const {
    std::string text;
    if (!m_dictionary || !GetDictionaryText(*m_dictionary, m_stringTypeId, name, text) ||
        !IsDecodable(text))
        return false;
    std::size_t decodedSize = 0;
    void* decoded = Serialization::DecodeBase64(text.c_str(), decodedSize);
    if (!decoded)
        return false;
    // The outputs are set only here, after decoding succeeded, so a failed read leaves the
    // caller's pointer and size alone. The decoded block passes to the caller.
    data = decoded;
    size = decodedSize;
    return true;
}

bool CASDictionaryReadDataStream::ReadDataWithIntSize(const char* name, void*& data,
                                                      int& size) const {
    std::string text;
    if (!m_dictionary || !GetDictionaryText(*m_dictionary, m_stringTypeId, name, text) ||
        !IsDecodable(text))
        return false;
    int decodedSize = 0;
    void* decoded = Serialization::DecodeBase64WithIntSize(text.c_str(), decodedSize);
    if (!decoded)
        return false;
    data = decoded;
    size = decodedSize;
    return true;
}

bool CASDictionaryReadDataStream::ReadString(const char* name, char*& text) const {
    std::string value;
    if (!m_dictionary || !GetDictionaryText(*m_dictionary, m_stringTypeId, name, value))
        return false;
    // The caller receives the array and must free it with delete[]. The extra byte is the
    // terminator: "abc" takes 4 bytes.
    text = new char[value.size() + 1];
    std::memcpy(text, value.c_str(), value.size() + 1);
    return true;
}

bool CASDictionaryReadDataStream::ReadDouble(const char* name, double& value) const {
    if (!m_dictionary)
        return false;
    const std::string key = DictionaryKey(name);
    // The primitive test must come before Get, which would also accept objects. When it fails, the
    // entry is tried as text, so both 2.5 and "2.5" read as 2.5.
    if (HoldsPrimitive(*m_dictionary, key) && m_dictionary->Get(key, value))
        return true;
    std::string text;
    return GetDictionaryText(*m_dictionary, m_stringTypeId, name, text) && ParseNumber(text, value);
}

bool CASDictionaryReadDataStream::ReadFloat(const char* name, float& value) const {
    double wide = value;
    // Going through ReadDouble accepts the same typed and text entries; the text "1e39" therefore
    // parses as a double and is then narrowed to infinity.
    if (ReadDouble(name, wide)) {
        value = NarrowToFloat(wide);
        return true;
    }
    std::string text;
    return m_dictionary && GetDictionaryText(*m_dictionary, m_stringTypeId, name, text) &&
           ParseNumber(text, value);
}

bool CASDictionaryReadDataStream::ReadInt64(const char* name, std::int64_t& value) const {
    if (!m_dictionary)
        return false;
    // The add-on's Get takes a reference to asINT64, which need not be the same type as
    // std::int64_t, hence the separate variable.
    asINT64 number = value;
    const std::string key = DictionaryKey(name);
    if (HoldsPrimitive(*m_dictionary, key) && m_dictionary->Get(key, number)) {
        value = number;
        return true;
    }
    std::string text;
    return GetDictionaryText(*m_dictionary, m_stringTypeId, name, text) && ParseNumber(text, value);
}

bool CASDictionaryReadDataStream::ReadInt(const char* name, int& value) const {
    std::int64_t wide = value;
    if (ReadInt64(name, wide)) {
        // Keeps the low 32 bits, so a wide value wraps instead of failing: 4294967295 reads as -1
        // and 4294967297 as 1.
        value = static_cast<int>(static_cast<std::uint32_t>(wide));
        return true;
    }
    std::string text;
    return m_dictionary && GetDictionaryText(*m_dictionary, m_stringTypeId, name, text) &&
           ParseNumber(text, value);
}

bool CASDictionaryReadDataStream::ReadBool(const char* name, bool& value) const {
    if (!m_dictionary)
        return false;
    bool flag = value;
    const std::string key = DictionaryKey(name);
    // A bool has no typed overload here, so the generic Get is given the address and the bool type
    // id. In the text path only "0" and "1" succeed; "2" fails and leaves the value unchanged.
    if (HoldsPrimitive(*m_dictionary, key) && m_dictionary->Get(key, &flag, asTYPEID_BOOL)) {
        value = flag;
        return true;
    }
    std::string text;
    return GetDictionaryText(*m_dictionary, m_stringTypeId, name, text) && ParseNumber(text, value);
}

bool CASDictionaryReadDataStream::ReadDataIntoBuffer(const char* name, void* buffer,
                                                     std::size_t& size) const {
    std::string text;
    if (!m_dictionary || !GetDictionaryText(*m_dictionary, m_stringTypeId, name, text) ||
        !IsDecodable(text))
        return false;
    // The caller owns the buffer. A missing or undecodable text has returned by now, with buffer
    // and size untouched.
    return Serialization::DecodeBase64IntoSizedBuffer(text.c_str(), buffer, size);
}

const Containers::IConstNamedAttributes* CASDictionaryReadDataStream::GetMetadata() const {
    // The root points to itself, which ends the delegation and keeps a single cache for the whole
    // tree of nested streams.
    return m_root != this ? m_root->GetMetadata() : GetOwnMetadata();
}

// ---- write stream

CASDictionaryWriteDataStream::CASDictionaryWriteDataStream(asIScriptEngine* engine,
                                                           CScriptDictionary* dictionary,
                                                           const CASDictionaryWriteDataStream* root)
    : CASDictionaryStreamState(engine, dictionary)
    , m_root(root ? root : this) {}

bool CASDictionaryWriteDataStream::WriteObject(const char* name,
                                               const Serialization::ISerialize& object) {
    if (!m_engine || !m_dictionary || m_dictionaryTypeId <= 0)
        return false;
    CScriptDictionary* nested = CScriptDictionary::Create(m_engine);
    if (!nested)
        return false;
    bool result;
    {
        // The null root makes the nested stream look for metadata in its own dictionary, unlike
        // the read stream, which passes its root on.
        CASDictionaryWriteDataStream stream(m_engine, nested, nullptr);
        result = object.Serialize(stream);
    }
    // Set takes a reference of its own for the handle, so the release below drops only the one
    // from Create. After a failed serialisation that release frees the nested dictionary, and an
    // earlier entry of this name stays as it was.
    if (result)
        m_dictionary->Set(DictionaryKey(name), &nested, m_dictionaryTypeId);
    nested->Release();
    return result;
}

void CASDictionaryWriteDataStream::WriteText(const char* name, const char* text) {
    if (!m_dictionary || m_stringTypeId <= 0)
        return;
    // Set copies from the address of a string object, so the text needs a local std::string, which
    // may go once the call returns.
    std::string value(text ? text : "");
    m_dictionary->Set(DictionaryKey(name), &value, m_stringTypeId);
}

bool CASDictionaryWriteDataStream::WriteData(const char* name, const void* data, std::size_t size) {
    // The encoder's array is owned here and freed on return; the dictionary keeps its own copy of
    // the text.
    std::unique_ptr<char[]> text(Serialization::EncodeBase64(data, size));
    WriteText(name, text.get());
    return true;
}

bool CASDictionaryWriteDataStream::WriteString(const char* name, const char* text) {
    WriteText(name, text);
    return true;
}

bool CASDictionaryWriteDataStream::WriteDouble(const char* name, const double& value) {
    // Without a dictionary nothing is stored, yet the answer is still true.
    if (m_dictionary)
        m_dictionary->Set(DictionaryKey(name), value);
    return true;
}

bool CASDictionaryWriteDataStream::WriteFloat(const char* name, const float& value) {
    // Widening is exact, so ReadFloat narrows the stored double back to the same float.
    const double wide = value;
    return WriteDouble(name, wide);
}

bool CASDictionaryWriteDataStream::WriteInt64(const char* name, const std::int64_t& value) {
    if (m_dictionary) {
        const asINT64 number = value;
        m_dictionary->Set(DictionaryKey(name), number);
    }
    return true;
}

bool CASDictionaryWriteDataStream::WriteInt(const char* name, const int& value) {
    const std::int64_t wide = value;
    return WriteInt64(name, wide);
}

bool CASDictionaryWriteDataStream::WriteBool(const char* name, const bool& value) {
    if (m_dictionary) {
        // Stored under the bool type id, so that scripts find a bool in the entry and not a
        // number.
        bool flag = value;
        m_dictionary->Set(DictionaryKey(name), &flag, asTYPEID_BOOL);
    }
    return true;
}

const Containers::IConstNamedAttributes* CASDictionaryWriteDataStream::GetMetadata() const {
    return m_root != this ? m_root->GetMetadata() : GetOwnMetadata();
}

} // namespace Tovik::AngelScriptEngine
