// The VST3 hosting support classes: class identifiers and their text form, memory streams, the
// host application with its messages, event lists, parameter changes, reference-counted objects
// and the String128 conversion.

#include "support/AllocationCounter.h"
#include "vst/vst3/EventList.h"
#include "vst/vst3/FUID.h"
#include "vst/vst3/HostApplication.h"
#include "vst/vst3/MemoryStream.h"
#include "vst/vst3/ParameterChanges.h"
#include "vst/vst3/String128.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace Vst = Steinberg::Vst;
using Steinberg::FUID;
using Steinberg::int32;
using Steinberg::int64;
using Steinberg::kResultOk;

// The text form prints the four words in the order given, while the bytes behind toTUID() are
// stored in another order, so the two cannot be compared byte by byte. The checks cover both, then
// the parser.
TEST(Vst3FuidTest, TextFormReadsTheFieldsInOrderAndParsesOnlyThirtyTwoDigits) {
    const FUID id(0x12345678, 0x9ABCDEF0, 0x0F1E2D3C, 0x4B5A6978);
    const std::string text = id.toString();
    EXPECT_EQ(text, "123456789ABCDEF00F1E2D3C4B5A6978");
    // The first three fields are stored as a Windows GUID holds them (little-endian).
    EXPECT_EQ(static_cast<unsigned char>(id.toTUID()[0]), 0x78);
    // Byte 0 above is the low byte of 0x12345678, since the first words are stored swapped. From
    // byte 8 on nothing is swapped, so the third word, 0x0F1E2D3C, starts with its high byte 0x0F.
    EXPECT_EQ(static_cast<unsigned char>(id.toTUID()[8]), 0x0F);
    // Interface identifiers are laid out the same way as identifiers made from words.
    EXPECT_EQ(FUID(Steinberg::FUnknown::iid), FUID(0x7F3A0001, 0x54564B30, 0x8C1D0000, 1));

    struct SCase {
        const char* text;
        bool parses;
    };
    const SCase cases[] = {
        {"123456789ABCDEF00F1E2D3C4B5A6978", true},   // round trip
        {"123456789abcdef00f1e2d3c4b5a6978", true},   // lower case
        {"123456789ABCDEF00F1E2D3C4B5A697", false},   // 31 digits
        {"123456789ABCDEF00F1E2D3C4B5A69780", false}, // 33 digits
        {"123456789ABCDEF00F1E2D3C4B5A697G", false},  // not hexadecimal
        {"{23456789ABCDEF00F1E2D3C4B5A6978", false},  {"", false},
    };
    for (const SCase& c : cases) {
        // The parse target starts with a known value. A refused text has to leave 1, 2, 3, 4 in
        // place, so a parser that writes fields before it has checked the whole text fails here.
        FUID parsed(1, 2, 3, 4);
        EXPECT_EQ(parsed.fromString(c.text), c.parses) << c.text;
        EXPECT_EQ(parsed, c.parses ? id : FUID(1, 2, 3, 4)) << c.text;
    }
    // A null text is refused like a malformed one, and a default-constructed identifier counts as
    // not valid.
    EXPECT_FALSE(FUID().fromString(nullptr));
    EXPECT_FALSE(FUID().isValid());
    EXPECT_TRUE(id.isValid());
}

