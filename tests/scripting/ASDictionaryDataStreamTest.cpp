/*
 * Exercises the streams that serialize into a script dictionary and read back out of it: numbers,
 * text, binary blocks, nested objects and metadata. The fixture owns an engine and one
 * reference-counted dictionary; a test fills that dictionary directly or through a write stream,
 * then reads it through a read stream over the same dictionary. Nested objects become nested
 * dictionaries, so two small serializable helpers drive the recursion, one for round trips and one
 * for cyclic data. Text and blocks that a read hands out belong to the caller, who frees them with
 * delete[].
 */
#include "scripting/streams/ASDictionaryDataStream.h"

#include "core/text/NamedAttributes.h"
#include "scripting/engine/ASEngine.h"
#include "serialization/Serialize.h"

#include <angelscript.h>
#include <angelscript/scriptdictionary.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace Tovik::AngelScriptEngine {
namespace {

using namespace AngelScript;

class ASDictionaryDataStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_wrapper.Init(nullptr, false, false));
        m_engine = m_wrapper.GetScriptEngine();
        m_dictionary = CScriptDictionary::Create(m_engine);
        m_stringTypeId = m_engine->GetTypeIdByDecl("string");
        m_dictionaryTypeId = m_engine->GetTypeIdByDecl("dictionary@");
    }
    // The dictionary is released here because the engine it was created from is a member and is
    // destroyed only after TearDown.
    void TearDown() override { m_dictionary->Release(); }

    void SetText(CScriptDictionary& dictionary, const char* key, const std::string& text) {
        // Set takes a pointer to mutable data, so the constant text is copied to a local first;
        // the dictionary then keeps its own copy.
        std::string value = text;
        dictionary.Set(key, &value, m_stringTypeId);
    }
    void SetText(const char* key, const std::string& text) { SetText(*m_dictionary, key, text); }
    void SetHandle(CScriptDictionary& dictionary, const char* key, CScriptDictionary* handle) {
        // For a handle type, Set expects the address of the pointer, not the pointer itself. The
        // dictionary adds its own reference, so the caller still has to release the one it holds.
        dictionary.Set(key, &handle, m_dictionaryTypeId);
    }
    std::string GetText(const char* key) {
        // The marker survives when the key is missing or its value is not text, which keeps both
        // apart from an empty string.
        std::string text = "<none>";
        m_dictionary->Get(key, &text, m_stringTypeId);
        return text;
    }

    CASEngine m_wrapper;
    asIScriptEngine* m_engine = nullptr;
    CScriptDictionary* m_dictionary = nullptr;
    int m_stringTypeId = 0;
    int m_dictionaryTypeId = 0;
};

// One entry as the dictionary holds it, read by one of the number reads.
struct SNumberCase {
    const char* label;
    // The string type id is passed in because it is known only once the engine runs; the numeric
    // stores ignore it.
    std::function<void(CScriptDictionary&, int stringTypeId)> store;
    // Picks the read in the loop below; a name other than the first four falls through to the bool
    // read.
    const char* read; // "double", "float", "int64", "int", "bool"
    bool ok;
    double expected;
};

