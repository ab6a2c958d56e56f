/*
 * Exercises the clipboard wrapper together with the system clipboard object beneath it, where a
 * second owner token plays another program. Data is stored under a format name, which maps to a
 * numeric id, and comes back as a buffer the caller owns. Storing and fetching leave the clipboard
 * free for others afterwards, while a formats iterator holds it open until it is deleted. Where a
 * test stores through the system object directly, it does so between Open and Close with the same
 * token.
 */
#include "core/clipboard/Clipboard.h"

#include "core/clipboard/ClipboardFormats.h"
#include "core/clipboard/ConstBuffer.h"
#include "system/SystemClipboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Tovik::System;
using Tovik::Core::IConstBuffer;
using Tovik::Platform::CSystemClipboard;
using FormatsIterator = Tovik::Containers::IConstValueIterator<const char*>;

namespace {

class Clipboard : public ::testing::Test {
protected:
    // The system clipboard is a single shared instance, so content from an earlier test would show
    // up in the next one. A failed assertion here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(clipboard.Clear()); }

    std::string Fetch(const char* format) {
        const std::unique_ptr<IConstBuffer> data(clipboard.GetData(format));
        if (!data)
            return "<none>";
        return std::string(static_cast<const char*>(data->GetData()),
                           static_cast<std::size_t>(data->GetSize()));
    }

    // The iterator is deleted on return, which frees the clipboard for the next operation.
    std::vector<std::string> ListFormats() {
        std::vector<std::string> names;
        const std::unique_ptr<FormatsIterator> formats(clipboard.CreateFormatsIterator());
        EXPECT_NE(formats, nullptr);
        for (formats->First(); !formats->IsEnd(); formats->Next())
            names.emplace_back(formats->GetValue());
        return names;
    }

    CClipboard clipboard;
    CSystemClipboard& system = CSystemClipboard::Instance();
    int otherProgram = 0; // the owner token of someone else holding the clipboard
};

} // namespace

TEST_F(Clipboard, StoresAndFetchesBlocksPerFormat) {
    // Sequence numbers are compared only for being different; the tests expect no particular step
    // or direction.
    const int start = clipboard.GetSequenceNumber();
    EXPECT_TRUE(clipboard.SetData("abc", 3, "Tovik.Test.A"));
    EXPECT_TRUE(clipboard.SetData("\0\1", 2, "Tovik.Test.B"));
    EXPECT_NE(clipboard.GetSequenceNumber(), start);

    // Storing one format keeps the others.
    EXPECT_EQ(Fetch("Tovik.Test.A"), "abc");
    // The explicit length is needed: built from the bare literal, the string would end at the
    // leading zero byte.
    EXPECT_EQ(Fetch("Tovik.Test.B"), std::string("\0\1", 2));
    EXPECT_TRUE(clipboard.HasFormat("Tovik.Test.A"));
    EXPECT_FALSE(clipboard.HasFormat("Tovik.Test.Missing"));
    EXPECT_EQ(Fetch("Tovik.Test.Missing"), "<none>");

    const int beforeClear = clipboard.GetSequenceNumber();
    EXPECT_TRUE(clipboard.Clear());
    EXPECT_NE(clipboard.GetSequenceNumber(), beforeClear);
    EXPECT_FALSE(clipboard.HasFormat("Tovik.Test.A"));
}

TEST_F(Clipboard, RefusesEmptyDataAndMissingNames) {
    EXPECT_FALSE(clipboard.SetData("abc", 0, "Tovik.Test.A"));
    EXPECT_FALSE(clipboard.SetData("abc", -1, "Tovik.Test.A"));
    EXPECT_FALSE(clipboard.SetData(nullptr, 3, "Tovik.Test.A"));
    EXPECT_FALSE(clipboard.SetData("abc", 3, nullptr));
    EXPECT_FALSE(clipboard.SetData("abc", 3, ""));
    EXPECT_FALSE(clipboard.HasFormat(nullptr));
    EXPECT_EQ(clipboard.GetData(nullptr), nullptr);
    // The refused calls must leave nothing behind, not even an empty entry.
    EXPECT_EQ(ListFormats(), std::vector<std::string>{});
}

