#include "audio/plugingui/editor/AudioPluginSkinGUI.h"

#include "../../appengine/skinui/SkinCommandBox.h"
#include "../../gui/GuiTestSupport.h"
#include "../../support/FunctionCommand.h"
#include "audio/plugin/PluginEditorMaker.h"
#include "audio/plugingui/editor/PluginGUIFactory.h"
#include "gui/GUIUtilities.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace Win = Tovik::Platform::Win;
using Tovik::Audio::Plugin::CAudioPluginSkinGUI;
using Tovik::Audio::Plugin::IPluginGUI;
using CCall = Tovik::Testing::CFunctionCommand;

class CConnectRecorder : public Tovik::Audio::Plugin::IConnectNotify {
public:
    void SetConnected(bool connected) override { calls.push_back(connected); }
    std::vector<bool> calls;
};

// The editor with a way to run a command of its own, as its actions do.
class CCommandRunningEditor : public CAudioPluginSkinGUI {
public:
    void RunCommand(const std::function<void()>& command) {
        CCommandScope scope(*this);
        command();
    }
};

// An editor opened in visible top-level windows of the test, with a skin of its own whose size
// follows the scale, and counters of the skin loads and of the size notifications (with the size
// the editor reports at each).
class CEditorTest : public GuiTest::CFixture {
protected:
    CEditorTest() {
        for (int i = 0; i < 2; ++i)
            tops[i] = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 500 * i,
                                                0, 400, 300);
        skin =
            WriteSkin("sized.timl", "<SKIN width=\"100\" height=\"50\"><MODEL><PARAM id=\"gain\"/>"
                                    "<REQUIRED_OBJECTS object_ids=\"gain\"/></MODEL></SKIN>");
        editor = std::make_unique<CCommandRunningEditor>();
        editor->ChangeSkinFile(skin.c_str());
        editor->GetSkinWidget().GetAliveChangedEvent().AddListener(&m_aliveChanged);
        editor->GetSizeChangedEvent()->AddListener(&m_sizeChanged);
    }
    ~CEditorTest() override {
        if (editor) {
            editor->GetSkinWidget().GetAliveChangedEvent().RemoveListener(&m_aliveChanged);
            editor->GetSizeChangedEvent()->RemoveListener(&m_sizeChanged);
        }
        editor.reset();
        for (Win::HWND top : tops)
            Win::DestroyWindow(top);
        for (const auto& path : m_files)
            std::filesystem::remove(path);
    }

    std::string WriteSkin(const std::string& name, const std::string& text) {
        const auto path = std::filesystem::temp_directory_path() /
                          ("plugin-editor-" + std::to_string(getpid()) + "-" + name);
        std::ofstream(path) << text;
        m_files.push_back(path.string());
        return path.string();
    }

    Tovik::Core::C2DSize Size() {
        Tovik::Core::C2DSize size;
        return editor->GetSize(size);
    }

    Win::HWND tops[2] = {};
    std::string skin;
    std::unique_ptr<CCommandRunningEditor> editor;
    int loads = 0;
    std::vector<Tovik::Core::C2DSize> notified;

private:
    CCall m_aliveChanged{[this] {
        loads += editor && editor->GetSkinWidget().IsAlive() ? 1 : 0;
    }};
    CCall m_sizeChanged{[this] {
        if (editor)
            notified.push_back(Size());
    }};
    std::vector<std::string> m_files;
};

TEST_F(CEditorTest, OpensInTheHostsWindowReParentsAndOpensAgainAfterClose) {
    EXPECT_FALSE(editor->Open(nullptr));
    EXPECT_EQ(editor->GetWindowHandle(), nullptr);

    ASSERT_TRUE(editor->Open(tops[0]));
    Win::HWND window = editor->GetWindowHandle();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Tovik::GUI::GetParentWindowIfChild(window), tops[0]);
    EXPECT_TRUE(editor->GetSkinWidget().IsSkinLoaded(skin.c_str(), 1.0));
    EXPECT_EQ(loads, 1);

    // Opened again in another window: the same window moves, nothing loads.
    EXPECT_TRUE(editor->Open(tops[1]));
    EXPECT_EQ(editor->GetWindowHandle(), window);
    EXPECT_EQ(Tovik::GUI::GetParentWindowIfChild(window), tops[1]);
    EXPECT_EQ(loads, 1);

    editor->Close();
    EXPECT_EQ(editor->GetWindowHandle(), nullptr);
    EXPECT_FALSE(editor->GetSkinWidget().IsAlive());
    ASSERT_TRUE(editor->Open(tops[0]));
    ASSERT_NE(editor->GetWindowHandle(), nullptr);
    EXPECT_TRUE(editor->GetSkinWidget().IsAlive());
    EXPECT_EQ(Tovik::GUI::GetParentWindowIfChild(editor->GetWindowHandle()), tops[0]);

    // The host moves the window into its other window, then destroys it: the editor's next load
    // makes its window where the old one last was.
    Tovik::GUI::SetParentWindow(editor->GetWindowHandle(), tops[1]);
    Win::DestroyWindow(editor->GetWindowHandle());
    EXPECT_EQ(editor->GetWindowHandle(), nullptr);
    EXPECT_TRUE(editor->LoadSkin());
    ASSERT_NE(editor->GetWindowHandle(), nullptr);
    EXPECT_EQ(Tovik::GUI::GetParentWindowIfChild(editor->GetWindowHandle()), tops[1]);
}