TEST_F(ASDictionaryDataStreamTest, NumberReadsFollowTypedValuesThenParsedText) {
    auto text = [](const char* value) {
        return [value](CScriptDictionary& d, int stringTypeId) {
            std::string s = value;
            d.Set("v", &s, stringTypeId);
        };
    };
    // The asINT64 parameter selects the overload that stores an integer entry, where the lambda
    // below stores a double.
    auto integer = [](asINT64 value) {
        return [value](CScriptDictionary& d, int) {
            d.Set("v", value);
        };
    };
    auto real = [](double value) {
        return [value](CScriptDictionary& d, int) {
            d.Set("v", value);
        };
    };
    auto nothing = [](CScriptDictionary&, int) {
    };
    // Text is parsed from its start and trailing characters are ignored, so 2.5abc gives 2.5 and
    // 12x gives 12, while abc has no number and fails. As a bool only the texts 0 and 1 are
    // accepted here; 2 and true are refused. An int read keeps the low 32 bits: 3000000000 -
    // 4294967296 = -1294967296. A double too large for a float still succeeds and reads as
    // infinity.
    const SNumberCase cases[] = {
        {"double", real(2.5), "double", true, 2.5},
        {"text 2.5", text("2.5"), "double", true, 2.5},
        {"text 2.5abc", text("2.5abc"), "double", true, 2.5},
        {"text abc", text("abc"), "double", false, 0},
        {"blank-led text", text("  -4"), "int64", true, -4},
        {"integer as double", integer(3), "double", true, 3},
        {"missing", nothing, "double", false, 0},
        {"low 32 bits", integer(3000000000ll), "int", true, -1294967296.0},
        {"text int", text("12x"), "int", true, 12},
        {"double as int64", real(7.0), "int64", true, 7},
        {"text true", text("true"), "bool", false, 0},
        {"text 1", text("1"), "bool", true, 1},
        {"text 2", text("2"), "bool", false, 0},
        {"text 0", text("0"), "bool", true, 0},
        {"integer 0 as bool", integer(0), "bool", true, 0},
        {"float", real(0.25), "float", true, 0.25},
        {"float text", text("1.5"), "float", true, 1.5},
        {"double beyond float", real(1e300), "float", true, HUGE_VAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this the missing case would find the entry of the case before it.
        m_dictionary->DeleteAll();
        c.store(*m_dictionary, m_stringTypeId);
        CASDictionaryReadDataStream stream(m_engine, m_dictionary, nullptr);
        const std::string read = c.read;
        bool ok = false;
        double value = 0;
        if (read == "double") {
            ok = stream.ReadDouble("v", value);
        } else if (read == "float") {
            float f = 0;
            ok = stream.ReadFloat("v", f);
            // Widening to double loses nothing, and 0.25 and 1.5 are exact as floats, so the
            // comparison below can be exact.
            value = f;
        } else if (read == "int64") {
            std::int64_t i = 0;
            ok = stream.ReadInt64("v", i);
            value = static_cast<double>(i);
        } else if (read == "int") {
            int i = 0;
            ok = stream.ReadInt("v", i);
            value = i;
        } else {
            bool b = false;
            ok = stream.ReadBool("v", b);
            value = b;
        }
        EXPECT_EQ(ok, c.ok);
        // The value is compared only after a successful read; a refused one is checked for its
        // result alone.
        if (c.ok) {
            EXPECT_EQ(value, c.expected);
        }
    }
}

TEST_F(ASDictionaryDataStreamTest, WritesStoreTypedEntriesThatReadBack) {
    CASDictionaryWriteDataStream writer(m_engine, m_dictionary, nullptr);
    const double third = 1.0 / 3.0;
    // The zero byte shows that the length is carried separately and does not end at a terminator.
    // In Base64, 00 01 FE becomes AAH+ and FF 78 becomes /3g=, so both special characters and the
    // padding are covered.
    const unsigned char bytes[] = {0, 1, 254, 255, 'x'};
    EXPECT_TRUE(writer.WriteDouble("d", third));
    EXPECT_TRUE(writer.WriteFloat("f", 0.1f));
    EXPECT_TRUE(writer.WriteInt("i", -5));
    EXPECT_TRUE(writer.WriteInt64("l", 1ll << 40));
    EXPECT_TRUE(writer.WriteBool("b", true));
    EXPECT_TRUE(writer.WriteString("s", "text"));
    EXPECT_TRUE(writer.WriteString("null", nullptr));
    EXPECT_TRUE(writer.WriteData("bin", bytes, sizeof bytes));
    // A second write under the same key replaces the first without an error.
    EXPECT_TRUE(writer.WriteString("s", "replaced"));

    EXPECT_EQ(m_dictionary->GetTypeId("d"), asTYPEID_DOUBLE);
    // The int was widened on writing: the entry is a 64-bit integer, and ReadInt narrows it again
    // below.
    EXPECT_EQ(m_dictionary->GetTypeId("i"), asTYPEID_INT64);
    EXPECT_EQ(m_dictionary->GetTypeId("b"), asTYPEID_BOOL);
    double stored = 0;
    ASSERT_TRUE(m_dictionary->Get("f", stored));
    // The float is stored as its exact widened value, about 0.10000000149, and is not rounded back
    // to the double 0.1.
    EXPECT_EQ(stored, static_cast<double>(0.1f));
    EXPECT_NE(stored, 0.1);
    // A null string is stored as empty text, so the key exists and reads back as an empty string.
    EXPECT_EQ(GetText("null"), "");
    EXPECT_EQ(GetText("s"), "replaced");
    EXPECT_EQ(GetText("bin"), "AAH+/3g=");

    CASDictionaryReadDataStream reader(m_engine, m_dictionary, nullptr);
    EXPECT_FALSE(reader.IsIncremental());
    double d = 0;
    ASSERT_TRUE(reader.ReadDouble("d", d));
    // Comparing bits proves that the double did not pass through rounded text on the way.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(d), std::bit_cast<std::uint64_t>(third));
    int i = 0;
    ASSERT_TRUE(reader.ReadInt("i", i));
    EXPECT_EQ(i, -5);
    std::int64_t l = 0;
    ASSERT_TRUE(reader.ReadInt64("l", l));
    EXPECT_EQ(l, 1ll << 40);
    char* s = nullptr;
    ASSERT_TRUE(reader.ReadString("s", s));
    EXPECT_STREQ(s, "replaced");
    delete[] s;
    void* data = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(reader.ReadData("bin", data, size));
    ASSERT_EQ(size, sizeof bytes);
    EXPECT_EQ(std::memcmp(data, bytes, size), 0);
    delete[] static_cast<char*>(data);
}

TEST_F(ASDictionaryDataStreamTest, DataReadsRefuseTextTheDecoderGivesNoBlockFor) {
    SetText("abc", "QUJD");
    SetText("empty", "");
    // Three characters do not fill a Base64 group of four, so this text yields no block.
    SetText("short", "QUJ");
    m_dictionary->Set("number", 1.0);
    CASDictionaryReadDataStream reader(m_engine, m_dictionary, nullptr);

    struct SCase {
        const char* name;
        bool ok;
        std::string bytes;
    };
    for (const SCase& c :
         {SCase{"abc", true, "ABC"}, SCase{"empty", true, ""}, SCase{"short", false, ""},
          SCase{"number", false, ""}, SCase{"missing", false, ""}}) {
        SCOPED_TRACE(c.name);
        void* data = nullptr;
        // The 99 is a marker: a refused read must leave both the pointer and the size as they
        // were.
        std::size_t size = 99;
        EXPECT_EQ(reader.ReadData(c.name, data, size), c.ok);
        if (c.ok) {
            // Empty text is a success with a block of size 0, and its pointer is still not null;
            // null goes with refusal only.
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(std::string(static_cast<char*>(data), size), c.bytes);
        } else {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(size, 99u);
        }
        // After a refusal the pointer is null, for which delete[] does nothing, so both outcomes
        // share this line.
        delete[] static_cast<char*>(data);

        void* intData = nullptr;
        int intSize = 99;
        EXPECT_EQ(reader.ReadDataWithIntSize(c.name, intData, intSize), c.ok);
        EXPECT_EQ(intData != nullptr, c.ok);
        if (c.ok) {
            EXPECT_EQ(intSize, static_cast<int>(c.bytes.size()));
        }
        delete[] static_cast<char*>(intData);
    }

    std::size_t size = 0;
    // A null buffer turns the call into a size query: it succeeds and reports the 3 bytes needed.
    EXPECT_TRUE(reader.ReadDataIntoBuffer("abc", nullptr, size));
    EXPECT_EQ(size, 3u);
    char buffer[4] = {};
    // The size goes in as capacity and comes out as the length needed. With room for 2 bytes the
    // call fails, reports 3 and writes nothing to the buffer.
    size = 2;
    EXPECT_FALSE(reader.ReadDataIntoBuffer("abc", buffer, size));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(buffer[0], 0);
    size = sizeof buffer;
    EXPECT_TRUE(reader.ReadDataIntoBuffer("abc", buffer, size));
    EXPECT_EQ(size, 3u);
    // The read fills only 3 of the 4 bytes; the terminator is the zero from the buffer's
    // initialization.
    EXPECT_STREQ(buffer, "ABC");
    size = sizeof buffer;
    EXPECT_FALSE(reader.ReadDataIntoBuffer("short", buffer, size));
    EXPECT_FALSE(reader.ReadDataIntoBuffer("missing", nullptr, size));
    // Nothing has to be copied for an empty block, so a capacity of 0 is enough.
    size = 0;
    EXPECT_TRUE(reader.ReadDataIntoBuffer("empty", buffer, size));
    EXPECT_EQ(size, 0u);
}

// A record with a number, a text and an optional nested record.
struct SRecord : Serialization::ISerializable {
    double number = 0;
    std::string text;
    std::unique_ptr<SRecord> child;
    // Makes Serialize fail only after its fields are written, so that the writer has a half-filled
    // object to drop.
    bool failWrite = false;

    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        stream.WriteDouble("number", number);
        stream.WriteString("text", text.c_str());
        // A child that fails to write fails its parent too, so the failure climbs to the outermost
        // WriteObject.
        if (child && !stream.WriteObject("child", *child))
            return false;
        return !failWrite;
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        char* read = nullptr;
        if (!stream.ReadDouble("number", number) || !stream.ReadString("text", read))
            return false;
        // The stream hands over an allocated string, which is copied and then freed here.
        text = read;
        delete[] read;
        // The child is optional: it is read into a fresh record that is kept only on success. The
        // recursion ends at the record whose dictionary has no child entry, and that refusal is
        // not an error.
        auto nested = std::make_unique<SRecord>();
        if (stream.ReadObject("child", *nested))
            child = std::move(nested);
        return true;
    }
};

