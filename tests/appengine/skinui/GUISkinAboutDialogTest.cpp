/*
 * Runs the skinned about dialog on real windows and checks its title, product texts, size, closing
 * and failure to load. The fixture writes a small skin to a temporary file and makes an owner
 * window; each test builds a dialog from a skin path, calls Create and then looks into the skin's
 * model or sends input. Closing is queued, so a test must pump messages or run the modal loop
 * before the window is gone. Input for a modal loop has to be registered through OnIdle before
 * RunModal, which blocks.
 */
#include "appengine/skinui/widget/GUISkinAboutDialog.h"

#include "../../gui/widgets/ChildWidgetSupport.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/widget/GUISkinWidget.h"
#include "audio/dsp/FilterProductInfo.h"
#include "core/files/SpecialFolders.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/guiwidgets/GUIInvisibleActionButtons.h"
#include "datamodel/info/Action.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"
#include "products/wah/WahProduct.h"
#include "win/Dialogs.h"
#include "win/Driver.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace Win = Tovik::Platform::Win;
using Tovik::AppEngine::CGUISkinAboutDialog;
using Tovik::DataModel::Objects::CProductInfo;

// A 200 x 60 skin: a close button filling its left half; a 60-wide part at the right that shows
// only when "more.display" is on; the product variables kept in a string.
constexpr const char* kAboutSkin =
    "<SKIN><MODEL><STRING id='product' "
    "default='$SOFTWARE_NAME$|$SOFTWARE_VERSION$|$SOFTWARE_COPYRIGHT$|$SOFTWARE_COMMENT$|"
    "$SKIN_NAME$'/><REQUIRED_OBJECTS object_ids='more.display;product'/></MODEL>"
    "<ROW><LAYER_STACK width='100' height='60'><INVISIBLE_ACTION_BUTTON action_id='CloseWindow' "
    "width='100%' height='100%'/></LAYER_STACK><CELL width='100' height='60'/>"
    "<CELL id='more' width='60' height='60' display='false'/></ROW></SKIN>";

class SkinAboutDialog : public WidgetTest::CFixture {
protected:
    SkinAboutDialog() {
        owner =
            GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 400, 300);
        // The process id keeps test processes that run at the same time from overwriting each
        // other's skin.
        path = std::filesystem::temp_directory_path() /
               ("skin-about-" + std::to_string(getpid()) + ".xml");
        // The temporary stream closes at the end of this statement, so the whole skin is on disk
        // before a dialog reads it.
        std::ofstream(path) << kAboutSkin;
    }
    ~SkinAboutDialog() override {
        Win::DestroyWindow(owner);
        std::filesystem::remove(path);
    }

    // Runs the action when the modal loop waits, then wakes the loop.
    void OnIdle(std::function<void()> action) {
        // The action is copied into the callback because it runs after this method has returned.
        // What the action itself captures by reference must live until RunModal ends.
        driver.OnIdle([this, action] {
            action();
            // WM_NULL does nothing by itself, but it gives the waiting loop a message, so the loop
            // turns once more and can notice that the dialog has closed.
            Win::PostMessageW(owner, Win::WM_NULL, 0, 0);
        });
    }

    template <class T>
    static T* Get(CGUISkinAboutDialog& dialog, const char* id) {
        return dialog.GetSkinWidget().GetSkinData().GetModel().GetObjects().GetTypedObject<T>(
            id, false);
    }

    static std::string Text(CGUISkinAboutDialog& dialog, const char* id) {
        auto* text = Get<Tovik::DataModel::IConstCaptureString>(dialog, id);
        // "(none)" tells a missing object from an empty string, which an empty product may well
        // produce.
        return text ? text->GetValue() : "(none)";
    }

    static Tovik::Core::C2DSize ClientSize(Win::HWND window) {
        Win::RECT rect{};
        Win::GetClientRect(window, &rect);
        return {rect.right - rect.left, rect.bottom - rect.top};
    }

    Win::HWND owner = nullptr;
    std::filesystem::path path;
};

