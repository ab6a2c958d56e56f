// Every document an XML data object writes it reads back, and it reads only whole, well-formed
// documents: deep nesting, trailing text, white space values and character references.

#include "serialization/TypeSerializer.h"
#include "serialization/xml/XmlDataObject.h"

#include "../TestStreams.h"
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

using namespace Tovik::Serialization;
using namespace Tovik::Serialization::Testing;

namespace {

// Tests that values written to an XML data object come back equal in attribute, element and typed
// mode. A written object is reloaded by parsing its own text, by saving and loading a temporary
// file, and by copying, and ForEachReload hands each result to a check. Fixed cases cover the
// depth limit, texts to refuse or accept, and white space values. The last test draws a tree of
// entries from a seed with CTreeMaker, writes it with CTreeWriter and compares it with ExpectTree,
// so these three must agree on how an entry kind uses its fields.
constexpr int kModes[] = {CXmlBaseDataObject::kAttributeMode, CXmlBaseDataObject::kElementMode,
                          CXmlBaseDataObject::kTypedMode};

// Owns a path, not an open file. The name depends on the process id alone, so two objects in one
// process share one file: keep only one alive at a time.
class CTempFile {
public:
    CTempFile()
        : m_path(std::filesystem::temp_directory_path() /
                 ("tovik_xml_round_" + std::to_string(::getpid()) + ".xml")) {}
    // A path that was never written is no error here: remove just returns false.
    ~CTempFile() { std::filesystem::remove(m_path); }
    const char* Path() const { return m_path.c_str(); }
    // The temporary stream closes at the end of the statement, so the content is in the file
    // before a LoadFile that follows. Opening truncates what an earlier call wrote, and binary
    // mode keeps line ends and zero bytes as given.
    void Write(const std::string& content) const {
        std::ofstream(m_path, std::ios::binary) << content;
    }

private:
    std::filesystem::path m_path;
};

// The three ways a document travels: its text, a file, and a copy.
void ForEachReload(const CXmlDataObject& written,
                   const std::function<void(const CXmlDataObject&, const char*)>& check) {
    CXmlDataObject parsed("Other", written.GetMode());
    // A failed ASSERT leaves only this function, so the remaining ways are skipped while the
    // calling test goes on.
    ASSERT_TRUE(parsed.Parse(XmlText(written).c_str()));
    check(parsed, "text");
    const CTempFile file;
    ASSERT_TRUE(written.SaveFile(file.Path()));
    CXmlDataObject loaded("Other", written.GetMode());
    ASSERT_TRUE(loaded.LoadFile(file.Path()));
    check(loaded, "file");
    const CXmlDataObject copy(written);
    check(copy, "copy");
}

// At each level: the value "v" = level, then the object "n" one level down, to `levels` levels.
class CDeep : public virtual ISerialize, public virtual IDeSerialize {
public:
    CDeep(int level, int levels)
        : m_level(level)
        , m_levels(levels) {}

    bool Serialize(IWriteDataStream& stream) const override {
        // Both writes run whatever the other returns: the call stands left of "&& ok", so a
        // refused value does not keep the levels below from being tried.
        bool ok = stream.WriteInt("v", m_level);
        if (m_level < m_levels)
            ok = stream.WriteObject("n", CDeep(m_level + 1, m_levels)) && ok;
        return ok;
    }
    // Records the deepest level whose object and value were found.
    bool DeSerialize(const IReadDataStream& stream) override {
        // No limit is tested while reading: the descent ends when ReadObject finds no further "n".
        // A document nested deeper than expected therefore shows up as a larger deepestObject.
        int value = 0;
        // Comparing with the level catches a value that was found but belongs to another level.
        if (stream.ReadInt("v", value) && value == m_level)
            deepestValue = m_level;
        deepestObject = m_level;
        CDeep next(m_level + 1, m_levels);
        if (stream.ReadObject("n", next)) {
            // A level without its value leaves deepestValue at 0, so the larger one is kept. If
            // only the last of kMax levels lacks its value, level kMax - 1 takes max(kMax - 1, 0)
            // and passes that up.
            deepestValue = std::max(deepestValue, next.deepestValue);
            deepestObject = next.deepestObject;
        }
        return true;
    }

    int deepestValue = 0;
    int deepestObject = 0;

private:
    int m_level;
    int m_levels;
};

} // namespace

