// The GUI actions as a skin declares them, loaded into the real skin widget: an object saved and
// loaded back by model actions, and the colour dialog owned by the skin's window.

#include "appengine/skinui/widget/GUISkinWidget.h"

#include "../../../gui/widgets/ChildWidgetSupport.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "core/files/TempFolder.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/Action.h"
#include "gui/Forward.h"
#include "gui/widgets/WidgetAdapter.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

namespace Win = Tovik::Platform::Win;
using Tovik::AppEngine::CGUISkinWidget;
using Tovik::DataModel::ICaptureParam;
using Tovik::DataModel::Objects::IConstAction;

// Builds a chain of real windows, loads a skin from text into the innermost widget and runs the
// skin's actions by their ids. Object looks an id up in the model of the loaded skin, so a skin
// must be loaded before Run or Object is used. Results are read from that model and from the
// requests the scripted agent recorded.
class CGUIActionsInASkin : public WidgetTest::CFixture {
protected:
    CGUIActionsInASkin() {
        top = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 300, 200);
        parent.SetSize({300, 200});
        // The parent needs a system object of its own before the skin widget can be created inside
        // it, so the chain is built from the outside in.
        parent.CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top));
        widget.SetSize({200, 100});
        EXPECT_TRUE(widget.CreateInParentWidget(parent));
    }
    ~CGUIActionsInASkin() override {
        // Torn down from the inside out. The members are destroyed only after this body ends, when
        // the top window is already gone, so both widgets must release their windows here.
        widget.DestroySystemObject();
        parent.DestroySystemObject();
        Win::DestroyWindow(top);
    }

    template <class T>
    T* Object(const char* id) {
        return widget.GetSkinData().GetModel().GetObjects().GetTypedObject<T>(id, false);
    }
    void Run(const char* id) {
        auto* action = Object<IConstAction>(id);
        // A fatal assertion leaves only Run, not the test that called it, so the checks after the
        // call still execute.
        ASSERT_NE(action, nullptr) << id;
        action->Execute();
    }

    Tovik::Tests::CTempFolder tree;
    Win::HWND top = nullptr;
    WidgetTest::CChildWidget parent;
    CGUISkinWidget widget;
};

TEST_F(CGUIActionsInASkin, ModelActionsSaveAnObjectAndLoadItIntoAnother) {
    const std::string file = tree / "gain.xml";
    // Both actions name the same file and the same applicative type, but different parameters. The
    // defaults differ, 0.25 for gain and 0.5 for copy, so a load that did nothing would show.
    const std::string skin =
        "<SKIN><MODEL>"
        "<PARAM id=\"gain\" min=\"0\" max=\"1\" default=\"0.25\"/>"
        "<PARAM id=\"copy\" min=\"0\" max=\"1\" default=\"0.5\"/>"
        "<ACTION type=\"SaveObject\" id=\"save\" object_id=\"gain\" applicative_type=\"level\" "
        "file_path=\"" +
        file +
        "\"/>"
        "<ACTION type=\"LoadObject\" id=\"load\" object_id=\"copy\" applicative_type=\"level\" "
        "file_path=\"" +
        file +
        "\"/>"
        "<REQUIRED_OBJECTS object_ids=\"save;load\"/></MODEL></SKIN>";
    // The load action asks for the model's "alive", which the skin root and the MODEL element
    // both offer.
    ASSERT_TRUE(widget.LoadSkinText(skin.c_str(), 1.0));
    // The save must come first, since the new temporary folder holds no file to load until then.
    Run("save");
    Run("load");
    EXPECT_EQ(Object<ICaptureParam>("copy")->GetValue(), 0.25);
    EXPECT_TRUE(driver.Agent().TakeRequests().empty()) << "no error box";
}

TEST_F(CGUIActionsInASkin, TheColourDialogBelongsToTheSkinWindow) {
    ASSERT_TRUE(
        widget.LoadSkinText("<SKIN><MODEL><PARAM id=\"c.r\" min=\"0\" max=\"1\"/><PARAM id=\"c.g\" "
                            "min=\"0\" max=\"1\"/>"
                            "<PARAM id=\"c.b\" min=\"0\" max=\"1\"/>"
                            "<ACTION type=\"DisplayColorDialog\" id=\"pick\" color_id=\"c\"/>"
                            "<REQUIRED_OBJECTS object_ids=\"pick\"/></MODEL></SKIN>",
                            1.0));
    // No colour is picked along the way; the dialog is confirmed with 0x0000FF, whose low byte is
    // red, so c.r becomes 255 / 255 = 1.
    driver.Agent().QueueColor({}, 0x0000FF);
    Run("pick");
    const auto requests = driver.Agent().TakeRequests();
    // Fatal, because the next line indexes the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].color.owner, widget.GetHandle());
    EXPECT_EQ(Object<ICaptureParam>("c.r")->GetValue(), 1);
}

} // namespace
