#pragma once

#include "../widgets/ChildWidgetSupport.h"
#include "core/Command.h"
#include "gui/widgets/WidgetAdapter.h"
#include "win/Controls.h"
#include "win/Driver.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"

#include <algorithm>
#include <string>
#include <vector>

// A visible top-level test window with a framework child widget in it, the parent that reflects
// its controls' notifications back to them; optionally on a second monitor at 144 DPI with the
// thread per-monitor aware.
namespace ControlTest {

using namespace WidgetTest;
namespace Win = Tovik::Platform::Win;

using Log = std::vector<std::string>;

// Appends a name to the log when run.
class CLogCommand : public Tovik::Core::ICommand {
public:
    CLogCommand(Log& log, std::string name)
        : m_log(&log)
        , m_name(std::move(name)) {}
    void Execute() override { m_log->push_back(m_name); }

private:
    Log* m_log;
    std::string m_name;
};

class CControlFixture : public CFixture {
protected:
    void MakeParent(bool highDpi = false) {
        if (highDpi) {
            driver.SetMonitors(
                {{{0, 0, 1920, 1080}, 96, true}, {{1920, 0, 3840, 1080}, 144, false}});
            Win::SetThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        }
        top = CreateTestWindow(Win::WS_POPUP | Win::WS_VISIBLE, highDpi ? 2000 : 0, 0, 400, 300);
        host = Tovik::GUI::GetWidgetOrAdapter(top);
        parent.SetPosition({0, 0});
        parent.SetSize({300, 200});
        parent.SetVisible(true);
        parent.withContent = false;
        parent.ownTargets = false;
        ASSERT_TRUE(parent.CreateSystemObject(*host));
    }
    void TearDown() override {
        if (top != nullptr)
            Win::DestroyWindow(top);
    }
    // Places and shows the control in the parent, then creates it.
    void Create(Tovik::GUI::CWidget& control, Tovik::Core::C2DPoint position = {10, 10}) {
        control.SetPosition(position);
        control.SetVisible(true);
        ASSERT_TRUE(control.CreateSystemObject(parent));
    }
    // Focuses the control's window through the window system, as a click or Tab would.
    void Focus(Tovik::GUI::CWidget& control) {
        driver.Activate(top);
        Win::SetFocus(control.GetHandle());
        driver.Pump();
    }
    // How many times the message was sent to the window while tracing.
    static int CountSent(const std::vector<Win::STraceEntry>& trace, Win::HWND hwnd,
                         Win::UINT message) {
        return static_cast<int>(std::count_if(trace.begin(), trace.end(), [&](const auto& entry) {
            return entry.kind == Win::STraceEntry::EKind::Sent && entry.hwnd == hwnd &&
                   entry.message == message;
        }));
    }

    Win::HWND top = nullptr;
    Tovik::GUI::IWidget* host = nullptr;
    CChildWidget parent;
};

} // namespace ControlTest
