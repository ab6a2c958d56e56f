/*
 * Checks the adapters that let windows made outside the framework take part as widgets. Asking for
 * the widget of such a window creates an adapter on demand, which puts the framework's window
 * procedure in front of the window's own and deletes itself when the window goes. The tests follow
 * that life from creation through nested messages to destruction or unloading, then look at how
 * adapters appear to the child iterator and as hosts of real widgets. Foreign windows come from
 * CreateTestWindow, and their messages end up in the handler set through CurrentHandler.
 */
#include "gui/widgets/WidgetAdapter.h"

#include "WidgetTestSupport.h"
#include "core/LockedObjectList.h"
#include "gui/widgets/WidgetIterator.h"
#include "gui/windows/WindowState.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace WidgetTest;
using namespace Tovik::GUI;

class CWidgetAdapterTest : public CFixture {
protected:
    CWidgetAdapterTest() {
        top = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 300, 200);
    }
    ~CWidgetAdapterTest() override {
        // Has to come before DestroyWindow, which sends messages synchronously: the test body has
        // ended by now, and a handler left in place would run on dead locals.
        CurrentHandler() = nullptr; // tests' handlers capture their locals
        Win::DestroyWindow(top);
    }

    static Win::WNDPROC ProcedureOf(Win::HWND window) {
        return reinterpret_cast<Win::WNDPROC>(Win::GetWindowLongPtrW(window, Win::GWLP_WNDPROC));
    }

    Win::HWND top = nullptr;
};

// Tells when a widget is deleted.
class CDeletedFlag : public Tovik::Core::ICommand {
public:
    void Execute() override { deleted = true; }
    bool deleted = false;
};

TEST_F(CWidgetAdapterTest, AForeignWindowGetsOneAdapterThatLeavesWithTheWindow) {
    Win::HWND foreign = CreateTestWindow(Win::WS_CHILD | Win::WS_VISIBLE, 5, 5, 60, 40, top);
    EXPECT_EQ(GetWidgetOrAdapter(nullptr), nullptr);
    IWidget* adapter = GetWidgetOrAdapter(foreign);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(GetWidgetOrAdapter(foreign), adapter);
    EXPECT_EQ(adapter->GetHandle(), foreign);
    EXPECT_EQ(adapter->GetSize(), (Tovik::Core::C2DSize{60, 40}));
    EXPECT_NE(&adapter->GetThreadInvoker(), nullptr);

    // The window's own procedure still receives every message.
    int sizes = 0;
    CurrentHandler() = [&](Win::HWND hwnd, Win::UINT message, Win::WPARAM, Win::LPARAM,
                           Win::LRESULT&) {
        if (hwnd == foreign && message == Win::WM_SIZE)
            ++sizes;
        return false;
    };
    // A real change from 60x40 to 80x50, so the window gets exactly one WM_SIZE.
    adapter->SetSize({80, 50});
    EXPECT_EQ(sizes, 1);

    CDeletedFlag deleted;
    dynamic_cast<CWidgetAdapter*>(adapter)->GetDeletedEvent().AddListener(&deleted);
    // Deletes the adapter as well, so the adapter pointer is dead after this line.
    Win::DestroyWindow(foreign);
    EXPECT_TRUE(deleted.deleted);
    // A handle whose window is gone gets no new adapter.
    EXPECT_EQ(GetWidgetOrAdapter(foreign), nullptr);
}

TEST_F(CWidgetAdapterTest, SurvivesANestedDestructionUntilTheOutermostMessageReturns) {
    Win::HWND foreign = CreateTestWindow(Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 60, 40, top);
    auto* adapter = dynamic_cast<CWidgetAdapter*>(GetWidgetOrAdapter(foreign));
    ASSERT_NE(adapter, nullptr);
    CDeletedFlag deleted;
    adapter->GetDeletedEvent().AddListener(&deleted);
    // Starts as true so that the test also fails if the handler never runs.
    bool deletedInside = true;
    CurrentHandler() = [&](Win::HWND hwnd, Win::UINT message, Win::WPARAM, Win::LPARAM,
                           Win::LRESULT&) {
        if (hwnd == foreign && message == Win::WM_USER) {
            // The inner message destroys the window while the outer one is still being handled.
            // Deleting the adapter at that point would leave the outer call of the window
            // procedure working on a freed object.
            Win::SendMessageW(hwnd, Win::WM_USER + 1, 0, 0);
            deletedInside = deleted.deleted;
            return true;
        }
        if (hwnd == foreign && message == Win::WM_USER + 1)
            Win::DestroyWindow(hwnd);
        return false;
    };
    Win::SendMessageW(foreign, Win::WM_USER, 0, 0);
    EXPECT_FALSE(deletedInside);
    EXPECT_TRUE(deleted.deleted);
}

