/*
 * Exercises the file, save, colour, folder and message-box requests by queuing scripted answers on
 * the driver's agent, making the blocking call, and then comparing its result, the caller's
 * buffers and what the agent recorded. Callbacks given to OnIdle run while a request is open, so
 * the state in between is looked at there. An answer has to be queued before the call that
 * consumes it, and TakeRequests afterwards hands over the requests recorded so far. The colour and
 * folder requests also call back into functions defined here.
 */
#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Clipboard.h"
#include "win/Dialogs.h"
#include "win/Errors.h"
#include "win/Input.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace Tovik::Platform::Win;
using WinTest::MakeWindow;

namespace {

class CommonDialogs : public CWindowSystemTest {
protected:
    // A top-level window with a child, the child named as owner of every request.
    void SetUp() override {
        top = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
        child = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, top, {0, 0, 50, 50});
    }
    // Destroying the top-level window takes its child with it, so the child needs no call of its
    // own.
    void TearDown() override { DestroyWindow(top); }

    // Checks, while the request is open, that the top-level window is disabled and the child
    // is not.
    void ExpectOwnerDisabledWhileOpen() {
        // The callback runs only once a request is waiting, so a test that uses it must also check
        // openChecked after the call. Otherwise a callback that never ran would pass unnoticed.
        driver.OnIdle([this] {
            openChecked = true;
            EXPECT_FALSE(IsWindowEnabled(top));
            // The child's own style bits are read, so the disabled state of its parent cannot
            // influence the answer.
            EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE);
            EXPECT_FALSE(GetWindowLongW(child, GWL_STYLE) & WS_DISABLED);
        });
    }

    // The request points into the fixture's path and title arrays, so an answer lands there and
    // the text in path at the time of the call is the initial file. Requests built in one test
    // share these buffers. The size is a parameter so that accepted and refused structure sizes
    // can both be passed.
    OPENFILENAMEA FileRequest(DWORD size = sizeof(OPENFILENAMEA)) {
        OPENFILENAMEA request{};
        request.lStructSize = size;
        request.hwndOwner = child;
        request.lpstrFile = path;
        request.nMaxFile = sizeof path;
        request.lpstrFileTitle = title;
        request.nMaxFileTitle = sizeof title;
        return request;
    }

    HWND top = nullptr;
    HWND child = nullptr;
    bool openChecked = false;
    // Holds 31 characters and the terminator. The cases with answers that do not fit depend on
    // this size and on the 16 bytes of title.
    char path[32] = {};
    char title[16] = {};
};

