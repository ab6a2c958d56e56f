/*
 * Exercises a buffer that holds one value of one type at a time, or none, and can describe itself
 * as a "type" entry plus a "value" entry. Reads and comparisons answer only for the type held,
 * without converting between types. The larger tests are tables: each row fills a buffer, passes
 * it through a memory data object and checks the type and value afterwards. Much of the rest
 * concerns failed reads, where the type found, the current value and the kind of stream together
 * decide whether the old value is kept or freed.
 */
#include "serialization/DataBuffer.h"

#include "TestStreams.h"
#include "core/runtime/ObjectsFactory.h"
#include "serialization/MemDataObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

using namespace Tovik::Serialization;
using namespace Tovik::Serialization::Testing;

namespace {

// NaN is unequal to itself under ==, so a plain comparison inside the buffer could not satisfy the
// tests that use this.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The self-describing form of a buffer, as a memory data object.
std::unique_ptr<CMemDataObject> Describe(const CDataBuffer& buffer) {
    auto form = std::make_unique<CMemDataObject>();
    buffer.Serialize(*form);
    return form;
}

} // namespace

TEST(DataBuffer, AnswersOnlyForTheTypeItHolds) {
    CDataBuffer buffer;
    ASSERT_TRUE(buffer.WriteInt(7));
    int i = 0;
    EXPECT_TRUE(buffer.ReadInt(i));
    EXPECT_EQ(i, 7);

    // These start values differ from anything the buffer holds, so the checks below show that a
    // refused read leaves its outputs untouched.
    double d = 1.5;
    std::int64_t l = 3;
    bool b = true;
    char* text = nullptr;
    void* data = nullptr;
    std::size_t size = 9;
    EXPECT_FALSE(buffer.ReadDouble(d));
    EXPECT_FALSE(buffer.ReadInt64(l));
    EXPECT_FALSE(buffer.ReadBool(b));
    EXPECT_FALSE(buffer.ReadString(text));
    EXPECT_FALSE(buffer.ReadData(data, size));
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(l, 3);
    EXPECT_TRUE(b);
    EXPECT_EQ(size, 9u);
    EXPECT_FALSE(buffer.IsIncremental());
}

TEST(DataBuffer, EveryTypeRoundTripsThroughItsSelfDescribingForm) {
    // A row pairs a way to fill a buffer with a way to recognise the value. The same check runs on
    // the source and on the copy, so it must not depend on how the buffer was filled.
    struct Case {
        const char* typeName;
        bool (*write)(CDataBuffer&);
        bool (*check)(const CDataBuffer&);
    };
    // Static, so the lambdas below can use it without a capture; a capturing lambda would not
    // convert to the function pointers in Case.
    static const char bytes[] = {0, 1, 2, '\xFF'};
    const Case cases[] = {
        {"Bool", [](CDataBuffer& b) { return b.WriteBool(true); },
         [](const CDataBuffer& b) {
             return b.IsEqualBool(true);
         }},
        {"Int32", [](CDataBuffer& b) { return b.WriteInt(-5); },
         [](const CDataBuffer& b) {
             return b.IsEqualInt(-5);
         }},
        {"Float32", [](CDataBuffer& b) { return b.WriteFloat(0.1f); },
         [](const CDataBuffer& b) {
             return b.IsEqualFloat(0.1f);
         }},
        {"Float64", [](CDataBuffer& b) { return b.WriteDouble(0.1); },
         [](const CDataBuffer& b) {
             // 0.1 rounds differently in float and double, so narrowing on the way through the
             // form would change the value.
             return b.IsEqualDouble(0.1);
         }},
        {"Int64", [](CDataBuffer& b) { return b.WriteInt64(-(std::int64_t(1) << 40)); },
         [](const CDataBuffer& b) {
             // This value needs more than 32 bits, and its low 32 bits are all zero, so a path
             // through a 32-bit integer would lose it.
             return b.IsEqualInt64(-(std::int64_t(1) << 40));
         }},
        {"String", [](CDataBuffer& b) { return b.WriteString("h\xC3\xA9llo"); },
         [](const CDataBuffer& b) {
             return b.IsEqualString("h\xC3\xA9llo");
         }},
        {"String", [](CDataBuffer& b) { return b.WriteString(nullptr); },
         [](const CDataBuffer& b) {
             // A null text is still of type String and must come back as null, not as an empty
             // text.
             return b.IsEqualString(nullptr);
         }},
        {"Bytes", [](CDataBuffer& b) { return b.WriteData(bytes, sizeof bytes); },
         [](const CDataBuffer& b) {
             return b.IsEqualData(bytes, sizeof bytes);
         }},
        {"Bytes", [](CDataBuffer& b) { return b.WriteData(bytes, 0); },
         [](const CDataBuffer& b) {
             return b.IsEqualData(nullptr, 0);
         }},
        {"Object",
         [](CDataBuffer& b) {
             return b.WriteObject(
                 MakeWriter([](IWriteDataStream& s) { return s.WriteInt("x", 4); }));
         },
         [](const CDataBuffer& b) {
             // Starts at 0, so the value 4 can only come from the nested entry.
             int x = 0;
             auto reader = MakeReader([&](const IReadDataStream& s) { return s.ReadInt("x", x); });
             return b.ReadObject(reader) && x == 4;
         }},
        {"None", [](CDataBuffer&) { return true; },
         [](const CDataBuffer& b) {
             int i = 0;
             // An empty buffer refuses a typed read and does not pass for a null text either.
             return !b.ReadInt(i) && !b.IsEqualString(nullptr);
         }},
    };
    for (const Case& c : cases) {
        CDataBuffer source;
        ASSERT_TRUE(c.write(source)) << c.typeName;
        // Checking the source first separates a fault in writing or comparing from one in the
        // round trip below.
        ASSERT_TRUE(c.check(source)) << c.typeName;
        const auto form = Describe(source);
        EXPECT_EQ(ReadText(*form, "type"), c.typeName);

        CDataBuffer copy;
        copy.WriteInt(99); // replaced whatever the type read
        EXPECT_TRUE(copy.DeSerialize(*form)) << c.typeName;
        EXPECT_TRUE(c.check(copy)) << c.typeName;
    }
}

