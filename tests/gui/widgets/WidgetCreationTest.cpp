/*
 * Checks how a widget gets its system window: inside a framework window, inside the host of
 * another widget, or directly inside a host. The framework window is a mock that supplies just a
 * handle and expects to be given its content widget, while the parent windows and the created
 * children are real. The tests compare the position a widget reports with the place its window
 * really takes, and cover creation that fails as well as a widget deleted while its parent's
 * window is being destroyed.
 */
#include "gui/widgets/Widget.h"

#include "ChildWidgetSupport.h"
#include "gui/DefaultButtonManager.h"
#include "gui/widgets/WidgetAdapter.h"
#include "support/FunctionCommand.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace WidgetTest;
using namespace Tovik::GUI;
using ::testing::NiceMock;
using ::testing::Return;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;
using Tovik::Core::C2DSize;
using Tovik::Core::IEventProvider;

// A top-level window of the framework as the widget sees it: its handle, and where its content
// widget goes.
class CMockWindow : public IWindow {
public:
    MOCK_METHOD(bool, IsEnabled, (), (const, override));
    // Google Mock has no default for a method that returns a reference. A test whose code reaches
    // this one, or another like it, has to give it an action with ON_CALL or EXPECT_CALL first;
    // NiceMock only silences the warning.
    MOCK_METHOD(IEventProvider&, GetEnabledChangedEvent, (), (const, override));
    MOCK_METHOD(void, SetEnabled, (bool), (override));
    MOCK_METHOD(C2DSize, GetSize, (), (const, override));
    MOCK_METHOD(IEventProvider&, GetSizeChangedEvent, (), (override));
    MOCK_METHOD(void, SetSize, (const C2DSize&), (override));
    MOCK_METHOD(Win::HWND, GetParentHandle, (), (const, override));
    MOCK_METHOD(void, SetVisible, (bool), (override));
    MOCK_METHOD(bool, IsVisible, (), (const, override));
    MOCK_METHOD(bool, IsShown, (), (const, override));
    MOCK_METHOD(IEventProvider&, GetVisibleChangedEvent, (), (override));
    MOCK_METHOD(void, SetPosition, (const C2DPoint&), (override));
    MOCK_METHOD(void, Move, (const C2DPoint&), (override));
    MOCK_METHOD(C2DPoint, GetPosition, (), (const, override));
    MOCK_METHOD(void, BringToFront, (), (override));
    MOCK_METHOD(bool, IsTransparent, (), (const, override));
    MOCK_METHOD(void, SetFocus, (bool), (override));
    MOCK_METHOD(bool, HasFocus, (), (const, override));
    MOCK_METHOD(IEventProvider&, GetFocusChangedEvent, (), (override));
    MOCK_METHOD(void, SetOpacity, (float), (override));
    MOCK_METHOD(float, GetOpacity, (), (const, override));
    MOCK_METHOD(IEventProvider&, GetOpacityChangedEvent, (), (override));
    MOCK_METHOD(Tovik::Core::TIArgEventProvider<const IEvent&>&, GetInputEvent, (), (override));
    MOCK_METHOD(void, DestroySystemObject, (), (override));
    MOCK_METHOD(IEventProvider&, GetCreatedEvent, (), (override));
    MOCK_METHOD(IEventProvider&, GetDestroyedEvent, (), (override));
    MOCK_METHOD(bool, IsCreated, (), (const, override));
    MOCK_METHOD(C2DSize, GetClientSize, (), (const, override));
    MOCK_METHOD(C2DRectangle, GetClientRect, (), (const, override));
    MOCK_METHOD(Tovik::System::ITimerProvider&, GetTimerProvider, (), (override));
    MOCK_METHOD(Tovik::System::IThreadInvoker&, GetThreadInvoker, (), (override));
    MOCK_METHOD(double, GetScaleFactor, (), (const, override));
    MOCK_METHOD(void, SendNativeEvent, (INativeEvent&), (override));
    MOCK_METHOD(Win::HWND, GetHandle, (), (const, override));
    MOCK_METHOD(void, MakeTopMost, (), (override));
    MOCK_METHOD(IEventProvider&, GetClosedByUserEvent, (), (override));
    MOCK_METHOD(IEventProvider&, GetMovedEvent, (), (override));
    MOCK_METHOD(void, SetTitle, (const char*), (override));
    MOCK_METHOD(const char*, GetTitle, (), (override));
    MOCK_METHOD(IWidget*, GetContentWidget, (), (const, override));
    MOCK_METHOD(void, SetContentWidget, (IWidget*, bool), (override));
    MOCK_METHOD(CDefaultButtonManager&, GetDefaultButtonManager, (), (override));
    MOCK_METHOD(void, SetCloseOnEscape, (bool), (override));
    MOCK_METHOD(void, SetOwnerHandle, (Win::HWND), (override));
    MOCK_METHOD(void, RunModal, (bool), (override));
    MOCK_METHOD(void, EndModal, (), (override));
    MOCK_METHOD(void, SetOwnerDisabled, (bool), (override));
};

// Finds where a window really sits, by converting its screen corner to client coordinates of its
// parent window. GetPosition of a widget cannot replace this, because it is relative to the
// logical parent, which may be a different window.
C2DPoint PositionInParentClient(Win::HWND window) {
    Win::RECT rect{};
    Win::GetWindowRect(window, &rect);
    Win::POINT corner{rect.left, rect.top};
    Win::ScreenToClient(Win::GetParent(window), &corner);
    return {corner.x, corner.y};
}

class CWidgetCreationTest : public CFixture {
protected:
    CWidgetCreationTest() {
        top = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 300, 200);
    }
    ~CWidgetCreationTest() override { Win::DestroyWindow(top); }

    Win::HWND top = nullptr;
};