TEST_F(SkinAboutDialog, TheSkinSeesTheProductAndTheTitleNamesIt) {
    const struct {
        CProductInfo product;
        const char* title;
        const char* variables;
    } cases[] = {
        {CProductInfo("Maker", "Wah", "1.01", "(c) Maker", "A pedal"), "About Wah",
         "Wah|1.01|(c) Maker|A pedal|Skin A"},
        {CProductInfo(), "About ", "||||Skin A"},
    };
    for (const auto& c : cases) {
        CGUISkinAboutDialog dialog(path.c_str(), 1.0);
        // The product and the variable are set before Create, since the skin's string takes its
        // default from them when the skin is loaded.
        dialog.SetProductInfo(c.product);
        dialog.SetVariable("SKIN_NAME", "Skin A");
        ASSERT_TRUE(dialog.Create(owner)) << c.title;
        char title[64] = {};
        Win::GetWindowTextA(dialog.GetHandle(), title, sizeof title);
        EXPECT_STREQ(title, c.title);
        EXPECT_EQ(Text(dialog, "product"), c.variables);
        EXPECT_TRUE(Win::IsWindowVisible(dialog.GetHandle()));
    }
}

TEST_F(SkinAboutDialog, TheCloseButtonEndsTheModalLoopAfterItsActionReturned) {
    CGUISkinAboutDialog dialog(path.c_str(), 1.0);
    ASSERT_TRUE(dialog.Create(owner));
    // The action queues the destruction: the window is still there when it returns.
    auto* close = Get<Tovik::DataModel::Objects::IConstAction>(dialog, "CloseWindow");
    ASSERT_NE(close, nullptr);
    close->Execute();
    EXPECT_TRUE(dialog.IsCreated());
    // Pumping delivers the queued destruction; until then the window still exists.
    driver.Pump();
    EXPECT_FALSE(dialog.IsCreated());

    ASSERT_TRUE(dialog.Create(owner));
    Win::HWND skin = dialog.GetSkinWidget().GetHandle();
    // At scale 1.0 the button covers 100 x 60 at the left, so (50, 30) is its centre.
    OnIdle([&] { driver.Click(skin, {50, 30}); });
    dialog.RunModal(true);
    EXPECT_FALSE(dialog.IsCreated());
    // The owner must accept input again once the loop has ended, or the user would be left with a
    // dead window.
    EXPECT_TRUE(Win::IsWindowEnabled(owner));
}

TEST_F(SkinAboutDialog, EscapeClosesIt) {
    CGUISkinAboutDialog dialog(path.c_str(), 1.0);
    ASSERT_TRUE(dialog.Create(owner));
    OnIdle([&] {
        // Key presses go to the window that has the focus, so the dialog takes it first.
        dialog.SetFocus(true);
        driver.PressKey(Win::VK_ESCAPE);
    });
    dialog.RunModal(true);
    EXPECT_FALSE(dialog.IsCreated());
}

TEST_F(SkinAboutDialog, TheWindowHasTheSkinsSizeAtTheScaleAndFollowsIt) {
    CGUISkinAboutDialog dialog(path.c_str(), 1.5);
    ASSERT_TRUE(dialog.Create(owner));
    // The two visible parts are 100 wide each, and the hidden 60 do not count: 200 x 60 times 1.5
    // is 300 x 90.
    EXPECT_EQ(ClientSize(dialog.GetHandle()), (Tovik::Core::C2DSize{300, 90}));
    // The skin shows a part of itself: the window grows with it, and shrinks back.
    auto* more = Get<Tovik::DataModel::ICaptureParam>(dialog, "more.display");
    ASSERT_NE(more, nullptr);
    // No messages are pumped before the next check, so the resize has to happen within SetValue.
    // The width becomes 260 times 1.5, which is 390.
    more->SetValue(1);
    EXPECT_EQ(ClientSize(dialog.GetHandle()), (Tovik::Core::C2DSize{390, 90}));
    more->SetValue(0);
    EXPECT_EQ(ClientSize(dialog.GetHandle()), (Tovik::Core::C2DSize{300, 90}));
}