TEST_F(CommonDialogs, AnOpenAnswerFillsThePathAndTitleWhileTheOwnerWindowIsDisabled) {
    // Descriptions and patterns alternate, each ended by its own NUL. The empty string after the
    // second pattern closes the list, so the text behind it must not turn up as a third filter.
    static const char filters[] = "Presets\0*.preset\0All files\0*.*\0\0Not read\0";
    // Passes the shorter accepted form of the structure, so a complete answer is checked for it
    // too; the default of FileRequest is the full size.
    OPENFILENAMEA request = FileRequest(kOpenFileNameSizeWithoutReserved);
    request.lpstrFilter = filters;
    // The index counts from 1, so 2 selects "All files".
    request.nFilterIndex = 2;
    request.lpstrInitialDir = "/home/user";
    request.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    std::strcpy(path, "start.preset");
    ExpectOwnerDisabledWhileOpen();
    driver.Agent().QueueFile("/tmp/x.preset");
    ASSERT_TRUE(GetOpenFileNameA(&request));
    EXPECT_TRUE(openChecked);
    EXPECT_TRUE(IsWindowEnabled(top));
    EXPECT_STREQ(path, "/tmp/x.preset");
    EXPECT_STREQ(title, "x.preset");
    // In "/tmp/x.preset" the folder part takes positions 0 to 4, so the name starts at 5; the dot
    // is at 6 and the extension starts at 7.
    EXPECT_EQ(request.nFileOffset, 5);
    EXPECT_EQ(request.nFileExtension, 7);
    EXPECT_EQ(CommDlgExtendedError(), 0u);

    const auto requests = driver.Agent().TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    const SFileRequest& asked = requests[0].file;
    EXPECT_FALSE(asked.save);
    EXPECT_EQ(asked.owner, child);
    ASSERT_EQ(asked.filters.size(), 2u); // up to the double NUL
    EXPECT_EQ(asked.filters[1].description, "All files");
    EXPECT_EQ(asked.filters[1].pattern, "*.*");
    EXPECT_EQ(asked.filterIndex, 2u);
    EXPECT_EQ(asked.initialFolder, "/home/user");
    EXPECT_EQ(asked.initialFile, "start.preset");
    EXPECT_EQ(asked.flags, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
}

TEST_F(CommonDialogs, FileAnswersThatDoNotFitFailAndCancelsAndErrorsAreTold) {
    // One queued answer and what the call must then give. With a null answer, a nonzero agentError
    // queues that error and a zero one queues a cancel.
    struct SCase {
        const char* answer; // null: cancel
        DWORD agentError;
        BOOL result;
        DWORD extendedError;
    };
    // The path takes 31 characters and the title 15. "/a/title-too-long-16.txt" has 24 and fits
    // the path, but its name alone has 21 and does not fit the title, so the whole call fails. A
    // cancel differs from an agent error only in its extended error of 0.
    const SCase cases[] = {
        {"/a/name-that-is-far-too-long-for-the-buffer.preset", 0, FALSE, FNERR_BUFFERTOOSMALL},
        {"/a/title-too-long-16.txt", 0, FALSE, FNERR_BUFFERTOOSMALL}, // the path fits, its name not
        {nullptr, 0, FALSE, 0},
        {nullptr, CDERR_DIALOGFAILURE, FALSE, CDERR_DIALOGFAILURE},
        {"/a/b.txt", 0, TRUE, 0},
    };
    for (const SCase& each : cases) {
        // Refilled in each round, because only known contents can show that a failed call wrote
        // nothing.
        std::strcpy(path, "unchanged");
        std::strcpy(title, "unchanged");
        OPENFILENAMEA request = FileRequest();
        if (each.answer)
            driver.Agent().QueueFile(each.answer);
        else if (each.agentError)
            driver.Agent().QueueFileError(each.agentError);
        else
            driver.Agent().QueueFileCancel();
        EXPECT_EQ(GetOpenFileNameA(&request), each.result) << (each.answer ? each.answer : "");
        // The plain cancel and the success each follow a failing case, so their expected 0 also
        // shows that a call replaces the error left by the one before.
        EXPECT_EQ(CommDlgExtendedError(), each.extendedError);
        if (!each.result) {
            EXPECT_STREQ(path, "unchanged"); // nothing written
            EXPECT_STREQ(title, "unchanged");
        }
    }
    driver.Agent().TakeRequests();
}

TEST_F(CommonDialogs, ASaveAnswerWithoutExtensionGetsTheDefaultOne) {
    OPENFILENAMEA request = FileRequest();
    request.lpstrDefExt = "preset";
    request.Flags = OFN_OVERWRITEPROMPT;
    // Answers are consumed in the order they were queued, one for each call.
    driver.Agent().QueueFile("/tmp/mine");
    // This name brings its own extension, so the default one must not be added.
    driver.Agent().QueueFile("/tmp.d/other.txt");
    ASSERT_TRUE(GetSaveFileNameA(&request));
    EXPECT_STREQ(path, "/tmp/mine.preset");
    ASSERT_TRUE(GetSaveFileNameA(&request));
    EXPECT_STREQ(path, "/tmp.d/other.txt");
    const auto requests = driver.Agent().TakeRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].file.save);
    EXPECT_EQ(requests[0].file.defaultExtension, "preset");
}

TEST_F(CommonDialogs, StructureSizesAreChecked) {
    // Both neighbours of the accepted sizes 136 and 152 are tried, since a range check in place of
    // exact values would let 137 or 151 through. No answer is queued, as a refused size needs
    // none.
    for (DWORD size : {0u, 76u, 135u, 137u, 151u, 153u}) {
        OPENFILENAMEA request = FileRequest(size);
        EXPECT_FALSE(GetOpenFileNameA(&request)) << size;
        EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    }
    for (DWORD size : {136u, 152u}) {
        OPENFILENAMEA request = FileRequest(size);
        driver.Agent().QueueFile("/a");
        EXPECT_TRUE(GetOpenFileNameA(&request)) << size;
    }
    CHOOSECOLORA color{};
    // One less than the 72 with which the colour test succeeds.
    color.lStructSize = 71;
    EXPECT_FALSE(ChooseColorA(&color));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    driver.Agent().TakeRequests();
}

