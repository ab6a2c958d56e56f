/*
 * Checks copying objects to the system clipboard as XML text and pasting them back. Each copy is
 * stored under a format name built from a category and a type; pasting scans the formats for a
 * match, parses the text and reads the object from its Data element. Typed copies also record the
 * class GUID in the document, from which a typed paste creates the object. The fixture reaches the
 * clipboard both through CObjectClipboard and directly, so tests can inspect the stored bytes or
 * plant data of their own.
 */
#include "serialization/clipboard/ObjectClipboard.h"

#include "../TestStreams.h"
#include "../xml/XmlTestSupport.h"
#include "core/CharString.h"
#include "core/clipboard/Clipboard.h"
#include "core/clipboard/ConstBuffer.h"
#include "core/text/NamedAttributes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace Tovik::Serialization;
using namespace Tovik::Serialization::Testing;
using Tovik::Core::CCharString;
using Tovik::Core::IConstBuffer;
using Tovik::System::GetClipboard;
using Tovik::System::IClipboard;

namespace {

class ObjectClipboard : public ::testing::Test {
protected:
    // The clipboard outlives a single test, so formats left by an earlier one would be found by
    // the scans here.
    void SetUp() override { ASSERT_TRUE(objects.Clear()); }

    static std::string FormatName(const char* type, const char* category) {
        CCharString name;
        MakeClipboardFormatName(type, category, name);
        return static_cast<const char*>(name);
    }

    std::string Fetch(const std::string& format) {
        const std::unique_ptr<IConstBuffer> data(system->GetData(format.c_str()));
        if (!data)
            return "<none>";
        return std::string(static_cast<const char*>(data->GetData()),
                           static_cast<std::size_t>(data->GetSize()));
    }

    // Gives the pasted side, or -2 when the paste fails. The square starts at -1, so a paste that
    // claims success without reading a side would show as -1.
    double PastedSide(const char* type, const char* category) {
        CTestSquare square(-1);
        return objects.PasteObject(square, type, category) ? square.m_side : -2;
    }

    // Must stay declared before objects, which is initialized from it.
    IClipboard* system = GetClipboard();
    CObjectClipboard objects{system};
};

} // namespace

TEST_F(ObjectClipboard, FormatNamesCarryCategoryAndType) {
    EXPECT_EQ(FormatName("Settings", "preset"), "_OrvalisAudio_-[preset]-Settings");
    // A null type or category leaves its place empty while the brackets and dashes remain.
    EXPECT_EQ(FormatName(nullptr, "preset"), "_OrvalisAudio_-[preset]-");
    EXPECT_EQ(FormatName("T", nullptr), "_OrvalisAudio_-[]-T");
}

TEST_F(ObjectClipboard, CopyPutsTheDocumentTextAndItsTerminator) {
    // The terminator is compared as std::string(1, '\0') because appending the literal "\0" would
    // add nothing.
    ASSERT_TRUE(objects.CopyObject(CTestSquare(2.5), "Settings", "preset"));
    EXPECT_EQ(Fetch("_OrvalisAudio_-[preset]-Settings"),
              std::string(kXmlDeclaration) + "<ClipboardData><Data side=\"2.5\"/></ClipboardData>" +
                  std::string(1, '\0'));

    // With no type name given, the class GUID takes its place in the format name; it is also
    // written as DataType, which the untyped copy above lacks.
    ASSERT_TRUE(objects.CopyTypedObject(CTestCircle(), nullptr, "shapes"));
    EXPECT_EQ(Fetch(FormatName(CTestCircle::ClassGUID, "shapes")),
              std::string(kXmlDeclaration) + "<ClipboardData DataType=\"" + CTestCircle::ClassGUID +
                  "\"><Data radius=\"0\"/></ClipboardData>" + std::string(1, '\0'));
    // Copies add formats; only Clear removes them.
    EXPECT_TRUE(system->HasFormat("_OrvalisAudio_-[preset]-Settings"));
}

