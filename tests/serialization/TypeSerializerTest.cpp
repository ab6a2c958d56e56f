/*
 * Checks how a pointer to a polymorphic object is stored and read back. A record holds "isNull",
 * the class GUID under "type" and the object's own data in a content entry, whose name is either
 * derived from the GUID or plain "content". Reading goes through a pointer variable: the object it
 * points to is reused when the class matches, otherwise a new one comes from the factory and the
 * caller must own it. The tests cover complete records, where gaps are errors, and incremental
 * ones, where the object at hand fills them.
 */
#include "serialization/TypeSerializer.h"

#include "TestStreams.h"
#include "serialization/MemDataObject.h"
#include "serialization/xml/XmlDataObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace Tovik::Serialization;
using namespace Tovik::Serialization::Testing;

namespace {

std::string ContentName(const char* classGUID) {
    return Detail::MakeContentName(classGUID).get();
}

// A stored typed pointer whose content entry has the given name.
void WriteRecord(CMemDataObject& record, const char* classGUID, const char* contentName,
                 double size) {
    record.WriteBool("isNull", false);
    record.WriteString("type", classGUID);
    // The content carries both "side" and "radius" with the same number, so a square and a circle
    // can each read their value from it.
    record.WriteObject(contentName, MakeWriter([size](IWriteDataStream& s) {
                           return s.WriteDouble("side", size) && s.WriteDouble("radius", size);
                       }));
}

// Makes the moment of initialization visible. A new square has side 0, so running before the
// content is read gives 0 + 1 = 1; running after a stored side of 5 would give 6.
class CMarkInitialized : public Tovik::Core::TIArgCommand<ITestShape*> {
public:
    void Execute(ITestShape* shape) override {
        if (auto* square = dynamic_cast<CTestSquare*>(shape))
            square->m_initialized = static_cast<int>(square->m_side) + 1; // before its content
    }
};

} // namespace

TEST(TypeSerializer, NullPointerIsStoredAsIsNullOnly) {
    CMemDataObject record;
    EXPECT_TRUE(CTypeSerializer(nullptr).Serialize(record));
    bool isNull = false;
    EXPECT_TRUE(record.ReadBool("isNull", isNull) && isNull);
    EXPECT_FALSE(record.HasValue("type"));

    // The variable starts non-null to show that a null record resets it. The square lives on the
    // stack, so the reader must not delete what it lets go.
    CTestSquare current(2);
    ITestShape* shape = &current;
    TRuntimeDeSerializer<ITestShape> reader(&shape);
    EXPECT_TRUE(reader.DeSerialize(record));
    EXPECT_EQ(shape, nullptr);
}

TEST(TypeSerializer, StoresTheObjectUnderTheEncodedContentName) {
    CTestSquare square(4);
    CMemDataObject record;
    EXPECT_TRUE(CTypeSerializer(&square).Serialize(record));
    EXPECT_EQ(ReadText(record, "type"), CTestSquare::ClassGUID);

    const std::string name = ContentName(CTestSquare::ClassGUID);
    // 7 + 38 = 45 bytes are 15 groups of three, each giving four characters: 60, with no "="
    // padding needed.
    EXPECT_EQ(name.size(), 60u); // name-safe Base64 of "content" and a 38-character GUID
    EXPECT_EQ(name.find_first_of("+/="), std::string::npos);
    EXPECT_TRUE(record.HasValue(name.c_str()));

    // An object without a class GUID is stored as not null, without type.
    class CNoClass : public CTestSquare {
        const char* GetClassGUID() const override { return nullptr; }
    } noClass;
    CMemDataObject bare;
    EXPECT_TRUE(CTypeSerializer(&noClass).Serialize(bare));
    EXPECT_TRUE(bare.HasValue("isNull"));
    EXPECT_FALSE(bare.HasValue("type"));
}