TEST_F(CommonDialogs, AnAlreadyDisabledOwnerWindowStaysDisabled) {
    // Disabled before the request, so the call has to restore the earlier state instead of simply
    // enabling the window when it ends.
    EnableWindow(top, FALSE);
    driver.Agent().QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(MessageBoxW(child, u"Replace the preset?", u"Presets", MB_YESNO), IDYES);
    EXPECT_FALSE(IsWindowEnabled(top));
    EnableWindow(top, TRUE);

    ExpectOwnerDisabledWhileOpen();
    EXPECT_EQ(MessageBoxW(child, u"Done", u"Presets", MB_OK), IDOK); // nothing queued: IDOK
    EXPECT_TRUE(openChecked);
    EXPECT_TRUE(IsWindowEnabled(top));
    const auto requests = driver.Agent().TakeRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].messageBox.text, "Replace the preset?");
    EXPECT_EQ(requests[0].messageBox.caption, "Presets");
    EXPECT_EQ(requests[0].messageBox.type, MB_YESNO);

    MessageBeep(MB_ICONHAND);
    EXPECT_EQ(driver.Agent().TakeBeeps(), (std::vector<UINT>{MB_ICONHAND}));
}

// Disabling the owner for the request hands activation to the next window; the answered
// dialog gives it back to the owner, as the system does, and leaves an inactive owner inactive.
TEST_F(CommonDialogs, AnAnsweredDialogGivesActivationBackToItsOwner) {
    const HWND other = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
    // Both kinds of call go through the same activation checks, so their results are ignored.
    const std::function<void()> requests[] = {
        [this] { MessageBoxW(child, u"Saved", u"Presets", MB_OK); },
        [this] {
            // Queued inside the function because it runs twice, and each run consumes one answer.
            driver.Agent().QueueFileCancel();
            OPENFILENAMEA request = FileRequest();
            GetOpenFileNameA(&request);
        },
    };
    for (const auto& request : requests) {
        SetForegroundWindow(top);
        ASSERT_EQ(GetActiveWindow(), top);
        HWND activeWhileOpen = nullptr;
        driver.OnIdle([&] { activeWhileOpen = GetActiveWindow(); });
        request();
        EXPECT_EQ(activeWhileOpen, other);
        EXPECT_EQ(GetActiveWindow(), top);

        SetForegroundWindow(other);
        request();
        EXPECT_EQ(GetActiveWindow(), other);
    }
    driver.Agent().TakeRequests();
    DestroyWindow(other);
}

TEST_F(CommonDialogs, RequestsWhoseOwnerIsDestroyedWhileOpenEndUnanswered) {
    const HWND doomed = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
    // The owner disappears from within the open request, and no answer is queued. IDCANCEL, rather
    // than the IDOK that an MB_OK box gets with nothing queued, shows that losing the owner ended
    // it.
    driver.OnIdle([&] { DestroyWindow(doomed); });
    EXPECT_EQ(MessageBoxW(doomed, u"Gone?", u"Owner", MB_OKCANCEL), IDCANCEL);
    OPENFILENAMEA request = FileRequest();
    // A separate owner, so the fixture's own windows survive for TearDown.
    request.hwndOwner = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
    driver.OnIdle([&] { DestroyWindow(request.hwndOwner); });
    EXPECT_FALSE(GetOpenFileNameA(&request));
    EXPECT_EQ(CommDlgExtendedError(), 0u);              // as a cancel
    EXPECT_TRUE(driver.Agent().TakeRequests().empty()); // the agent was never asked
}

// On BFFM_INITIALIZED, sends the path received in data back to the browser window; TRUE says that
// it is a path string and not an item list. BROWSEINFOA has no field for a starting folder, so
// this is how the path in lParam becomes the agent's initial selection.
int BrowseCallback(HWND browser, UINT message, LPARAM lParam, LPARAM data) {
    if (message == BFFM_INITIALIZED && data)
        SendMessageW(browser, BFFM_SETSELECTIONA, TRUE, data);
    (void)lParam;
    return 0;
}