// One growable stream is carried through the whole test, so each step depends on the position and
// size the step before it left.
TEST(Vst3MemoryStreamTest, GrowableStreamGrowsFillsGapsAndReadsAtItsEdges) {
    Steinberg::MemoryStream stream;
    char bytes[] = "abc";
    int32 count = -1;
    EXPECT_EQ(stream.write(bytes, 3, &count), kResultOk);
    EXPECT_EQ(count, 3);
    int64 position = -1;
    // Moving past the end is allowed on a growable stream: from 3, five further is 8. The next
    // write then starts at 8 and ends at 10, which leaves bytes 3 to 7 as a gap.
    EXPECT_EQ(stream.seek(5, Steinberg::IBStream::kIBSeekCur, &position), kResultOk);
    EXPECT_EQ(position, 8);
    EXPECT_EQ(stream.write(bytes, 2, &count), kResultOk);
    ASSERT_EQ(stream.getSize(), 10);
    // Both strings are built with an explicit length, because the five zero bytes of the gap would
    // otherwise end them after "abc".
    EXPECT_EQ(std::string(stream.getData(), 10), std::string("abc\0\0\0\0\0ab", 10));

    // Before the start: refused, the position kept.
    EXPECT_NE(stream.seek(-11, Steinberg::IBStream::kIBSeekEnd, nullptr), kResultOk);
    // The value 7 is not a seek mode. Neither this call nor the one before it, which aimed at 10 -
    // 11 = -1, may move the position, so tell() still gives 10.
    EXPECT_NE(stream.seek(0, 7, nullptr), kResultOk);
    EXPECT_EQ(stream.tell(&position), kResultOk);
    EXPECT_EQ(position, 10);

    char read[8] = {};
    // Three back from the end of 10 is position 7, the last zero of the gap, followed by the "ab"
    // at 8 and 9.
    ASSERT_EQ(stream.seek(-3, Steinberg::IBStream::kIBSeekEnd, nullptr), kResultOk);
    EXPECT_EQ(stream.read(read, 8, &count), kResultOk); // the 3 bytes that were there
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::string(read, 3), std::string("\0ab", 3));
    // A read that gets some bytes succeeds even when it is short, but one that starts at the end
    // fails with a count of 0. A caller looping until failure therefore stops here.
    EXPECT_NE(stream.read(read, 8, &count), kResultOk);
    EXPECT_EQ(count, 0);
    EXPECT_NE(stream.read(read, -1, &count), kResultOk);
}

// With a caller's buffer the size is fixed, so what a growable stream answers by growing has to be
// refused here.
TEST(Vst3MemoryStreamTest, StreamOverABufferNeverWritesPastItNorFreesIt) {
    std::array<char, 8> memory{'0', '1', '2', '3', 'G', 'G', 'G', 'G'}; // 4 bytes, then a guard
    {
        // The stream is told of 4 bytes although the array has 8, so a write that runs over lands
        // in the guard, where the final comparison shows it.
        Steinberg::MemoryStream stream(memory.data(), 4);
        char read[8] = {};
        int32 count = 0;
        EXPECT_EQ(stream.read(read, 3, &count), kResultOk);
        EXPECT_EQ(std::string(read, 3), "012");
        char bytes[] = "xyz";
        // The read left the position at 3, so two bytes do not fit. The write is refused whole: no
        // part of it is stored and the count is 0.
        EXPECT_NE(stream.write(bytes, 2, &count), kResultOk); // would end at 5
        EXPECT_EQ(count, 0);
        // One byte still fits at 3. It replaces the '3', which gives the "012x" checked after the
        // block.
        EXPECT_EQ(stream.write(bytes, 1, &count), kResultOk);
        // Unlike the growable stream, this one refuses a position past its end, since no later
        // write could fill the gap. The end itself, 4, stays a valid position.
        EXPECT_NE(stream.seek(5, Steinberg::IBStream::kIBSeekSet, nullptr), kResultOk);
        EXPECT_NE(stream.seek(1, Steinberg::IBStream::kIBSeekEnd, nullptr), kResultOk);
        EXPECT_EQ(stream.seek(0, Steinberg::IBStream::kIBSeekEnd, nullptr), kResultOk);
        EXPECT_EQ(stream.getSize(), 4);
    } // the buffer is the caller's: the stream frees nothing here
    EXPECT_EQ(std::string(memory.data(), 8), "012xGGGG");

    // Counted: the creator's reference deletes the stream.
    auto* counted = new Steinberg::MemoryStream;
    void* asStream = nullptr;
    // queryInterface adds a reference, so the count is now 2 and both pointers have to be
    // released: the first release gives 1, the second 0.
    ASSERT_EQ(counted->queryInterface(Steinberg::IBStream::iid, &asStream), kResultOk);
    EXPECT_EQ(asStream, static_cast<Steinberg::IBStream*>(counted));
    EXPECT_EQ(static_cast<Steinberg::IBStream*>(asStream)->release(), 1u);
    EXPECT_EQ(counted->release(), 0u);
}