// Nesting beyond what the parser reads used to be written, and then the document did not load.
TEST(XmlRoundTrip, NestingBeyondTheReadersDepthIsRefusedAndTheDocumentLoads) {
    constexpr int kMax = CXmlBaseDataObject::kMaxElementDepth;
    for (int mode : kModes) {
        SCOPED_TRACE(mode);
        // Both writes below go into this one object, so the reloads also show that a refusal
        // leaves a document that can still be written and loaded.
        CXmlDataObject written("Preset", mode);
        // The root is level 1: its object entries start at level 2.
        EXPECT_FALSE(CDeep(1, 120).Serialize(written));
        // Values are elements in modes 1 and 2: the deepest level has no room for its own.
        EXPECT_EQ(CDeep(1, kMax).Serialize(written), mode == CXmlBaseDataObject::kAttributeMode);
        ForEachReload(written, [&](const CXmlDataObject& read, const char* how) {
            SCOPED_TRACE(how);
            CDeep reader(1, kMax);
            reader.DeSerialize(read);
            EXPECT_EQ(reader.deepestObject, kMax);
            EXPECT_EQ(reader.deepestValue,
                      mode == CXmlBaseDataObject::kAttributeMode ? kMax : kMax - 1);
        });
    }
}

// The parser stops without an error at an end tag that closes nothing, and reads a malformed
// character reference as a zero that cuts the value: such texts are no documents.
TEST(XmlRoundTrip, OnlyOneWholeWellFormedDocumentIsAccepted) {
    // The first seven texts have something after the root element other than white space or
    // comments. The other ten hold bad references: no digits, a wrong digit, a missing semicolon,
    // or a code that XML 1.0 does not allow, such as 0, the control characters 1 and 11, the
    // surrogate D800, and 110000, one past the last code point.
    const char* refused[] = {
        "<Preset a=\"1\"/>junk</Preset>",
        "<Preset a=\"1\"/></Preset>",
        "<Preset a=\"1\"></Preset></Preset><Other/>",
        "<Preset/>junk",
        "<Preset/><![CDATA[x]]>",
        "<Preset/><Other/>",
        "<Preset/><!DOCTYPE Preset>",
        "<Preset v=\"ab&#x;cd\"/>",
        "<Preset v=\"&#xDx;\"/>",
        "<Preset v=\"&#0;\"/>",
        "<Preset v=\"&#x1;\"/>",
        "<Preset v=\"&#11;\"/>",
        "<Preset v=\"&#xD800;\"/>",
        "<Preset v=\"&#x110000;\"/>",
        "<Preset v=\"&#65\"/>",
        "<Preset>&#;</Preset>",
        "<Preset>&#x-1;</Preset>",
    };
    const CTempFile file;
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        CXmlDataObject object("Preset", CXmlBaseDataObject::kElementMode);
        EXPECT_FALSE(object.Parse(text));
        // A refused text must leave an object that takes no values, not an empty document or the
        // part read before the error.
        EXPECT_FALSE(object.WriteInt("a", 1));
        file.Write(text);
        EXPECT_FALSE(object.LoadFile(file.Path()));
        // The copy is made after both the parse and the load have failed, and must not show the
        // value whose write was refused.
        const CXmlDataObject copy(object);
        EXPECT_FALSE(copy.HasValue("a"));
    }

    struct SAccepted {
        const char* text;
        int mode;
        const char* name;
        const char* value;
    };
    // Mode 0 finds "v" in an attribute of the root, mode 1 finds "s" in a child element. The third
    // reference is the highest code point, four bytes in UTF-8. Inside CDATA and comments "&#x;"
    // is plain text, so the check of references must pass over it. The root name need not be the
    // one the object was made with.
    const SAccepted accepted[] = {
        {"<Preset v=\"1\"/> \n\t\r\n", 0, "v", "1"},
        {"<!-- before --><Preset v=\"1\"/><!-- after -->", 0, "v", "1"},
        {"<?xml version=\"1.0\"?><!DOCTYPE Preset><Preset v=\"1\"/>", 0, "v", "1"},
        {"<Preset v=\"&#65;&#x42;&#x10FFFF;\"/>", 0, "v", "AB\xF4\x8F\xBF\xBF"},
        {"<Preset><s><![CDATA[&#x;]]></s><!-- &#x; --></Preset>", 1, "s", "&#x;"},
        {"<tovik-end-of-input v=\"1\"/>", 0, "v", "1"},
    };
    for (const SAccepted& c : accepted) {
        SCOPED_TRACE(c.text);
        CXmlDataObject object("Preset", c.mode);
        ASSERT_TRUE(object.Parse(c.text));
        EXPECT_EQ(ReadText(object, c.name), c.value);
        file.Write(c.text);
        ASSERT_TRUE(object.LoadFile(file.Path()));
        EXPECT_EQ(ReadText(object, c.name), c.value);
    }

    // A block stored with its terminator reads as the text before it, as it always has; a file
    // holding a zero byte is no document.
    const char block[] = "<Preset v=\"1\"/>\0junk";
    CXmlDataObject object("Preset", 0);
    // The size is 21: 15 characters of document, the zero, four of "junk" and the literal's own
    // terminator. Parsing has to end at the zero, since "junk" after the root would be refused.
    EXPECT_TRUE(object.Parse(block, static_cast<int>(sizeof block)));
    // The length is passed because a string built from the pointer alone would stop at the zero,
    // and the file would then hold a valid document.
    file.Write(std::string(block, sizeof block));
    EXPECT_FALSE(object.LoadFile(file.Path()));
}

