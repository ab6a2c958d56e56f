/*
 * Runs the folder browser and the colour dialog against queued answers and compares the recorded
 * requests and results. The folder test checks the normalised start folder and a long answer
 * returned in a caller-owned array. The colour test plays a list of previews followed by a
 * confirmation or a cancel, and a callback object logs the colours reported while Show runs.
 */
#include "gui/dialogs/FolderColorDialogs.h"
#include "gui/GuiTestSupport.h"
#include "win/Dialogs.h"
#include "win/ScriptedAgent.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace Win = Tovik::Platform::Win;
using Tovik::GUI::Dialogs::CColorDialog;
using Tovik::GUI::Dialogs::CFolderSelectDialog;
using Tovik::GUI::Dialogs::IColorDialogCallback;

class CColorLog : public IColorDialogCallback {
public:
    void OnColorSelected(const unsigned char rgb[3]) override {
        // Red goes into the lowest byte, as in a COLORREF, so {0x10, 0x20, 0x30} is logged as
        // 0x302010.
        colors.push_back(static_cast<Win::COLORREF>(rgb[0] | (rgb[1] << 8) | (rgb[2] << 16)));
    }
    std::vector<Win::COLORREF> colors;
};

class SystemDialogs : public GuiTest::CFixture {
protected:
    void SetUp() override {
        top = GuiTest::CreateTestWindow(Win::WS_POPUP | Win::WS_VISIBLE, 0, 0, 200, 100);
    }
    void TearDown() override { Win::DestroyWindow(top); }

    Win::HWND top = nullptr;
};

TEST_F(SystemDialogs, TheFolderBrowserOpensOnTheNormalisedInitialFolderAndAnswersTheChoice) {
    struct SCase {
        const char* initial;
        const char* selection; // what the browse callback selected
        bool cancel;
    };
    // The path has 1 + 400 + 1 + 6 = 408 bytes and ends in two three-byte characters, so length
    // and encoding are both put to the test.
    const std::string deep = "/" + std::string(400, 'a') + "/\xE2\x82\xAC\xE2\x82\xAC";
    // Doubled and trailing separators are dropped and backslashes become slashes before the folder
    // is selected. A null folder selects nothing, which is recorded as an empty string.
    const SCase cases[] = {
        {"/home/user//presets/", "/home/user/presets", false},
        {"C:\\Skins\\Warm\\", "C:/Skins/Warm", true},
        {nullptr, "", false},
    };
    for (const SCase& each : cases) {
        SCOPED_TRACE(each.selection);
        CFolderSelectDialog dialog;
        dialog.SetInitialFolder(each.initial);
        if (each.cancel)
            driver.Agent().QueueFolderCancel();
        else
            driver.Agent().QueueFolder(deep); // longer than a 272-byte buffer
        // The junk start value proves that a cancel sets the path to null; owned would otherwise
        // try to free it.
        char* path = reinterpret_cast<char*>(1);
        EXPECT_EQ(dialog.Show(top, path), !each.cancel);
        std::unique_ptr<char[]> owned(path);
        if (each.cancel) {
            EXPECT_EQ(path, nullptr);
        } else {
            EXPECT_EQ(std::string(path), deep);
        }
        const auto requests = driver.Agent().TakeRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].folder.owner, top);
        EXPECT_EQ(requests[0].folder.initialSelection, each.selection);
        EXPECT_EQ(requests[0].folder.flags, Win::BIF_RETURNONLYFSDIRS | Win::BIF_NEWDIALOGSTYLE);
        EXPECT_EQ(requests[0].folder.title, "");
    }
}

TEST_F(SystemDialogs, TheColourDialogReportsEachNewPreviewOnceAndTheInitialColourOnCancel) {
    const unsigned char initial[3] = {0x10, 0x20, 0x30};
    const Win::COLORREF initialRef = 0x302010;
    struct SCase {
        const char* name;
        bool withInitial;
        std::vector<Win::COLORREF> previews;
        std::optional<Win::COLORREF> result;
        std::vector<Win::COLORREF> reported;
        bool confirmed;
    };
    // A preview equal to the one before is not reported again: 0xFF twice gives one entry. Going
    // back to the initial colour is a change and is reported. Confirming reports the result last,
    // here 0x00FF00 after the initial colour. Cancelling reports the initial colour, which lets a
    // listener undo the preview; when none was set, the cancel adds no report.
    const SCase cases[] = {
        {"confirmed",
         true,
         {0xFF, 0xFF, 0x00FF00, initialRef},
         0x00FF00,
         {0xFF, 0x00FF00, initialRef, 0x00FF00},
         true},
        {"cancelled", true, {0xFF}, std::nullopt, {0xFF, initialRef}, false},
        {"cancelled without initial", false, {0xFF, 0}, std::nullopt, {0xFF, 0}, false},
        {"untouched cancel", false, {}, std::nullopt, {}, false},
    };
    for (const SCase& each : cases) {
        SCOPED_TRACE(each.name);
        CColorDialog dialog;
        dialog.SetInitialColor(each.withInitial ? initial : nullptr);
        driver.Agent().QueueColor(each.previews, each.result);
        // A fresh log for each case keeps the reports of one case out of the next comparison.
        CColorLog log;
        EXPECT_EQ(dialog.Show(top, log), each.confirmed);
        EXPECT_EQ(log.colors, each.reported);
        const auto requests = driver.Agent().TakeRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].color.owner, top);
        // Without an initial colour the request carries 0, which is black.
        EXPECT_EQ(requests[0].color.initial, each.withInitial ? initialRef : 0u);
        // The two flag values differ only in the lowest bit, which is set when there is an initial
        // colour.
        EXPECT_EQ(requests[0].color.flags, each.withInitial ? 0x113u : 0x112u);
    }
}

} // namespace
