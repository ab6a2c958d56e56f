/*
 * Tests the object that turns a plug-in's state into a host chunk record and back, by playing the
 * host's part. Saving takes two calls on one object: GetSize writes the state out as document text
 * and reports the bytes needed, then Get fills the record. Set and Compare take a record plus the
 * number of data bytes held, and must check size field, name, terminator and spare bytes before
 * the state is read. The fixture shares one number state between test and chunk, so a test changes
 * the value or makes writing fail and watches what the chunk does.
 */
#include "ext/aax/StateChunk.h"

#include "ext/aax/NumberState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using Tovik::Testing::CNumberState;
using TovikExt::AAXPlugin::CAAXStateChunk;

constexpr AAX_CTypeID kID = AAX_FourCC("orvl");

class StateChunkTest : public ::testing::Test {
protected:
    // The host's save: size, record of that size, get.
    AAX_CChunkBuffer Save() {
        // GetSize has to come first: Get receives no capacity, so the size reported here is its
        // one limit on how much it may write.
        std::uint32_t size = 0;
        EXPECT_EQ(chunk.GetSize(&size), AAX_SUCCESS);
        AAX_CChunkBuffer buffer(size);
        buffer.Record()->id = kID;
        EXPECT_EQ(chunk.Get(buffer.Record()), AAX_SUCCESS);
        return buffer;
    }
    static std::string Text(const AAX_CChunkBuffer& buffer) {
        return AAX_ChunkData(buffer.Record());
    }
    // A record holding text as the chunk format lays it out (name included), with a size field of
    // text length + 61 + sizeShift.
    static AAX_CChunkBuffer Record(const std::string& text, int sizeShift = 0) {
        // The capacity is three bytes more than an exact record needs. A size field one too large
        // therefore still lies within the held bytes, and a refusal must come from the missing
        // match between size and text, not from the bound.
        AAX_CChunkBuffer buffer(static_cast<std::uint32_t>(text.size() + 64));
        buffer.Record()->id = kID;
        AAX_SetChunkName(buffer.Record(), CAAXStateChunk::kName);
        // Empty text gives 61, and a shift of -5 gives 56. The shift changes the size field alone;
        // text and capacity stay as they are.
        buffer.Record()->size = static_cast<std::int32_t>(text.size()) + 61 + sizeShift;
        std::memcpy(AAX_ChunkData(buffer.Record()), text.c_str(), text.size() + 1);
        return buffer;
    }

    // Declared before the chunk, which works on this very object: it has to be constructed first
    // and destroyed last. Its value starts at 0.25, which the tests rely on.
    CNumberState state;
    CAAXStateChunk chunk{kID, state, true};
};

TEST_F(StateChunkTest, SavedRecordHoldsSizeNameAndDocumentText) {
    const AAX_CChunkBuffer saved = Save();
    const AAX_SPlugInChunk* record = saved.Record();
    const std::string text = Text(saved);
    // The closing quote is left out of the search, so further digits after 0.25 would not fail the
    // test.
    EXPECT_NE(text.find("<Preset value=\"0.25"), std::string::npos) << text;
    EXPECT_EQ(record->size, static_cast<std::int32_t>(text.size()) + 61);
    EXPECT_EQ(saved.DataCapacity(), text.size() + 61);
    EXPECT_STREQ(record->name, "Orvalis Audio Plugin State");
    for (std::size_t i = std::strlen(record->name); i < sizeof record->name; ++i)
        EXPECT_EQ(record->name[i], '\0') << i;
}

TEST_F(StateChunkTest, RestoringASavedRecordGivesTheStateBackAndComparesEqual) {
    const AAX_CChunkBuffer saved = Save();
    state.value = 0.75;
    // Starts as the opposite of the expected answer, so a Compare that wrote nothing would be
    // noticed.
    bool equal = true;
    EXPECT_EQ(chunk.Compare(saved.Record(), saved.DataCapacity(), &equal), AAX_SUCCESS);
    EXPECT_FALSE(equal);

    EXPECT_EQ(chunk.Set(saved.Record(), saved.DataCapacity()), AAX_SUCCESS);
    EXPECT_EQ(state.value, 0.25);
    EXPECT_EQ(chunk.Compare(saved.Record(), saved.DataCapacity(), &equal), AAX_SUCCESS);
    EXPECT_TRUE(equal);
    // Writing the restored state again must reproduce the text exactly, since equality of records
    // depends on a stable text.
    EXPECT_EQ(Text(Save()), Text(saved)); // byte for byte
}