// A value made of white space that came from a parsed document used to be printed raw, and the
// parser dropped it on the next load.
TEST(XmlRoundTrip, WhiteSpaceValuesOfParsedDocumentsSurviveASaveAndLoad) {
    struct SCase {
        int mode;
        const char* text;
        const char* expected;
    };
    // The expected text is what the references stand for. The carriage return cases need more than
    // being kept as white space: XML line end handling turns a raw carriage return into a line
    // feed, so it has to be printed as a reference again.
    const SCase cases[] = {
        {1, "<Preset><b>&#9;</b></Preset>", "\t"},
        {2, "<Preset><STRING name=\"b\">&#9;</STRING></Preset>", "\t"},
        {1, "<Preset><b>&#32;&#10;</b></Preset>", " \n"},
        {1, "<Preset><b>&#13;</b></Preset>", "\r"},
        {1, "<Preset><b>&#9;&#13;&#10;</b></Preset>", "\t\r\n"},
        {1, "<Preset><b><![CDATA[ ]]></b></Preset>", " "},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        CXmlDataObject parsed("Preset", c.mode);
        ASSERT_TRUE(parsed.Parse(c.text));
        // Checked before any reload, so that a later mismatch points to the printing or copying
        // and not to the first parse.
        ASSERT_EQ(ReadText(parsed, "b"), c.expected);
        ForEachReload(parsed, [&](const CXmlDataObject& read, const char* how) {
            EXPECT_EQ(ReadText(read, "b"), c.expected) << how;
        });
    }
}

namespace {

// One entry of a random tree of values.
struct SEntry {
    // kCount must stay last: kinds are drawn from 0 to kCount - 1, which is 0 to 8. A kind added
    // before it is drawn at once and needs its case in Make, Serialize and ExpectTree.
    enum EKind { kInt, kInt64, kFloat, kDouble, kBool, kString, kData, kObject, kShape, kCount };
    std::string name;
    EKind kind = kInt;
    // Also holds a bool, as zero or not zero.
    std::int64_t integer = 0;
    // Holds floats and doubles, and the size of a shape.
    double number = 0;
    std::string bytes; // text or data
    // Counts for shapes only, where it means that a null pointer is written.
    bool isNull = false;
    std::vector<SEntry> children;
};

// A null shape is still written as an entry, and ExpectTree expects ReadObject to succeed on it
// and leave the pointer null. The square is local, so its serializer must not be used after this
// call.
bool WriteShape(IWriteDataStream& stream, const SEntry& e) {
    if (e.isNull)
        return stream.WriteObject(e.name.c_str(), CTypeSerializer(nullptr));
    const CTestSquare square(e.number);
    return stream.WriteObject(e.name.c_str(), CTypeSerializer(&square));
}

class CTreeWriter : public virtual ISerialize {
public:
    explicit CTreeWriter(const std::vector<SEntry>& entries)
        : m_entries(entries) {}

