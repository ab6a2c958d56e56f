#include "appengine/skinui/widget/GUISkinData.h"
#include "appengine/skinui/elements/SkinFontFiles.h"

#include "../../gui/lightwidgets/LightWidgetTestSupport.h"
#include "../../gui/widgets/ChildWidgetSupport.h"
#include "core/threads/ThreadTestSupport.h"
#include "gui/widgets/WidgetAdapter.h"
#include "gui/windows/NullWindow.h"
#include "layout/GroupLayoutCell.h"
#include "layout/LayoutOptions.h"
#include "win/Fonts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace W = Tovik::Platform::Win;
using Tovik::AppEngine::CGUISkinData;
using Log = std::vector<std::string>;

// Counts the notifications of one event.
class CGUISkinDataCounter : public Tovik::Core::ICommand {
public:
    explicit CGUISkinDataCounter(Tovik::Core::IEventProvider& event)
        : m_event(event) {
        m_event.AddListener(this);
    }
    ~CGUISkinDataCounter() override { m_event.RemoveListener(this); }
    void Execute() override { ++count; }

    int count = 0;

private:
    Tovik::Core::IEventProvider& m_event;
};

// Writes a line into the shared log when it runs or goes.
class CLogged : public Tovik::Core::ICommand, public virtual Tovik::Core::IDestroy {
public:
    CLogged(Log& log, std::function<std::string()> line)
        : m_log(log)
        , m_line(std::move(line)) {}
    ~CLogged() override {
        if (!m_ran)
            m_log.push_back(m_line());
    }
    void Execute() override {
        m_ran = true;
        m_log.push_back(m_line());
    }

private:
    Log& m_log;
    std::function<std::string()> m_line;
    bool m_ran = false;
};

class CSkinData : public WidgetTest::CFixture {
protected:
    Tovik::Test::CQueueInvoker modelInvoker;
    CGUISkinData skin{nullptr, &modelInvoker, nullptr, nullptr};
};

TEST_F(CSkinData, NestedGesturesOfTheSkinAndItsControlsMergeIntoOne) {
    CGUISkinDataCounter begins(skin.GetBeginCaptureEvent());
    CGUISkinDataCounter ends(skin.GetEndCaptureEvent());

    // The skin's own capture: counted, an extra end ignored.
    skin.BeginCapture();
    skin.BeginCapture();
    EXPECT_EQ(begins.count, 1);
    skin.EndCapture();
    EXPECT_EQ(ends.count, 0);
    EXPECT_TRUE(skin.IsCapturing());
    skin.EndCapture();
    EXPECT_EQ(ends.count, 1);
    skin.EndCapture();
    EXPECT_EQ(ends.count, 1);
    EXPECT_FALSE(skin.IsCapturing());
    skin.BeginCapture(); // the count did not go below 0: one begin opens again
    EXPECT_EQ(begins.count, 2);
    skin.EndCapture();

    // Two controls overlapping: one merged gesture.
    Tovik::Core::CCapture knob;
    Tovik::Core::CCapture slider;
    skin.AddCaptureSource(&knob);
    skin.AddCaptureBeginSource(&slider);
    skin.AddCaptureEndSource(&slider);
    knob.BeginCapture();
    slider.BeginCapture();
    knob.EndCapture();
    EXPECT_EQ(begins.count, 3);
    EXPECT_EQ(ends.count, 2);
    slider.EndCapture();
    EXPECT_EQ(ends.count, 3);

    // A control removed in the middle of its gesture closes its share.
    knob.BeginCapture();
    EXPECT_EQ(begins.count, 4);
    skin.RemoveCaptureSource(&knob);
    EXPECT_EQ(ends.count, 4);
    EXPECT_FALSE(skin.IsCapturing());
    knob.EndCapture(); // no longer heard
    knob.BeginCapture();
    EXPECT_EQ(begins.count, 4);
    EXPECT_EQ(ends.count, 4);

    // Disconnecting lets go of the remaining control, closing its open gesture.
    slider.BeginCapture();
    skin.Disconnect();
    EXPECT_EQ(ends.count, 5);
    slider.EndCapture();
    slider.BeginCapture();
    EXPECT_EQ(begins.count, 5);
}