TEST_F(ObjectClipboard, PasteGivesTheObjectTheCopiedValues) {
    // 0.1 has no exact binary form, so the equality below also requires the text to carry enough
    // digits to restore the same double.
    ASSERT_TRUE(objects.CopyObject(CTestSquare(0.1), nullptr, "preset"));
    EXPECT_EQ(PastedSide(nullptr, "preset"), 0.1);
    // Null in a query matches any type or category, whereas a given one must fit: "other" and
    // "Settings" find nothing, as the copy was made without a type.
    EXPECT_EQ(PastedSide(nullptr, nullptr), 0.1);
    EXPECT_EQ(PastedSide(nullptr, "other"), -2);
    EXPECT_EQ(PastedSide("Settings", "preset"), -2);
}

TEST_F(ObjectClipboard, HasObjectMatchesCategoryExactlyAndTypeByNameOrInterface) {
    EXPECT_FALSE(objects.HasObject(nullptr, nullptr));
    // Formats of other programs do not count.
    ASSERT_TRUE(system->SetData("x", 1, "_OrvalisAudio_-[no separator"));
    ASSERT_TRUE(system->SetData("x", 1, "Some.Other.Format"));
    EXPECT_FALSE(objects.HasObject(nullptr, nullptr));

    ASSERT_TRUE(objects.CopyObject(CTestSquare(1), "Settings", "ab"));
    EXPECT_TRUE(objects.HasObject(nullptr, nullptr));
    EXPECT_TRUE(objects.HasObject(nullptr, "ab"));
    // "a" is a mere prefix of the stored "ab"; comparing just the length of the query would match
    // it wrongly.
    EXPECT_FALSE(objects.HasObject(nullptr, "a"));
    EXPECT_TRUE(objects.HasObject("Settings", nullptr));
    EXPECT_FALSE(objects.HasObject("Setting", "ab"));

    // A typed copy without a type name goes under its class GUID, which also answers for the
    // interfaces the class is registered with.
    ASSERT_TRUE(objects.CopyTypedObject(CTestSquare(3), nullptr, "shapes"));
    EXPECT_TRUE(objects.HasObject(CTestSquare::ClassGUID, "shapes"));
    EXPECT_TRUE(objects.HasObject(ITestShape::InterfaceGUID, "shapes"));
    // The category "ab" holds just the "Settings" copy, which is neither this interface nor a
    // class registered with it.
    EXPECT_FALSE(objects.HasObject(ITestShape::InterfaceGUID, "ab"));
    EXPECT_EQ(PastedSide(ITestShape::InterfaceGUID, nullptr), 3);
}

TEST_F(ObjectClipboard, TypedPasteCreatesAnObjectOfTheCopiedClass) {
    ASSERT_TRUE(objects.CopyTypedObject(CTestSquare(4), nullptr, "shapes"));
    EXPECT_TRUE(objects.CanPasteTypedObject(ITestShape::InterfaceGUID, "shapes"));
    EXPECT_TRUE(objects.CanPasteTypedObject(ITestShape::InterfaceGUID, nullptr));
    EXPECT_FALSE(objects.CanPasteTypedObject(ITestShape::InterfaceGUID, "other"));
    EXPECT_FALSE(objects.CanPasteTypedObject("{00000000-0000-0000-0000-000000000000}", nullptr));
    EXPECT_FALSE(objects.CanPasteTypedObject(nullptr, nullptr));
    EXPECT_EQ(objects.PasteTypedObject(nullptr, nullptr), nullptr);

    // The cast has to name the interface whose GUID was asked for, and the caller owns the result.
    std::unique_ptr<ITestShape> shape(
        static_cast<ITestShape*>(objects.PasteTypedObject(ITestShape::InterfaceGUID, "shapes")));
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(dynamic_cast<CTestSquare*>(shape.get()), nullptr);
    // Creating and filling are separate steps: the new square still has its default side of 0
    // until PasteObject reads the 4.
    EXPECT_EQ(shape->GetSize(), 0); // the values are PasteObject's to read
    EXPECT_TRUE(objects.PasteObject(*shape, ITestShape::InterfaceGUID, "shapes"));
    EXPECT_EQ(shape->GetSize(), 4);
}