TEST_F(CEditorTest, TheConnectNotifierFollowsTheWindow) {
    CConnectRecorder notify;
    Tovik::Audio::Plugin::CGUIConnections connections;
    connections.GetTable().connectNotify = &notify;
    editor->SetGUIConnections(&connections);
    ASSERT_TRUE(editor->Open(tops[0]));
    EXPECT_EQ(notify.calls, (std::vector<bool>{true}));
    editor->Open(tops[1]);
    editor->Close();
    EXPECT_EQ(notify.calls, (std::vector<bool>{true, false}));
    // Disconnected, the editor tells nobody.
    editor->SetGUIConnections(nullptr);
    ASSERT_TRUE(editor->Open(tops[0]));
    editor->Close();
    EXPECT_EQ(notify.calls.size(), 2u);
}

TEST_F(CEditorTest, ScaleChangesReloadOnceOnTheWindowsThreadAndBadFactorsAreRefused) {
    ASSERT_TRUE(editor->Open(tops[0]));
    ASSERT_EQ(loads, 1);
    EXPECT_TRUE(editor->SetScaleFactor(2.0));
    EXPECT_TRUE(editor->SetScaleFactor(3.0));
    EXPECT_EQ(loads, 1);
    driver.Pump();
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(editor->GetSkinWidget().IsSkinLoaded(skin.c_str(), 3.0));

    const double inf = std::numeric_limits<double>::infinity();
    for (double refused : {3.0, std::nan(""), 0.0, -2.0, inf, -inf}) {
        EXPECT_TRUE(editor->SetScaleFactor(refused)) << refused;
        driver.Pump();
        EXPECT_EQ(loads, 2) << refused;
    }
    EXPECT_TRUE(editor->GetSkinWidget().IsSkinLoaded(skin.c_str(), 3.0));

    // A giant factor loads at the largest scale a skin is built at.
    editor->SetScaleFactor(1e9);
    driver.Pump();
    EXPECT_EQ(loads, 3);
    EXPECT_TRUE(editor->GetSkinWidget().IsSkinLoaded(skin.c_str(), 8.0));

    // Closed, a change posts nothing; the next opening loads at the new scale.
    editor->Close();
    editor->SetScaleFactor(1.5);
    driver.Pump();
    EXPECT_EQ(loads, 3);
    ASSERT_TRUE(editor->Open(tops[0]));
    EXPECT_EQ(loads, 4);
    EXPECT_TRUE(editor->GetSkinWidget().IsSkinLoaded(skin.c_str(), 1.5));
}

TEST_F(CEditorTest, EachLoadTellsTheHostTheFinalSizeOnce) {
    ASSERT_TRUE(editor->Open(tops[0]));
    ASSERT_EQ(notified.size(), 1u);
    const Tovik::Core::C2DSize first = Size();
    EXPECT_EQ(notified[0], first);
    EXPECT_GT(first.width, 0);

    // Told once the new skin is in place.
    bool loadedAtNotification = false;
    CCall checkLoaded(
        [&] { loadedAtNotification = editor->GetSkinWidget().IsSkinLoaded(skin.c_str(), 2.0); });
    editor->GetSizeChangedEvent()->AddListener(&checkLoaded);
    editor->SetScaleFactor(2.0);
    driver.Pump();
    editor->GetSizeChangedEvent()->RemoveListener(&checkLoaded);
    EXPECT_TRUE(loadedAtNotification);
    ASSERT_EQ(notified.size(), 2u);
    EXPECT_EQ(notified[1], Size());
    EXPECT_EQ(notified[1].width, first.width * 2);
    EXPECT_EQ(notified[1].height, first.height * 2);

    // Opened again with the skin it shows: its new window is told once at most.
    editor->Close();
    notified.clear();
    editor->SetScaleFactor(2.0);
    ASSERT_TRUE(editor->Open(tops[0]));
    EXPECT_LE(notified.size(), 1u);
    EXPECT_EQ(Size(), notified.empty() ? Size() : notified.back());
    EXPECT_EQ(Size().width, first.width * 2);
}