TEST_F(ASDictionaryDataStreamTest, NestedObjectsRoundTripThroughNestedDictionaries) {
    SRecord record;
    record.number = 1.5;
    record.text = "outer";
    record.child = std::make_unique<SRecord>();
    record.child->number = -2;
    record.child->text = "inner";
    CASDictionaryWriteDataStream writer(m_engine, m_dictionary, nullptr);
    ASSERT_TRUE(writer.WriteObject("rec", record));
    EXPECT_EQ(m_dictionary->GetTypeId("rec"), m_dictionaryTypeId);

    SRecord failing;
    failing.failWrite = true;
    EXPECT_FALSE(writer.WriteObject("failed", failing));
    // The fields were already written when the record failed, yet no partial entry may appear
    // under the key.
    EXPECT_FALSE(m_dictionary->Exists("failed"));

    CASDictionaryReadDataStream reader(m_engine, m_dictionary, nullptr);
    SRecord read;
    ASSERT_TRUE(reader.ReadObject("rec", read));
    EXPECT_EQ(read.number, 1.5);
    EXPECT_EQ(read.text, "outer");
    ASSERT_TRUE(read.child);
    EXPECT_EQ(read.child->number, -2);
    EXPECT_EQ(read.child->text, "inner");
    EXPECT_FALSE(read.child->child);

    // Three ways to have no nested object are refused alike: an entry of another type, a null
    // handle and a missing key.
    m_dictionary->Set("number", 4.0);
    SetHandle(*m_dictionary, "null", nullptr);
    SRecord other;
    EXPECT_FALSE(reader.ReadObject("number", other));
    EXPECT_FALSE(reader.ReadObject("null", other));
    EXPECT_FALSE(reader.ReadObject("missing", other));
}