TEST_F(CSkinData, ChildIsAliveOnlyWithItsParentAndUsesItsInvokerThen) {
    // A sub-skin is built while its parent is alive: it takes the parent's GUI invoker.
    Tovik::Test::CQueueInvoker guiInvoker;
    skin.SetThreadInvoker(&guiInvoker);
    EXPECT_EQ(skin.GetThreadInvoker(), &modelInvoker); // not alive: the model's
    skin.SetLoaded(true);
    EXPECT_EQ(skin.GetThreadInvoker(), &guiInvoker);
    CGUISkinData child(nullptr, &modelInvoker, nullptr, nullptr, &skin);
    skin.SetLoaded(false);
    CGUISkinDataCounter childAlive(child.GetAliveChangedEvent());
    CGUISkinDataCounter parentAlive(skin.GetAliveChangedEvent());

    child.SetLoaded(true);
    EXPECT_FALSE(child.IsAlive());
    EXPECT_EQ(childAlive.count, 0);
    EXPECT_EQ(child.GetThreadInvoker(), &modelInvoker);

    skin.SetLoaded(true);
    EXPECT_EQ(parentAlive.count, 1);
    EXPECT_TRUE(child.IsAlive());
    EXPECT_EQ(childAlive.count, 1);
    EXPECT_EQ(child.GetThreadInvoker(), &guiInvoker);
    skin.SetLoaded(true);
    EXPECT_EQ(parentAlive.count, 1);

    skin.SetLoaded(false);
    EXPECT_FALSE(child.IsAlive());
    EXPECT_EQ(childAlive.count, 2);
    child.SetLoaded(false); // was not alive: nothing to tell
    EXPECT_EQ(childAlive.count, 2);
    skin.SetLoaded(true); // a child not loaded stays quiet
    EXPECT_EQ(childAlive.count, 2);
}

// A check that never passes, counting how often it is asked.
class CNeverOpen : public Tovik::Core::TIReturnCommand<bool> {
public:
    explicit CNeverOpen(int& asked)
        : m_asked(asked) {}
    bool Execute() override {
        ++m_asked;
        return false;
    }

private:
    int& m_asked;
};

TEST_F(CSkinData, SubSkinOpenListJoinsTheParentsUntilDisconnect) {
    CGUISkinData child(nullptr, &modelInvoker, nullptr, nullptr, &skin);
    int asked = 0;
    child.GetWidgetOpenList().AddCheck(new CNeverOpen(asked));

    // A disabled parent list passes its state on and does not ask the child yet.
    skin.GetWidgetOpenList().SetEnabled(false);
    child.SetParentOpenList(&skin.GetWidgetOpenList());
    EXPECT_FALSE(child.GetWidgetOpenList().IsEnabled());
    EXPECT_EQ(asked, 0);
    skin.GetWidgetOpenList().SetEnabled(true);
    EXPECT_FALSE(skin.GetOpenList().Execute());
    EXPECT_EQ(asked, 1);

    child.Disconnect();
    EXPECT_TRUE(skin.GetOpenList().Execute());
    EXPECT_EQ(asked, 1);

    // Without a parent list the skin checks its own list once, and leaves the previous one.
    child.GetWidgetOpenList().AddCheck(new CNeverOpen(asked));
    child.SetParentOpenList(&skin.GetWidgetOpenList());
    EXPECT_EQ(asked, 2);
    child.SetParentOpenList(nullptr);
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(skin.GetOpenList().Execute());
    EXPECT_EQ(asked, 3);
}

TEST_F(CSkinData, DisconnectOfASkinNeverLoadedIsQuiet) {
    CGUISkinDataCounter alive(skin.GetAliveChangedEvent());
    skin.Disconnect();
    EXPECT_EQ(alive.count, 0);

    // Root cells without a parent cell are left where they are.
    skin.AddRootLayoutCell(new Tovik::Layout::CGroupLayoutCell(10, 10, 0, 0, 0, 0));
    skin.Disconnect();
    skin.Unload();
    EXPECT_EQ(alive.count, 0);
}

TEST_F(CSkinData, UnloadRemovesEachFontFileOnce) {
    const std::filesystem::path source = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    ASSERT_TRUE(std::filesystem::exists(source));
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tovik-skinfonts-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string copy = (std::filesystem::path(pattern) / "DejaVuSerif.ttf").string();
    std::filesystem::copy_file(source, copy);

    // Used by the skin and by another holder: the skin's unload gives back its use only.
    ASSERT_TRUE(Tovik::AppEngine::AcquireSkinFontFile(copy.c_str()));
    ASSERT_TRUE(Tovik::AppEngine::AcquireSkinFontFile(copy.c_str()));
    skin.AddFontFile(copy.c_str());
    skin.Unload();
    skin.Unload();
    EXPECT_EQ(Tovik::AppEngine::GetSkinFontFileUses(copy.c_str()), 1);
    Tovik::AppEngine::ReleaseSkinFontFile(copy.c_str());
    EXPECT_EQ(Tovik::AppEngine::GetSkinFontFileUses(copy.c_str()), 0);
    // The last use took the file out of the font system.
    EXPECT_FALSE(W::RemoveFontResourceExA(copy.c_str(), W::FR_PRIVATE, nullptr));
    std::filesystem::remove_all(pattern);
}

