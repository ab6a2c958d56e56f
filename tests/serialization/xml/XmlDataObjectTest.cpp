/*
 * Checks that CXmlDataObject stores named values and nested objects as XML and reads them back in
 * its three modes. The usual path is to write entries through the stream interface, print the
 * document with XmlText or save it, parse or load that text into a second object, and compare
 * values and text again. Mode 0 stores values as attributes, mode 1 as elements named after the
 * entry, and mode 2 as elements named after the type with the entry's name in an attribute. Nested
 * objects go through callbacks built by MakeWriter and MakeReader, which receive a child stream.
 * Tests that use files put them in the temporary folder and remove them at the end.
 */
#include "serialization/xml/XmlDataObject.h"

#include "../TestStreams.h"
#include "XmlTestSupport.h"
#include "core/text/NamedAttributes.h"

#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace Tovik::Serialization;
using namespace Tovik::Serialization::Testing;

namespace {

// Writes text, parses it into a fresh object and returns what that prints.
std::string Reprinted(const std::string& text, int mode = 0) {
    // The root name given here does not survive: a successful Parse replaces the whole document,
    // so the printed root is the one in the text.
    CXmlDataObject copy("Other", mode);
    EXPECT_TRUE(copy.Parse(text.c_str()));
    return XmlText(copy);
}

// The serializer of the worked example: one value of every kind and an object.
void WriteExample(IWriteDataStream& stream) {
    // These bytes make the 24 bits 000000 000000 000100 000010, which base64 writes as AAEC, the
    // text expected in kExampleTexts.
    const std::uint8_t bytes[] = {0, 1, 2};
    EXPECT_TRUE(stream.WriteInt("i", 42));
    EXPECT_TRUE(stream.WriteInt64("l", -5));
    EXPECT_TRUE(stream.WriteFloat("f", 0.1f));
    EXPECT_TRUE(stream.WriteDouble("d", 0.1));
    EXPECT_TRUE(stream.WriteBool("b", true));
    EXPECT_TRUE(stream.WriteString("s", "a<b&c"));
    EXPECT_TRUE(stream.WriteData("bin", bytes, sizeof bytes));
    // The callback's result becomes the result of WriteObject, so a failed write in the child
    // would show up here as well.
    EXPECT_TRUE(stream.WriteObject(
        "obj", MakeWriter([](IWriteDataStream& child) { return child.WriteInt("x", 1); })));
}

// The counterpart of WriteExample: names, types and values must be changed in both, and in
// kExampleTexts too. The variables start with values other than the expected ones, so a read that
// reports success without storing anything is noticed.
void ExpectExample(const IReadDataStream& stream) {
    int i = 0;
    std::int64_t l = 0;
    float f = 0;
    double d = 0;
    bool b = false;
    EXPECT_TRUE(stream.ReadInt("i", i));
    EXPECT_EQ(i, 42);
    EXPECT_TRUE(stream.ReadInt64("l", l));
    EXPECT_EQ(l, -5);
    EXPECT_TRUE(stream.ReadFloat("f", f));
    // Exact comparison is intended. The 11 digits written for a float and the 20 written for a
    // double are enough to recover the same binary value.
    EXPECT_EQ(f, 0.1f);
    EXPECT_TRUE(stream.ReadDouble("d", d));
    EXPECT_EQ(d, 0.1);
    EXPECT_TRUE(stream.ReadBool("b", b));
    EXPECT_TRUE(b);
    EXPECT_EQ(ReadText(stream, "s"), "a<b&c");
    void* data = nullptr;
    std::size_t size = 0;
    // ReadData allocates the buffer and the caller must release it with delete[]. ASSERT is used
    // here and for the size because the comparison below would otherwise read through a null
    // pointer or past the end.
    ASSERT_TRUE(stream.ReadData("bin", data, size));
    ASSERT_EQ(size, 3u);
    // The data starts with a zero byte, so a string comparison would stop at once; memcmp looks at
    // all three bytes.
    EXPECT_EQ(std::memcmp(data, "\0\1\2", 3), 0);
    delete[] static_cast<std::uint8_t*>(data);
    int x = 0;
    auto reader = MakeReader([&](const IReadDataStream& child) { return child.ReadInt("x", x); });
    EXPECT_TRUE(stream.ReadObject("obj", reader));
    EXPECT_EQ(x, 1);
}

// Pairs a storage mode with the text expected in it, usually without the XML declaration, which
// the tests put in front when they compare.
struct ModeCase {
    int mode;
    const char* text;
};

// The same entries in all three modes, in the order WriteExample writes them. The order matters
// because the whole text is compared. An object is a child element even in attribute mode, where
// only its own values become attributes.
const ModeCase kExampleTexts[] = {
    {CXmlBaseDataObject::kAttributeMode,
     "<Preset i=\"42\" l=\"-5\" f=\"0.10000000149\" d=\"0.10000000000000000555\" b=\"1\" "
     "s=\"a&lt;b&amp;c\" bin=\"AAEC\"><obj x=\"1\"/></Preset>"},
    {CXmlBaseDataObject::kElementMode,
     "<Preset><i>42</i><l>-5</l><f>0.10000000149</f><d>0.10000000000000000555</d><b>1</b>"
     "<s>a&lt;b&amp;c</s><bin>AAEC</bin><obj><x>1</x></obj></Preset>"},
    {CXmlBaseDataObject::kTypedMode,
     "<Preset><INTEGER name=\"i\">42</INTEGER><INTEGER64 name=\"l\">-5</INTEGER64>"
     "<FLOAT name=\"f\">0.10000000149</FLOAT><DOUBLE name=\"d\">0.10000000000000000555</DOUBLE>"
     "<BOOL name=\"b\">1</BOOL><STRING name=\"s\">a&lt;b&amp;c</STRING>"
     "<DATA name=\"bin\">AAEC</DATA><OBJECT name=\"obj\"><INTEGER name=\"x\">1</INTEGER>"
     "</OBJECT></Preset>"},
};

} // namespace