TEST_F(Clipboard, ReservedNamesAddressTheStandardFormats) {
    EXPECT_EQ(GetClipboardFormatId("Tovik::Win32::CF_UNICODETEXT"), 13u);
    EXPECT_EQ(GetClipboardFormatId("Tovik::Win32::CF_HDROP"), 15u);
    EXPECT_EQ(GetClipboardFormatId(nullptr), 0u);
    EXPECT_EQ(GetClipboardFormatId(""), 0u);
    // The first request registers the name and later ones get the same id. Upper and lower case
    // count as different names here.
    const unsigned id = GetClipboardFormatId("Tovik.Test.Registered");
    EXPECT_GE(id, CSystemClipboard::kFirstRegisteredFormat);
    EXPECT_EQ(GetClipboardFormatId("Tovik.Test.Registered"), id);
    EXPECT_NE(GetClipboardFormatId("tovik.test.registered"), id);

    // A name too long for the system (and for a listed name's buffer) is no format, so data is
    // never stored under a name that the formats iterator would list cut short.
    const std::string longest = "Tovik.Test." + std::string(244, 'x');
    // The prefix has 11 bytes, so with 244 more the longest accepted name has 255; one further
    // byte makes it refused.
    const std::string tooLong = longest + "x";
    EXPECT_NE(GetClipboardFormatId(longest.c_str()), 0u);
    EXPECT_EQ(GetClipboardFormatId(tooLong.c_str()), 0u);
    EXPECT_FALSE(clipboard.SetData("abc", 3, tooLong.c_str()));
    ASSERT_TRUE(clipboard.SetData("abc", 3, longest.c_str()));
    EXPECT_EQ(ListFormats(), std::vector<std::string>{longest});

    // Text another program copied is seen under the reserved name.
    const char16_t text[] = u"hi";
    ASSERT_TRUE(system.Open(&otherProgram));
    // The size covers the terminating zero as well: three char16_t units, 6 bytes. The fetch below
    // expects exactly these bytes, with no conversion.
    ASSERT_TRUE(system.SetData(&otherProgram, 13, text, sizeof text));
    ASSERT_TRUE(system.Close(&otherProgram));
    EXPECT_TRUE(clipboard.HasFormat("Tovik::Win32::CF_UNICODETEXT"));
    EXPECT_EQ(Fetch("Tovik::Win32::CF_UNICODETEXT"),
              std::string(reinterpret_cast<const char*>(text), sizeof text));
}

TEST_F(Clipboard, FormatNamesAreCutToTheBuffer) {
    char name[64];
    GetClipboardFormatName(15, name, sizeof name);
    EXPECT_STREQ(name, "Tovik::Win32::CF_HDROP");
    // A size of 6 leaves 5 characters and the terminator.
    GetClipboardFormatName(13, name, 6);
    EXPECT_STREQ(name, "Tovik");
    GetClipboardFormatName(1, name, sizeof name); // plain 8-bit text: no registered name
    EXPECT_STREQ(name, "");
    GetClipboardFormatName(0xBFFF, name, sizeof name);
    EXPECT_STREQ(name, "");

    // In UTF-8 é takes two bytes, so the first one fills bytes 12 and 13 of this 16-byte name. A
    // cut that would separate them has to fall back to the 11 bytes before.
    const unsigned id = GetClipboardFormatId("Tovik.Test.\xC3\xA9t\xC3\xA9");
    GetClipboardFormatName(id, name, sizeof name);
    EXPECT_STREQ(name, "Tovik.Test.\xC3\xA9t\xC3\xA9");
    GetClipboardFormatName(id, name, 13); // 12 bytes would split the first é
    EXPECT_STREQ(name, "Tovik.Test.");
    // Size 1 has room for the terminator alone, while size 0 must write nothing at all, which the
    // 'x' placed in front shows.
    GetClipboardFormatName(id, name, 1);
    EXPECT_STREQ(name, "");
    name[0] = 'x';
    GetClipboardFormatName(id, name, 0);
    EXPECT_EQ(name[0], 'x');
    // Passes simply by returning: a null buffer must not be written to, whatever size is given.
    GetClipboardFormatName(id, nullptr, 10);
}