TEST_F(CommonDialogs, AFolderAnswerComesAsAnItemListWithItsPath) {
    // Neither the request nor SHGetPathFromIDListA takes a buffer length, so this buffer and
    // folder both have to be kMaxPathUtf8 long.
    char name[kMaxPathUtf8] = {};
    BROWSEINFOA info{};
    info.hwndOwner = child;
    info.pszDisplayName = name;
    info.lpszTitle = "Skins";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = &BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>("/home/user/skins");
    ExpectOwnerDisabledWhileOpen();
    driver.Agent().QueueFolder("/home/user/skins/dark");
    PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&info);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(openChecked);
    EXPECT_TRUE(IsWindowEnabled(top));
    char folder[kMaxPathUtf8] = {};
    EXPECT_TRUE(SHGetPathFromIDListA(list, folder));
    EXPECT_STREQ(folder, "/home/user/skins/dark");
    EXPECT_STREQ(name, "dark");
    // The returned list belongs to the caller, who frees it once the path has been read from it.
    CoTaskMemFree(list);
    const auto requests = driver.Agent().TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].folder.initialSelection, "/home/user/skins");
    EXPECT_EQ(requests[0].folder.title, "Skins");

    // A cancel, and a path longer than the callers' buffers, give no list.
    driver.Agent().QueueFolderCancel();
    EXPECT_EQ(SHBrowseForFolderA(&info), nullptr);
    // The slash and kMaxPathUtf8 letters are one character more than the whole buffer, even before
    // the terminator is counted.
    driver.Agent().QueueFolder("/" + std::string(kMaxPathUtf8, 'x'));
    EXPECT_EQ(SHBrowseForFolderA(&info), nullptr);
    driver.Agent().TakeRequests();
}

// Keeps the hook's messages in order, with the dialog's colour at WM_INITDIALOG and at each
// WM_COMMAND. closeOnCommand goes the other way: the test sets it to make the hook destroy the
// dialog.
struct SHookLog {
    std::vector<UINT> messages;
    std::vector<COLORREF> selections;
    bool closeOnCommand = false;
};
// Global because the hook is a plain function and the test hands it no context. It must be reset
// before each call, or the records of two calls would mix.
SHookLog g_hook;

// Reads the selection before it may destroy the dialog, while the handle is still good. Returning
// 0 leaves the message to the dialog's own handling.
std::uintptr_t ColorHook(HWND dialog, UINT message, WPARAM, LPARAM) {
    g_hook.messages.push_back(message);
    if (message == WM_INITDIALOG || message == WM_COMMAND)
        g_hook.selections.push_back(GetChooseColorSelection(dialog));
    if (message == WM_COMMAND && g_hook.closeOnCommand)
        DestroyWindow(dialog);
    return 0;
}

TEST_F(CommonDialogs, AColourDialogShowsEveryPreviewToTheHookThenAnswers) {
    COLORREF custom[16] = {};
    CHOOSECOLORA request{};
    request.lStructSize = 72;
    request.hwndOwner = child;
    request.rgbResult = 0x112233;
    request.lpCustColors = custom;
    // CC_RGBINIT makes rgbResult the starting colour, which is why the first selection the hook
    // reads is 0x112233.
    request.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK | CC_ANYCOLOR;
    request.lpfnHook = &ColorHook;

    g_hook = {};
    ExpectOwnerDisabledWhileOpen();
    // The list holds the previews shown in turn, and the second argument is the final answer.
    driver.Agent().QueueColor({0x0000FF, 0x00FF00}, 0x00FF00);
    ASSERT_TRUE(ChooseColorA(&request));
    EXPECT_TRUE(openChecked);
    EXPECT_TRUE(IsWindowEnabled(top));
    EXPECT_EQ(request.rgbResult, 0x00FF00u);
    // One WM_INITDIALOG, then one WM_COMMAND for each of the two previews; the final answer adds
    // no message.
    EXPECT_EQ(g_hook.messages, (std::vector<UINT>{WM_INITDIALOG, WM_COMMAND, WM_COMMAND}));
    EXPECT_EQ(g_hook.selections, (std::vector<COLORREF>{0x112233, 0x0000FF, 0x00FF00}));

    // A cancel after a preview leaves the result alone.
    g_hook = {};
    driver.Agent().QueueColor({0xABCDEF}, std::nullopt);
    EXPECT_FALSE(ChooseColorA(&request));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(request.rgbResult, 0x00FF00u);

    // A hook that closes the dialog ends it: later previews do not reach it and nothing is chosen.
    g_hook = {};
    g_hook.closeOnCommand = true;
    // The WM_COMMAND for 0x1 destroys the dialog, so 0x2 brings neither a message nor a result,
    // although it is also queued as the final answer.
    driver.Agent().QueueColor({0x1, 0x2}, 0x2);
    EXPECT_FALSE(ChooseColorA(&request));
    EXPECT_EQ(g_hook.messages, (std::vector<UINT>{WM_INITDIALOG, WM_COMMAND}));
    EXPECT_EQ(request.rgbResult, 0x00FF00u);
    driver.Agent().TakeRequests();
}

} // namespace
