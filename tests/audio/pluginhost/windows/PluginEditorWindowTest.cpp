// The window that shows a hosted plug-in's own editor: the editor opens in each new native window
// and closes with it, the window keeps the editor's size (its own resizes, moves, DPI changes),
// gives it idle time, is titled after the plug-in and passes key strokes on to a key target.

#include "audio/pluginhost/windows/PluginEditorWindow.h"

#include "audio/plugingui/editor/PluginEditor.h"
#include "audio/pluginhost/Vst2HostedTestEffect.h"
#include "audio/pluginhost/vst/VSTEditorAdapter.h"
#include "core/EventProvider.h"
#include "datamodel/info/ObjectInfo.h"
#include "gui/widgets/WidgetTestSupport.h"
#include "gui/windows/NullWindow.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace Win = Tovik::Platform::Win;
using Tovik::Audio::PluginHost::CPluginEditorWindow;
using Tovik::Core::C2DSize;

// A size event that counts the listeners it holds.
class CEditorWindowTestSizeEvent : public Tovik::Core::CEventProvider {
public:
    void AddListener(Tovik::Core::ICommand* listener) override {
        ++listeners;
        CEventProvider::AddListener(listener);
    }
    void RemoveListener(Tovik::Core::ICommand* listener) override {
        --listeners;
        CEventProvider::RemoveListener(listener);
    }

    int listeners = 0;
};

// An editor that opens as a child window of its size and writes what happens to a shared log.
class CEditorWindowTestEditor : public Tovik::Audio::Plugin::IPluginEditor {
public:
    CEditorWindowTestEditor(std::vector<std::string>& log, std::string name, C2DSize size)
        : m_log(&log)
        , m_name(std::move(name))
        , m_size(size) {}
    ~CEditorWindowTestEditor() override { Close(); }

    bool Open(Win::HWND parent, void* /*argument1*/, void* /*argument2*/) override {
        m_log->push_back(m_name + " open");
        openedIn = parent;
        if (!opens)
            return false;
        child = GuiTest::CreateTestWindow(Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, m_size.width,
                                          m_size.height, parent);
        return true;
    }
    void Close() override {
        ++closes;
        if (child == nullptr)
            return;
        m_log->push_back(m_name + " close");
        Win::DestroyWindow(child);
        child = nullptr;
    }
    bool SetZoom(double /*factor*/) override { return false; }
    int Idle() override {
        ++idles;
        return 0;
    }
    C2DSize GetSize() const override { return m_size; }
    Tovik::Core::IEventProvider& GetSizeChangedEvent() override { return sizeChanged; }

    // As a plug-in resizing its own editor.
    void Resize(C2DSize size) {
        m_size = size;
        sizeChanged.Notify();
    }

    bool opens = true;
    int idles = 0;
    int closes = 0; // open or not
    Win::HWND openedIn = nullptr;
    Win::HWND child = nullptr;
    CEditorWindowTestSizeEvent sizeChanged;

private:
    std::vector<std::string>* m_log;
    std::string m_name;
    C2DSize m_size;
};

C2DSize EditorWindowClientSize(Win::HWND window) {
    Win::RECT rect{};
    Win::GetClientRect(window, &rect);
    return {rect.right, rect.bottom};
}

std::string EditorWindowTitle(Win::HWND window) {
    char text[256] = {};
    Win::GetWindowTextA(window, text, sizeof text);
    return text;
}

class PluginEditorWindow : public GuiTest::CFixture {
protected:
    std::vector<std::string> log;
    CEditorWindowTestEditor first{log, "first", {400, 300}};
    CEditorWindowTestEditor second{log, "second", {250, 180}};
    Tovik::DataModel::CObjectInfo product{"Gain"};
};