TEST(Vst3EventListTest, RefusesPastItsCapacityWithoutAllocating) {
    Vst::EventList events(2);
    Vst::Event event{};
    // The counter starts after the list is built, so the storage the list sets aside in its
    // constructor is not counted, only what the calls below allocate.
    Tovik::Testing::CAllocationCounter allocations;
    for (int32 i = 0; i < 3; ++i) {
        event.sampleOffset = i;
        // Events 0 and 1 are accepted, and event 2 is refused because the list holds two.
        EXPECT_EQ(events.addEvent(event) == kResultOk, i < 2) << i;
    }
    EXPECT_EQ(events.getEventCount(), 2);
    Vst::Event read{};
    EXPECT_EQ(events.getEvent(1, read), kResultOk);
    // Index 1 still holds the second event, so the refused third one did not overwrite it.
    EXPECT_EQ(read.sampleOffset, 1);
    EXPECT_NE(events.getEvent(2, read), kResultOk);
    EXPECT_NE(events.getEvent(-1, read), kResultOk);
    // Clearing makes the room usable again without giving up the storage, as the allocation count
    // at the end confirms.
    events.clear();
    EXPECT_EQ(events.addEvent(event), kResultOk);
    EXPECT_EQ(events.getEventCount(), 1);
    EXPECT_EQ(allocations.GetCount(), 0u);
}

TEST(Vst3ParameterChangesTest, OneQueuePerIdentifierWithPointsInOrderWithoutAllocating) {
    // Room for two queues of three points each. The counter comes after it, so the storage
    // reserved here is left out of the count.
    Vst::ParameterChanges changes(2, 3);
    Tovik::Testing::CAllocationCounter allocations;
    int32 index = -1;
    Vst::IParamValueQueue* seven = changes.addParameterData(7, index);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(index, 0);
    ASSERT_NE(changes.addParameterData(9, index), nullptr);
    EXPECT_EQ(index, 1);
    // Asking again for a known identifier returns the queue it already has and that queue's index,
    // rather than taking up the last free one.
    EXPECT_EQ(changes.addParameterData(7, index), seven);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(changes.addParameterData(11, index), nullptr); // no room for a third
    EXPECT_EQ(changes.getParameterCount(), 2);
    EXPECT_EQ(changes.getParameterData(1)->getParameterId(), 9u);
    EXPECT_EQ(changes.getParameterData(2), nullptr);

    // Points sorted by offset; a second point at an offset replaces its value; room for 3.
    for (const auto& [offset, value] : {std::pair{20, 0.2}, {5, 0.05}, {12, 0.1}, {12, 0.12}}) {
        // The index reported is the place after sorting: 20 goes to 0, 5 goes to 0 before it, and
        // 12 goes to 1 between them. The second 12 finds its offset taken and reports 1 again.
        EXPECT_EQ(seven->addPoint(offset, value, index), kResultOk);
    }
    EXPECT_EQ(index, 1);
    // The queue already holds offsets 5, 12 and 20, so a fourth offset is refused. The second
    // point at 12 took no room of its own.
    EXPECT_NE(seven->addPoint(30, 0.3, index), kResultOk);
    ASSERT_EQ(seven->getPointCount(), 3);
    const std::pair<int32, double> expected[] = {{5, 0.05}, {12, 0.12}, {20, 0.2}};
    for (int32 i = 0; i < 3; ++i) {
        int32 offset = -1;
        double value = -1;
        EXPECT_EQ(seven->getPoint(i, offset, value), kResultOk);
        EXPECT_EQ(offset, expected[i].first);
        EXPECT_EQ(value, expected[i].second);
    }

    // Cleared, the queues are reused empty for other identifiers.
    changes.clearQueue();
    EXPECT_EQ(changes.getParameterCount(), 0);
    // Identifier 11 was refused while 7 and 9 held both queues. After the clear it gets one, which
    // must carry neither the old identifier nor old points.
    Vst::IParamValueQueue* eleven = changes.addParameterData(11, index);
    ASSERT_NE(eleven, nullptr);
    EXPECT_EQ(eleven->getParameterId(), 11u);
    EXPECT_EQ(eleven->getPointCount(), 0);
    EXPECT_EQ(allocations.GetCount(), 0u);
}

// Reports its own deletion through a flag held by the test, as the object itself cannot be asked
// once it is gone. The flag has to outlive the object.
struct SVst3CountedObject : Steinberg::FObject {
    explicit SVst3CountedObject(bool& deleted)
        : deleted(deleted) {}
    ~SVst3CountedObject() override { deleted = true; }
    bool& deleted;
};