TEST(DataBuffer, SerializesTypeAndValueEntries) {
    CDataBuffer buffer;
    buffer.WriteInt(5);
    auto form = Describe(buffer);
    EXPECT_EQ(ReadText(*form, "type"), "Int32");
    EXPECT_EQ(ReadIntOr(*form, "value", 0), 5);

    CDataBuffer none;
    form = Describe(none);
    EXPECT_EQ(ReadText(*form, "type"), "None");
    // An empty buffer names its type but stores no value entry, so a reader must not demand one
    // for None.
    EXPECT_FALSE(form->HasValue("value"));
}

TEST(DataBuffer, TextWithoutStorage) {
    CDataBuffer buffer;
    buffer.WriteString(nullptr);
    // A non-null marker that is never dereferenced. It shows that the successful read really
    // stores null instead of leaving the pointer alone.
    char* text = reinterpret_cast<char*>(1);
    EXPECT_TRUE(buffer.ReadString(text));
    EXPECT_EQ(text, nullptr);
    EXPECT_TRUE(buffer.IsEqualString(nullptr));
    EXPECT_FALSE(buffer.IsEqualString(""));

    CMemDataObject target;
    // Inside the buffer a null text is a valid value, but it cannot be written as a named entry:
    // the call fails and leaves no entry behind.
    EXPECT_FALSE(buffer.WriteTo(target, "t"));
    EXPECT_FALSE(target.HasValue("t"));
}