TEST_F(PluginEditorWindow, OpensTheEditorInAFixedFrameOwnedByTheOwnerAndSizedToTheEditor) {
    // The host widget of the program's editor, in a window of its own.
    WidgetTest::CTestWidget owner;
    const Win::HWND ownerHandle =
        WidgetTest::CreateWidgetWindow(owner, Win::WS_VISIBLE, 0, 0, 200, 200);
    {
        CPluginEditorWindow window(nullptr);
        window.SetVisible(true);
        ASSERT_TRUE(window.SetEditor(&first, &product, owner, false));
        const Win::HWND handle = window.GetHandle();
        EXPECT_EQ(log, std::vector<std::string>{"first open"});
        EXPECT_EQ(first.openedIn, window.GetContentWidget()->GetHandle());
        EXPECT_EQ(EditorWindowClientSize(handle), C2DSize(400, 300));
        EXPECT_EQ(Win::GetWindow(handle, Win::GW_OWNER), ownerHandle);
        const auto style = static_cast<Win::DWORD>(Win::GetWindowLongPtrW(handle, Win::GWL_STYLE));
        EXPECT_EQ(style & (Win::WS_MINIMIZEBOX | Win::WS_SYSMENU),
                  Win::WS_MINIMIZEBOX | Win::WS_SYSMENU);
        EXPECT_EQ(style & (Win::WS_THICKFRAME | Win::WS_MAXIMIZEBOX | Win::WS_POPUP), 0u);
        // The window was visible before: it shows again once its thread has run the request.
        driver.Pump();
        EXPECT_TRUE(Win::IsWindowVisible(handle));
        // The window object closes the editor on its way out.
        log.clear();
    }
    EXPECT_EQ(log, std::vector<std::string>{"first close"});
    Win::DestroyWindow(ownerHandle);
}

TEST_F(PluginEditorWindow, TitleIsThePrefixFollowedByThePluginName) {
    CPluginEditorWindow window(nullptr);
    ASSERT_TRUE(window.SetEditor(&first, nullptr, nullptr, false));
    EXPECT_EQ(EditorWindowTitle(window.GetHandle()), "Plug-In");
    window.SetTitlePrefix("Rack 1 / ");
    EXPECT_EQ(EditorWindowTitle(window.GetHandle()), "Rack 1 / Plug-In");
    ASSERT_TRUE(window.SetEditor(&second, &product, nullptr, false));
    EXPECT_EQ(EditorWindowTitle(window.GetHandle()), "Rack 1 / Gain");
    // The same prefix again changes nothing, not even a title set meanwhile.
    window.SetTitle("Something else");
    window.SetTitlePrefix("Rack 1 / ");
    EXPECT_EQ(EditorWindowTitle(window.GetHandle()), "Something else");
    window.SetTitlePrefix("Rack 2 / ");
    EXPECT_EQ(EditorWindowTitle(window.GetHandle()), "Rack 2 / Gain");
}

TEST_F(PluginEditorWindow, ASecondEditorClosesTheFirstBeforeItOpensInANewNativeWindow) {
    CPluginEditorWindow window(nullptr);
    window.SetVisible(true);
    ASSERT_TRUE(window.SetEditor(&first, &product, nullptr, false));
    const Win::HWND firstHandle = window.GetHandle();
    driver.Pump();
    ASSERT_TRUE(window.SetEditor(&second, &product, nullptr, false));
    EXPECT_EQ(log, (std::vector<std::string>{"first open", "first close", "second open"}));
    EXPECT_FALSE(Win::IsWindow(firstHandle));
    EXPECT_EQ(EditorWindowClientSize(window.GetHandle()), C2DSize(250, 180));
    driver.Pump();
    EXPECT_TRUE(Win::IsWindowVisible(window.GetHandle()));
    // The window no longer listens to the first editor, which may now go.
    EXPECT_EQ(first.sizeChanged.listeners, 0);
    EXPECT_EQ(second.sizeChanged.listeners, 1);

    // No editor: the current one closes and the window goes.
    log.clear();
    EXPECT_FALSE(window.SetEditor(nullptr, nullptr, nullptr, false));
    EXPECT_EQ(log, std::vector<std::string>{"second close"});
    EXPECT_FALSE(window.IsCreated());
    EXPECT_EQ(window.GetEditor(), nullptr);
    EXPECT_EQ(second.sizeChanged.listeners, 0);
}