TEST_F(ObjectClipboard, ACopyTypedUnderTheInterfaceIsJudgedByItsStoredClass) {
    // Here the format name carries the interface GUID and does not tell the class, so the check
    // has to look at DataType inside the document. The circle can be created from it; the triangle
    // is not registered and cannot.
    ASSERT_TRUE(objects.CopyTypedObject(CTestCircle(), ITestShape::InterfaceGUID, "circle"));
    ASSERT_TRUE(objects.CopyTypedObject(CTestTriangle(), ITestShape::InterfaceGUID, "triangle"));
    EXPECT_TRUE(objects.CanPasteTypedObject(ITestShape::InterfaceGUID, "circle"));
    EXPECT_FALSE(objects.CanPasteTypedObject(ITestShape::InterfaceGUID, "triangle"));

    std::unique_ptr<ITestShape> circle(
        static_cast<ITestShape*>(objects.PasteTypedObject(ITestShape::InterfaceGUID, "circle")));
    EXPECT_NE(dynamic_cast<CTestCircle*>(circle.get()), nullptr);
    EXPECT_EQ(objects.PasteTypedObject(ITestShape::InterfaceGUID, "triangle"), nullptr);
}

TEST_F(ObjectClipboard, AFailedSerializationLeavesTheClipboardAsItWas) {
    ASSERT_TRUE(objects.CopyObject(CTestSquare(1), "T", "c"));
    // The sequence number changes with the clipboard's content, so an equal number afterwards
    // shows that nothing was cleared or written.
    const int sequence = system->GetSequenceNumber();
    EXPECT_FALSE(objects.CopyObject(
        MakeWriter([](IWriteDataStream& s) { return s.WriteInt("x", 1) && false; }), "T", "c"));
    EXPECT_EQ(system->GetSequenceNumber(), sequence);
    EXPECT_EQ(PastedSide("T", "c"), 1);
}

TEST_F(ObjectClipboard, PasteReadsOnlyWithinTheClipboardBlock) {
    const std::string format = FormatName("T", "c");
    // Another writer left out the terminator; the text ends with the block.
    const std::string text = "<Anything><Data side=\"7\"/></Anything>";
    // The size passed leaves out the string's terminator, so a reader that looked for one would
    // run past the block. The root name "Anything" also shows that the root element is not
    // checked.
    ASSERT_TRUE(system->SetData(text.data(), static_cast<int>(text.size()), format.c_str()));
    EXPECT_EQ(PastedSide("T", "c"), 7);

    // Cut short by the block, the document does not parse.
    ASSERT_TRUE(system->SetData(text.data(), static_cast<int>(text.size()) - 3, format.c_str()));
    EXPECT_EQ(PastedSide("T", "c"), -2);

    // Bytes after a terminator are not part of the text.
    const char padded[] = "<R><Data side=\"8\"/></R>\0<garbage";
    // sizeof counts the literal's own final terminator; minus one drops that but keeps the
    // embedded one and "<garbage" behind it.
    ASSERT_TRUE(system->SetData(padded, sizeof padded - 1, format.c_str()));
    EXPECT_EQ(PastedSide("T", "c"), 8);
}

TEST_F(ObjectClipboard, DocumentsThatDoNotParseOrLackDataAreNotPasted) {
    const std::string format = FormatName("T", "c");
    // Three stages of failure: text that is not XML, a document without a Data element, and a Data
    // element without the side that a square needs from a complete stream.
    for (const char* text : {"not xml", "<R other=\"1\"/>", "<R><Data/></R>"}) {
        SCOPED_TRACE(text);
        // Plus one includes the terminator, as a regular copy does.
        ASSERT_TRUE(system->SetData(text, static_cast<int>(std::strlen(text)) + 1, format.c_str()));
        EXPECT_EQ(PastedSide("T", "c"), -2);
    }
    EXPECT_FALSE(objects.CanPasteTypedObject("T", "c"));
    EXPECT_EQ(objects.PasteTypedObject("T", "c"), nullptr);
}