TEST(DataBuffer, EmptyBlocks) {
    CDataBuffer buffer;
    buffer.WriteData("x", 0);
    // Both outputs start with wrong values, so null and 0 must have been stored by the read.
    void* data = reinterpret_cast<void*>(1);
    std::size_t size = 7;
    EXPECT_TRUE(buffer.ReadData(data, size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(buffer.IsEqualData("y", 0)); // two empty blocks are the same value

    CMemDataObject target;
    // Unlike a null text, an empty block can be written to another stream and read back.
    EXPECT_TRUE(buffer.WriteTo(target, "b"));
    EXPECT_TRUE(target.ReadData("b", data, size));
    EXPECT_EQ(size, 0u);

    EXPECT_FALSE(buffer.WriteData(nullptr, 4)); // a size without bytes is refused
    // The refused write also discards the earlier empty block, which was readable until then.
    EXPECT_FALSE(buffer.ReadData(data, size));
}

TEST(DataBuffer, ReadsBytesIntoTheCallersBuffer) {
    CDataBuffer buffer;
    buffer.WriteData("0123456789", 10);
    char small[4] = {};
    // The size goes in as the capacity and comes out as the byte count. With 4 against 10 the read
    // fails, reports the 10 bytes needed and leaves the first byte of the buffer unchanged.
    std::size_t size = sizeof small;
    EXPECT_FALSE(buffer.ReadDataIntoBuffer(small, size));
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(small[0], 0);

    // A null buffer with capacity 0 is a size query and succeeds, so a caller can ask first and
    // allocate afterwards.
    size = 0;
    EXPECT_TRUE(buffer.ReadDataIntoBuffer(nullptr, size));
    EXPECT_EQ(size, 10u);
    char large[16] = {};
    // The capacity has to be set again, because the query above overwrote it with 10.
    size = sizeof large;
    EXPECT_TRUE(buffer.ReadDataIntoBuffer(large, size));
    EXPECT_EQ(std::string(large, size), "0123456789");

    buffer.WriteInt(1);
    EXPECT_FALSE(buffer.ReadDataIntoBuffer(large, size));
}

TEST(DataBuffer, MissingValueFollowsTheIncrementalConvention) {
    CMemDataObject form;
    // The form announces a type but has no value entry; the two reads below differ only in the
    // kind of stream.
    form.WriteString("type", "Float64");

    CDataBuffer complete;
    complete.WriteDouble(2.5);
    EXPECT_FALSE(complete.DeSerialize(form));
    double d = 0;
    EXPECT_FALSE(complete.ReadDouble(d)); // freed

    CDataBuffer incremental;
    incremental.WriteDouble(2.5);
    // The result is false here as well, so the caller cannot tell from it whether the old value
    // survived.
    EXPECT_FALSE(incremental.DeSerialize(CIncrementalView(form)));
    EXPECT_TRUE(incremental.ReadDouble(d)); // kept
    EXPECT_EQ(d, 2.5);
}

TEST(DataBuffer, RefusesMalformedForms) {
    // Each form handed in fails before a usable type is known, so the 3 already in the buffer must
    // survive, even on a complete stream.
    const auto expectRefused = [](const char* what, auto fill) {
        CMemDataObject form;
        fill(form);
        CDataBuffer buffer;
        buffer.WriteInt(3);
        EXPECT_FALSE(buffer.DeSerialize(form)) << what;
        int i = 0;
        EXPECT_TRUE(buffer.ReadInt(i)) << what;
        EXPECT_EQ(i, 3) << what;
    };
    // A type name that matches only when letter case is ignored names no type.
    expectRefused("case", [](CMemDataObject& f) {
        f.WriteString("type", "int32");
        f.WriteInt("value", 1);
    });
    expectRefused("no type", [](CMemDataObject& f) { f.WriteInt("value", 1); });
    expectRefused("type of wrong kind", [](CMemDataObject& f) { f.WriteInt("type", 3); });

    // A value of another type than announced fails and frees the value.
    CMemDataObject form;
    form.WriteString("type", "Int32");
    form.WriteString("value", "1");
    CDataBuffer buffer;
    // The same starting value as in the helper above, but here the type name is valid, so the
    // failure comes later and the 3 is lost.
    buffer.WriteInt(3);
    EXPECT_FALSE(buffer.DeSerialize(form));
    int i = 0;
    EXPECT_FALSE(buffer.ReadInt(i));
}

TEST(DataBuffer, ReadingNoneFreesATextWithoutStorage) {
    CMemDataObject form;
    form.WriteString("type", "None");
    CDataBuffer buffer;
    buffer.WriteString(nullptr);
    EXPECT_TRUE(buffer.DeSerialize(form));
    // This comparison was true for the null text, so false shows that the buffer is now empty
    // rather than still a text without storage.
    EXPECT_FALSE(buffer.IsEqualString(nullptr));
    EXPECT_EQ(ReadText(*Describe(buffer), "type"), "None");
}

TEST(DataBuffer, WritingAnObjectAgainKeepsNestedEntries) {
    CDataBuffer buffer;
    buffer.WriteObject(
        MakeWriter([](IWriteDataStream& s) { return s.WriteInt("a", 1) && s.WriteInt("b", 2); }));
    // The result is success even when the object reports failure; what it wrote stays.
    EXPECT_TRUE(buffer.WriteObject(MakeWriter([](IWriteDataStream& s) {
        // Overwrites b and does not mention a. The second write goes into the same nested object,
        // so the buffer ends with a = 1 and b = 3.
        s.WriteInt("b", 3);
        return false;
    })));
    int a = 0, b = 0;
    auto reader = MakeReader(
        [&](const IReadDataStream& s) { return s.ReadInt("a", a) && s.ReadInt("b", b); });
    EXPECT_TRUE(buffer.ReadObject(reader));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
}

TEST(DataBuffer, NaNEqualsOnlyNaN) {
    CDataBuffer buffer;
    buffer.WriteDouble(kNaN);
    EXPECT_TRUE(buffer.IsEqualDouble(kNaN));
    EXPECT_FALSE(buffer.IsEqualDouble(1.0));
    // The reverse direction matters too: a stored number must not equal a NaN argument, which a
    // test of only one side for NaN would miss.
    buffer.WriteDouble(1.0);
    EXPECT_FALSE(buffer.IsEqualDouble(kNaN));
    EXPECT_TRUE(buffer.IsEqualDouble(1.0));

    buffer.WriteFloat(std::nanf(""));
    EXPECT_TRUE(buffer.IsEqualFloat(std::nanf("")));
    EXPECT_FALSE(buffer.IsEqualFloat(0.0f));
    buffer.WriteFloat(0.0f);
    EXPECT_FALSE(buffer.IsEqualFloat(std::nanf("")));
}

TEST(DataBuffer, IsCreatedByTheRegistryUnderItsClassGUID) {
    // The cast is unchecked, so it relies on the registry creating a CDataBuffer for this GUID.
    // The unique_ptr then owns the object.
    std::unique_ptr<CDataBuffer> buffer(static_cast<CDataBuffer*>(
        Tovik::Runtime::CreateObject(CDataBuffer::ClassGUID, CDataBuffer::ClassGUID)));
    ASSERT_NE(buffer, nullptr);
    // Spelled out as a literal, so a change to the class constant is noticed here.
    EXPECT_STREQ(buffer->GetClassGUID(), "{E39EF26D-BED5-40a7-8E3F-F563B4FC5CCE}");
    EXPECT_EQ(buffer->GetMetadata(), nullptr);
    EXPECT_EQ(ReadText(*Describe(*buffer), "type"), "None");
}

TEST(DataBuffer, ReadingKeepsOrFreesTheValueByTypeAndStream) {
    // Each case: the current value, the stored form, the kind of stream, the result and the
    // value afterwards (checked through its type name and a comparison).
    struct Case {
        const char* what;
        void (*current)(CDataBuffer&);
        void (*form)(CMemDataObject&);
        // Selects how the form is read: true goes through CIncrementalView, false hands over the
        // form itself as a complete stream.
        bool incremental;
        // The expected return value, kept apart from typeAfter because a read can fail and still
        // keep or replace the value.
        bool result;
        const char* typeAfter;
        bool (*check)(const CDataBuffer&);
    };
    // For rows that end as None, where the type name alone settles the outcome.
    const auto anyValue = [](const CDataBuffer&) {
        return true;
    };
    const auto nestedFour = [](const CDataBuffer& b) {
        int x = 0;
        auto reader = MakeReader([&](const IReadDataStream& s) { return s.ReadInt("x", x); });
        return b.ReadObject(reader) && x == 4;
    };
    // These helpers must stay without captures, as they are stored in the function pointers of
    // Case.
    const auto int3 = [](CDataBuffer& b) {
        b.WriteInt(3);
    };
    const auto textA = [](CDataBuffer& b) {
        b.WriteString("a");
    };
    const auto bytesXY = [](CDataBuffer& b) {
        b.WriteData("xy", 2);
    };
    const auto objectX4 = [](CDataBuffer& b) {
        b.WriteObject(MakeWriter([](IWriteDataStream& s) { return s.WriteInt("x", 4); }));
    };
    // Example: "int over double" starts with the double 1 and reads a form that says Int32 but has
    // no value. The current value is not an Int32, so there is nothing to keep: the read returns
    // false and the buffer ends as None. In "text kept" the current value does have the announced
    // type, so "a" stays and the read succeeds.
    const Case cases[] = {
        // Without a type an incremental read takes the current type: a number read succeeds,
        // a text read keeps the missing type's false result.
        {"no type, number", int3, [](CMemDataObject& f) { f.WriteInt("value", 9); }, true, true,
         "Int32",
         [](const CDataBuffer& b) {
             return b.IsEqualInt(9);
         }},
        {"no type, text", textA, [](CMemDataObject& f) { f.WriteString("value", "b"); }, true,
         false, "String",
         [](const CDataBuffer& b) {
             // The text is replaced by "b" although the read reports false, so false does not mean
             // that nothing changed.
             return b.IsEqualString("b");
         }},
        {"no type, nothing", int3, [](CMemDataObject&) {}, true, false, "Int32",
         [](const CDataBuffer& b) {
             // With neither entry present the read fails but leaves the 3 in place.
             return b.IsEqualInt(3);
         }},
        {"no type, None", [](CDataBuffer&) {}, [](CMemDataObject&) {}, true, true, "None",
         anyValue},
        // A missing value keeps a current value of the type read on an incremental stream.
        {"text kept", textA, [](CMemDataObject& f) { f.WriteString("type", "String"); }, true, true,
         "String",
         [](const CDataBuffer& b) {
             return b.IsEqualString("a");
         }},
        {"bytes kept", bytesXY, [](CMemDataObject& f) { f.WriteString("type", "Bytes"); }, true,
         true, "Bytes",
         [](const CDataBuffer& b) {
             return b.IsEqualData("xy", 2);
         }},
        {"object kept", objectX4, [](CMemDataObject& f) { f.WriteString("type", "Object"); }, true,
         true, "Object", nestedFour},
        // ... and frees a value of another type, or any value on a complete stream.
        {"text over int", int3, [](CMemDataObject& f) { f.WriteString("type", "String"); }, true,
         false, "None", anyValue},
        {"object over int", int3, [](CMemDataObject& f) { f.WriteString("type", "Object"); }, true,
         false, "None", anyValue},
        {"int over double", [](CDataBuffer& b) { b.WriteDouble(1); },
         [](CMemDataObject& f) { f.WriteString("type", "Int32"); }, true, false, "None", anyValue},
        {"complete object", objectX4, [](CMemDataObject& f) { f.WriteString("type", "Object"); },
         false, false, "None", anyValue},
        {"complete bytes", bytesXY, [](CMemDataObject& f) { f.WriteString("type", "Bytes"); },
         false, false, "None", anyValue},
        {"complete text", textA, [](CMemDataObject& f) { f.WriteString("type", "String"); }, false,
         false, "None", anyValue},
        {"None", int3, [](CMemDataObject& f) { f.WriteString("type", "None"); }, false, true,
         "None", anyValue},
    };
    for (const Case& c : cases) {
        // A fresh buffer and form for each row, so that no value or entry carries over from the
        // row before.
        CDataBuffer buffer;
        c.current(buffer);
        CMemDataObject form;
        c.form(form);
        const bool result =
            c.incremental ? buffer.DeSerialize(CIncrementalView(form)) : buffer.DeSerialize(form);
        EXPECT_EQ(result, c.result) << c.what;
        // The type is taken from the buffer's own description, which also shows that it can still
        // be serialized after a failed read.
        EXPECT_EQ(ReadText(*Describe(buffer), "type"), c.typeAfter) << c.what;
        EXPECT_TRUE(c.check(buffer)) << c.what;
    }
}

TEST(DataBuffer, ComparisonsNeverCrossTypes) {
    static const char bytes[] = {1, 2, 3};
    static const char other[] = {1, 2, 4};
    CDataBuffer buffer;
    // The number 1 is exact in all the numeric types used here, so only the type can make these
    // comparisons false.
    buffer.WriteInt64(1);
    EXPECT_FALSE(buffer.IsEqualInt(1));
    EXPECT_FALSE(buffer.IsEqualDouble(1));
    buffer.WriteFloat(1);
    EXPECT_FALSE(buffer.IsEqualDouble(1));
    EXPECT_TRUE(buffer.IsEqualFloat(1));
    buffer.WriteInt(1);
    EXPECT_FALSE(buffer.IsEqualBool(true));
    EXPECT_FALSE(buffer.IsEqualInt64(1));
    buffer.WriteString("");
    EXPECT_FALSE(buffer.IsEqualString(nullptr)); // an empty text is a text
    EXPECT_TRUE(buffer.IsEqualString(""));
    // The size of 1 covers the literal's terminating zero, so the argument is a readable one-byte
    // block, yet it does not match an empty text.
    EXPECT_FALSE(buffer.IsEqualData("", 1));

    buffer.WriteData(bytes, sizeof bytes);
    EXPECT_TRUE(buffer.IsEqualData(bytes, sizeof bytes));
    EXPECT_FALSE(buffer.IsEqualData(other, sizeof other));
    // A matching prefix is not enough; the sizes must agree as well.
    EXPECT_FALSE(buffer.IsEqualData(bytes, 2));
    // A null pointer with a non-zero size must give false without its bytes being compared.
    EXPECT_FALSE(buffer.IsEqualData(nullptr, sizeof bytes));
    // The text has the same three bytes as the block, so again only the type differs.
    EXPECT_FALSE(buffer.IsEqualString("\x01\x02\x03"));
    buffer.WriteData(bytes, 0);
    EXPECT_FALSE(buffer.IsEqualData(nullptr, 3)); // no bytes are not three bytes
}