TEST(TypeSerializer, StoredFormInAnXmlDocument) {
    CTestSquare square(4);
    CXmlDataObject document("Preset", CXmlBaseDataObject::kAttributeMode);
    EXPECT_TRUE(document.WriteObject("shape", CTypeSerializer(&square)));
    EXPECT_TRUE(document.WriteObject("none", CTypeSerializer(nullptr)));
    char* text = nullptr;
    document.ToString(text);
    // ToString hands over an array the caller frees with delete[]; owning it here also covers an
    // early return from a failed ASSERT.
    const std::unique_ptr<char[]> owned(text);
    EXPECT_STREQ(text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Preset>"
                       "<shape isNull=\"0\" type=\"{A1B2C3D4-E5F6-4a7b-8C9D-0E1F2A3B4C5D}\">"
                       "<Y29udGVudHtBMUIyQzNENC1FNUY2LTRhN2ItOEM5RC0wRTFGMkEzQjRDNUR9 side=\"4\"/>"
                       "</shape><none isNull=\"1\"/></Preset>");

    CXmlDataObject parsed("Root", CXmlBaseDataObject::kAttributeMode);
    ASSERT_TRUE(parsed.Parse(text));
    ITestShape* shape = nullptr;
    TRuntimeDeSerializer<ITestShape> reader(&shape);
    EXPECT_TRUE(parsed.ReadObject("shape", reader));
    // Takes ownership before the next read, because "none" sets shape to null through the same
    // reader and the square would otherwise be lost.
    std::unique_ptr<ITestShape> created(shape);
    ASSERT_NE(dynamic_cast<CTestSquare*>(shape), nullptr);
    EXPECT_EQ(shape->GetSize(), 4);
    EXPECT_TRUE(parsed.ReadObject("none", reader));
    EXPECT_EQ(shape, nullptr);
}

TEST(TypeSerializer, RecreatesTheObjectFromItsClass) {
    // Runs once with the GUID-derived entry name and once with plain "content"; both have to lead
    // to the same circle.
    for (const bool plainContentName : {false, true}) {
        CMemDataObject record;
        // The temporary string behind c_str() lives until this call ends, which is long enough
        // because the name is used during the call.
        WriteRecord(record, CTestCircle::ClassGUID,
                    plainContentName ? "content" : ContentName(CTestCircle::ClassGUID).c_str(), 3);
        ITestShape* shape = nullptr;
        TRuntimeDeSerializer<ITestShape> reader(&shape);
        EXPECT_TRUE(reader.DeSerialize(record));
        std::unique_ptr<ITestShape> owned(shape);
        ASSERT_NE(dynamic_cast<CTestCircle*>(shape), nullptr);
        EXPECT_EQ(shape->GetSize(), 3);
    }
}

TEST(TypeSerializer, ReusesTheCurrentObjectOfTheSameClassAndReplacesAnother) {
    CMemDataObject record;
    CTestSquare stored(5);
    CTypeSerializer(&stored).Serialize(record);

    CTestSquare same(1);
    // First half: the variable already holds a square and the record names the square class, so
    // side 5 is read into that very object and nothing is allocated.
    ITestShape* shape = &same;
    EXPECT_TRUE(TRuntimeDeSerializer<ITestShape>(&shape).DeSerialize(record));
    EXPECT_EQ(shape, &same);
    EXPECT_EQ(same.m_side, 5);

    CTestCircle other;
    // Second half: a circle cannot take a square's record, so the variable is redirected to a
    // newly created square.
    shape = &other;
    CMarkInitialized initializer;
    EXPECT_TRUE(TRuntimeDeSerializer<ITestShape>(&shape, &initializer).DeSerialize(record));
    std::unique_ptr<ITestShape> created(shape);
    ASSERT_NE(shape, &other); // the reader leaves the replaced object to its owner
    auto* square = dynamic_cast<CTestSquare*>(shape);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->m_side, 5);
    EXPECT_EQ(square->m_initialized, 1); // ran on the new object before it read its content
}

