/*
 * Covers the two dialogs used while loading a plug-in: the message box for a failed load and the
 * list that picks one plug-in out of a shell. Message box answers are queued with the driver's
 * agent before the call, and the recorded request is read afterwards. The selection dialog blocks
 * in a modal loop, so its clicks are queued as an idle step that runs inside that loop. Fake
 * shells and entries share one counter of living entries, which has to be back at 0 once a shell
 * and the chosen entry are gone.
 */
#include "audio/pluginhost/AudioPluginPropertyValue.h"

#include "core/runtime/Iterator.h"
#include "gui/GuiTestSupport.h"
#include "gui/windows/WindowState.h"
#include "win/Dialogs.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace GuiTest;
using Tovik::Audio::PluginHost::CAudioPluginPropertyValue;
using Tovik::Audio::PluginHost::IAudioPluginPropertyValue;
using Tovik::Audio::PluginHost::IAudioPluginPropertyValueFactory;

// A shell entry; counts the entries alive so that the test sees every clone go.
class CEntry : public IAudioPluginPropertyValueFactory {
public:
    // The counter is held by reference, so it has to outlive the entry and its clones.
    CEntry(std::string name, int& alive)
        : m_name(std::move(name))
        , m_alive(alive) {
        ++m_alive;
    }
    ~CEntry() override { --m_alive; }
    const char* GetName() const override { return m_name.c_str(); }
    IAudioPluginPropertyValue* CreatePropertyValue() const override { return nullptr; }
    // Goes through the constructor, so a clone raises the count and a forgotten one leaves it
    // above 0.
    IAudioPluginPropertyValueFactory* Clone() const override { return new CEntry(m_name, m_alive); }

private:
    std::string m_name;
    int& m_alive;
};

// The shell's iterator over its entries; an endless one repeats the first for ever.
class CShell : public Tovik::Containers::IConstIterator<IAudioPluginPropertyValueFactory> {
public:
    CShell(std::vector<std::string> names, int& alive, bool endless = false)
        : m_endless(endless) {
        for (auto& name : names)
            m_entries.push_back(std::make_unique<CEntry>(name, alive));
    }
    // An endless shell never reports its end, not even after GoToEnd, so a reader needs a limit of
    // its own.
    bool IsEnd() const override { return !m_endless && m_index >= m_entries.size(); }
    void GoToEnd() override { m_index = m_entries.size(); }
    void First() override { m_index = 0; }
    void Next() override { ++m_index; }
    // Past the end the result is null. An endless shell needs at least one name, because front()
    // on an empty vector is undefined.
    const IAudioPluginPropertyValueFactory* GetCurrent() const override {
        return m_endless ? m_entries.front().get()
                         : (m_index < m_entries.size() ? m_entries[m_index].get() : nullptr);
    }

private:
    // The shell deletes its entries itself, so a selection must hand out a clone that the caller
    // can delete separately.
    std::vector<std::unique_ptr<CEntry>> m_entries;
    std::size_t m_index = 0;
    bool m_endless;
};

class PluginLoadDialogs : public CFixture {
protected:
    PluginLoadDialogs() {
        owner = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 100, 100, 800, 600);
    }
    ~PluginLoadDialogs() override { Win::DestroyWindow(owner); }

    // Runs the selection with the step queued for the dialog's modal loop.
    IAudioPluginPropertyValueFactory* Select(CShell& shell, std::function<void(Win::HWND)> step) {
        // Queued before the call below, which does not return until the dialog has closed. The
        // posted WM_NULL does nothing by itself; it gives the message loop one more message, so
        // the loop wakes up after the step and can act on what it did.
        driver.OnIdle([this, step] {
            step(Win::GetActiveWindow());
            Win::PostMessageW(owner, Win::WM_NULL, 0, 0);
        });
        // The result belongs to the caller, and the tests put it into a unique_ptr.
        return CAudioPluginPropertyValue::SelectShellPlugin(owner, shell, "VST");
    }

    Win::HWND owner = nullptr;
    int alive = 0;
};

TEST_F(PluginLoadDialogs, LoadErrorNamesThePathAndTheKind) {
    // Without a window the box belongs to the active window's last active pop-up.
    ASSERT_EQ(Tovik::GUI::GetActivePopupWindow(), owner);
    for (Win::HWND given : {static_cast<Win::HWND>(nullptr), owner}) {
        // The answer has to be waiting before the box is shown, since nobody is there to press a
        // button.
        driver.Agent().QueueMessageBoxAnswer(Win::IDOK);
        CAudioPluginPropertyValue::ShowLoadError(given, "C:\\Plugins\\Wah.dll", "VST3");
        const auto requests = driver.Agent().TakeRequests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].messageBox.owner, owner);
        EXPECT_EQ(requests[0].messageBox.text,
                  "Could not load \"C:\\Plugins\\Wah.dll\"\n\nPlease check that this is a "
                  "compatible 64-bit Intel VST3 plug-in.");
        EXPECT_EQ(requests[0].messageBox.caption, "Error Loading the Plug-In");
        // The mask leaves one group of bits to compare, so the type may carry other flags as well.
        EXPECT_EQ(requests[0].messageBox.type & 0xF0u, 0x10u);
    }
}