// Two references are held on one object and given back one at a time, to show that only the last
// release deletes it.
TEST(Vst3FObjectTest, DeletesItselfAtZeroAndAnswersItsClassNames) {
    bool deleted = false;
    auto* object = new SVst3CountedObject(deleted);
    void* asUnknown = nullptr;
    ASSERT_EQ(object->queryInterface(Steinberg::FUnknown::iid, &asUnknown), kResultOk);
    // The pointer starts non-null, so the check for null shows that a refused query clears it
    // instead of leaving the old value.
    void* other = &deleted;
    EXPECT_EQ(object->queryInterface(Vst::IEventList::iid, &other), Steinberg::kNoInterface);
    EXPECT_EQ(other, nullptr);
    // The creator's reference goes first. The object must live on through asUnknown, which holds
    // the second one.
    EXPECT_EQ(object->release(), 1u);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(static_cast<Steinberg::FUnknown*>(asUnknown)->release(), 0u);
    EXPECT_TRUE(deleted);

    // A derived class answers its own name, and its base's only when asked for bases.
    auto* list = new Vst::EventList(1);
    EXPECT_STREQ(list->isA(), "EventList");
    EXPECT_TRUE(list->isTypeOf("EventList", false));
    // The second argument decides whether base classes are searched, so "FObject" matches here and
    // fails on the next line.
    EXPECT_TRUE(list->isTypeOf("FObject", true));
    EXPECT_FALSE(list->isTypeOf("FObject", false));
    EXPECT_FALSE(list->isTypeOf("MemoryStream", true));
    EXPECT_FALSE(list->isTypeOf(nullptr, true));
    list->release();
}

TEST(Vst3String128Test, ReadsAtMost128UnitsToTheFirstZero) {
    std::array<Vst::TChar, 130> text{};
    // Filling the array removes the terminator from the first 128 units, so the length limit alone
    // has to stop the reading.
    text.fill(u'a');
    text[128] = u'b'; // past the String128: never read
    text[129] = 0;
    EXPECT_EQ(Vst::String128ToUtf8(text.data()), std::string(128, 'a'));
    text[3] = 0;
    EXPECT_EQ(Vst::String128ToUtf8(text.data()), "aaa");
    EXPECT_EQ(Vst::String128ToUtf8(nullptr), "");

    // A pair reads as one code point; a lone half, or a pair cut by the end, as U+FFFD.
    const Vst::TChar pair[] = {u'x', 0xD83D, 0xDE00, 0xDC00, 0};
    // The halves 0xD83D and 0xDE00 join to U+1F600, four bytes in UTF-8. The 0xDC00 after them has
    // no first half, so it becomes U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(Vst::String128ToUtf8(pair), "x\xF0\x9F\x98\x80\xEF\xBF\xBD");
    text.fill(u'a');
    // The first half sits in the last unit of the String128 and its partner just outside. Joining
    // them would mean reading unit 128, so the half counts as a lone one.
    text[127] = 0xD83D;
    text[128] = 0xDE00;
    EXPECT_EQ(Vst::String128ToUtf8(text.data()), std::string(127, 'a') + "\xEF\xBF\xBD");
}

TEST(Vst3String128Test, WritesAtMost127UnitsAndATerminator) {
    Vst::String128 out;
    // The filler makes a terminator that was not written visible, since no unit starts as zero.
    std::fill(std::begin(out), std::end(out), u'?');
    Vst::Utf8ToString128(std::string(200, 'x'), out);
    EXPECT_EQ(out[126], u'x');
    EXPECT_EQ(out[127], 0);
    // A pair that would not fit whole is left out.
    Vst::Utf8ToString128(std::string(126, 'x') + "\xF0\x9F\x98\x80", out);
    // The 126 letters fill units 0 to 125, and the pair needs two more where only unit 126 is free
    // before the terminator. The text ends there instead of with half a pair.
    EXPECT_EQ(out[125], u'x');
    EXPECT_EQ(out[126], 0);
    // The literal is split because a hex escape takes in every hex digit after it, and "\xFFb"
    // would swallow the b. The byte 0xFF cannot occur in UTF-8 and turns into U+FFFD.
    Vst::Utf8ToString128("a\xFF"
                         "b",
                         out);
    EXPECT_EQ(std::u16string(out), u"a\uFFFDb");
    Vst::Utf8ToString128("-6.0 dB", out);
    EXPECT_EQ(Vst::String128ToUtf8(out), "-6.0 dB");
}