TEST(TypeSerializer, FailuresLeaveNoObjectBehind) {
    // Every square made by the constructors raises the counter and its destructor lowers it, so
    // equal values before and after mean that a square created for a failed read was destroyed
    // again.
    const int liveBefore = CTestSquare::s_live;
    CTestCircle current;
    struct Case {
        const char* what;
        void (*fill)(CMemDataObject&);
        // True when the read fails without giving up the current circle; false when the variable
        // must be null afterwards. It turns null once the record names another class, even if that
        // class cannot be created or read.
        bool keepsCurrent;
    };
    const Case cases[] = {
        {"unregistered class",
         [](CMemDataObject& r) { WriteRecord(r, CTestTriangle::ClassGUID, "content", 1); }, false},
        {"content that does not read",
         [](CMemDataObject& r) {
             r.WriteBool("isNull", false);
             r.WriteString("type", CTestSquare::ClassGUID);
             // The content entry exists but is empty. A square is created, finds no "side" in a
             // complete stream and fails, which is the case the live counter watches.
             r.WriteObject("content", MakeWriter([](IWriteDataStream&) { return true; }));
         },
         false},
        {"no content for the current class",
         [](CMemDataObject& r) {
             r.WriteBool("isNull", false);
             // The type matches the circle at hand, so no new object is needed; the missing
             // content fails the read and the pointer stays.
             r.WriteString("type", CTestCircle::ClassGUID);
         },
         true},
        {"no isNull",
         [](CMemDataObject& r) {
             WriteRecord(r, CTestSquare::ClassGUID, "content", 1);
             r.RemoveValue("isNull");
         },
         true},
        {"no type", [](CMemDataObject& r) { r.WriteBool("isNull", false); }, true},
        {"type of another kind",
         [](CMemDataObject& r) {
             r.WriteBool("isNull", false);
             r.WriteInt("type", 1);
         },
         true},
    };
    for (const Case& c : cases) {
        CMemDataObject record;
        c.fill(record);
        // Set anew for each case, since an earlier one may have left null behind.
        ITestShape* shape = &current;
        EXPECT_FALSE(TRuntimeDeSerializer<ITestShape>(&shape).DeSerialize(record)) << c.what;
        if (c.keepsCurrent)
            EXPECT_EQ(shape, &current) << c.what;
        else
            EXPECT_EQ(shape, nullptr) << c.what;
    }
    EXPECT_EQ(CTestSquare::s_live, liveBefore);

    ITestShape* shape = nullptr;
    CMemDataObject record;
    EXPECT_FALSE(TRuntimeDeSerializer<ITestShape>(nullptr).DeSerialize(record));
    EXPECT_FALSE(TRuntimeDeSerializer<ITestShape>(&shape).DeSerialize(record));
}

TEST(TypeSerializer, IncrementalRecordWithoutTypeUpdatesTheCurrentObject) {
    CMemDataObject record;
    // The entry name encodes the square's class, which is also the class of the current object, so
    // the reader can find the content without a "type".
    record.WriteObject(ContentName(CTestSquare::ClassGUID).c_str(),
                       MakeWriter([](IWriteDataStream& s) { return s.WriteDouble("side", 8); }));
    CTestSquare current(1);
    ITestShape* shape = &current;
    EXPECT_TRUE(TRuntimeDeSerializer<ITestShape>(&shape).DeSerialize(CIncrementalView(record)));
    EXPECT_EQ(shape, &current);
    EXPECT_EQ(current.m_side, 8);

    // With neither a type nor a current object there is no class to create, so the same record now
    // fails.
    shape = nullptr;
    EXPECT_FALSE(TRuntimeDeSerializer<ITestShape>(&shape).DeSerialize(CIncrementalView(record)));
}

TEST(TypeSerializer, ReaderWithItsOwnVariableSurvivesCopies) {
    CTestSquare stored(6);
    CMemDataObject record;
    CTypeSerializer(&stored).Serialize(record);

    TRuntimeDeSerializer<ITestShape> original;
    // A reader built without a variable uses one of its own, and a copy has to point at its own as
    // well. If it still pointed into the original, SetObject below would show through and
    // GetObject would return &stored.
    TRuntimeDeSerializer<ITestShape> copy(original);
    original.SetObject(&stored);
    EXPECT_EQ(copy.GetObject(), nullptr);
    EXPECT_TRUE(copy.DeSerialize(record));
    // The copy's variable was null, so reading created a square that belongs to the test.
    std::unique_ptr<ITestShape> created(copy.GetObject());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetSize(), 6);
    EXPECT_EQ(original.GetObject(), &stored);
}

TEST(TypeSerializer, TesterProbesIncrementalRecordsOnly) {
    CMemDataObject record;
    WriteRecord(record, CTestSquare::ClassGUID, "content", 1);

    CTypeDeSerializerTester complete;
    EXPECT_FALSE(complete.WasCalled());
    EXPECT_TRUE(complete.DeSerialize(record));
    EXPECT_TRUE(complete.WasCalled());
    EXPECT_FALSE(complete.IsIncremental());
    // False although the record does hold a type: on a complete stream the tester notes that it
    // was called and looks no further.
    EXPECT_FALSE(complete.HasType());

    CTypeDeSerializerTester incremental;
    EXPECT_TRUE(incremental.DeSerialize(CIncrementalView(record)));
    EXPECT_TRUE(incremental.IsIncremental());
    EXPECT_TRUE(incremental.HasIsNull());
    EXPECT_TRUE(incremental.HasType());

    CMemDataObject partial;
    CTypeDeSerializerTester probe;
    // Probing succeeds on an empty record too; the answers are in the flags, not in the return
    // value.
    EXPECT_TRUE(probe.DeSerialize(CIncrementalView(partial)));
    EXPECT_FALSE(probe.HasIsNull());
    EXPECT_FALSE(probe.HasType());
}