TEST_F(CWidgetAdapterTest, UnloadingGivesTheForeignWindowItsProcedureBack) {
    Win::HWND foreign = CreateTestWindow(Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 60, 40, top);
    // Read before the adapter is made, because making it replaces the procedure.
    const Win::WNDPROC own = ProcedureOf(foreign);
    IWidget* adapter = GetWidgetOrAdapter(foreign);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(ProcedureOf(foreign), &CWidgetBase::WidgetWindowProc);
    Tovik::System::CLockedObjectList::GetInstance().ReleaseAll();
    EXPECT_EQ(ProcedureOf(foreign), own);
    // GetWidgetOfWindow only looks up. GetWidgetOrAdapter would wrap the living window again and
    // hide the result.
    EXPECT_EQ(GetWidgetOfWindow(foreign), nullptr);
    Win::DestroyWindow(foreign);
}

TEST_F(CWidgetAdapterTest, IteratorModesOverAForeignFirstChild) {
    CTestWidget host;
    CTestWidget framework;
    Win::HWND parent =
        CreateWidgetWindow(host, Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 200, 100, top);
    // A new child goes to the top of the Z order, so creating bottom, framework and foreign in
    // turn makes the order from the top foreign, framework, bottom.
    Win::HWND bottom = CreateTestWindow(Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 10, 10, parent);
    CreateWidgetWindow(framework, Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 20, 20, parent);
    Win::HWND foreign = CreateTestWindow(Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 30, 30, parent);

    std::unique_ptr<Tovik::Containers::IIterator<IWidget>> own(
        host.CreateChildrenIterator(kFrameworkWidgetsOnly));
    // The iterator stands at the end until First() is called, which skips the foreign window on
    // top and stops at the framework widget.
    EXPECT_TRUE(own->IsEnd());
    own->First();
    EXPECT_EQ(own->GetCurrent(), &framework);
    own->Next();
    EXPECT_TRUE(own->IsEnd());

    CWidgetIterator upwards(host, kFrameworkWidgetsOnly);
    // Last() starts from the lowest window, passes over bottom, which has no widget, and finds the
    // framework widget; Previous() then has only the foreign window left and reaches the end.
    upwards.Last();
    EXPECT_EQ(upwards.GetCurrent(), &framework);
    upwards.Previous();
    EXPECT_TRUE(upwards.IsEnd());

    // Every child window, foreign ones wrapped (their adapters then count as widgets).
    CWidgetIterator all(host, kAllChildWindows);
    all.First();
    ASSERT_NE(all.GetCurrent(), nullptr);
    EXPECT_EQ(all.GetCurrent()->GetHandle(), foreign);
    EXPECT_NE(all.GetCurrent(), &framework);
    all.Next();
    EXPECT_EQ(all.GetCurrent(), &framework);
    all.Last();
    EXPECT_EQ(all.GetCurrent()->GetHandle(), bottom);
    all.Previous();
    EXPECT_EQ(all.GetCurrent(), &framework);

    Win::DestroyWindow(parent); // the adapters go with their windows
}

TEST_F(CWidgetAdapterTest, TheHostOfAWidgetInsideAForeignWindowIsItsAdapter) {
    Win::HWND foreign = CreateTestWindow(Win::WS_CHILD | Win::WS_VISIBLE, 10, 10, 200, 100, top);
    CTestWidget widget;
    EXPECT_EQ(widget.GetHostWidget(), nullptr);
    CreateWidgetWindow(widget, Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 20, 20, foreign);
    // Asking for the host creates the adapter of the parent window. The same works one level
    // further up, where the host of the adapter is the widget for the top window.
    IWidget* host = widget.GetHostWidget();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->GetHandle(), foreign);
    EXPECT_EQ(widget.GetHostWidget(), host);
    EXPECT_EQ(host->GetHostWidget()->GetHandle(), top);
    Win::DestroyWindow(foreign);
}

} // namespace