TEST_F(PluginEditorWindow, FollowsAnEditorThatResizesItselfAndRefitsWhenMoved) {
    CPluginEditorWindow window(nullptr);
    ASSERT_TRUE(window.SetEditor(&first, &product, nullptr, false));
    const Win::HWND handle = window.GetHandle();
    first.Resize({520, 340});
    EXPECT_EQ(EditorWindowClientSize(handle), C2DSize(520, 340));
    // Sized by someone else, the window takes the editor's size back at its next move.
    Win::SetWindowPos(handle, nullptr, 0, 0, 700, 700,
                      Win::SWP_NOMOVE | Win::SWP_NOZORDER | Win::SWP_NOACTIVATE);
    ASSERT_NE(EditorWindowClientSize(handle), C2DSize(520, 340));
    Win::SetWindowPos(handle, nullptr, 40, 30, 0, 0,
                      Win::SWP_NOSIZE | Win::SWP_NOZORDER | Win::SWP_NOACTIVATE);
    EXPECT_EQ(EditorWindowClientSize(handle), C2DSize(520, 340));
}

TEST_F(PluginEditorWindow, IdleTimeEvery50MsWhileTheNativeWindowLives) {
    CPluginEditorWindow window(nullptr);
    ASSERT_TRUE(window.SetEditor(&first, &product, nullptr, false));
    driver.RunFor(200);
    EXPECT_EQ(first.idles, 4);
    window.DestroySystemObject();
    EXPECT_EQ(log, (std::vector<std::string>{"first open", "first close"}));
    driver.RunFor(200);
    EXPECT_EQ(first.idles, 4);
    // A new native window runs one idle timer, not the old one as well.
    ASSERT_TRUE(window.Create(nullptr));
    driver.RunFor(100);
    EXPECT_EQ(first.idles, 6);
}

TEST_F(PluginEditorWindow, AnEditorThatDoesNotOpenLeavesTheWindowAtItsSizeAndStillIdles) {
    CPluginEditorWindow window(nullptr);
    window.SetSize({320, 240});
    first.opens = false;
    ASSERT_TRUE(window.SetEditor(&first, &product, nullptr, false));
    const C2DSize own = EditorWindowClientSize(window.GetHandle());
    EXPECT_NE(own, C2DSize(400, 300));
    // Neither its size notifications nor a move of the window size the window.
    first.Resize({410, 310});
    Win::SetWindowPos(window.GetHandle(), nullptr, 40, 30, 0, 0,
                      Win::SWP_NOSIZE | Win::SWP_NOZORDER | Win::SWP_NOACTIVATE);
    EXPECT_EQ(EditorWindowClientSize(window.GetHandle()), own);
    driver.RunFor(50);
    EXPECT_EQ(first.idles, 1);
}

TEST_F(PluginEditorWindow, AnOwnerWithoutWindowOrAFailedCreationKeepsNoWindow) {
    CPluginEditorWindow window(nullptr);
    // A null window is no owner: creation fails, the editor stays set and closes with the window.
    Tovik::GUI::CNullWindow nullWindow;
    ASSERT_TRUE(nullWindow.Create(nullptr));
    EXPECT_FALSE(window.SetEditor(&first, &product, nullWindow.GetHandle(), false));
    EXPECT_FALSE(window.IsCreated());
    EXPECT_EQ(window.GetEditor(), &first);
    EXPECT_TRUE(log.empty());
    // An owner object without a native window: the previous editor is released, none is set.
    WidgetTest::CTestWidget unmade;
    EXPECT_FALSE(window.SetEditor(&second, &product, unmade, false));
    EXPECT_EQ(window.GetEditor(), nullptr);
    EXPECT_EQ(first.closes, 1);
    EXPECT_EQ(second.closes, 0);
    EXPECT_TRUE(log.empty()); // nothing opened
    nullWindow.DestroySystemObject();
}