TEST_F(Clipboard, IteratorListsFormatsAndHoldsTheClipboardOpenOnce) {
    ASSERT_TRUE(clipboard.SetData("x", 1, "Tovik.Test.A"));
    // The other owner adds its formats without clearing, so the one stored above stays and is
    // listed first.
    ASSERT_TRUE(system.Open(&otherProgram));
    ASSERT_TRUE(system.SetData(&otherProgram, 1, "plain", 5));
    ASSERT_TRUE(system.SetData(&otherProgram, 15, "files", 5));
    ASSERT_TRUE(system.Close(&otherProgram));

    std::vector<std::string> names;
    {
        const std::unique_ptr<FormatsIterator> formats(clipboard.CreateFormatsIterator());
        ASSERT_NE(formats, nullptr);
        EXPECT_TRUE(formats->IsEnd()); // the walk starts with First
        for (formats->First(); !formats->IsEnd(); formats->Next()) {
            names.emplace_back(formats->GetValue());
            // Fetching in between works and leaves the iterator's hold on the clipboard.
            EXPECT_EQ(Fetch("Tovik.Test.A"), "x");
            // The refusal shows that the fetch just before did not close the clipboard under the
            // iterator.
            EXPECT_FALSE(system.Open(&otherProgram));
        }
        formats->First();
        formats->GoToEnd();
        EXPECT_TRUE(formats->IsEnd());
    }
    // A format without a registered name is listed as empty text rather than left out.
    EXPECT_EQ(names, (std::vector<std::string>{"Tovik.Test.A", "", "Tovik::Win32::CF_HDROP"}));
    // Released when the iterator is deleted.
    EXPECT_TRUE(system.Open(&otherProgram));
    EXPECT_TRUE(system.Close(&otherProgram));
}

TEST_F(Clipboard, FetchedDataOutlivesTheClipboardContent) {
    ASSERT_TRUE(clipboard.SetData("first", 5, "Tovik.Test.A"));
    const std::unique_ptr<IConstBuffer> data(clipboard.GetData("Tovik.Test.A"));
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(clipboard.Clear());
    // The new block has the same format and length, so only the bytes can tell whether the buffer
    // still holds the old content.
    ASSERT_TRUE(clipboard.SetData("other", 5, "Tovik.Test.A"));
    // Asking the buffer twice must give the same address, so a pointer taken from it stays usable
    // while the buffer lives.
    EXPECT_EQ(data->GetData(), data->GetData());
    EXPECT_EQ(std::string(static_cast<const char*>(data->GetData()), 5), "first");
}

TEST_F(Clipboard, BusyClipboardIsRetriedThenGivenUp) {
    ASSERT_TRUE(system.Open(&otherProgram));
    // Someone else holds it for the whole retry period: the operation fails.
    EXPECT_FALSE(clipboard.SetData("x", 1, "Tovik.Test.A"));
    EXPECT_EQ(std::unique_ptr<FormatsIterator>(clipboard.CreateFormatsIterator()), nullptr);

    // Released during the retries: the operation gets through.
    std::thread release([&] {
        // The pause has to end within the retry period of SetData, otherwise the store below would
        // give up first.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        system.Close(&otherProgram);
    });
    EXPECT_TRUE(clipboard.SetData("y", 1, "Tovik.Test.A"));
    // The thread must be joined before its object goes out of scope, since destroying a joinable
    // std::thread ends the program.
    release.join();
    EXPECT_EQ(Fetch("Tovik.Test.A"), "y");
}
