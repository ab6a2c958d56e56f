/*
 * Shows the open and save dialogs against a scripted agent that stands in for the user, then
 * checks both what the dialogs asked for and what they answered. A test queues a path, an error or
 * nothing, calls Show, and takes the recorded requests; with nothing queued the agent cancels.
 * Show hands back a path that the caller must release with delete[]. A failure adds a message box
 * as a second request, while a cancel adds none. The last test covers the UTF-8 cutting helper on
 * its own, without a window.
 */
#include "gui/dialogs/FileDialog.h"
#include "gui/GuiTestSupport.h"
#include "win/Dialogs.h"
#include "win/Errors.h"
#include "win/ScriptedAgent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

namespace Win = Tovik::Platform::Win;
using Tovik::GUI::Dialogs::CFileDialog;
using Tovik::GUI::Dialogs::CFileOpenDialog;
using Tovik::GUI::Dialogs::CFileSaveDialog;
using Tovik::GUI::Dialogs::CopyCutAtCharacter;

// An open dialog that keeps what it handed the system: the structure's size and the filter block.
class CRecordingOpenDialog : public CFileDialog {
public:
    Win::DWORD structSize = 0;
    std::optional<std::string> filterBlock;

protected:
    Win::BOOL RunSystemDialog(Win::OPENFILENAMEA& request) override {
        // Both values are copied before the call is forwarded, so the test does not depend on the
        // request structure after Show returns.
        structSize = request.lStructSize;
        if (request.lpstrFilter != nullptr) {
            const char* end = request.lpstrFilter;
            // The filter block is a run of NUL-terminated strings closed by an empty one, so two
            // NULs in a row mark its end. The copy keeps both of them, hence end + 2.
            while (end[0] != '\0' || end[1] != '\0')
                ++end;
            filterBlock.emplace(request.lpstrFilter, end + 2);
        }
        // Forwarding to the system call lets the queued answer still decide the result.
        return Win::GetOpenFileNameA(&request);
    }
};

class FileDialogs : public GuiTest::CFixture {
protected:
    void SetUp() override {
        top = GuiTest::CreateTestWindow(Win::WS_POPUP | Win::WS_VISIBLE, 0, 0, 200, 100);
    }
    void TearDown() override { Win::DestroyWindow(top); }

    // Shows the dialog against the queued answer; the request the agent saw.
    Win::SFileRequest Run(CFileDialog& dialog, bool expectChosen, std::string* chosen = nullptr) {
        // A non-null junk value shows that Show itself sets the path to null on a cancel. It must
        // be overwritten before owned takes it, or delete[] would run on address 1.
        char* path = reinterpret_cast<char*>(1);
        EXPECT_EQ(dialog.Show(top, path), expectChosen);
        std::unique_ptr<char[]> owned(path);
        EXPECT_EQ(path != nullptr, expectChosen);
        if (chosen != nullptr && path != nullptr)
            *chosen = path;
        auto requests = driver.Agent().TakeRequests();
        EXPECT_GE(requests.size(), 1u);
        // The file request comes first; a message box reporting a failure would follow it.
        return requests.empty() ? Win::SFileRequest{} : requests[0].file;
    }

    Win::HWND top = nullptr;
};