// A reader whose structure recurses with its data, as a composition of functions would.
struct SChainReader : Serialization::IDeSerialize {
    // The counters are pointers because a new reader is made at each level and all of them must
    // add to the same totals.
    int* depth;
    int* refusals;
    SChainReader(int* d, int* r)
        : depth(d)
        , refusals(r) {}
    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        ++*depth;
        SChainReader child(depth, refusals);
        // A refusal is counted but not passed on, since DeSerialize returns true regardless; the
        // levels above therefore see success and do not count it again.
        if (!stream.ReadObject("next", child))
            ++*refusals;
        return true;
    }
};

TEST_F(ASDictionaryDataStreamTest, ADictionaryHoldingItselfEndsAtTheNestingLimit) {
    CScriptDictionary* inner = CScriptDictionary::Create(m_engine);
    SetHandle(*m_dictionary, "next", inner);
    SetHandle(*inner, "next", m_dictionary); // a cycle through a nested dictionary
    int depth = 0;
    int refusals = 0;
    SChainReader reader(&depth, &refusals);
    CASDictionaryReadDataStream stream(m_engine, m_dictionary, nullptr);
    EXPECT_TRUE(stream.ReadObject("next", reader));
    // The cycle has no end of its own, so the depth reached is the limit itself. Only the deepest
    // reader is refused its next level, hence the single refusal.
    EXPECT_EQ(depth, kMaxScriptDataNesting);
    EXPECT_EQ(refusals, 1);
    // The two dictionaries hold references to each other, so reference counts alone would never
    // free them; deleting this entry breaks the cycle before the releases.
    inner->Delete("next");
    inner->Release();
}