TEST_F(PluginEditorWindow, ADpiChangeKeepsTheEditorSizeAndMovesToTheSuggestedCorner) {
    if (!HasDpiTable())
        GTEST_SKIP() << "needs the per-monitor DPI functions";
    const auto monitors =
        driver.SetMonitors({{{0, 0, 1920, 1080}, 96, true}, {{1920, 0, 3840, 1080}, 144, false}});
    Win::SetThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    CPluginEditorWindow window(nullptr);
    window.SetPosition({100, 100});
    ASSERT_TRUE(window.SetEditor(&first, &product, nullptr, false));
    const Win::HWND handle = window.GetHandle();
    driver.MoveWindowToMonitor(handle, monitors[1]);
    EXPECT_EQ(EditorWindowClientSize(handle), C2DSize(400, 300));

    // The suggested rectangle gives the corner only.
    Win::RECT suggested{2100, 300, 2200, 350};
    Win::SendMessageW(handle, Win::WM_DPICHANGED, Win::MakeWParam(144, 144),
                      reinterpret_cast<Win::LPARAM>(&suggested));
    Win::RECT outer{};
    Win::GetWindowRect(handle, &outer);
    EXPECT_EQ(outer.left, 2100);
    EXPECT_EQ(outer.top, 300);
    EXPECT_EQ(EditorWindowClientSize(handle), C2DSize(400, 300));
}

TEST_F(PluginEditorWindow, DpiUnawareEditorsGetADpiUnawareWindow) {
    if (!HasDpiTable())
        GTEST_SKIP() << "needs the per-monitor DPI functions";
    Win::SetThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    CPluginEditorWindow window(nullptr);
    ASSERT_TRUE(window.SetEditor(&first, &product, nullptr, true));
    EXPECT_EQ(Win::GetAwarenessFromDpiAwarenessContext(
                  Win::GetWindowDpiAwarenessContext(window.GetHandle())),
              Win::DPI_AWARENESS_UNAWARE);
    // The thread has its own awareness back.
    EXPECT_EQ(Win::GetAwarenessFromDpiAwarenessContext(Win::GetThreadDpiAwarenessContext()),
              Win::DPI_AWARENESS_PER_MONITOR_AWARE);
}

VstIntPtr EditorWindowTestVstHost(AEffect* /*effect*/, VstInt32 opcode, VstInt32 /*index*/,
                                  VstIntPtr /*value*/, void* /*ptr*/, float /*opt*/) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

TEST_F(PluginEditorWindow, AHostedVst2EditorOpensInsideAndIsFollowedFromItsIdleTime) {
    namespace Vst2 = Tovik::Testing::Vst2;
    Vst2::CHostedTestEffect gain{TOVIK_TEST_VST2_GAIN, &EditorWindowTestVstHost};
    ASSERT_NE(gain.effect, nullptr);
    const Vst2::SWindowFunctions functions = Vst2::WindowSystemFunctions();
    gain.Control(Vst2::kControlWindowFunctions, 0, 0, &functions);
    const ERect rect{0, 0, 300, 400};
    gain.Control(Vst2::kControlEditorRect, 0, 0, &rect);
    {
        Tovik::Audio::VSTHost::CVSTEditorAdapter editor(gain.effect);
        CPluginEditorWindow window(nullptr);
        ASSERT_TRUE(window.SetEditor(&editor, &product, nullptr, false));
        auto child = reinterpret_cast<Win::HWND>(gain.Control(Vst2::kControlEditorWindow));
        EXPECT_TRUE(Win::IsChild(window.GetHandle(), child));
        EXPECT_EQ(EditorWindowClientSize(window.GetHandle()), C2DSize(400, 300));
        // The plug-in grows its editor; the window sees it at the editor's next idle time.
        const ERect larger{0, 0, 350, 520};
        gain.Control(Vst2::kControlEditorRect, 0, 0, &larger);
        driver.RunFor(50);
        EXPECT_EQ(EditorWindowClientSize(window.GetHandle()), C2DSize(520, 350));
        window.SetEditor(nullptr, nullptr, nullptr, false);
        EXPECT_FALSE(Win::IsWindow(child));
    }
    gain.Control(Vst2::kControlWindowFunctions, 0, 0, nullptr);
}