TEST(XmlDataObject, EveryModeWritesTheDocumentedTextAndReadsItBack) {
    for (const ModeCase& c : kExampleTexts) {
        SCOPED_TRACE(c.mode);
        CXmlDataObject written("Preset", c.mode);
        WriteExample(written);
        const std::string text = XmlText(written);
        EXPECT_EQ(text, std::string(kXmlDeclaration) + c.text);

        // The root is deliberately given another name than the written one. That the reprinted
        // text is equal shows that Parse took the root from the text and kept the order of the
        // entries.
        CXmlDataObject read("Root", c.mode);
        ASSERT_TRUE(read.Parse(text.c_str()));
        ExpectExample(read);
        EXPECT_EQ(XmlText(read), text);
    }
}

// A document can be printed before anything is written to it. The size is the 38 characters of the
// declaration plus the 9 of <Preset/>, so a line break or space added between them would fail the
// test.
TEST(XmlDataObject, NewDocumentIsTheDeclarationAndAnEmptyRoot) {
    const std::string text = XmlText(CXmlDataObject("Preset", 0));
    EXPECT_EQ(text, std::string(kXmlDeclaration) + "<Preset/>");
    EXPECT_EQ(text.size(), 47u);
}

// A write removes the old entry before it appends the new one. Here a and b are written, then a
// again, which leaves b="7" first and a="second" last, with no duplicate.
TEST(XmlDataObject, RewritingAnEntryReplacesItAndMovesItToTheEnd) {
    CXmlDataObject object("Preset", 0);
    object.WriteString("a", "first");
    object.WriteInt("b", 7);
    object.WriteString("a", "second");
    EXPECT_EQ(XmlText(object), std::string(kXmlDeclaration) + "<Preset b=\"7\" a=\"second\"/>");

    // A value replaces an object of the same name, whatever the mode.
    for (int mode : {0, 1, 2}) {
        CXmlDataObject typed("R", mode);
        typed.WriteObject("o", MakeWriter([](IWriteDataStream& s) { return s.WriteInt("x", 1); }));
        typed.WriteInt("o", 3);
        EXPECT_EQ(ReadIntOr(typed, "o", 0), 3);
        // x stays 0 only if the reader finds no object left to read from. In attribute mode this
        // means that writing the attribute o must also have removed the child element o.
        int x = 0;
        auto reader =
            MakeReader([&](const IReadDataStream& child) { return child.ReadInt("x", x); });
        typed.ReadObject("o", reader);
        EXPECT_EQ(x, 0) << mode;
    }

    // And an object replaces a value: in attribute mode the attribute goes.
    CXmlDataObject object2("R", 0);
    object2.WriteInt("o", 3);
    object2.WriteObject("o", MakeWriter([](IWriteDataStream& s) { return s.WriteInt("x", 1); }));
    // An attribute and a child element could both be called o in XML, so the writer itself has to
    // keep names unique across the two. The start value 9 is no written value.
    int value = 9;
    EXPECT_FALSE(object2.ReadInt("o", value));
    EXPECT_EQ(XmlText(object2), std::string(kXmlDeclaration) + "<R><o x=\"1\"/></R>");
}

TEST(XmlDataObject, ValuesAreEscapedAsAttributesOrAsContent) {
    // Attribute values escape both quotes and both angle brackets, content only what it must;
    // other control characters stay as they are, a carriage return becomes a reference.
    const char* const value = "\"'<>&\r\n\x01";
    const ModeCase cases[] = {
        {0, "<R v=\"&quot;&apos;&lt;&gt;&amp;&#xD;\n\x01\"/>"},
        {1, "<R><v>\"'&lt;&gt;&amp;&#xD;\n\x01</v></R>"},
        {2, "<R><STRING name=\"v\">\"'&lt;&gt;&amp;&#xD;\n\x01</STRING></R>"},
    };
    for (const ModeCase& c : cases) {
        CXmlDataObject object("R", c.mode);
        object.WriteString("v", value);
        EXPECT_EQ(XmlText(object), std::string(kXmlDeclaration) + c.text) << c.mode;
    }
}

