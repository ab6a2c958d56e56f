// Hostile scripted skins: each ends with a result within the script-run limits, the process goes
// on, and a load that fails names the line of the skin where its script is.

#include "../../appengine/skinui/SkinWidgetFixture.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/Action.h"
#include "win/Driver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class HostileScriptedSkin : public SkinUITest::CSkinWidgetFixture {
protected:
    HostileScriptedSkin()
        : CSkinWidgetFixture("tovik-hostile-scripted") {}

    std::string TakeBoxes() {
        std::string boxes;
        for (const auto& request : driver.Agent().TakeRequests())
            boxes += request.messageBox.text + "\n";
        return boxes;
    }
};

TEST_F(HostileScriptedSkin, EachEndsWithAResultAndAFailedLoadNamesItsLine) {
    ASSERT_TRUE(Create());
    const struct {
        const char* name;
        const char* content;
        bool loads;
        const char* action;
        const char* message;
    } cases[] = {
        // Stopped while the skin is read or built: the load fails, naming the element's line.
        {"variable script", "<VARIABLE id='v' script='while (true) {} return &quot;x&quot;;'/>",
         false, nullptr, "Line 1"},
        {"global initialiser",
         "<MODEL><SCRIPT script='int Spin() { while (true) {} return 0; } int g = Spin();'/>"
         "</MODEL>",
         false, nullptr, "Line 1"},
        // Stopped while it runs: the skin goes on.
        {"action script",
         "<MODEL><ACTION type='Script' id='go' script='while (true) {}'/>"
         "<REQUIRED_OBJECTS object_ids='go'/></MODEL>",
         true, "go", ""},
        {"render script", "<CANVAS width='20' height='20' render_script='while (true) {}'/>", true,
         nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        widget->UnloadSkin();
        TakeBoxes();
        const std::string skin = std::string("<SKIN>") + c.content + "</SKIN>";
        EXPECT_EQ(widget->LoadSkinText(skin.c_str(), 1.0), c.loads);
        driver.Pump();
        if (c.action) {
            auto* action =
                widget->GetSkinData()
                    .GetModel()
                    .GetObjects()
                    .GetTypedObject<Tovik::DataModel::Objects::IConstAction>(c.action, false);
            ASSERT_NE(action, nullptr);
            action->Execute();
            driver.Pump();
        }
        const std::string boxes = TakeBoxes();
        EXPECT_NE(boxes.find(c.message), std::string::npos) << boxes;
        EXPECT_EQ(widget->IsAlive(), c.loads);
    }
    widget->UnloadSkin();
}

} // namespace
