#pragma once

// What the tests of the VST2 and VST3 file loaders share: an owner window, a temporary folder, the
// plug-in choice dialog answered as a user would, and the load-error box expected for a file.

#include "core/files/TempFolder.h"
#include "gui/GuiTestSupport.h"

#include "core/runtime/DynamicPropertyValueLoader.h"
#include "win/Dialogs.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace Tovik::Testing {

// The programs folder of this process, shared by every test that reaches the default VST2 or
// VST3 folder: those are computed once, from the folder set before any value asks for them (and
// never in "/opt").
inline const Tests::CTempFolder& PluginTestProgramsFolder() {
    static const Tests::CTempFolder folder;
    static const bool set = [] {
        setenv("TOVIK_PROGRAMS_FOLDER", folder.Path().c_str(), 1);
        return true;
    }();
    (void)set;
    return folder;
}

class CPluginLoaderFixture : public GuiTest::CFixture {
protected:
    CPluginLoaderFixture() {
        namespace Win = Platform::Win;
        owner = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 100, 100, 800,
                                          600);
    }
    ~CPluginLoaderFixture() override { Platform::Win::DestroyWindow(owner); }

    // The next choice dialog: item chosen, then Ok or Cancel clicked; items receives how many
    // plug-ins it offered.
    void AnswerChoice(int item, bool cancel, int& items) {
        namespace Win = Platform::Win;
        driver.OnIdle([this, item, cancel, &items] {
            const Win::HWND list = Win::GetFocus();
            items = static_cast<int>(Win::SendMessageW(list, Win::CB_GETCOUNT, 0, 0));
            ASSERT_TRUE(driver.ChooseComboItem(list, item));
            const Win::HWND button = DialogButton(Win::GetParent(list), cancel ? "Cancel" : "Ok");
            ASSERT_NE(button, nullptr);
            driver.Click(button, {10, 10});
            Win::PostMessageW(owner, Win::WM_NULL, 0, 0);
        });
    }

    // The loader gives nothing for the file and shows one load-error box naming it, the reason
    // after the text.
    void ExpectLoadError(DataModel::Objects::IDynamicPropertyValueLoader& loader,
                         const std::string& path) {
        driver.Agent().QueueMessageBoxAnswer(Platform::Win::IDOK);
        const std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> value(
            loader.Load(path.c_str()));
        EXPECT_EQ(value, nullptr) << path;
        const auto requests = driver.Agent().TakeRequests();
        ASSERT_EQ(requests.size(), 1u) << path;
        const std::string& message = requests[0].messageBox.text;
        const std::string name = std::filesystem::path(path).stem().string();
        EXPECT_EQ(message.rfind("Could not load \"" + name + "\"", 0), 0u) << message;
        EXPECT_GT(message.size(), message.find("plug-in.") + 10) << message;
    }

    Platform::Win::HWND owner = nullptr;
    Tests::CTempFolder folder;

private:
    static Platform::Win::HWND DialogButton(Platform::Win::HWND dialog, const std::string& text) {
        namespace Win = Platform::Win;
        for (Win::HWND child = Win::GetWindow(dialog, Win::GW_CHILD); child;
             child = Win::GetWindow(child, Win::GW_HWNDNEXT)) {
            char buffer[32] = {};
            Win::GetWindowTextA(child, buffer, sizeof buffer);
            if (text == buffer)
                return child;
        }
        return nullptr;
    }
};

} // namespace Tovik::Testing