TEST_F(FileDialogs, AnOpenDialogHandsTheSystemItsTypesFlagsAndTitleAndAnswersThePath) {
    CRecordingOpenDialog dialog;
    dialog.AddFileType("Presets Files (*.preset)", "*.preset");
    dialog.AddFileType("All", "*.a;*.b");
    // The index counts from zero here and from one in the system's request, so 1 arrives below as
    // 2.
    dialog.SetFileTypeIndex(1);
    dialog.SetTitle("Load");
    dialog.SetDefaultExtension("preset");
    driver.Agent().QueueFile("/presets/warm.preset");
    std::string chosen;
    const Win::SFileRequest asked = Run(dialog, true, &chosen);

    EXPECT_EQ(chosen, "/presets/warm.preset");
    EXPECT_EQ(dialog.structSize, Win::kOpenFileNameSizeWithoutReserved);
    // The explicit length is needed because the text contains NULs: 24 + 1, 8 + 1, 3 + 1 and 7 + 1
    // make 46, and the closing NUL makes 47.
    const std::string block("Presets Files (*.preset)\0*.preset\0All\0*.a;*.b\0\0\0", 47);
    ASSERT_TRUE(dialog.filterBlock.has_value());
    EXPECT_EQ(*dialog.filterBlock, block);
    EXPECT_FALSE(asked.save);
    EXPECT_EQ(asked.owner, top);
    ASSERT_EQ(asked.filters.size(), 2u);
    EXPECT_EQ(asked.filters[1].pattern, "*.a;*.b");
    EXPECT_EQ(asked.filterIndex, 2u);
    EXPECT_EQ(asked.title, "Load");
    EXPECT_EQ(asked.defaultExtension, "preset");
    EXPECT_EQ(asked.flags, Win::OFN_HIDEREADONLY | Win::OFN_FILEMUSTEXIST);

    // The same object shows again with the same setup; no types: no list, the first index.
    CFileOpenDialog bare;
    // Turning this off removes OFN_FILEMUSTEXIST from the flags, leaving OFN_HIDEREADONLY alone.
    bare.SetFileMustExist(false);
    const Win::SFileRequest second = Run(bare, false);
    EXPECT_TRUE(second.filters.empty());
    EXPECT_EQ(second.filterIndex, 1u);
    EXPECT_EQ(second.title, "");
    EXPECT_EQ(second.flags, Win::OFN_HIDEREADONLY);
    driver.Agent().QueueFile("/presets/again.preset");
    // Still two filters: showing the dialog again neither loses the types nor adds them twice.
    EXPECT_EQ(Run(dialog, true).filters.size(), 2u);
}

TEST_F(FileDialogs, TheInitialFolderAndFileNameOpenTheDialogThroughThePathBuffer) {
    struct SCase {
        const char* folder;
        const char* fileName;
        const char* initialFile;
    };
    // A folder alone becomes the folder plus "/.", with backslashes turned into slashes and ".."
    // resolved, so Warm\.. leaves C:/Presets/. in the buffer. A file name with its own absolute
    // path wins over the folder, a bare name is passed as it is, and with neither the buffer is
    // empty.
    const SCase cases[] = {
        {"/home/user/presets/", nullptr, "/home/user/presets/."},
        {"C:\\Presets\\Warm\\..\\", nullptr, "C:/Presets/."},
        {"/home/user", "/data/x/../name.preset", "/data/name.preset"},
        {nullptr, "name.preset", "name.preset"},
        {nullptr, nullptr, ""},
    };
    for (const SCase& each : cases) {
        SCOPED_TRACE(each.initialFile);
        CFileOpenDialog dialog;
        dialog.SetInitialDirectory(each.folder);
        dialog.SetFileName(each.fileName);
        const Win::SFileRequest asked = Run(dialog, false);
        EXPECT_EQ(asked.initialFile, each.initialFile);
        EXPECT_EQ(asked.initialFolder, ""); // never passed beside the path buffer
    }
}

TEST_F(FileDialogs, ASaveDialogAsksBeforeOverwritingAndAddsTheDefaultExtension) {
    CFileSaveDialog dialog;
    dialog.SetDefaultExtension("preset");
    dialog.SetFileMustExist(false);
    // The queued name has no extension, so "bright" must come back as "bright.preset".
    driver.Agent().QueueFile("/presets/bright");
    std::string chosen;
    const Win::SFileRequest asked = Run(dialog, true, &chosen);
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.flags, Win::OFN_HIDEREADONLY | Win::OFN_OVERWRITEPROMPT);
    EXPECT_EQ(chosen, "/presets/bright.preset");
}