TEST_F(ASDictionaryDataStreamTest, MetadataComesFromTheOutermostReadStream) {
    // Without a metadata entry in the dictionary the stream returns null.
    EXPECT_EQ(CASDictionaryReadDataStream(m_engine, m_dictionary, nullptr).GetMetadata(), nullptr);

    CScriptDictionary* metadata = CScriptDictionary::Create(m_engine);
    SetText(*metadata, "a", "1");
    metadata->Set("b", asINT64(2));
    SetHandle(*m_dictionary, "[@METADATA]", metadata);
    // The fixture's dictionary keeps its own reference, so the metadata lives on after this
    // release.
    metadata->Release();
    CScriptDictionary* nested = CScriptDictionary::Create(m_engine);
    SetHandle(*m_dictionary, "child", nested);

    CASDictionaryReadDataStream root(m_engine, m_dictionary, nullptr);
    const Containers::IConstNamedAttributes* attributes = root.GetMetadata();
    ASSERT_NE(attributes, nullptr);
    EXPECT_STREQ(attributes->GetAttribute("a"), "1");
    // Only text entries become attributes; b holds an integer and reads as absent.
    EXPECT_EQ(attributes->GetAttribute("b"), nullptr);
    // A repeated call returns the same object, not a new one.
    EXPECT_EQ(root.GetMetadata(), attributes);
    // The nested dictionary has no metadata entry, so the result can come only from the parent
    // stream passed in.
    CASDictionaryReadDataStream child(m_engine, nested, &root);
    EXPECT_EQ(child.GetMetadata(), attributes);

    // A nested write stream is its own root: the new dictionary holds no metadata.
    CASDictionaryWriteDataStream writer(m_engine, m_dictionary, nullptr);
    ASSERT_NE(writer.GetMetadata(), nullptr);
    EXPECT_STREQ(writer.GetMetadata()->GetAttribute("a"), "1");
    CASDictionaryWriteDataStream nestedWriter(m_engine, nested, nullptr);
    EXPECT_EQ(nestedWriter.GetMetadata(), nullptr);
    // Gives up the test's own reference; the entry under child still holds another.
    nested->Release();
}

} // namespace
} // namespace Tovik::AngelScriptEngine