// A window of the skin that logs its deletion.
class CLoggedWindow : public Tovik::GUI::CNullWindow {
public:
    explicit CLoggedWindow(Log& log)
        : m_log(log) {}
    ~CLoggedWindow() override { m_log.push_back("window"); }

private:
    Log& m_log;
};

class CLoggedWidget : public WidgetTest::CChildWidget {
public:
    explicit CLoggedWidget(Log& log)
        : m_log(log) {}
    ~CLoggedWidget() override { m_log.push_back("widget"); }

private:
    Log& m_log;
};

class CLoggedLightWidget : public LightWidgetTest::CTestLightWidget {
public:
    explicit CLoggedLightWidget(Log& log)
        : m_log(log) {}
    ~CLoggedLightWidget() override {
        m_log.push_back(GetParent() ? "light widget in a tree" : "light widget");
    }

private:
    Log& m_log;
};

class CLoggedCell : public Tovik::Layout::CGroupLayoutCell {
public:
    explicit CLoggedCell(Log* log = nullptr)
        : CGroupLayoutCell(10, 10, 0, 0, 0, 0)
        , m_log(log) {}
    ~CLoggedCell() override {
        if (m_log)
            m_log->push_back(GetParentCell() ? "cell in a parent" : "cell");
    }
    void UpdateLayout() override {
        ++layouts;
        CGroupLayoutCell::UpdateLayout();
    }

    int layouts = 0;

private:
    Log* m_log;
};

TEST_F(CSkinData, UnloadDestroysTheWindowsFirstAndDeletesInOrder) {
    Log log;
    W::HWND host = WidgetTest::CreateTestWindow(W::WS_POPUP | W::WS_VISIBLE, 0, 0, 200, 100);

    auto* window = new CLoggedWindow(log);
    ASSERT_TRUE(window->Create(nullptr));
    const W::HWND windowHandle = window->GetHandle();
    skin.AddWindow(window);
    auto* widget = new CLoggedWidget(log);
    widget->SetSize({20, 20});
    ASSERT_TRUE(widget->CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(host)));
    const W::HWND widgetHandle = widget->GetHandle();
    skin.AddWidget(widget);

    // A sub-skin's window goes with the enclosing skin's disconnect-all.
    CGUISkinData child(nullptr, &modelInvoker, nullptr, nullptr, &skin);
    auto* childWindow = new Tovik::GUI::CNullWindow;
    ASSERT_TRUE(childWindow->Create(nullptr));
    const W::HWND childHandle = childWindow->GetHandle();
    child.AddWindow(childWindow);

    // The model's objects go once every native window is gone, and after the disconnect
    // commands, which let controls go of those objects.
    skin.GetModel().AddOwnedObject(new CLogged(log, [&] {
        return std::string("model object, windows ") +
               (W::IsWindow(windowHandle) || W::IsWindow(widgetHandle) || W::IsWindow(childHandle)
                    ? "alive"
                    : "destroyed");
    }));
    skin.AddDisconnectCommand(new CLogged(log, [] { return std::string("disconnect command"); }));
    skin.AddDestroyable(new CLogged(log, [] { return std::string("destroyable"); }));

    // Two root cells in the host's layout, which lays out once when they leave.
    CLoggedCell hostCell;
    auto* firstCell = new CLoggedCell(&log);
    auto* secondCell = new CLoggedCell(&log);
    hostCell.AddCell(firstCell, Tovik::Layout::CLayoutOptions(), false);
    hostCell.AddCell(secondCell, Tovik::Layout::CLayoutOptions(), false);
    hostCell.SetLayoutEnabled(true, true);
    skin.AddRootLayoutCell(firstCell);
    skin.AddRootLayoutCell(secondCell);

    LightWidgetTest::CTestLightWidget tree;
    auto* light = new CLoggedLightWidget(log);
    tree.InsertChild(light, false, nullptr);
    skin.AddLightWidget(light);

    skin.SetLoaded(true);
    CGUISkinDataCounter alive(skin.GetAliveChangedEvent());
    hostCell.layouts = 0;
    skin.Unload();

    EXPECT_EQ(log, (Log{"disconnect command", "model object, windows destroyed", "cell", "cell",
                        "destroyable", "window", "widget", "light widget"}));
    EXPECT_EQ(hostCell.layouts, 1);
    EXPECT_EQ(hostCell.GetFirstCell(), nullptr);
    EXPECT_TRUE(hostCell.IsLayoutEnabled());
    EXPECT_EQ(alive.count, 1);
    EXPECT_FALSE(skin.IsAlive());

    // Nothing is left to delete twice.
    skin.Unload();
    EXPECT_EQ(log.size(), 8u);
    W::DestroyWindow(host);
}

} // namespace