TEST(Vst3HostApplicationTest, NamesItselfAndMakesMessagesWithAttributes) {
    auto* host = new Vst::HostApplication;
    Vst::String128 name;
    std::fill(std::begin(name), std::end(name), u'?');
    ASSERT_EQ(host->getName(name), kResultOk);
    EXPECT_FALSE(Vst::String128ToUtf8(name).empty());
    // The terminator is looked for separately, because the conversion above also stops at 128
    // units and would not show that it is missing.
    EXPECT_NE(std::find(std::begin(name), std::end(name), 0), std::end(name));

    Steinberg::TUID messageId;
    std::memcpy(messageId, Vst::IMessage::iid, sizeof messageId);
    void* made = &name;
    Steinberg::TUID listId;
    std::memcpy(listId, Vst::IAttributeList::iid, sizeof listId);
    // The first identifier names the class and the second the interface wanted from it. A message
    // does not answer as an attribute list, so the call fails and clears the pointer, which was
    // set beforehand to show this.
    EXPECT_EQ(host->createInstance(messageId, listId, &made), Steinberg::kNoInterface);
    EXPECT_EQ(made, nullptr);
    ASSERT_EQ(host->createInstance(messageId, messageId, &made), kResultOk);
    auto* message = static_cast<Vst::IMessage*>(made);
    EXPECT_EQ(message->getMessageID(), nullptr);
    message->setMessageID("Hello");
    EXPECT_STREQ(message->getMessageID(), "Hello");

    // The list is borrowed from the message: the test does not release it, and uses it only before
    // the message's own release.
    Vst::IAttributeList* attributes = message->getAttributes();
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(attributes->setInt("n", 7), kResultOk);
    EXPECT_EQ(attributes->setFloat("x", 0.25), kResultOk);
    EXPECT_EQ(attributes->setString("s", u"Gain"), kResultOk);
    const char block[] = {1, 2, 3};
    EXPECT_EQ(attributes->setBinary("b", block, 3), kResultOk);
    int64 n = 0;
    double x = 0;
    EXPECT_EQ(attributes->getInt("n", n), kResultOk);
    EXPECT_EQ(n, 7);
    // Attributes keep their kind. "x" holds a float, so reading it as an integer fails rather than
    // converting 0.25.
    EXPECT_NE(attributes->getInt("x", n), kResultOk); // another kind
    EXPECT_NE(attributes->getFloat("missing", x), kResultOk);
    EXPECT_EQ(attributes->getFloat("x", x), kResultOk);
    EXPECT_EQ(x, 0.25);
    Vst::TChar small[3];
    // The size is given in bytes, not units: 6 bytes are 3 units, which leaves room for two
    // letters and the terminator.
    EXPECT_EQ(attributes->getString("s", small, sizeof small), kResultOk);
    EXPECT_EQ(std::u16string(small), u"Ga"); // cut to the buffer and terminated
    const void* data = nullptr;
    Steinberg::uint32 size = 0;
    EXPECT_EQ(attributes->getBinary("b", data, size), kResultOk);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(static_cast<const char*>(data)[2], 3);

    // A plug-in's texts are read to their terminator within a bound, and no further.
    using List = Vst::HostAttributeList;
    // Both arrays are one element longer than their limit and hold no terminator yet, so a search
    // within the bound finds none and the calls are refused.
    std::vector<Vst::TChar> text(List::kMaxStringLength + 1, u'a');
    std::vector<char> id(List::kMaxIdLength + 1, 'i');
    EXPECT_EQ(attributes->setString("long", text.data()), Steinberg::kInvalidArgument);
    EXPECT_EQ(attributes->setInt(id.data(), 1), Steinberg::kInvalidArgument);
    // Reading checks the identifier as setting does.
    EXPECT_NE(attributes->getInt(id.data(), n), kResultOk);
    // With the last element zero, each text has exactly the greatest permitted length, so the
    // limit itself is accepted.
    text.back() = 0;
    id.back() = 0;
    EXPECT_EQ(attributes->setString("long", text.data()), kResultOk);
    EXPECT_EQ(attributes->setInt(id.data(), 1), kResultOk);
    EXPECT_EQ(attributes->getInt(id.data(), n), kResultOk);
    EXPECT_EQ(message->release(), 0u);
    EXPECT_EQ(host->release(), 0u);
}

} // namespace