TEST_F(CEditorTest, TheHostPlacesShowsAndHidesTheEditor) {
    ASSERT_TRUE(editor->Open(tops[0]));
    Win::HWND window = editor->GetWindowHandle();
    EXPECT_EQ(editor->GetOpacity(), 1.0);

    struct SCase {
        Win::RECT rect;
        Tovik::Core::C2DPoint position;
        Tovik::Core::C2DSize size;
    };
    const SCase cases[] = {
        {{10, 20, 130, 80}, {10, 20}, {120, 60}},
        // Inverted sides give an empty side, never a negative one.
        {{50, 40, 10, 90}, {50, 40}, {0, 50}},
        {{5, 60, 45, 20}, {5, 60}, {40, 0}},
    };
    for (const SCase& c : cases) {
        editor->SetRect(c.rect);
        EXPECT_EQ(editor->GetSkinWidget().GetPosition(), c.position);
        EXPECT_EQ(Size(), c.size);
        EXPECT_EQ(notified.back(), c.size);
    }

    editor->SetVisible(false);
    EXPECT_FALSE(Win::IsWindowVisible(window));
    editor->SetVisible(true);
    EXPECT_TRUE(Win::IsWindowVisible(window));
}

// A reload due while a box that a command of the skin opened is up waits for the box, however
// many changes arrive meanwhile, and runs once afterwards.
TEST_F(CEditorTest, AScaleChangeDuringAModalBoxOfTheSkinReloadsOnceAfterTheBox) {
    ASSERT_TRUE(editor->Open(tops[0]));
    auto& widget = editor->GetSkinWidget();
    int loadsInside = -1;
    bool skinKept = false;
    driver.OnIdle([&] {
        editor->SetScaleFactor(2.0);
        driver.Pump();
        editor->SetScaleFactor(3.0);
        driver.Pump();
        loadsInside = loads;
        skinKept = widget.IsSkinLoaded(skin.c_str(), 1.0);
        SkinUITest::CloseActiveBox(driver);
    });
    int answer = -2;
    CCall openBox([&] {
        answer = SkinUITest::ShowCloseBox();
        skinKept = skinKept && widget.IsSkinLoaded(skin.c_str(), 1.0);
    });
    SkinUITest::RightClickRunning(driver, widget, openBox);

    EXPECT_EQ(answer, 0);
    EXPECT_EQ(loadsInside, 1);
    EXPECT_TRUE(skinKept);
    widget.SetRightClickAction(nullptr, false);
    driver.Pump();
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(widget.IsSkinLoaded(skin.c_str(), 3.0));
    driver.Pump();
    EXPECT_EQ(loads, 2);
}

// The editor's own commands reach the window's thread as jobs the skin widget cannot tell from
// others: the editor holds the reload back itself until its last command has ended.
TEST_F(CEditorTest, AScaleChangeDuringACommandOfTheEditorReloadsOnceAfterIt) {
    ASSERT_TRUE(editor->Open(tops[0]));
    editor->RunCommand([&] {
        editor->SetScaleFactor(2.0);
        driver.Pump();
        editor->RunCommand([&] { editor->SetScaleFactor(3.0); });
        driver.Pump();
        EXPECT_EQ(loads, 1);
    });
    EXPECT_EQ(loads, 1);
    driver.Pump();
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(editor->GetSkinWidget().IsSkinLoaded(skin.c_str(), 3.0));
}

TEST_F(CEditorTest, AReloadPendingAtCloseOrDestructionNeverRuns) {
    ASSERT_TRUE(editor->Open(tops[0]));
    editor->SetScaleFactor(2.0);
    editor->Close();
    driver.Pump();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(editor->GetWindowHandle(), nullptr);

    // The host destroys its window with a reload pending: no window comes back.
    ASSERT_TRUE(editor->Open(tops[1]));
    editor->SetScaleFactor(3.0);
    Win::DestroyWindow(tops[1]);
    tops[1] = nullptr;
    driver.Pump();
    EXPECT_EQ(editor->GetWindowHandle(), nullptr);
    EXPECT_EQ(loads, 2);

    ASSERT_TRUE(editor->Open(tops[0]));
    editor->SetScaleFactor(4.0);
    editor.reset();
    driver.Pump();
}

TEST(PluginGUIFactoryTest, EveryCallMakesAnIndependentEditorAndItIsThePluginsEditor) {
    const std::unique_ptr<IPluginGUI> a(Tovik::Audio::Plugin::CreatePluginGUI());
    const std::unique_ptr<IPluginGUI> b(Tovik::Audio::Plugin::CreatePluginGUI());
    ASSERT_NE(dynamic_cast<CAudioPluginSkinGUI*>(a.get()), nullptr);
    ASSERT_NE(dynamic_cast<CAudioPluginSkinGUI*>(b.get()), nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(a->GetSizeChangedEvent(), b->GetSizeChangedEvent());
    EXPECT_TRUE(a->SetScaleFactor(2.0));
    EXPECT_EQ(a->GetWindowHandle(), nullptr);

    const std::unique_ptr<IPluginGUI> core(Tovik::Audio::Plugin::CreatePluginEditor());
    EXPECT_NE(dynamic_cast<CAudioPluginSkinGUI*>(core.get()), nullptr);
}

} // namespace