TEST(TypeSerializer, IncrementalRecordsReadWhatTheyHold) {
    // Both strings must outlive the table below, which keeps their c_str() pointers.
    const std::string squareContent = ContentName(CTestSquare::ClassGUID);
    const std::string circleContent = ContentName(CTestCircle::ClassGUID);
    enum class EAfter { Current, Null, NewCircle };
    struct Case {
        const char* what;
        bool isNull; // written when hasIsNull
        bool hasIsNull;
        const char* type;        // null: no "type"
        const char* contentName; // null: no content
        // The variable starts as null instead of pointing to the square with side 1.
        bool startsNull;
        bool result;
        // Where the variable points afterwards: still at the square, at nothing, or at a circle
        // the test must free.
        EAfter after;
    };
    const Case cases[] = {
        {"isNull true", true, true, nullptr, nullptr, false, true, EAfter::Null},
        {"same class without isNull", false, false, CTestSquare::ClassGUID, squareContent.c_str(),
         false, true, EAfter::Current},
        {"other class without isNull", false, false, CTestCircle::ClassGUID, circleContent.c_str(),
         false, true, EAfter::NewCircle},
        {"content only", false, true, nullptr, squareContent.c_str(), false, true, EAfter::Current},
        {"plain content only", false, false, nullptr, "content", false, true, EAfter::Current},
        {"nothing", false, false, nullptr, nullptr, false, false, EAfter::Current},
        {"no class and no object", false, true, nullptr, squareContent.c_str(), true, false,
         EAfter::Null},
    };
    for (const Case& c : cases) {
        CMemDataObject record;
        if (c.hasIsNull)
            record.WriteBool("isNull", c.isNull);
        if (c.type)
            record.WriteString("type", c.type);
        if (c.contentName)
            record.WriteObject(c.contentName, MakeWriter([](IWriteDataStream& s) {
                                   return s.WriteDouble("side", 7) && s.WriteDouble("radius", 7);
                               }));
        CTestSquare current(1);
        ITestShape* shape = c.startsNull ? nullptr : &current;
        EXPECT_EQ(TRuntimeDeSerializer<ITestShape>(&shape).DeSerialize(CIncrementalView(record)),
                  c.result)
            << c.what;
        switch (c.after) {
        case EAfter::Current:
            EXPECT_EQ(shape, &current) << c.what;
            // A successful read brings in the stored 7; the "nothing" case fails and must leave
            // the 1 untouched.
            EXPECT_EQ(current.m_side, c.result ? 7 : 1) << c.what;
            break;
        case EAfter::Null:
            EXPECT_EQ(shape, nullptr) << c.what;
            break;
        case EAfter::NewCircle: {
            std::unique_ptr<ITestShape> created(shape);
            ASSERT_NE(dynamic_cast<CTestCircle*>(shape), nullptr) << c.what;
            EXPECT_EQ(shape->GetSize(), 7) << c.what;
            // The square was replaced in the variable but not written to, so it keeps its 1.
            EXPECT_EQ(current.m_side, 1) << c.what;
            break;
        }
        }
    }
}

TEST(TypeSerializer, ContentUnderTheEncodedNameComesFirstAndThePlainNameIsTheFallback) {
    const std::string encoded = ContentName(CTestSquare::ClassGUID);
    const auto side = [](double value) {
        return MakeWriter([value](IWriteDataStream& s) { return s.WriteDouble("side", value); });
    };
    // The two entries hold different sides, 7 and 9, so the result tells which one was read.
    CMemDataObject both;
    both.WriteBool("isNull", false);
    both.WriteString("type", CTestSquare::ClassGUID);
    both.WriteObject(encoded.c_str(), side(7));
    both.WriteObject("content", side(9));
    CTestSquare current(1);
    ITestShape* shape = &current;
    EXPECT_TRUE(TRuntimeDeSerializer<ITestShape>(&shape).DeSerialize(both));
    EXPECT_EQ(current.m_side, 7);

    // An encoded entry that does not read leaves the plain one to try.
    both.WriteObject(encoded.c_str(), MakeWriter([](IWriteDataStream&) { return true; }));
    EXPECT_TRUE(TRuntimeDeSerializer<ITestShape>(&shape).DeSerialize(both));
    EXPECT_EQ(current.m_side, 9);
}