TEST_F(PluginEditorWindow, TheCloseBoxClosesAHostedVst2EditorWhileItsParentStands) {
    namespace Vst2 = Tovik::Testing::Vst2;
    Vst2::CHostedTestEffect gain{TOVIK_TEST_VST2_GAIN, &EditorWindowTestVstHost};
    ASSERT_NE(gain.effect, nullptr);
    const Vst2::SWindowFunctions functions = Vst2::WindowSystemFunctions();
    gain.Control(Vst2::kControlWindowFunctions, 0, 0, &functions);
    {
        Tovik::Audio::VSTHost::CVSTEditorAdapter editor(gain.effect);
        CPluginEditorWindow window(nullptr);
        ASSERT_TRUE(window.SetEditor(&editor, &product, nullptr, false));
        auto child = reinterpret_cast<Win::HWND>(gain.Control(Vst2::kControlEditorWindow));
        ASSERT_TRUE(Win::IsChild(window.GetHandle(), child));
        // The user's close box: the plug-in removes its window and lets go of its window class
        // then, so that the class can be registered again by its next editor.
        Win::SendMessageW(window.GetHandle(), Win::WM_CLOSE, 0, 0);
        driver.RunFor(0);
        EXPECT_FALSE(Win::IsWindow(child));
        EXPECT_FALSE(window.IsCreated());
        ASSERT_TRUE(window.SetEditor(&editor, &product, nullptr, false));
        EXPECT_NE(gain.Control(Vst2::kControlEditorWindow), 0);
        window.SetEditor(nullptr, nullptr, nullptr, false);
    }
    gain.Control(Vst2::kControlWindowFunctions, 0, 0, nullptr);
}

class PluginEditorWindowKeys : public PluginEditorWindow {
protected:
    PluginEditorWindowKeys() {
        GuiTest::CurrentHandler() = [this](Win::HWND hwnd, Win::UINT message, Win::WPARAM wParam,
                                           Win::LPARAM lParam, Win::LRESULT&) {
            if (message != Win::WM_KEYDOWN && message != Win::WM_KEYUP)
                return false;
            received.push_back({hwnd, message});
            if (echoTo != nullptr && hwnd == targetHandle)
                Win::SendMessageW(echoTo, message, wParam, lParam);
            return true;
        };
        targetHandle = WidgetTest::CreateWidgetWindow(target, Win::WS_VISIBLE, 0, 0, 100, 100);
    }
    ~PluginEditorWindowKeys() override { Win::DestroyWindow(targetHandle); }

    void PressIn(Win::HWND window) {
        driver.Activate(window);
        Win::SetFocus(window);
        driver.PressKey('K');
    }
    int Count(Win::HWND hwnd, Win::UINT message) const {
        int count = 0;
        for (const auto& [window, kind] : received)
            count += window == hwnd && kind == message ? 1 : 0;
        return count;
    }

    WidgetTest::CTestWidget target;
    Win::HWND targetHandle = nullptr;
    Win::HWND echoTo = nullptr;
    std::vector<std::pair<Win::HWND, Win::UINT>> received;
};

TEST_F(PluginEditorWindowKeys, KeysGoToTheTargetAndEchoesStopAtTwoNestedForwards) {
    CPluginEditorWindow window(&target);
    window.SetVisible(true);
    ASSERT_TRUE(window.SetEditor(&first, &product, nullptr, false));
    driver.Pump();
    PressIn(window.GetHandle());
    EXPECT_EQ(Count(targetHandle, Win::WM_KEYDOWN), 1);
    EXPECT_EQ(Count(targetHandle, Win::WM_KEYUP), 1);

    // A target that sends each key back gets it once more, then the echo is dropped.
    received.clear();
    echoTo = window.GetHandle();
    PressIn(window.GetHandle());
    EXPECT_EQ(Count(targetHandle, Win::WM_KEYDOWN), 2);
    EXPECT_EQ(Count(targetHandle, Win::WM_KEYUP), 2);
}

TEST_F(PluginEditorWindowKeys, WithoutTargetKeysTakeTheWindowsOwnWay) {
    // A framework window passes the keys it does not take to its owner.
    Win::HWND owner = GuiTest::CreateTestWindow(Win::WS_VISIBLE, 0, 0, 200, 200);
    CPluginEditorWindow window(nullptr);
    window.SetVisible(true);
    ASSERT_TRUE(window.SetEditor(&first, &product, owner, false));
    driver.Pump();
    PressIn(window.GetHandle());
    EXPECT_EQ(Count(owner, Win::WM_KEYDOWN), 1);
    EXPECT_EQ(Count(targetHandle, Win::WM_KEYDOWN), 0);
    window.SetEditor(nullptr, nullptr, nullptr, false);
    Win::DestroyWindow(owner);
}

} // namespace