    bool Serialize(IWriteDataStream& stream) const override {
        bool ok = true;
        for (const SEntry& e : m_entries) {
            const char* name = e.name.c_str();
            switch (e.kind) {
            case SEntry::kInt: {
                // The 64-bit value is cut to int, and ExpectTree makes the same cast: the largest
                // int64 becomes -1 on both sides.
                const int value = static_cast<int>(e.integer);
                ok = stream.WriteInt(name, value) && ok;
                break;
            }
            case SEntry::kInt64:
                ok = stream.WriteInt64(name, e.integer) && ok;
                break;
            case SEntry::kFloat: {
                const float value = static_cast<float>(e.number);
                ok = stream.WriteFloat(name, value) && ok;
                break;
            }
            case SEntry::kDouble:
                ok = stream.WriteDouble(name, e.number) && ok;
                break;
            case SEntry::kBool: {
                const bool value = e.integer != 0;
                ok = stream.WriteBool(name, value) && ok;
                break;
            }
            case SEntry::kString:
                // The text is passed without a length, so it must hold no zero byte. None of the
                // pieces in CTreeMaker::Text has one.
                ok = stream.WriteString(name, e.bytes.c_str()) && ok;
                break;
            case SEntry::kData:
                ok = stream.WriteData(name, e.bytes.data(), e.bytes.size()) && ok;
                break;
            case SEntry::kObject:
                ok = stream.WriteObject(name, CTreeWriter(e.children)) && ok;
                break;
            case SEntry::kShape:
                ok = WriteShape(stream, e) && ok;
                break;
            case SEntry::kCount:
                break;
            }
        }
        return ok;
    }

private:
    // A reference, not a copy: the entries must outlive the writer. For nested objects it refers
    // to the children of an entry in the same tree.
    const std::vector<SEntry>& m_entries;
};

// Plain equality is not enough: it tells NaN from NaN but not 0.0 from -0.0. Two NaNs count as the
// same here, and zeros must agree in sign.
bool SameNumber(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// Looks up entries by name and calls itself for nested objects, with the path growing, as in
// "/e0/e3", to show where a mismatch lies. It uses EXPECT throughout, so one bad entry does not
// hide the others. Entries in the stream that the tree lacks are not noticed here.
void ExpectTree(const IReadDataStream& stream, const std::vector<SEntry>& entries,
                const std::string& path) {
    for (const SEntry& e : entries) {
        const std::string where = path + "/" + e.name;
        SCOPED_TRACE(where);
        const char* name = e.name.c_str();
        switch (e.kind) {
        case SEntry::kInt: {
            int value = 0;
            EXPECT_TRUE(stream.ReadInt(name, value));
            EXPECT_EQ(value, static_cast<int>(e.integer));
            break;
        }
        case SEntry::kInt64: {
            std::int64_t value = 0;
            EXPECT_TRUE(stream.ReadInt64(name, value));
            EXPECT_EQ(value, e.integer);
            break;
        }
        case SEntry::kFloat: {
            float value = 0;
            EXPECT_TRUE(stream.ReadFloat(name, value));
            // The expected number is narrowed as the writer did it: -1e-300 becomes -0.0f, and the
            // sign must still be there.
            EXPECT_TRUE(SameNumber(value, static_cast<float>(e.number))) << value;
            break;
        }
        case SEntry::kDouble: {
            double value = 0;
            EXPECT_TRUE(stream.ReadDouble(name, value));
            EXPECT_TRUE(SameNumber(value, e.number)) << value;
            break;
        }
        case SEntry::kBool: {
            // Starts as the opposite of the expected value, so a read that leaves it untouched
            // fails.
            bool value = e.integer == 0;
            EXPECT_TRUE(stream.ReadBool(name, value));
            EXPECT_EQ(value, e.integer != 0);
            break;
        }
        case SEntry::kString:
            EXPECT_EQ(ReadText(stream, name), e.bytes);
            break;
        case SEntry::kData: {
            void* data = nullptr;
            std::size_t size = 0;
            EXPECT_TRUE(stream.ReadData(name, data, size));
            // With a null pointer the length is taken as 0, so an empty block may come back as
            // null or not.
            EXPECT_EQ(std::string(static_cast<const char*>(data), data ? size : 0), e.bytes);
            // The caller owns the block. The cast is needed because deleting through a void
            // pointer is undefined.
            delete[] static_cast<char*>(data);
            break;
        }
        case SEntry::kObject: {
            auto reader = MakeReader([&](const IReadDataStream& child) {
                ExpectTree(child, e.children, where);
                return true;
            });
            EXPECT_TRUE(stream.ReadObject(name, reader));
            break;
        }
        case SEntry::kShape: {
            ITestShape* shape = nullptr;
            TRuntimeDeSerializer<ITestShape> reader(&shape);
            EXPECT_TRUE(stream.ReadObject(name, reader));
            EXPECT_EQ(shape == nullptr, e.isNull);
            // The expectation above does not stop the test, so the pointer is tested before it is
            // used.
            if (shape && !e.isNull) {
                EXPECT_TRUE(SameNumber(shape->GetSize(), e.number));
            }
            delete shape;
            break;
        }
        case SEntry::kCount:
            break;
        }
    }
}

// The same seed gives the same tree with the same standard library, so the seed in a failure's
// trace is enough to repeat it. Adding, removing or reordering draws changes the trees of all
// seeds.
class CTreeMaker {
public:
    explicit CTreeMaker(unsigned seed)
        : m_random(seed) {}

    std::vector<SEntry> Make(int depth) {
        std::vector<SEntry> entries(Pick(1, 8));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            SEntry& e = entries[i];
            // The index keeps names unique within one list, which reading by name relies on.
            e.name = "e" + std::to_string(i);
            e.kind = static_cast<SEntry::EKind>(Pick(0, SEntry::kCount - 1));
            // Ends the recursion: at depth 0 an object becomes a string. Make(4) thus nests
            // objects at most four deep.
            if (e.kind == SEntry::kObject && depth == 0)
                e.kind = SEntry::kString;
            switch (e.kind) {
            case SEntry::kInt:
            case SEntry::kInt64:
            case SEntry::kBool:
                e.integer = Integer();
                break;
            case SEntry::kFloat:
            case SEntry::kDouble:
            case SEntry::kShape:
                e.number = Number();
                // One in five is null. The draw is made for floats and doubles too, where the
                // result is not read.
                e.isNull = Pick(0, 4) == 0;
                break;
            case SEntry::kString:
                e.bytes = Text();
                break;
            case SEntry::kData:
                // Up to 12 bytes of any value, zero included, as data is written with its size.
                for (int n = Pick(0, 12); n > 0; --n)
                    e.bytes += static_cast<char>(Pick(0, 255));
                break;
            case SEntry::kObject:
                e.children = Make(depth - 1);
                break;
            case SEntry::kCount:
                break;
            }
        }
        return entries;
    }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    std::int64_t Integer() {
        const std::int64_t special[] = {0,
                                        1,
                                        -1,
                                        std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max(),
                                        std::numeric_limits<std::int64_t>::min(),
                                        std::numeric_limits<std::int64_t>::max()};
        // Half of the draws take a limit value, which an even draw over 64 bits would hardly ever
        // hit.
        if (Pick(0, 1) == 0)
            return special[Pick(0, static_cast<int>(std::size(special)) - 1)];
        return static_cast<std::int64_t>(m_random() - (1ull << 62)); // wraps unsigned, no overflow
    }

    double Number() {
        const double special[] = {0.0,
                                  -0.0,
                                  0.1,
                                  1e21,
                                  -1e-300,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::max()};
        if (Pick(0, 1) == 0)
            return special[Pick(0, static_cast<int>(std::size(special)) - 1)];
        return std::uniform_real_distribution<double>(-1e6, 1e6)(m_random);
    }

    // Pieces that are hard for XML: white space alone, carriage returns, markup, references,
    // CDATA ends and multi-byte characters.
    std::string Text() {
        // References in these pieces are literal text: "&#65;" must come back as five characters,
        // not as "A". The character \x01 cannot be written as a reference either, since "&#x1;" is
        // refused on reading.
        const char* pieces[] = {" ", "\t",       "\n",   "\r",    "\v",   "a",
                                "<", "&",        "&#x;", "&#65;", "]]>",  "\"",
                                "'", "\xC3\xA9", "\x01", "--",    "<!--", "\xF0\x9F\x8E\xB8"};
        std::string text;
        for (int n = Pick(0, 6); n > 0; --n)
            text += pieces[Pick(0, static_cast<int>(std::size(pieces)) - 1)];
        return text;
    }

    std::mt19937_64 m_random;
};

} // namespace

// Random trees of every value kind, nested objects and typed pointers, through every mode and
// every way a document travels, read back equal.
TEST(XmlRoundTrip, EveryValueKindObjectAndTypedPointerReadsBackEqual) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        CTreeMaker maker(seed);
        const std::vector<SEntry> tree = maker.Make(4);
        for (int mode : kModes) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " mode " + std::to_string(mode));
            CXmlDataObject written("Preset", mode);
            ASSERT_TRUE(CTreeWriter(tree).Serialize(written));
            // Read from the written object first, so that a failure here is told apart from one in
            // printing, parsing or copying.
            ExpectTree(written, tree, "");
            ForEachReload(written, [&](const CXmlDataObject& read, const char* how) {
                SCOPED_TRACE(how);
                ExpectTree(read, tree, "");
                // Equal text also catches what reading by name misses, such as extra entries or a
                // changed order.
                EXPECT_EQ(XmlText(read), XmlText(written));
            });
        }
    }
}