TEST(XmlDataObject, NumbersAreWrittenWithTheirTypesDigits) {
    // The texts have up to 20 significant digits in the style of printf's %g: trailing zeros are
    // dropped, and 1e21 takes the exponent form because it would need 22 digits.
    struct {
        double value;
        const char* text;
    } const doubles[] = {
        {1.0, "1"},
        {1e21, "1e+21"},
        {-2.5, "-2.5"},
        {0.1, "0.10000000000000000555"},
        {1e-5, "1.0000000000000000818e-05"},
        {-0.0, "-0"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& c : doubles) {
        CXmlDataObject object("R", 0);
        object.WriteDouble("v", c.value);
        // Reading a number entry as a string gives its stored text, so the format can be checked
        // without printing the document.
        EXPECT_EQ(ReadText(object, "v"), c.text);
    }
    CXmlDataObject object("R", 0);
    object.WriteFloat("f", 0.1f);
    // Floats have 11 significant digits, just enough to write 1e10 in full as 10000000000 instead
    // of with an exponent.
    object.WriteFloat("g", 1e10f);
    // The limits of both integer types show that the sign and the full width are kept: an int64
    // that passed through an int or a double would not keep 9223372036854775807.
    object.WriteInt("i", std::numeric_limits<int>::min());
    object.WriteInt64("l", std::numeric_limits<std::int64_t>::max());
    object.WriteBool("t", true);
    object.WriteBool("n", false);
    EXPECT_EQ(ReadText(object, "f"), "0.10000000149");
    EXPECT_EQ(ReadText(object, "g"), "10000000000");
    EXPECT_EQ(ReadText(object, "i"), "-2147483648");
    EXPECT_EQ(ReadText(object, "l"), "9223372036854775807");
    EXPECT_EQ(ReadText(object, "t"), "1");
    EXPECT_EQ(ReadText(object, "n"), "0");
}

// The form of preset files: the shortest text that reads back as the same double, in objects
// written through the stream too; other numbers keep their form.
TEST(XmlDataObject, ShortestDoublesAreTheShortestTextOfTheSameDouble) {
    // 400.00000000000006 needs all its 17 digits: rounded to 16 it would be 400.0000000000001,
    // which reads back as a different double. 0.1 needs one digit, where the default form writes
    // 20.
    struct {
        double value;
        const char* text;
    } const doubles[] = {
        {0.1, "0.1"},
        {333.3, "333.3"},
        {400.00000000000006, "400.00000000000006"},
        {1e-5, "1e-05"},
        {1e21, "1e+21"},
        {-0.0, "-0"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& c : doubles) {
        CXmlDataObject object("R", 0);
        object.SetShortestDoubles(true);
        object.WriteDouble("v", c.value);
        EXPECT_EQ(ReadText(object, "v"), c.text);
    }
    CXmlDataObject object("R", 0);
    object.SetShortestDoubles(true);
    // The setting is made on the outer object before the write, and the child stream must take it
    // over; otherwise d would be written as 0.10000000000000000555.
    object.WriteObject("o",
                       MakeWriter([](IWriteDataStream& s) { return s.WriteDouble("d", 0.1); }));
    object.WriteFloat("f", 0.1f);
    EXPECT_NE(XmlText(object).find("<o d=\"0.1\"/>"), std::string::npos) << XmlText(object);
    // The setting covers doubles only, so a float keeps its 11 digits.
    EXPECT_EQ(ReadText(object, "f"), "0.10000000149");
    // The copy constructor carries the setting over, so later writes to a copy use the same form
    // of doubles as the original.
    const CXmlDataObject copy(object);
    EXPECT_TRUE(copy.HasShortestDoubles());
}

TEST(XmlDataObject, NumbersRoundTripExactlyThroughTheText) {
    // Chosen for the edges of the format: a value with no exact binary form, the sign of zero, the
    // largest, smallest and most negative numbers, and the two special kinds, infinity and NaN,
    // which are written as words.
    const double doubles[] = {0.1,
                              1.0 / 3.0,
                              -0.0,
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::lowest(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    const float floats[] = {0.1f, 1.0f / 3.0f, std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(), -1e-30f};
    // In either form of doubles.
    for (const bool shortest : {false, true}) {
        SCOPED_TRACE(shortest);
        // Only the writer gets the setting. The reading object below keeps the default, because
        // both forms are parsed in the same way.
        CXmlDataObject written("Preset", 0);
        written.SetShortestDoubles(shortest);
        for (std::size_t i = 0; i < std::size(doubles); ++i)
            written.WriteDouble(("d" + std::to_string(i)).c_str(), doubles[i]);
        for (std::size_t i = 0; i < std::size(floats); ++i)
            written.WriteFloat(("f" + std::to_string(i)).c_str(), floats[i]);
        const std::string text = XmlText(written);

        CXmlDataObject read("Preset", 0);
        ASSERT_TRUE(read.Parse(text.c_str()));
        for (std::size_t i = 0; i < std::size(doubles); ++i) {
            // Starts at 7, which is none of the tested values, so a read that succeeds without
            // storing a number is caught by the comparison.
            double value = 7;
            EXPECT_TRUE(read.ReadDouble(("d" + std::to_string(i)).c_str(), value));
            // NaN needs its own check, as its sign and payload bits need not survive the text. The
            // others are compared by their bytes, because == treats -0.0 and 0.0 as equal and
            // would miss a lost sign.
            if (std::isnan(doubles[i]))
                EXPECT_TRUE(std::isnan(value));
            else
                EXPECT_EQ(std::memcmp(&value, &doubles[i], sizeof value), 0) << i;
        }
        for (std::size_t i = 0; i < std::size(floats); ++i) {
            float value = 7;
            EXPECT_TRUE(read.ReadFloat(("f" + std::to_string(i)).c_str(), value));
            EXPECT_EQ(std::memcmp(&value, &floats[i], sizeof value), 0) << i;
        }
        // Written again from what was read, the text is the same.
        CXmlDataObject rewritten("Preset", 0);
        // The second writer needs the same setting as the first, since the form of doubles is not
        // recorded in the XML; without it the texts would differ in the shortest form.
        rewritten.SetShortestDoubles(shortest);
        for (std::size_t i = 0; i < std::size(doubles); ++i) {
            const std::string name = "d" + std::to_string(i);
            double value = 0;
            read.ReadDouble(name.c_str(), value);
            rewritten.WriteDouble(name.c_str(), value);
        }
        for (std::size_t i = 0; i < std::size(floats); ++i) {
            const std::string name = "f" + std::to_string(i);
            float value = 0;
            read.ReadFloat(name.c_str(), value);
            rewritten.WriteFloat(name.c_str(), value);
        }
        EXPECT_EQ(XmlText(rewritten), text);
    }
}

TEST(XmlDataObject, NumberTextsAreReadAsTheirLeadingNumber) {
    // Reading skips leading white space, takes an optional sign and stops at the first character
    // that does not fit. "2.75e1x" is 2 as an int, which ends at the point, and 27.5 as a double,
    // which includes the exponent. "0x10" gives 0 because no hexadecimal is read, and in "1e" the
    // exponent without digits is ignored.
    struct {
        const char* text;
        int asInt;
        double asDouble;
    } const cases[] = {
        {"12", 12, 12.0},     {"  -3", -3, -3.0}, {"+7", 7, 7.0},    {"12abc", 12, 12},
        {"2.75e1x", 2, 27.5}, {"0x10", 0, 0.0},   {"\t\n5", 5, 5.0}, {"1e", 1, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CXmlDataObject object("R", 0);
        object.WriteString("v", c.text);
        // No row expects -99, so an untouched variable is told apart from a number that was read.
        int i = -99;
        double d = -99;
        EXPECT_TRUE(object.ReadInt("v", i));
        EXPECT_TRUE(object.ReadDouble("v", d));
        EXPECT_EQ(i, c.asInt);
        EXPECT_EQ(d, c.asDouble);
    }
}

// Callers cannot tell from the result whether a number was found: true means that the entry has
// text. They should set a default before reading, because that is what remains when the text is no
// number.
TEST(XmlDataObject, TextThatIsNoNumberReadsAsSuccessButLeavesTheValue) {
    const char* const texts[] = {"", "   ", "abc", "-", "+-1", "--1", "true", ".", "e5"};
    for (int mode : {0, 1, 2}) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(text) + " mode " + std::to_string(mode));
            CXmlDataObject object("R", mode);
            object.WriteString("v", text);
            // Each variable starts with its own value, and all are checked after the reads, so a
            // partial result such as 0 for "-" would be noticed.
            int i = 11;
            std::int64_t l = 12;
            float f = 13;
            double d = 14;
            bool b = true;
            // An element without text holds no value; any text, number or not, reads.
            const bool hasText = mode == 0 || *text;
            // Only the empty text in modes 1 and 2 gives false. In attribute mode an empty
            // attribute still counts as an entry, and in the other modes three spaces count as
            // text.
            EXPECT_EQ(object.ReadInt("v", i), hasText);
            EXPECT_EQ(object.ReadInt64("v", l), hasText);
            EXPECT_EQ(object.ReadFloat("v", f), hasText);
            EXPECT_EQ(object.ReadDouble("v", d), hasText);
            EXPECT_EQ(object.ReadBool("v", b), hasText);
            EXPECT_EQ(i, 11);
            EXPECT_EQ(l, 12);
            EXPECT_EQ(f, 13.0f);
            EXPECT_EQ(d, 14.0);
            EXPECT_TRUE(b);
        }
    }
    // Out of the type's range: the value stays too.
    CXmlDataObject object("R", 0);
    // 99999999999 is above the largest int, 2147483647, and 1e99 is above the largest float, about
    // 3.4e38. Neither is clamped or wrapped.
    object.WriteString("big", "99999999999");
    object.WriteString("huge", "1e99");
    int i = 5;
    float f = 6;
    EXPECT_TRUE(object.ReadInt("big", i));
    EXPECT_TRUE(object.ReadFloat("huge", f));
    EXPECT_EQ(i, 5);
    EXPECT_EQ(f, 6.0f);
}

TEST(XmlDataObject, BooleansReadAnyIntegerAsANumber) {
    // The integer at the start decides: 0 is false, any other true (as a stream reads a bool).
    const struct {
        const char* text;
        bool value;
    } cases[] = {{"2", true},   {"-1", true},   {"99999999999999999999", true},
                 {"0", false},  {"0.9", false}, {" 1", true},
                 {"00", false}, {"1.5e3", true}};
    for (const auto& c : cases) {
        CXmlDataObject object("R", 0);
        object.WriteString("v", c.text);
        // Starts as the opposite of the expected value, so each row proves that the read has
        // stored something.
        bool b = !c.value;
        EXPECT_TRUE(object.ReadBool("v", b)) << c.text;
        EXPECT_EQ(b, c.value) << c.text;
    }
}

TEST(XmlDataObject, BooleansAreStoredAsOneAndZero) {
    CXmlDataObject object("R", 0);
    object.WriteBool("t", true);
    object.WriteBool("f", false);
    // Both variables start as the opposite of what was stored.
    bool t = false;
    bool f = true;
    EXPECT_TRUE(object.ReadBool("t", t));
    EXPECT_TRUE(object.ReadBool("f", f));
    EXPECT_TRUE(t);
    EXPECT_FALSE(f);
    EXPECT_EQ(XmlText(object), std::string(kXmlDeclaration) + "<R t=\"1\" f=\"0\"/>");
}

TEST(XmlDataObject, AttributeModeTellsValuesFromObjects) {
    CXmlDataObject object("R", 0);
    object.WriteObject("child", MakeWriter([](IWriteDataStream& s) { return s.WriteInt("x", 4); }));
    // HasValue does not tell the kinds apart: in attribute mode it also answers true for a child
    // element.
    EXPECT_TRUE(object.HasValue("child"));

    int i = 3;
    EXPECT_FALSE(object.ReadInt("child", i)); // numbers come from attributes only
    EXPECT_EQ(i, 3);
    char* text = nullptr;
    // A string read of an object succeeds with an empty string, which is still allocated and must
    // be released by the caller.
    ASSERT_TRUE(object.ReadString("child", text));
    EXPECT_STREQ(text, "");
    delete[] text;
    // A pointer that is not null and a size of 9 make the effect visible: for an object ReadData
    // returns true, sets the pointer to null and leaves the size alone. A caller must therefore
    // test the pointer before using the size.
    void* data = reinterpret_cast<void*>(1);
    std::size_t size = 9;
    EXPECT_TRUE(object.ReadData("child", data, size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 9u);
    EXPECT_TRUE(object.ReadDataIntoBuffer("child", nullptr, size));
    EXPECT_EQ(size, 9u);

    int x = 0;
    auto reader = MakeReader([&](const IReadDataStream& s) { return s.ReadInt("x", x); });
    EXPECT_TRUE(object.ReadObject("child", reader));
    EXPECT_EQ(x, 4);

    // A name that is missing altogether gives false, unlike the reads above that find an entry of
    // another kind.
    EXPECT_FALSE(object.ReadString("missing", text));
    EXPECT_FALSE(object.ReadObject("missing", reader));
}

TEST(XmlDataObject, TypedModeFindsEntriesByNameWhateverTheirKind) {
    CXmlDataObject object("R", 2);
    // The entry is stored as a FLOAT element, yet ReadDouble finds it, since the lookup goes by
    // the name attribute and not by the element's type. 0.5 has an exact binary form, so float and
    // double agree.
    object.WriteFloat("v", 0.5f);
    double d = 0;
    EXPECT_TRUE(object.ReadDouble("v", d));
    EXPECT_EQ(d, 0.5);
    // In typed mode a name is an attribute value: any text will do.
    EXPECT_TRUE(object.WriteString("two words & more", "x"));
    EXPECT_EQ(ReadText(object, "two words & more"), "x");
    // The ampersand in the name is escaped when printed and decoded when parsed, so name and text
    // both survive.
    EXPECT_EQ(Reprinted(XmlText(object), 2), XmlText(object));
}

// In modes 0 and 1 the entry's name becomes an XML attribute or element name, so it must follow
// the XML rules: no spaces, quotes or angle brackets, and no digit or hyphen at the start.
TEST(XmlDataObject, NamesThatCannotBeWrittenAreRefused) {
    for (int mode : {0, 1}) {
        CXmlDataObject object("R", mode);
        // Taken before the refused writes and compared after them, to show that a refusal leaves
        // no empty element or half-written entry behind.
        const std::string before = XmlText(object);
        auto writer = MakeWriter([](IWriteDataStream& s) { return s.WriteInt("x", 1); });
        for (const char* name : {"two words", "1st", "a<b", "", "-x", "a\"b"}) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(object.WriteInt(name, 1));
            EXPECT_FALSE(object.WriteString(name, "t"));
            EXPECT_FALSE(object.WriteObject(name, writer));
        }
        EXPECT_FALSE(object.WriteInt(nullptr, 1));
        EXPECT_FALSE(object.WriteData(nullptr, "a", 1));
        EXPECT_EQ(XmlText(object), before);
        // XML names that look unusual are fine.
        for (const char* name : {"_a", "a.b-c", "ns:x", "x1", "\xC3\xA9t\xC3\xA9"})
            EXPECT_TRUE(object.WriteInt(name, 1)) << name;
        EXPECT_EQ(Reprinted(XmlText(object), mode), XmlText(object));
    }
    // Typed mode accepts other text as a name but still refuses null and the empty string, and a
    // lookup with a null name fails without harm to the value.
    CXmlDataObject typed("R", 2);
    EXPECT_FALSE(typed.WriteInt(nullptr, 1));
    EXPECT_FALSE(typed.WriteInt("", 1));
    int i = 0;
    EXPECT_FALSE(typed.ReadInt(nullptr, i));
    EXPECT_FALSE(typed.HasValue(nullptr));
}

TEST(XmlDataObject, TrickyTextsRoundTripByteForByte) {
    // Each text tests one step of the escaping: "&#x41;" must return as these six characters and
    // not as A, so its ampersand has to be escaped. Text made only of white space must not be
    // dropped as indentation, and invalid UTF-8 and control bytes must pass through unchanged.
    const std::string texts[] = {
        "quotes \" and ' apostrophes",
        "<tag attr=\"v\">&amp; &#x41; &lt;</tag>",
        "tab\tnew\nline",
        std::string("control \x01\x02\x1F bytes"),
        "invalid \xFF\xFE utf-8 \xC3",
        "\xE2\x82\xAC \xF0\x9F\x8E\xB8",
        "  leading and trailing  ",
        " ",
        "\n\t ",
        "windows\r\nline ends\r",
        " \r\n ",
        "]]> <!-- not a comment -->",
    };
    // The process id in the name keeps test processes that run at the same time from overwriting
    // each other's file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("tovik_xml_tricky_" + std::to_string(::getpid()) + ".xml");
    for (int mode : {0, 1, 2}) {
        CXmlDataObject written("R", mode);
        for (std::size_t i = 0; i < std::size(texts); ++i)
            written.WriteString(("t" + std::to_string(i)).c_str(), texts[i].c_str());
        // A null string is stored like an empty one. On reading, both give an allocated empty
        // string and true, even in the modes where number reads of an empty entry fail.
        written.WriteString("empty", "");
        written.WriteString("null", nullptr);
        const std::string text = XmlText(written);

        CXmlDataObject read("R", mode);
        ASSERT_TRUE(read.Parse(text.c_str()));
        for (std::size_t i = 0; i < std::size(texts); ++i)
            EXPECT_EQ(ReadText(read, ("t" + std::to_string(i)).c_str()), texts[i])
                << "mode " << mode << " text " << i;
        char* empty = nullptr;
        ASSERT_TRUE(read.ReadString("null", empty));
        EXPECT_STREQ(empty, "");
        delete[] empty;
        EXPECT_EQ(XmlText(read), text) << "mode " << mode;

        // The file is indented, unlike the compact text above, so this also shows that the added
        // line breaks and spaces do not mix with texts that are white space themselves.
        ASSERT_TRUE(written.SaveFile(path.c_str()));
        CXmlDataObject loaded("R", mode);
        ASSERT_TRUE(loaded.LoadFile(path.c_str()));
        EXPECT_EQ(XmlText(loaded), text) << "mode " << mode;
    }
    std::filesystem::remove(path);
}

TEST(XmlDataObject, BinaryEntriesDecodeAsBase64) {
    CXmlDataObject object("R", 0);
    // Base64 turns groups of 4 characters into 3 bytes, so "AAEC" gives 0, 1, 2, while "AAE" is
    // one character short of a group and cannot be decoded.
    object.WriteString("three", "AAEC");
    object.WriteString("odd", "AAE");
    object.WriteString("empty", "");

    void* data = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(object.ReadData("three", data, size));
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(data, "\0\1\2", 3), 0);
    delete[] static_cast<char*>(data);

    // When decoding fails the entry still exists, so the result is true and the null pointer is
    // the only sign. ReadData leaves the size at 17, whereas ReadDataWithIntSize sets it to 0.
    size = 17;
    EXPECT_TRUE(object.ReadData("odd", data, size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 17u);
    int intSize = 17;
    EXPECT_TRUE(object.ReadDataWithIntSize("odd", data, intSize));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(intSize, 0);

    // Empty data is told apart from a failure by a pointer that is not null with size 0. That
    // pointer is owned by the caller too and has to be released.
    ASSERT_TRUE(object.ReadData("empty", data, size));
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    delete[] static_cast<char*>(data);

    EXPECT_FALSE(object.ReadData("missing", data, size));
    // A null pointer is refused if the size promises bytes, but accepted with size 0, which stores
    // an empty entry.
    EXPECT_FALSE(object.WriteData("null", nullptr, 2));
    EXPECT_TRUE(object.WriteData("none", nullptr, 0));
    EXPECT_EQ(ReadText(object, "none"), "");
}

TEST(XmlDataObject, ReadDataIntoBufferChecksTheRoomFirst) {
    CXmlDataObject object("R", 1);
    const char bytes[] = "hello";
    // Writes 5 of the 6 bytes in the array, leaving out the terminating zero, so 5 is the size
    // expected below.
    object.WriteData("v", bytes, 5);

    // A null buffer asks for the size: the call returns true and stores 5, whatever size was
    // passed in.
    std::size_t size = 0;
    EXPECT_TRUE(object.ReadDataIntoBuffer("v", nullptr, size));
    EXPECT_EQ(size, 5u);

    char small[4] = {'x', 'x', 'x', 'x'};
    // On input the size is the room in the buffer, on output the size of the data. With room for 4
    // the call fails, reports the 5 bytes needed and copies nothing, so the caller can allocate
    // and try again.
    size = sizeof small;
    EXPECT_FALSE(object.ReadDataIntoBuffer("v", small, size));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::string(small, 4), "xxxx");

    char room[8] = {};
    // With enough room the size shrinks from 8 to the 5 bytes copied. No terminating zero is added
    // to the count, so the comparison passes the length.
    size = sizeof room;
    EXPECT_TRUE(object.ReadDataIntoBuffer("v", room, size));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::string(room, 5), "hello");
    EXPECT_FALSE(object.ReadDataIntoBuffer("missing", room, size));
}