TEST_F(StateChunkTest, GetReturnsTheStateMeasuredBySize) {
    std::uint32_t size = 0;
    ASSERT_EQ(chunk.GetSize(&size), AAX_SUCCESS);
    // The text measured by GetSize has to be kept for the next Get. Writing the state afresh here
    // would need more bytes than the buffer was given.
    state.value = 123456.125; // a longer text than the one measured
    AAX_CChunkBuffer buffer(size);
    ASSERT_EQ(chunk.Get(buffer.Record()), AAX_SUCCESS);
    EXPECT_NE(Text(buffer).find("0.25"), std::string::npos);
}

TEST_F(StateChunkTest, GetWithoutSizeQueryWritesNoMoreThanTheSizeLastReported) {
    const AAX_CChunkBuffer first = Save();
    // Same state again: fits the size reported before, written from the current state.
    AAX_CChunkBuffer again(first.DataCapacity());
    // The preceding Save already fetched the text it measured, so this Get has to write the state
    // anew and hold the result against the last reported size.
    ASSERT_EQ(chunk.Get(again.Record()), AAX_SUCCESS);
    EXPECT_EQ(Text(again), Text(first));

    // A longer state no longer fits: refused, and the record is left untouched.
    state.value = 123456.125;
    AAX_CChunkBuffer longer(first.DataCapacity());
    EXPECT_EQ(chunk.Get(longer.Record()), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(longer.Record()->size, 0);
    EXPECT_EQ(Text(longer), "");

    // Without any size query nothing was reported: nothing may be written.
    CAAXStateChunk fresh(kID, state, true);
    // With 4096 bytes there is ample room, so the refusal can come from nothing but the absence of
    // a reported size.
    AAX_CChunkBuffer unsized(4096);
    EXPECT_EQ(fresh.Get(unsized.Record()), AAX_ERROR_NULL_OBJECT);
}

TEST_F(StateChunkTest, AStateThatCannotBeWrittenGivesSizeZeroAndNeverEquals) {
    const AAX_CChunkBuffer saved = Save();
    state.failWrite = true;
    // A nonzero start value proves that GetSize stores the zero itself. The call still succeeds: a
    // failed write shows as size 0, and as an error not before Get.
    std::uint32_t size = 99;
    EXPECT_EQ(chunk.GetSize(&size), AAX_SUCCESS);
    EXPECT_EQ(size, 0u);
    AAX_CChunkBuffer buffer(0);
    EXPECT_EQ(chunk.Get(buffer.Record()), AAX_ERROR_NULL_OBJECT);
    // The record was made from this same state, yet a state that cannot be written has no text to
    // compare, so the answer must turn to false.
    bool equal = true;
    EXPECT_EQ(chunk.Compare(saved.Record(), saved.DataCapacity(), &equal), AAX_SUCCESS);
    EXPECT_FALSE(equal);
}

TEST_F(StateChunkTest, ADisabledStateIsAnEmptyDocument) {
    // The last constructor argument switches the state off. The root element is still written, so
    // the host gets a valid record, but without the value.
    CAAXStateChunk disabled(kID, state, false);
    std::uint32_t size = 0;
    ASSERT_EQ(disabled.GetSize(&size), AAX_SUCCESS);
    AAX_CChunkBuffer buffer(size);
    ASSERT_EQ(disabled.Get(buffer.Record()), AAX_SUCCESS);
    EXPECT_EQ(Text(buffer).find("value"), std::string::npos);
    EXPECT_NE(Text(buffer).find("<Preset"), std::string::npos);
}

TEST_F(StateChunkTest, UnreadableRecordsAreRefusedWithoutChangingTheState) {
    const std::string good = Text(Save());
    struct Case {
        const char* what;
        std::string text;
        int sizeShift;
    };
    // In the last case the size field is the text length + 51, which puts the end of the text ten
    // characters early, where there is no terminator.
    const Case cases[] = {
        {"empty text (size 61)", "", 0},
        {"size below the header", "", -5},
        {"no document", "not xml", 0},
        {"document without the entry", "<Preset other=\"1\"/>", 0},
        // The size covers only part of the text: that part is no document.
        {"size cuts the text", good, -10},
    };
    for (const Case& c : cases) {
        // 0.5 differs from the 0.25 in the good text, so a record taken by mistake would show in
        // the value.
        state.value = 0.5;
        const int readsBefore = state.reads;
        const AAX_CChunkBuffer record = Record(c.text, c.sizeShift);
        EXPECT_EQ(chunk.Set(record.Record(), record.DataCapacity()), AAX_ERROR_INVALID_ARGUMENT)
            << c.what;
        EXPECT_EQ(state.value, 0.5) << c.what;
        // The document without the entry is the one case left out: it is well formed, so the state
        // may be asked to read it and fail. The others must be refused before any read.
        if (c.text.empty() || c.sizeShift < 0 || c.text == "not xml") {
            EXPECT_EQ(state.reads, readsBefore) << c.what;
        }
    }
}

TEST_F(StateChunkTest, RecordsWhoseSizeOrNameDoNotDescribeThemAreRefusedAndChangeNothing) {
    const AAX_CChunkBuffer saved = Save();
    const std::string text = Text(saved);
    // The saved record with extra bytes after its data and the size grown by as much, as a
    // host hands over a record it enlarged; fill 0 leaves the grown part zero.
    auto grown = [&](std::uint32_t extra, char fill) {
        AAX_CChunkBuffer record(saved.DataCapacity() + extra);
        // The header copy brings the old size field along, which is then raised by the extra
        // bytes. With 64 more, the size places the terminator 64 characters beyond the real end of
        // the text, so even a zero fill does not make the record valid.
        std::memcpy(record.Record(), saved.Record(), sizeof(AAX_SPlugInChunkHeader));
        std::memcpy(AAX_ChunkData(record.Record()), AAX_ChunkData(saved.Record()),
                    saved.DataCapacity());
        std::memset(AAX_ChunkData(record.Record()) + saved.DataCapacity(), fill, extra);
        record.Record()->size += static_cast<std::int32_t>(extra);
        return record;
    };
    AAX_CChunkBuffer garbage = saved;
    // The formula yields 1 to 255 (1, 38, 75 and so on) and no zero, so the held data contains no
    // terminator at all while header, size and name remain valid.
    for (std::uint32_t i = 0; i < garbage.DataCapacity(); ++i)
        AAX_ChunkData(garbage.Record())[i] = static_cast<char>(1 + (i * 37) % 255);
    AAX_CChunkBuffer trailing = Record(text + "<trailing/>");
    // The size describes the text without the addition, so a '<' stands where the terminator
    // should be.
    trailing.Record()->size = static_cast<std::int32_t>(text.size()) + 61;
    AAX_CChunkBuffer otherName = saved;
    std::strcpy(otherName.Record()->name, "Other State");
    AAX_CChunkBuffer unnamed = saved;
    std::memset(unnamed.Record()->name, 0, sizeof unnamed.Record()->name);
    AAX_CChunkBuffer nameRunsOn = saved; // the name, then a byte no reader looks at
    // The name has 26 characters and its terminator at index 26. Index 30 lies behind it, where a
    // plain string comparison would not look.
    nameRunsOn.Record()->name[30] = 'x';
    AAX_CChunkBuffer spareByte = saved; // a byte after the terminator
    // The first spare byte; the next record changes the last one, at text length + 60. Together
    // they test both ends of the range that must be zero.
    AAX_ChunkData(spareByte.Record())[text.size() + 1] = 'x';
    AAX_CChunkBuffer lastByte = saved;
    AAX_ChunkData(lastByte.Record())[saved.DataCapacity() - 1] = 'x';
    struct Case {
        const char* what;
        AAX_CChunkBuffer record;
    };
    // The last record is right in size, name and layout and even carries a value; its root element
    // alone differs.
    const Case cases[] = {
        {"64 bytes more", grown(64, 'x')},
        {"64 zero bytes more", grown(64, '\0')},
        {"random bytes", garbage},
        {"text the size does not cover", trailing},
        {"another chunk's name", otherName},
        {"no name", unnamed},
        {"a byte after the name", nameRunsOn},
        {"a spare byte after the text", spareByte},
        {"the last spare byte", lastByte},
        {"another root element", Record("<Bank value=\"0.75\"/>")},
    };
    for (const Case& c : cases) {
        state.value = 0.5;
        const int readsBefore = state.reads;
        EXPECT_EQ(chunk.Set(c.record.Record(), c.record.DataCapacity()), AAX_ERROR_INVALID_ARGUMENT)
            << c.what;
        EXPECT_EQ(state.value, 0.5) << c.what;
        // Unlike the previous test this one has no exception: even the well-formed document with
        // another root must be turned down before the state reads it.
        EXPECT_EQ(state.reads, readsBefore) << c.what;
    }
    // The saved record itself is still taken.
    EXPECT_EQ(chunk.Set(saved.Record(), saved.DataCapacity()), AAX_SUCCESS);
    EXPECT_EQ(state.value, 0.25);
}

// Only the bytes the host says it holds are read: a record whose size claims more is refused and
// never equal, even when the bytes past the held ones would read well; zeros held beyond the
// size are what the chunk writes there, and taken.
TEST_F(StateChunkTest, TheHeldBytesBoundTheRecord) {
    const AAX_CChunkBuffer saved = Save();
    const std::uint32_t size = saved.DataCapacity();
    AAX_CChunkBuffer padded(size + 16);
    // One copy covers header and data because the data follows the header directly. The 16 bytes
    // beyond stay zero, and the size field keeps its smaller value.
    std::memcpy(padded.Record(), saved.Record(), sizeof(AAX_SPlugInChunkHeader) + size);
    // The size is the text length + 61, so size - 60 holds the text and its terminator but no
    // spare bytes. That is refused too: the whole claimed size must be held, not just the readable
    // part.
    const struct {
        const AAX_CChunkBuffer& record;
        std::uint32_t held;
        bool taken;
    } cases[] = {
        {saved, size, true},       {padded, size + 16, true}, {saved, size - 1, false},
        {saved, size - 60, false}, {saved, 0, false},
    };
    for (const auto& c : cases) {
        state.value = 0.5;
        // Starts true for the refused records, so the first Compare has to write its false. For
        // the taken ones the second Compare has to turn false into true.
        bool equal = !c.taken;
        EXPECT_EQ(chunk.Compare(c.record.Record(), c.held, &equal), AAX_SUCCESS);
        EXPECT_EQ(equal, false) << c.held; // the state read 0.5, the record 0.25
        EXPECT_EQ(chunk.Set(c.record.Record(), c.held),
                  c.taken ? AAX_SUCCESS : AAX_ERROR_INVALID_ARGUMENT)
            << c.held;
        EXPECT_EQ(state.value, c.taken ? 0.25 : 0.5) << c.held;
        EXPECT_EQ(chunk.Compare(c.record.Record(), c.held, &equal), AAX_SUCCESS);
        EXPECT_EQ(equal, c.taken) << c.held;
    }
}

TEST_F(StateChunkTest, GetWritesZerosInTheSpareBytes) {
    std::uint32_t size = 0;
    ASSERT_EQ(chunk.GetSize(&size), AAX_SUCCESS);
    AAX_CChunkBuffer buffer(size);
    // Filling the data first means that zeros found later were written by Get and not left over
    // from a new buffer.
    std::memset(AAX_ChunkData(buffer.Record()), 'x', size);
    ASSERT_EQ(chunk.Get(buffer.Record()), AAX_SUCCESS);
    const std::size_t text = Text(buffer).size();
    EXPECT_EQ(text + 61, size);
    // Covers 61 bytes: the terminator and the 60 spare bytes after it.
    for (std::size_t i = text; i < size; ++i)
        EXPECT_EQ(AAX_ChunkData(buffer.Record())[i], '\0') << i;
}

TEST_F(StateChunkTest, CompareNeedsTheTerminatorWhereTheSizeSaysIt) {
    const std::string text = Text(Save());
    struct Case {
        const char* what;
        int sizeShift;
        bool equal;
    };
    // The state matches the text throughout, so the size field alone decides. Size 60 would mean a
    // text length of -1, which must give false and not wrap to a huge unsigned length.
    const Case cases[] = {
        {"exact", 0, true},
        {"size one too large", 1, false},
        {"size one too small", -1, false},
        {"size 61: empty text", -static_cast<int>(text.size()), false},
        {"size 60", -static_cast<int>(text.size()) - 1, false},
    };
    for (const Case& c : cases) {
        const AAX_CChunkBuffer record = Record(text, c.sizeShift);
        bool equal = !c.equal;
        // A malformed record is no error here, in contrast to Set: Compare succeeds and answers
        // false.
        EXPECT_EQ(chunk.Compare(record.Record(), record.DataCapacity(), &equal), AAX_SUCCESS)
            << c.what;
        EXPECT_EQ(equal, c.equal) << c.what;
    }
}

TEST_F(StateChunkTest, NullArgumentsAreRefused) {
    std::uint32_t size = 0;
    bool equal = false;
    const AAX_CChunkBuffer record = Record("x");
    EXPECT_EQ(chunk.GetSize(nullptr), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(chunk.Get(nullptr), AAX_ERROR_NULL_OBJECT);
    // A null record has its own error, distinct from the invalid argument that a malformed record
    // gives.
    EXPECT_EQ(chunk.Set(nullptr, 0), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(chunk.Compare(nullptr, 0, &equal), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(chunk.Compare(record.Record(), record.DataCapacity(), nullptr),
              AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(chunk.GetSize(&size), AAX_SUCCESS);
}

} // namespace