TEST_F(SkinAboutDialog, ASkinThatCannotBeLoadedFailsTheCreationWithoutShowingAnything) {
    const std::string broken = path.string() + ".broken";
    std::ofstream(broken) << "<SKIN><ROW>";
    for (const std::string& file : {path.string() + ".missing", broken}) {
        CGUISkinAboutDialog dialog(file.c_str(), 1.0);
        // The trace starts before Create, so a window shown and destroyed again within the call
        // would still be recorded.
        driver.Trace(nullptr, {Win::WM_SHOWWINDOW});
        EXPECT_FALSE(dialog.Create(owner)) << file;
        EXPECT_TRUE(driver.TakeTrace().empty()) << file;
        driver.StopTrace();
        EXPECT_FALSE(dialog.IsCreated());
        // The skin widget reports why, as for any skin.
        const auto requests = driver.Agent().TakeRequests();
        // An assertion, not an expectation, because the next check reads the first request.
        ASSERT_EQ(requests.size(), 1u) << file;
        EXPECT_NE(requests[0].messageBox.text.find("error"), std::string::npos)
            << requests[0].messageBox.text;
    }
    // The fixture removes just its own skin file, so this second one is deleted here.
    std::filesystem::remove(broken);
}

TEST_F(SkinAboutDialog, ACloseRequestedOnceTheWindowIsGoneClosesNothingLater) {
    CGUISkinAboutDialog dialog(path.c_str(), 1.0);
    ASSERT_TRUE(dialog.Create(owner));
    auto* close = Get<Tovik::DataModel::Objects::IConstAction>(dialog, "CloseWindow");
    ASSERT_NE(close, nullptr);
    // Two requests in one go: the first closes, the second is settled with the window.
    close->Execute();
    close->Execute();
    driver.Pump();
    EXPECT_FALSE(dialog.IsCreated());
    // The skin is still loaded: a request now finds no window and is dropped, so the window made
    // again stays open.
    close->Execute();
    ASSERT_TRUE(dialog.Create(owner));
    // Pumping gives a leftover close request the chance to arrive; without it the check below
    // would pass even if one were still queued.
    driver.Pump();
    EXPECT_TRUE(dialog.IsCreated());
}

// The invisible action button of the widget tree, or null.
Tovik::GUI::ILightWidget* FindActionButton(Tovik::GUI::ILightWidget& widget) {
    // The search goes depth first and tests the widget itself before its children, so the first
    // match in tree order wins.
    if (dynamic_cast<Tovik::DataModel::GUIWidgets::CGUIInvisibleActionButton*>(&widget))
        return &widget;
    std::unique_ptr<Tovik::Containers::IIterator<Tovik::GUI::ILightWidget>> children(
        widget.CreateChildrenIterator());
    for (children->First(); !children->IsEnd(); children->Next())
        if (auto* found = FindActionButton(*children->GetCurrent()))
            return found;
    return nullptr;
}

TEST_F(SkinAboutDialog, TheFactoryAboutSkinShowsTheWahAndClosesFromItsButton) {
    char* folder = nullptr;
    Tovik::System::GetModuleDataFolderPath(folder);
    const std::string about = std::string(folder) + "/About/about.xml";
    // The folder text was allocated for the caller and is freed here, after its content has been
    // copied into the path.
    delete[] folder;
    for (const double scale : {1.0, 1.5}) {
        CGUISkinAboutDialog dialog(about.c_str(), scale);
        dialog.SetProductInfo(Tovik::Products::Wah::GetPluginProductInfo());
        // With warnings switched on before Create, an empty request list shows that loading raised
        // neither errors nor warnings.
        dialog.GetSkinWidget().SetShowWarnings(true);
        ASSERT_TRUE(dialog.Create(owner)) << about;
        EXPECT_TRUE(driver.Agent().TakeRequests().empty()) << "no error, no warning";
        char title[64] = {};
        Win::GetWindowTextA(dialog.GetHandle(), title, sizeof title);
        EXPECT_STREQ(title, "About Orvalis's Fenno Wah");

        Tovik::GUI::ILightWidget* button =
            FindActionButton(*dialog.GetSkinWidget().GetLightWidget());
        ASSERT_NE(button, nullptr);
        // Position and size are read from the created dialog, so the click hits the button's
        // centre at both scales without fixed coordinates.
        const Tovik::Core::C2DPoint at = button->GetPositionInHost();
        const Tovik::Core::C2DSize size = button->GetSize();
        Win::HWND skin = dialog.GetSkinWidget().GetHandle();
        OnIdle([&] { driver.Click(skin, {at.x + size.width / 2, at.y + size.height / 2}); });
        dialog.RunModal(true);
        EXPECT_FALSE(dialog.IsCreated()) << scale;
    }
}

} // namespace