// A failing callback is not rolled back: WriteObject returns false, but the element and the x
// written before the failure stay. A caller that wants neither has to remove the entry itself.
TEST(XmlDataObject, AFailingObjectLeavesWhatItWrote) {
    CXmlDataObject object("R", 0);
    EXPECT_FALSE(object.WriteObject("o", MakeWriter([](IWriteDataStream& s) {
                                        s.WriteInt("x", 1);
                                        return false;
                                    })));
    EXPECT_EQ(XmlText(object), std::string(kXmlDeclaration) + "<R><o x=\"1\"/></R>");
}

TEST(XmlDataObject, RemoveClearAndHasValueFollowTheMode) {
    auto writer = MakeWriter([](IWriteDataStream& s) { return s.WriteInt("x", 1); });
    for (int mode : {0, 1, 2}) {
        CXmlDataObject object("R", mode);
        object.WriteInt("a", 1);
        object.WriteObject("o", writer);
        object.WriteString("s", "t");
        EXPECT_TRUE(object.HasValue("a"));
        EXPECT_TRUE(object.HasValue("o"));
        EXPECT_TRUE(object.RemoveValue("a"));
        // Removing a name that is not there counts as success, because the wanted state is already
        // reached.
        EXPECT_TRUE(object.RemoveValue("missing"));
        EXPECT_FALSE(object.HasValue("a"));
        EXPECT_TRUE(object.HasValue("s"));
        // Clear drops values and objects but keeps the root element, so the object prints as an
        // empty <R/> instead of losing its document.
        object.Clear();
        EXPECT_FALSE(object.HasValue("o"));
        EXPECT_FALSE(object.HasValue("s"));
        EXPECT_EQ(XmlText(object), std::string(kXmlDeclaration) + "<R/>");
    }
}