TEST_F(PluginLoadDialogs, ShellsOfNoneOrOneNeedNoDialog) {
    {
        // The inner block ends the shells and the chosen clone before the counter is read. An
        // empty shell gives null, a single entry is returned as a clone without asking.
        CShell empty({}, alive);
        EXPECT_EQ(CAudioPluginPropertyValue::SelectShellPlugin(owner, empty, "VST"), nullptr);
        CShell single({"Only"}, alive);
        std::unique_ptr<IAudioPluginPropertyValueFactory> chosen(
            CAudioPluginPropertyValue::SelectShellPlugin(owner, single, "VST"));
        ASSERT_NE(chosen, nullptr);
        EXPECT_STREQ(chosen->GetName(), "Only");
        EXPECT_TRUE(driver.Agent().TakeRequests().empty());
    }
    EXPECT_EQ(alive, 0);
}

// What the running dialog shows, read through its windows: the list has the focus.
struct SShown {
    std::string title;
    int items = 0;
};

// Looks through the direct children and returns null if none has exactly this text. The buffer
// holds 31 characters and the terminator, so a longer caption is cut and cannot match.
Win::HWND FindChild(Win::HWND parent, const char* text) {
    for (Win::HWND child = Win::GetWindow(parent, Win::GW_CHILD); child;
         child = Win::GetWindow(child, Win::GW_HWNDNEXT)) {
        char buffer[32] = {};
        Win::GetWindowTextA(child, buffer, sizeof buffer);
        if (std::string(buffer) == text)
            return child;
    }
    return nullptr;
}

TEST_F(PluginLoadDialogs, TheUserChoosesAmongSeveralOrCancels) {
    struct SCase {
        const char* what;
        int item;
        const char* button;
        const char* expected;
    };
    // Items count from 0, so 1 is "Beta". The cancelled case also selects an item first, which
    // shows that Cancel discards a choice already made.
    const SCase cases[] = {
        {"second item, Ok", 1, "Ok", "Beta"},
        {"third item, Ok", 2, "Ok", "Gamma"},
        {"cancelled", 2, "Cancel", nullptr},
    };
    for (const SCase& test : cases) {
        {
            CShell shell({"Alpha", "Beta", "Gamma"}, alive);
            SShown shown;
            std::unique_ptr<IAudioPluginPropertyValueFactory> chosen(Select(shell, [&](Win::HWND) {
                // The dialog is reached from the focused list through its parent, so the step
                // relies on the list having the focus when the dialog opens.
                const Win::HWND list = Win::GetFocus();
                const Win::HWND dialog = Win::GetParent(list);
                char title[64] = {};
                Win::GetWindowTextA(dialog, title, sizeof title);
                shown.title = title;
                shown.items = static_cast<int>(Win::SendMessageW(list, Win::CB_GETCOUNT, 0, 0));
                ASSERT_TRUE(driver.ChooseComboItem(list, test.item));
                const Win::HWND button = FindChild(dialog, test.button);
                ASSERT_NE(button, nullptr);
                driver.Click(button, {10, 10});
            }));
            EXPECT_EQ(shown.title, "VST Plug-In Shell - Select") << test.what;
            EXPECT_EQ(shown.items, 3) << test.what;
            if (test.expected) {
                ASSERT_NE(chosen, nullptr) << test.what;
                EXPECT_STREQ(chosen->GetName(), test.expected) << test.what;
            } else {
                EXPECT_EQ(chosen, nullptr) << test.what;
            }
            EXPECT_TRUE(driver.Agent().TakeRequests().empty()) << test.what;
        }
        // Checked for Cancel as well as Ok, so clones made for the list must go however the dialog
        // ends.
        EXPECT_EQ(alive, 0) << test.what;
    }
}

TEST_F(PluginLoadDialogs, AnEndlessShellIsListedUpToItsBound) {
    {
        // IsEnd stays false here, so filling the list finishes only because the selection stops at
        // kMaxShellEntries, which is the item count expected below.
        CShell shell({"Again"}, alive, true);
        int items = 0;
        std::unique_ptr<IAudioPluginPropertyValueFactory> chosen(Select(shell, [&](Win::HWND) {
            const Win::HWND list = Win::GetFocus();
            items = static_cast<int>(Win::SendMessageW(list, Win::CB_GETCOUNT, 0, 0));
            driver.Click(FindChild(Win::GetParent(list), "Cancel"), {10, 10});
        }));
        EXPECT_EQ(items, CAudioPluginPropertyValue::kMaxShellEntries);
        EXPECT_EQ(chosen, nullptr);
    }
    EXPECT_EQ(alive, 0);
}

} // namespace