TEST_F(CWidgetCreationTest, OpensInsideAForeignWindowThroughItsAdapter) {
    NiceMock<CMockWindow> window;
    // The top window belongs to no framework widget, so the new widget can only be hosted through
    // an adapter.
    ON_CALL(window, GetHandle()).WillByDefault(Return(top));
    CChildWidget widget;
    widget.SetPosition({4, 6});
    widget.SetSize({120, 80});
    // Expectations have to be set before the call that fulfils them.
    EXPECT_CALL(window, SetContentWidget(&widget, false));
    ASSERT_TRUE(widget.CreateInWindow(window));
    EXPECT_EQ(Win::GetParent(widget.GetHandle()), top);
    auto* adapter = dynamic_cast<CWidgetAdapter*>(GetWidgetOrAdapter(top));
    ASSERT_NE(adapter, nullptr);
    // The lookup above returned the adapter made during the creation, not a second one.
    EXPECT_EQ(widget.GetHostWidget(), adapter);
    EXPECT_EQ(PositionInParentClient(widget.GetHandle()), (C2DPoint{4, 6}));
}

TEST_F(CWidgetCreationTest, AWindowWithoutWidgetStillGetsItsContent) {
    NiceMock<CMockWindow> window;
    // A null handle leaves no host to create the widget in. CreateInWindow then returns false, yet
    // still hands the widget over as content.
    ON_CALL(window, GetHandle()).WillByDefault(Return(nullptr));
    CChildWidget widget;
    EXPECT_CALL(window, SetContentWidget(&widget, false));
    EXPECT_FALSE(widget.CreateInWindow(window));
    EXPECT_FALSE(widget.IsCreated());
}

TEST_F(CWidgetCreationTest, OpensInsideItsParentsHostAtThePositionWithinTheParent) {
    IWidget* host = GetWidgetOrAdapter(top);
    CChildWidget parent;
    CChildWidget child;
    child.SetPosition({5, 7});
    child.SetSize({20, 20});
    EXPECT_FALSE(child.CreateInWidget(parent)); // the parent has no host before it exists

    parent.SetPosition({10, 10});
    parent.SetSize({100, 60});
    ASSERT_TRUE(parent.CreateSystemObject(*host));
    ASSERT_TRUE(child.CreateInWidget(parent));
    // The child's window is a sibling of its parent's window, not inside it: both sit in the host.
    EXPECT_EQ(Win::GetParent(child.GetHandle()), top);
    EXPECT_EQ(child.GetLogicalParentWidget(), &parent);
    EXPECT_EQ(child.GetPosition(), (C2DPoint{5, 7}));
    // The parent's offset is added for the real window, 10 + 5 and 10 + 7, while GetPosition above
    // still gives the {5, 7} within the parent.
    EXPECT_EQ(PositionInParentClient(child.GetHandle()), (C2DPoint{15, 17}));
}

TEST_F(CWidgetCreationTest, AFailedCreationKeepsTheStoredGeometry) {
    // An events handler that refuses the creation makes CreateWindowExA fail.
    class CRefusingHandler : public CNativeWidgetEventsHandler {
    public:
        using CNativeWidgetEventsHandler::CNativeWidgetEventsHandler;
        bool OnCreate(const IWindowCreateEvent&) override { return false; }
    };
    class CRefusingWidget : public CChildWidget {
    public:
        // Puts the refusing handler in place of the one the widget would normally use.
        IWidgetEventsTarget& GetEventsHandler() override { return m_handler; }

    private:
        CRefusingHandler m_handler{*this};
    } refusing;
    refusing.SetPosition({3, 4});
    refusing.SetSize({30, 40});
    EXPECT_FALSE(refusing.CreateSystemObject(*GetWidgetOrAdapter(top)));
    EXPECT_FALSE(refusing.IsCreated());
    // The values set beforehand must survive, so that a later attempt can still use them.
    EXPECT_EQ(refusing.GetPosition(), (C2DPoint{3, 4}));
    EXPECT_EQ(refusing.GetSize(), (C2DSize{30, 40}));
}

// The window system will not destroy a child while its parent is being destroyed: the child's
// window goes later, with the parent, and its last messages must not reach a widget deleted
// meanwhile.
TEST_F(CWidgetCreationTest, AWidgetDestroyedDuringItsParentsDestructionIsNotReachedAfterwards) {
    auto parent = std::make_unique<CChildWidget>();
    parent->SetSize({100, 60});
    ASSERT_TRUE(parent->CreateSystemObject(*GetWidgetOrAdapter(top)));
    auto child = std::make_unique<CTestWidget>();
    // Created directly in the parent's window. CreateInWidget would place it next to the parent in
    // the host, and destroying the parent would then not take it along.
    ASSERT_NE(CreateWidgetWindow(*child, Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 20, 20,
                                 parent->GetHandle()),
              nullptr);
    // Kept apart because the widget no longer exists when the window is checked.
    Win::HWND childWindow = child->GetHandle();
    // Runs while the parent's window is going down. The widget is deleted at once, but its window
    // may still be there, so DestroySystemObject has to cut the link between them before reset.
    Tovik::Testing::CFunctionCommand dropChild([&child] {
        child->DestroySystemObject();
        child.reset();
    });
    parent->GetDestroyedEvent().AddListener(&dropChild);
    parent->DestroySystemObject();
    EXPECT_EQ(child, nullptr);
    // The child's window went with its parent, and its last messages found no widget.
    EXPECT_FALSE(Win::IsWindow(childWindow));
    // The command is declared after the parent and so destroyed before it. Another run would also
    // call through the child pointer, which is null by now.
    parent->GetDestroyedEvent().RemoveListener(&dropChild);
}

} // namespace