TEST(XmlDataObject, ChildStreamsShareModeMetadataAndIncrementalFlag) {
    // Declared before the object because the object keeps only a pointer to it, as the comparison
    // of addresses below shows; the metadata has to outlive the streams that use it.
    Tovik::Containers::CNamedAttributes metadata;
    CXmlDataObject object("R", 1);
    object.SetMetadata(&metadata);
    EXPECT_EQ(object.GetMetadata(), &metadata);
    EXPECT_FALSE(object.IsIncremental());

    // Filled from inside the callback, since the child stream is reachable only there.
    const Tovik::Containers::IConstNamedAttributes* seen = nullptr;
    object.WriteObject("o", MakeWriter([&](IWriteDataStream& s) {
                           seen = s.GetMetadata();
                           return s.WriteInt("x", 2);
                       }));
    EXPECT_EQ(seen, &metadata);
    EXPECT_EQ(XmlText(object), std::string(kXmlDeclaration) + "<R><o><x>2</x></o></R>");

    // Starts as true so that the false expected at the end must come from the child stream. seen
    // is reset for the same reason, as it still holds the pointer from the write.
    bool incremental = true;
    seen = nullptr;
    auto reader = MakeReader([&](const IReadDataStream& s) {
        seen = s.GetMetadata();
        incremental = s.IsIncremental();
        return true;
    });
    EXPECT_TRUE(object.ReadObject("o", reader));
    EXPECT_EQ(seen, &metadata);
    EXPECT_FALSE(incremental);

    // A stream over an element of another document hands its own flag down.
    tinyxml2::XMLDocument document;
    // NewElement creates an element that belongs to the document, and InsertEndChild makes it the
    // root. The stream below works on this element, so the document must live longer than the
    // stream.
    tinyxml2::XMLElement* root = document.NewElement("R");
    document.InsertEndChild(root);
    CXmlBaseDataObject stream(root, 0, nullptr, true);
    EXPECT_TRUE(stream.WriteObject("o", MakeWriter([&](IWriteDataStream& s) {
                                       // The flag is false from the check above, so only the child
                                       // can make it true. The cast asks the write stream for its
                                       // read side, where IsIncremental is declared, and would
                                       // throw std::bad_cast if the child did not offer both.
                                       incremental =
                                           dynamic_cast<IReadDataStream&>(s).IsIncremental();
                                       return true;
                                   })));
    EXPECT_TRUE(incremental);
}