TEST_F(ObjectClipboard, SerializersSeeTheMetadata) {
    Tovik::Containers::CNamedAttributes metadata;
    objects.SetMetadata(&metadata);
    const Tovik::Containers::IConstNamedAttributes* written = nullptr;
    const Tovik::Containers::IConstNamedAttributes* read = nullptr;
    ASSERT_TRUE(objects.CopyObject(MakeWriter([&](IWriteDataStream& s) {
                                       written = s.GetMetadata();
                                       return true;
                                   }),
                                   "T", "c"));
    auto reader = MakeReader([&](const IReadDataStream& s) {
        read = s.GetMetadata();
        return true;
    });
    EXPECT_TRUE(objects.PasteObject(reader, "T", "c"));
    // The addresses are compared: both directions hand the serializer the very object given to
    // SetMetadata.
    EXPECT_EQ(written, &metadata);
    EXPECT_EQ(read, &metadata);
}

TEST_F(ObjectClipboard, WithoutASystemClipboardEverythingFails) {
    CObjectClipboard none(nullptr);
    CTestSquare square;
    EXPECT_FALSE(none.Clear());
    EXPECT_FALSE(none.CopyObject(square, "T", "c"));
    EXPECT_FALSE(none.CopyTypedObject(square, nullptr, "c"));
    EXPECT_FALSE(none.HasObject(nullptr, nullptr));
    EXPECT_FALSE(none.CanPasteTypedObject(ITestShape::InterfaceGUID, nullptr));
    EXPECT_FALSE(none.PasteObject(square, nullptr, nullptr));
    EXPECT_EQ(none.PasteTypedObject(ITestShape::InterfaceGUID, nullptr), nullptr);
}

TEST_F(ObjectClipboard, ReadingTakesTheFirstQualifyingFormatInClipboardOrder) {
    ASSERT_TRUE(objects.CopyObject(CTestSquare(1), "A", "c"));
    ASSERT_TRUE(objects.CopyObject(CTestSquare(2), "B", "c"));
    // Both copies match a null type, and "A" was added first, so its 1 is taken; naming "B"
    // reaches the 2.
    EXPECT_EQ(PastedSide(nullptr, "c"), 1);
    EXPECT_EQ(PastedSide("B", "c"), 2);

    // A copy stored under the interface itself decides for the interface, and the scan ends
    // there: a later copy whose class would do is not looked at, just as a typed paste would
    // take the first copy and fail.
    ASSERT_TRUE(objects.CopyTypedObject(CTestTriangle(), ITestShape::InterfaceGUID, "shapes"));
    ASSERT_TRUE(objects.CopyTypedObject(CTestSquare(5), nullptr, "shapes"));
    // HasObject looks at format names alone and finds the interface, while the typed check reads
    // the stored class, the unregistered triangle, and refuses.
    EXPECT_TRUE(objects.HasObject(ITestShape::InterfaceGUID, "shapes"));
    EXPECT_FALSE(objects.CanPasteTypedObject(ITestShape::InterfaceGUID, "shapes"));
    EXPECT_EQ(objects.PasteTypedObject(ITestShape::InterfaceGUID, "shapes"), nullptr);
}

TEST_F(ObjectClipboard, ACopyWhoseFormatNameIsTooLongFailsAndChangesNothing) {
    ASSERT_TRUE(objects.CopyObject(CTestSquare(1), "T", "c"));
    const int sequence = system->GetSequenceNumber();
    // Together with the 19 characters before the type, the format name would be 319 characters
    // long.
    const std::string type(300, 't');
    EXPECT_FALSE(objects.CopyObject(CTestSquare(2), type.c_str(), "c"));
    EXPECT_EQ(system->GetSequenceNumber(), sequence);
    EXPECT_FALSE(objects.HasObject(type.c_str(), "c"));
    // The earlier copy can still be pasted, so the failed one did not clear the clipboard first.
    EXPECT_EQ(PastedSide("T", "c"), 1);
}