TEST_F(FileDialogs, ACancelIsSilentAndAFailureOrAnAnswerTooLongIsShown) {
    // One byte of the buffer is left for the terminating NUL, so this is the greatest length that
    // fits.
    const std::string longest(CFileDialog::kPathBufferSize - 1, 'a');
    struct SCase {
        const char* name;
        std::optional<std::string> answer; // none: cancel, unless an error is queued
        Win::DWORD error;
        bool chosen;
        std::string message; // "" when none is shown
    };
    // Replacing the first character with "/" keeps the longest path at the limit, while putting
    // "/" in front makes it one byte too long. The system then reports 12291,
    // FNERR_BUFFERTOOSMALL, and the dialog counts as not chosen.
    const SCase cases[] = {
        {"cancel", std::nullopt, 0, false, ""},
        {"failure", std::nullopt, Win::CDERR_INITIALIZATION, false,
         "Failed to Open File Dialog. Error code:2 / 0)\nFile:/in/.\nDirectory:NULL"},
        // A path of 520 characters of three bytes each fits.
        {"longest", "/" + longest.substr(1), 0, true, ""},
        {"too long", "/" + longest, 0, false,
         "Failed to Open File Dialog. Error code:12291 / 0)\nFile:/in/.\nDirectory:NULL"},
    };
    for (const SCase& each : cases) {
        SCOPED_TRACE(each.name);
        CFileOpenDialog dialog;
        dialog.SetInitialDirectory("/in");
        if (each.error != 0)
            driver.Agent().QueueFileError(each.error);
        else if (each.answer)
            driver.Agent().QueueFile(*each.answer);
        // Cleared so that an error left by an earlier call cannot appear as the second number of
        // the message, which is expected to be 0.
        Win::SetLastError(0);
        char* path = nullptr;
        EXPECT_EQ(dialog.Show(top, path), each.chosen);
        std::unique_ptr<char[]> owned(path);
        if (each.chosen) {
            EXPECT_EQ(std::string(path), *each.answer);
        }
        auto requests = driver.Agent().TakeRequests();
        // A silent outcome leaves the file request alone; a reported one adds the message box
        // after it.
        ASSERT_EQ(requests.size(), each.message.empty() ? 1u : 2u);
        if (!each.message.empty()) {
            EXPECT_EQ(requests[1].kind, Win::SAgentRequest::EKind::MessageBox);
            EXPECT_EQ(requests[1].messageBox.caption, "System File Dialog Error");
            EXPECT_EQ(requests[1].messageBox.text, each.message);
            EXPECT_EQ(requests[1].messageBox.owner, top);
        }
    }
}

TEST(FileDialogBuffers, AProposedNameTooLongIsCutAtACharacterBoundary) {
    struct SCase {
        const char* text;
        std::size_t size;
        const char* expected;
        bool fits;
    };
    // The size includes the terminating NUL. With size 3 two bytes are usable, and "a" plus the
    // two-byte character needs three, so only "a" stays. Two three-byte characters take 6 + 1 = 7
    // and just fit.
    const SCase cases[] = {
        {"abc", 4, "abc", true},
        {"abcd", 4, "abc", false},
        {"a\xC3\xA9", 3, "a", false},       // 'é' does not fit whole
        {"ab\xE2\x82\xAC", 5, "ab", false}, // nor does a three-byte character
        {"\xE2\x82\xAC\xE2\x82\xAC", 7, "\xE2\x82\xAC\xE2\x82\xAC", true},
    };
    for (const SCase& each : cases) {
        // Eight bytes cover the largest size used, 7. The fill is not zero, so the terminator
        // found by the comparison has to come from the function.
        char buffer[8];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(CopyCutAtCharacter(buffer, each.size, each.text), each.fits) << each.text;
        EXPECT_STREQ(buffer, each.expected);
    }
}

} // namespace