TEST(XmlDataObject, AFailedParseLeavesNoElementUntilTheNextParse) {
    CXmlDataObject object("Preset", 0);
    object.WriteInt("a", 1);
    // Covers empty and blank text, an element left open, a wrong end tag, plain text, and a
    // declaration without a root element. In each case there is no element to work on afterwards.
    for (const char* bad : {"", "   ", "<a>", "<a></b>", "not xml", "<?xml version=\"1.0\"?>"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(object.Parse(bad));
        // The entry written before the loop is gone after the first failure: Parse does not keep
        // the old document. Writes fail as well instead of creating a new root.
        EXPECT_FALSE(object.HasValue("a"));
        EXPECT_FALSE(object.WriteInt("a", 1));
        EXPECT_FALSE(object.WriteString("s", "t"));
        EXPECT_FALSE(object.WriteObject("o", MakeWriter([](IWriteDataStream&) { return true; })));
        EXPECT_FALSE(object.RemoveValue("a"));
        int i = 0;
        EXPECT_FALSE(object.ReadInt("a", i));
    }
    EXPECT_FALSE(object.Parse(nullptr));
    // A root of another name becomes the current element.
    ASSERT_TRUE(object.Parse("<Other x=\"5\"/>"));
    EXPECT_EQ(ReadIntOr(object, "x", 0), 5);
    EXPECT_TRUE(object.WriteInt("y", 6));
    // No declaration is printed, because the parsed text had none; it is part of the document and
    // not added when printing.
    EXPECT_EQ(XmlText(object), "<Other x=\"5\" y=\"6\"/>");
}

TEST(XmlDataObject, ParseReadsOnlyTheGivenLength) {
    const std::string text = "<R a=\"1\"/>garbage that is not XML";
    CXmlDataObject object("R", 0);
    // The element <R a="1"/> is exactly 10 characters long, so the rest is never looked at. A
    // length of 5 cuts the text after the equals sign, and 0 leaves nothing to parse; both fail.
    EXPECT_TRUE(object.Parse(text.c_str(), 10));
    EXPECT_EQ(ReadIntOr(object, "a", 0), 1);
    EXPECT_FALSE(object.Parse(text.c_str(), 5));
    EXPECT_FALSE(object.Parse(text.c_str(), 0));
}

TEST(XmlDataObject, AByteOrderMarkIsKeptOnlyWhenTheTextHadOne) {
    CXmlDataObject object("R", 0);
    ASSERT_TRUE(object.Parse("\xEF\xBB\xBF<R a=\"1\"/>"));
    EXPECT_EQ(XmlText(object), "\xEF\xBB\xBF<R a=\"1\"/>");
    // The same object is used again to show that the mark of the first text is forgotten with the
    // next parse.
    ASSERT_TRUE(object.Parse("<R a=\"1\"/>"));
    EXPECT_EQ(XmlText(object), "<R a=\"1\"/>");
}

TEST(XmlDataObject, CopyHasItsOwnDocument) {
    Tovik::Containers::CNamedAttributes metadata;
    CXmlDataObject original("Preset", 1);
    original.SetMetadata(&metadata);
    WriteExample(original);

    CXmlDataObject copy(original);
    EXPECT_EQ(XmlText(copy), XmlText(original));
    EXPECT_EQ(copy.GetMode(), 1);
    // The metadata is the exception to the separate documents: both objects point to the same one,
    // so it must outlive them both.
    EXPECT_EQ(copy.GetMetadata(), &metadata);
    // Changing the copy to 1 must leave 42 in the original, which would fail if the two shared a
    // document.
    copy.WriteInt("i", 1);
    EXPECT_EQ(ReadIntOr(original, "i", 0), 42);
}

TEST(XmlDataObject, FilesAreIndentedAndLoadBackToTheSameDocument) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("tovik_xml_" + std::to_string(::getpid()) + ".xml");
    // The inner object is written while the outer one is still open, which gives three levels and
    // so shows the indentation growing by four spaces each time.
    CXmlDataObject written("Preset", 0);
    written.WriteString("name", "a \"b\"");
    written.WriteObject("outer", MakeWriter([](IWriteDataStream& s) {
                            return s.WriteInt("x", 1) &&
                                   s.WriteObject("inner", MakeWriter([](IWriteDataStream& t) {
                                                     return t.WriteInt("y", 2);
                                                 }));
                        }));
    ASSERT_TRUE(written.SaveFile(path.c_str()));

    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    // A saved file differs from XmlText only in its layout: a line break after the declaration and
    // after the last element, and four spaces for each level.
    EXPECT_EQ(content.str(), std::string(kXmlDeclaration) + "\n<Preset name=\"a &quot;b&quot;\">\n"
                                                            "    <outer x=\"1\">\n"
                                                            "        <inner y=\"2\"/>\n"
                                                            "    </outer>\n"
                                                            "</Preset>\n");

    CXmlDataObject read("Root", 0);
    ASSERT_TRUE(read.LoadFile(path.c_str()));
    EXPECT_EQ(ReadText(read, "name"), "a \"b\"");
    // The compact texts are equal, so the white space added for the file was not taken over as
    // content on loading.
    EXPECT_EQ(XmlText(read), XmlText(written));
    std::filesystem::remove(path);

    // The file has just been removed, so the load fails, and like a failed parse it leaves the
    // object without its earlier entries.
    EXPECT_FALSE(read.LoadFile(path.c_str()));
    EXPECT_FALSE(read.HasValue("name"));
    EXPECT_FALSE(read.LoadFile(nullptr));
    EXPECT_FALSE(written.SaveFile(nullptr));
    // The folders in this path do not exist, and SaveFile reports that as a failure.
    EXPECT_FALSE(written.SaveFile((path / "no" / "such" / "folder.xml").c_str()));
}

