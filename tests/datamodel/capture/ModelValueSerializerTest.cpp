/*
 * Checks that model values survive being written to a stream and read back, and what happens when
 * the stream holds only part of a record or an unusable one. Parameters and strings are stored as
 * plain values, while curves, surfaces and custom properties are stored as records with a null
 * flag, a class GUID and content. The helpers write to or read from one named slot of an in-memory
 * stream, and wrapping that stream in CIncrementalView selects the incremental rules. The central
 * contrast is that a full read without usable data resets the object to its default, while an
 * incremental one keeps the current value.
 */
#include "datamodel/capture/ModelValueSerializer.h"
#include "datamodel/capture/ModelTypedValueSerializer.h"

#include "datamodel/capture/CaptureCurve.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/capture/MetadataTestSupport.h"
#include "datamodel/capture/TestPropertyValues.h"
#include "datamodel/capture/TestValues.h"
#include "datamodel/info/GenericPropertyValueWrapper.h"
#include "math/functions/BinaryFunctions.h"
#include "math/functions/ConstantFunction.h"
#include "serialization/DataStreamAttribute.h"
#include "serialization/MemDataObject.h"
#include "serialization/TypeSerializer.h"
#include "support/IncrementalView.h"

#include "support/HandMadeRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace Tovik::DataModel::Objects {
namespace {

using Serialization::CMemDataObject;
using Serialization::IReadDataStream;
using Serialization::IWriteDataStream;
using Testing::AsPair;
using Testing::CEntries;
using Testing::CIncrementalView;
using Testing::CPairProperty;

constexpr const char* Slot = "value";

// The attribute binds the stream to one slot name, so the serializer writes a value without
// knowing where it is stored. Read uses the same slot, which lets the two be paired.
bool Write(Serialization::IValueSerialize& serializer, CMemDataObject& stream) {
    Serialization::CWriteDataStreamAttribute holder(&stream, Slot);
    return serializer.SerializeValue(holder);
}

bool Read(Serialization::IValueDeSerialize& deserializer, const IReadDataStream& stream) {
    Serialization::CReadDataStreamAttribute holder(&stream, Slot);
    return deserializer.DeSerializeValue(holder);
}

// A stream whose slot holds a hand-made typed record.
CMemDataObject Record(std::function<void(IWriteDataStream&)> write) {
    // The callback fills a nested object under the slot, so tests can leave out or alter single
    // fields that a real writer would produce.
    CMemDataObject stream;
    stream.WriteObject(Slot, CEntries(std::move(write)));
    return stream;
}

// The string is built before the temporary returned by MakeContentName is destroyed, so the result
// does not point into freed memory.
std::string ContentName(const char* classGUID) {
    return Serialization::Detail::MakeContentName(classGUID).get();
}

// The content entries of a pair property, under the encoded name of its class.
void PairContent(IWriteDataStream& record, std::function<void(IWriteDataStream&)> entries) {
    record.WriteObject(ContentName(CPairProperty::ClassGUID).c_str(), CEntries(std::move(entries)));
}

// The default 0.5 differs from the values the tests set or store, so a reset can be told from a
// kept or a freshly read value.
void ConfigureRange(CCaptureParam& param) {
    param.m_info.SetMin(0.0);
    param.m_info.SetMax(1.0);
    param.m_info.SetDefault(0.5);
}

TEST(ModelValueSerializer, PlainValuesReadFullAndIncrementally) {
    CMemDataObject empty;
    CMemDataObject holding;
    holding.WriteDouble(Slot, 0.75);
    CMemDataObject holdingText;
    holdingText.WriteString(Slot, "read");
    struct SCase {
        const char* what;
        bool incremental;
        bool holds;
        double param;
        const char* text;
        bool result;
    };
    // With nothing stored, a full read falls back to the default (0.5, "initial") and reports
    // false. An incremental read treats the gap as no change: it keeps 0.25 and "current" and
    // reports true.
    const SCase cases[] = {
        {"full read of a value", false, true, 0.75, "read", true},
        {"full read of an empty slot", false, false, 0.5, "initial", false},
        {"incremental read of a value", true, true, 0.75, "read", true},
        {"incremental read of an empty slot", true, false, 0.25, "current", true},
    };
    for (const SCase& c : cases) {
        CCaptureParam param;
        ConfigureRange(param);
        // The current value differs from both the default 0.5 and the stored 0.75, so the final
        // number shows which of the three won.
        param.SetValue(0.25);
        CCaptureString text;
        text.m_info.SetDefault("initial");
        text.SetValue("current");
        ModelValueDeSerializer<ICaptureParam> paramReader(&param);
        ModelValueDeSerializer<ICaptureString> textReader(&text);

        const CMemDataObject& numbers = c.holds ? holding : empty;
        const CMemDataObject& texts = c.holds ? holdingText : empty;
        if (c.incremental) {
            EXPECT_EQ(Read(paramReader, CIncrementalView(numbers)), c.result) << c.what;
            EXPECT_EQ(Read(textReader, CIncrementalView(texts)), c.result) << c.what;
        } else {
            EXPECT_EQ(Read(paramReader, numbers), c.result) << c.what;
            EXPECT_EQ(Read(textReader, texts), c.result) << c.what;
        }
        EXPECT_EQ(param.GetValue(), c.param) << c.what;
        EXPECT_STREQ(text.GetValue(), c.text) << c.what;
    }
}

TEST(ModelTypedValueSerializer, CurveRecordNamesItsClassAndContent) {
    CCaptureCurve curve;
    curve.SetValue(Math::CConstantFunction(0.5));
    ModelTypedValueSerializer<IConstCaptureCurve> writer(&curve);
    CMemDataObject stream;
    ASSERT_TRUE(Write(writer, stream));

    Serialization::CTypeDeSerializerTester probe;
    // Starts as true, so the later check passes only if the record really stores false.
    bool isNull = true;
    char* type = nullptr;
    // Passes the nested record to a callback and always reports success, so the result of
    // ReadObject tells whether the entry was there.
    class CCheck : public virtual Serialization::IDeSerialize {
    public:
        std::function<void(const IReadDataStream&)> check;
        bool DeSerialize(const IReadDataStream& record) override {
            check(record);
            return true;
        }
    } inspect;
    bool hasEncodedContent = false;
    inspect.check = [&](const IReadDataStream& record) {
        record.ReadBool("isNull", isNull);
        // The characters come back as an allocated array that the caller owns. The unique_ptr made
        // after the read releases it.
        record.ReadString("type", type);
        CCheck content;
        // The callback has to be set even though it does nothing, because calling an empty
        // std::function throws. The presence of the entry is what counts here, not its content.
        content.check = [](const IReadDataStream&) {
        };
        hasEncodedContent =
            record.ReadObject(ContentName(Math::CConstantFunction::ClassGUID).c_str(), content);
    };
    ASSERT_TRUE(stream.ReadObject(Slot, inspect));
    const std::unique_ptr<char[]> typeText(type);
    EXPECT_FALSE(isNull);
    EXPECT_STREQ(type, Math::CConstantFunction::ClassGUID);
    EXPECT_TRUE(hasEncodedContent);

    // A record whose content is under the plain name reads the same curve.
    const CMemDataObject plain = Record([](IWriteDataStream& record) {
        record.WriteBool("isNull", false);
        record.WriteString("type", Math::CConstantFunction::ClassGUID);
        record.WriteObject("content", Math::CConstantFunction(0.5));
    });
    // The const view gives both pointers the same type, which the braced list needs. Each source
    // is read into a new curve, so the second cannot pass on the first one's result.
    for (const CMemDataObject* source : {&std::as_const(stream), &plain}) {
        CCaptureCurve read;
        ModelTypedValueDeSerializer<ICaptureCurve> reader(&read);
        EXPECT_TRUE(Read(reader, *source));
        EXPECT_STREQ(read.GetValue().GetClassGUID(), Math::CConstantFunction::ClassGUID);
        // A constant function gives 0.5 for any argument, so the 3.0 is arbitrary.
        EXPECT_EQ(read.GetValue().Evaluate(3.0), 0.5);
    }
}

TEST(ModelTypedValueSerializer, UnusableRecordsResetFullReadsAndLeaveIncrementalOnes) {
    const char* unknownClass = "{00000000-0000-0000-0000-00000000F00D}";
    struct SCase {
        const char* what;
        CMemDataObject record;
        bool fullResult;
    };
    // Only the null record counts as a successful full read, since it is well formed and simply
    // holds no value. The other four report false, yet all five leave the surface at its default.
    const SCase cases[] = {
        {"missing slot", CMemDataObject(), false},
        {"null record", Record([](auto& r) { r.WriteBool("isNull", true); }), true},
        {"unregistered class", Record([&](auto& r) {
             r.WriteBool("isNull", false);
             r.WriteString("type", unknownClass);
         }),
         false},
        // A class registered only for another interface is refused before anything is made.
        {"curve class in a surface slot", Record([](auto& r) {
             r.WriteBool("isNull", false);
             r.WriteString("type", Math::CConstantFunction::ClassGUID);
             r.WriteObject("content", Math::CConstantFunction(9.0));
         }),
         false},
        {"content missing", Record([](auto& r) {
             r.WriteBool("isNull", false);
             r.WriteString("type", Math::CConstantBinaryFunction::ClassGUID);
         }),
         false},
    };
    for (const SCase& c : cases) {
        CCaptureSurface surface;
        surface.m_info.SetDefault(Math::CConstantBinaryFunction(-1.0));
        surface.SetValue(Math::CConstantBinaryFunction(4.0));
        // Keeps the address of the held function, so the incremental check proves that the object
        // itself stayed in place and was not replaced by an equal one.
        const Math::IBinaryFunction* held = &surface.GetValue();
        ModelTypedValueDeSerializer<ICaptureSurface> reader(&surface);

        // The incremental read has to come first: the full read below replaces the value 4 with
        // the default -1, after which the kept object could no longer be checked.
        EXPECT_TRUE(Read(reader, CIncrementalView(c.record))) << c.what;
        EXPECT_EQ(&surface.GetValue(), held) << c.what;

        EXPECT_EQ(Read(reader, c.record), c.fullResult) << c.what;
        EXPECT_EQ(surface.GetValue().Evaluate(0.0, 0.0), -1.0) << c.what;
    }
}

// The record names no class, so the reader takes the class from the current value. Starting from
// the pair (1, 2), the content sets a to 9 and b stays 2. The result is a new object, and
// listeners hear a single change.
TEST(ModelTypedValueSerializer, IncrementalRecordWithoutClassUpdatesACopy) {
    CCaptureCustomProperty property;
    property.SetValue(CPairProperty(1, 2));
    const IDynamicPropertyValue* before = &property.GetValue();
    Testing::CListener changes(property.GetValueChangedEvent());
    ModelTypedValueDeSerializer<ICaptureCustomProperty> reader(&property);

    const CMemDataObject update =
        Record([](auto& r) { PairContent(r, [](auto& content) { content.WriteInt("a", 9); }); });
    EXPECT_TRUE(Read(reader, CIncrementalView(update)));
    ASSERT_NE(AsPair(property.GetValue()), nullptr);
    EXPECT_EQ(AsPair(property.GetValue())->a, 9);
    EXPECT_EQ(AsPair(property.GetValue())->b, 2);
    EXPECT_NE(&property.GetValue(), before);
    EXPECT_EQ(changes.GetCount(), 1);
}

TEST(ModelTypedValueSerializer, ReferenceObjectsStartFromTheirCurrentValue) {
    // The record names the class but stores only a, so b shows what the reader started from.
    const CMemDataObject partial = Record([](auto& r) {
        r.WriteBool("isNull", false);
        r.WriteString("type", CPairProperty::ClassGUID);
        PairContent(r, [](auto& content) { content.WriteInt("a", 5); });
    });
    for (const bool reference : {false, true}) {
        CCaptureCustomProperty property;
        // With the flag at 0 the reader fills a new pair, so b ends as 0. With the flag at 1 it
        // starts from the current pair (1, 2), so b stays 2. In both cases a becomes 5.
        const Testing::CTestMetadata metadata{{"is_reference", reference ? 1.0 : 0.0}};
        property.m_info.SetObjectsFactory(&metadata);
        property.SetValue(CPairProperty(1, 2));
        ModelTypedValueDeSerializer<ICaptureCustomProperty> reader(&property);
        EXPECT_TRUE(Read(reader, partial));
        ASSERT_NE(AsPair(property.GetValue()), nullptr);
        EXPECT_EQ(AsPair(property.GetValue())->a, 5);
        EXPECT_EQ(AsPair(property.GetValue())->b, reference ? 2 : 0);
    }
}

// Writes every kind from a source object and reads it into a fresh one, as a complete and as an
// incremental document; check compares source and target.
template <class TConst, class TWritable, class TObject, class Check>
void ExpectRoundTrips(const char* what, TObject& source, Check check) {
    // The source is written once and the same stream serves both passes, so a difference between
    // them can only come from the reading side.
    CMemDataObject stream;
    ModelTypedValueSerializer<TConst> writer(&source);
    ASSERT_TRUE(Write(writer, stream)) << what;
    for (const bool incremental : {false, true}) {
        // A new target for each pass keeps the incremental read from succeeding on a value left by
        // the full read.
        TObject target;
        ModelTypedValueDeSerializer<TWritable> reader(&target);
        const bool read =
            incremental ? Read(reader, CIncrementalView(stream)) : Read(reader, stream);
        EXPECT_TRUE(read) << what << (incremental ? " (incremental)" : "");
        check(target);
    }
}

TEST(ModelValueSerializers, EveryKindRoundTrips) {
    CCaptureParam param;
    ConfigureRange(param);
    param.SetValue(0.125);
    CCaptureString text;
    text.SetValue("text");
    CMemDataObject plain;
    ModelValueSerializer<IConstCaptureParam> paramWriter(&param);
    ModelValueSerializer<IConstCaptureString> textWriter(&text);
    {
        // Both values go into one stream under different names, which also checks that neither
        // slot disturbs the other. The block ends the attributes before the stream is read.
        Serialization::CWriteDataStreamAttribute slot(&plain, "param");
        ASSERT_TRUE(paramWriter.SerializeValue(slot));
        Serialization::CWriteDataStreamAttribute textSlot(&plain, "text");
        ASSERT_TRUE(textWriter.SerializeValue(textSlot));
    }
    for (const bool incremental : {false, true}) {
        CCaptureParam paramRead;
        ConfigureRange(paramRead);
        CCaptureString textRead;
        ModelValueDeSerializer<ICaptureParam> paramReader(&paramRead);
        ModelValueDeSerializer<ICaptureString> textReader(&textRead);
        const CIncrementalView view(plain);
        // The casts bring both branches to the common base type, so the conditional yields a
        // reference to the existing stream or view.
        const IReadDataStream& stream = incremental ? static_cast<const IReadDataStream&>(view)
                                                    : static_cast<const IReadDataStream&>(plain);
        EXPECT_TRUE(paramReader.DeSerializeValue(
            Serialization::CReadDataStreamAttribute(&stream, "param")));
        EXPECT_TRUE(
            textReader.DeSerializeValue(Serialization::CReadDataStreamAttribute(&stream, "text")));
        EXPECT_EQ(paramRead.GetValue(), 0.125);
        EXPECT_STREQ(textRead.GetValue(), "text");
    }

    CCaptureCurve curve;
    curve.SetValue(Math::CConstantFunction(0.3));
    // The comparison is exact, so 0.3 must come back as the identical double and not as a rounded
    // one.
    ExpectRoundTrips<IConstCaptureCurve, ICaptureCurve>(
        "curve", curve, [](auto& read) { EXPECT_EQ(read.GetValue().Evaluate(1.0), 0.3); });
    CCaptureSurface surface;
    surface.SetValue(Math::CConstantBinaryFunction(0.7));
    ExpectRoundTrips<IConstCaptureSurface, ICaptureSurface>(
        "surface", surface, [](auto& read) { EXPECT_EQ(read.GetValue().Evaluate(1.0, 2.0), 0.7); });
    CCaptureCustomProperty pair;
    pair.SetValue(CPairProperty(3, 4));
    ExpectRoundTrips<IConstCaptureCustomProperty, ICaptureCustomProperty>(
        "pair property", pair,
        [&](auto& read) { EXPECT_TRUE(read.GetValue().IsEqual(pair.GetValue())); });
    // A shape held by a property comes back as an equal function (not a shared one).
    CCaptureCustomProperty shape;
    const Math::CConstantFunction two(2.0);
    shape.SetValue(CFunctionPropertyValue(&two));
    ExpectRoundTrips<IConstCaptureCustomProperty, ICaptureCustomProperty>(
        "function property", shape, [](auto& read) {
            // The interface comes back as an untyped pointer, so the cast must name the same
            // interface as the GUID. The null check then guards the call to Evaluate.
            const auto* function = static_cast<const Math::IFunction*>(
                read.GetValue().GetConstInterface(Math::IFunction::InterfaceGUID));
            ASSERT_NE(function, nullptr);
            EXPECT_EQ(function->Evaluate(5.0), 2.0);
        });
}

// An initialiser as the plug-in makes them: told the description, then preparing each value.
class CRecordingInit : public virtual ICustomPropertyInit {
public:
    // The counters and the connected pointer belong to the test and are held by reference, so they
    // can still be checked after the initialiser has been deleted. They must therefore outlive it.
    CRecordingInit(int& alive, const IConstCustomPropertyInfo*& connected, int& prepared)
        : m_alive(alive)
        , m_connected(connected)
        , m_prepared(prepared) {
        ++m_alive;
    }
    ~CRecordingInit() override { --m_alive; }
    void Connect(const IConstCustomPropertyInfo* info) override { m_connected = info; }
    void Execute(IDynamicPropertyValue* value) override {
        // Values of another class are left unchanged but still counted.
        if (auto* pair = static_cast<CPairProperty*>(value->GetInterface(CPairProperty::ClassGUID)))
            pair->b = 100; // the content read afterwards overrides a, not b
        ++m_prepared;
    }

private:
    int& m_alive;
    const IConstCustomPropertyInfo*& m_connected;
    int& m_prepared;
};

class CWatchingReader : public ModelTypedValueDeSerializer<ICaptureCustomProperty> {
public:
    using ModelTypedValueDeSerializer::ModelTypedValueDeSerializer;
    const IDynamicPropertyValue* kept = nullptr;

protected:
    // Stores just the address, so kept is usable only until the property replaces its value.
    void OnValueRead(const IDynamicPropertyValue& value) override { kept = &value; }
};

TEST(ModelTypedValueSerializer, HooksPrepareNewValuesAndReadersSeeTheKeptValue) {
    int alive = 0;
    int prepared = 0;
    const IConstCustomPropertyInfo* connected = nullptr;
    CCaptureCustomProperty property;
    const CMemDataObject record = Record([](auto& r) {
        r.WriteBool("isNull", false);
        r.WriteString("type", CPairProperty::ClassGUID);
        PairContent(r, [](auto& content) { content.WriteInt("a", 7); });
    });
    {
        auto* init = new CRecordingInit(alive, connected, prepared);
        // The same initialiser is passed for both arguments, yet the final count of 0 requires
        // that it is deleted exactly once.
        CWatchingReader reader(&property, init, init);
        ASSERT_TRUE(Read(reader, record));
        EXPECT_EQ(connected, &property.GetInfo());
        EXPECT_EQ(prepared, 1);
        ASSERT_NE(AsPair(property.GetValue()), nullptr);
        // The order of steps shows in the pair: the hook sets b to 100 on the new value, then the
        // content sets a to 7, giving (7, 100).
        EXPECT_EQ(AsPair(property.GetValue())->a, 7);
        EXPECT_EQ(AsPair(property.GetValue())->b, 100);
        // The watcher sees the property's own copy, not the object read (deleted by now).
        EXPECT_EQ(reader.kept, &property.GetValue());

        // An equal value changes nothing: the watcher is pointed at the value still kept.
        reader.kept = nullptr;
        ASSERT_TRUE(Read(reader, record));
        EXPECT_EQ(reader.kept, &property.GetValue());
    }
    EXPECT_EQ(alive, 0); // the reader owned the initialiser
}

} // namespace
} // namespace Tovik::DataModel::Objects