TEST(XmlDataObject, FilesKeepAValuesTextOnTheLineOfItsElement) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("tovik_xml_modes_" + std::to_string(::getpid()) + ".xml");
    // Modes 1 and 2 hold values as text inside elements, where indentation could end up in the
    // value. Elements with children are spread over several lines, while a value stays between its
    // tags on one line.
    const ModeCase cases[] = {
        {CXmlBaseDataObject::kElementMode, "<Preset>\n"
                                           "    <s>a &lt;b&gt;</s>\n"
                                           "    <e/>\n"
                                           "    <outer>\n"
                                           "        <x>1</x>\n"
                                           "    </outer>\n"
                                           "</Preset>\n"},
        {CXmlBaseDataObject::kTypedMode, "<Preset>\n"
                                         "    <STRING name=\"s\">a &lt;b&gt;</STRING>\n"
                                         "    <STRING name=\"e\"/>\n"
                                         "    <OBJECT name=\"outer\">\n"
                                         "        <INTEGER name=\"x\">1</INTEGER>\n"
                                         "    </OBJECT>\n"
                                         "</Preset>\n"},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.mode);
        CXmlDataObject written("Preset", c.mode);
        written.WriteString("s", "a <b>");
        // An empty string prints as a closed element such as <e/>, and the last check in the loop
        // reads it back as "".
        written.WriteString("e", "");
        written.WriteObject("outer",
                            MakeWriter([](IWriteDataStream& s) { return s.WriteInt("x", 1); }));
        // The same path is used for both modes, so the second save has to replace the whole
        // content of the first.
        ASSERT_TRUE(written.SaveFile(path.c_str()));
        std::ifstream file(path);
        std::stringstream content;
        content << file.rdbuf();
        EXPECT_EQ(content.str(), std::string(kXmlDeclaration) + "\n" + c.text);

        // The indentation is not read back as text.
        CXmlDataObject read("Root", c.mode);
        ASSERT_TRUE(read.LoadFile(path.c_str()));
        EXPECT_EQ(XmlText(read), XmlText(written));
        int x = 0;
        auto reader = MakeReader([&](const IReadDataStream& s) { return s.ReadInt("x", x); });
        // The object's element contains line breaks and spaces around <x>, and the reader must
        // still find the entry inside it.
        EXPECT_TRUE(read.ReadObject("outer", reader));
        EXPECT_EQ(x, 1);
        EXPECT_EQ(ReadText(read, "e"), "");
    }
    std::filesystem::remove(path);
}
