/*
 * Runs skins with a custom METER_X element through the factory and checks the life of the widgets
 * behind it. CFactory makes recording widgets that write each construction, Link, Unlink and
 * deletion into one shared SRecord, which the tests then compare with the expected sequence.
 * Loading goes through the element twice, in a pre-parse and in a build, and the record's entries
 * follow that order. The fixture owns the host widget, the skin data and the factory, and takes
 * them down in a fixed order because the widgets still write to the record while they go.
 */
#include "../../gui/widgets/WidgetTestSupport.h"
#include "SkinUITestSupport.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/SkinUIFactory.h"
#include "appengine/skinui/custom/CustomWidgetWrapper.h"
#include "core/log/MemMessageLog.h"
#include "core/runtime/DynamicObject.h"
#include "core/text/NamedAttributes.h"
#include "core/threads/ThreadTestSupport.h"
#include "graphics/widgets/ResourcesManager.h"
#include "gui/WidgetInterfaces.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Tovik::AppEngine;
using Tovik::Core::C2DSize;

// What the tests' widgets saw; shared by every widget a factory makes.
struct SRecord {
    // Counted in the widget's constructor and destructor, so the difference is the number of
    // widgets alive.
    int created = 0;
    int deleted = 0;
    // "Link", "Unlink", and for each Link what "p" and the current widget answered.
    std::vector<std::string> calls;
    // This list and the two after it gain one entry per Link, so the same index in all three
    // describes the same call.
    std::vector<Tovik::Runtime::IDynamicObject*> params;
    std::vector<Tovik::GUI::IWidget*> currentWidgets;
    std::vector<bool> logged;
    // The attributes of the last widget made.
    std::string width;
};

// The widget is its own drawer and has no mouse or keyboard handler, so one object is enough to
// satisfy the wrapper.
class CRecordingWidget : public ICustomWidget, public ICustomWidgetDrawer {
public:
    CRecordingWidget(SRecord& record, int preferredWidth, int preferredHeight)
        : m_record(record)
        , m_width(preferredWidth)
        , m_height(preferredHeight) {
        ++record.created;
    }
    ~CRecordingWidget() override { ++m_record.deleted; }
    Tovik::Core::IMessageLog* SetMessageLog(Tovik::Core::IMessageLog* log) override {
        // After the swap the parameter holds the former log, which goes back to the caller as the
        // setter's result.
        std::swap(log, m_log);
        return log;
    }
    bool Link(IAppGuiConnect& connect) override {
        m_record.calls.push_back("Link");
        m_record.params.push_back(connect.GetObject("p"));
        m_record.logged.push_back(m_log != nullptr);
        // Stays null when the model has no such object, which is how the pre-parse is told from
        // the build.
        Tovik::GUI::IWidget* current = nullptr;
        if (auto* object = connect.GetObject("tovikUI.current_widget"))
            current = Tovik::Runtime::QueryInterface<Tovik::GUI::IWidget>(*object);
        m_record.currentWidgets.push_back(current);
        // Answers false on purpose, to show what a failed link does: the load reports failure, but
        // the widget is kept.
        return false;
    }
    void Unlink() override { m_record.calls.push_back("Unlink"); }
    ICustomWidgetDrawer* GetDrawer() override { return this; }
    ICustomWidgetKeyboardHandler* GetKeyboardHandler() override { return nullptr; }
    ICustomWidgetMouseHandler* GetMouseHandler() override { return nullptr; }
    int GetWidth() override { return m_width; }
    int GetHeight() override { return m_height; }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    void Draw(Tovik::Platform::Win::HDC, double, double) override {}
    bool IsTransparent() override { return true; }
    bool HitTest(int, int) override { return false; }

private:
    SRecord& m_record;
    int m_width;
    int m_height;
    Tovik::Core::IMessageLog* m_log = nullptr;
};

// Makes widgets preferring 200 x 50, none for an element with "fail".
class CFactory : public ICustomWidgetFactory {
public:
    explicit CFactory(SRecord& record)
        : m_record(record) {}
    ICustomWidget*
    CreateWidget(const Tovik::Containers::IConstNamedAttributes& attributes) const override {
        // The presence of the attribute decides, not its value. No widget is constructed on this
        // path, so the record stays untouched.
        if (attributes.GetAttribute("fail"))
            return nullptr;
        return new CRecordingWidget(m_record, 200, 50);
    }

private:
    SRecord& m_record;
};

class CustomWidgetElements : public ::testing::Test {
protected:
    // The host gets its data and its content gets a host widget before the factory is made, since
    // the factory is handed the host.
    CustomWidgetElements() {
        host.data = &data;
        host.content.SetHost(&hostWidget, nullptr);
        factory = std::make_unique<CSkinUIFactory>(&log, &parser, &host, &resources, nullptr);
        factory->GetElementsHandler().AddCustomWidgetFactory("METER_X", new CFactory(record), true);
    }
    // The factory goes first, then the skin with its widgets, and the resources that the widgets
    // may use go last. The explicit calls are needed because plain member destruction would run in
    // another order.
    ~CustomWidgetElements() override {
        factory.reset();
        data.Unload();
        resources.ReleaseResources(true);
    }
    bool Load(const std::string& body) {
        // The model with "p" stands before the body, so the parameter exists by the time the build
        // links a widget.
        const bool result = factory->LoadFromString(
            ("<SKIN>" + std::string(kModel) + body + "</SKIN>").c_str(), nullptr);
        factory->ResetState();
        return result;
    }
    std::vector<CCustomWidgetWrapper*> Wrappers() {
        std::vector<CCustomWidgetWrapper*> found;
        std::unique_ptr<Tovik::Containers::IIterator<Tovik::GUI::ILightWidget>> it(
            host.content.CreateChildrenIterator());
        for (it->First(); !it->IsEnd(); it->Next())
            if (auto* widget = dynamic_cast<CCustomWidgetWrapper*>(it->GetCurrent()))
                found.push_back(widget);
        return found;
    }
    static constexpr const char* kModel = "<MODEL><PARAM id='p'/></MODEL>";

    // Declared first and so destroyed last: the widgets and their factory keep references to it.
    SRecord record;
    WidgetTest::CTestWidget hostWidget;
    Tovik::Test::CQueueInvoker modelInvoker;
    Tovik::CoreUtilities::CMemMessageLog log;
    SkinUITest::CTestSkinWidget host;
    CGUISkinData data{nullptr, &modelInvoker, nullptr, &log};
    CSkinParser parser{&log};
    Tovik::GUI::CResourcesManager resources;
    std::unique_ptr<CSkinUIFactory> factory;
};

TEST_F(CustomWidgetElements, BothPassesMakeTheWidgetAndOnlyTheBuildKeepsIt) {
    // Link answers false: the widget still stays in the skin.
    EXPECT_FALSE(Load("<METER_X width='120'/><METER_X width='12px'/>"));
    // Pre-parse: made, linked to nothing, unlinked, deleted; build: made and linked.
    EXPECT_EQ(record.created, 4);
    // Two elements in two passes make 4 widgets; the 2 of the pre-parse are gone again.
    EXPECT_EQ(record.deleted, 2);
    // The first four calls are the pre-parse, where each widget is unlinked before the next is
    // made. The last two are the build. Indices 0 and 1 of the other lists therefore mean the
    // pre-parse, 2 and 3 the build.
    ASSERT_EQ(record.calls,
              (std::vector<std::string>{"Link", "Unlink", "Link", "Unlink", "Link", "Link"}));
    EXPECT_EQ(record.params[0], nullptr);
    EXPECT_EQ(record.params[1], nullptr);
    EXPECT_FALSE(record.logged[0]);
    auto* p = data.GetModel().GetObjects().GetObject("p");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(record.params[2], p);
    EXPECT_EQ(record.params[3], p);
    // A widget has its log by the time of the build's Link, so it can report why linking failed;
    // in the pre-parse it has none.
    EXPECT_TRUE(record.logged[2]);
    // The host widget is named during each Link of the build only.
    EXPECT_EQ(record.currentWidgets[0], nullptr);
    EXPECT_EQ(data.GetModel().GetObjects().GetObject("tovikUI.current_widget"), nullptr);

    const auto wrappers = Wrappers();
    ASSERT_EQ(wrappers.size(), 2u);
    ASSERT_NE(wrappers[0]->GetHostWidget(), nullptr);
    // The name has to point to a different host for each widget, which is why it is set anew
    // around every Link.
    EXPECT_EQ(record.currentWidgets[2], wrappers[0]->GetHostWidget());
    EXPECT_EQ(record.currentWidgets[3], wrappers[1]->GetHostWidget());
    // The width comes from the attribute; the height is not given and falls back to the preferred
    // 50.
    EXPECT_EQ(wrappers[0]->GetGraphics().GetSize(), C2DSize(120, 50));
    // "12px" is no number: the preferred width holds.
    EXPECT_EQ(wrappers[1]->GetGraphics().GetSize(), C2DSize(200, 50));

    // Disconnecting the model unlinks the widgets.
    record.calls.clear();
    // The calls were cleared just before, so the two Unlinks can come from nothing but this
    // Unload.
    data.Unload();
    EXPECT_EQ(record.calls, (std::vector<std::string>{"Unlink", "Unlink"}));
}

TEST_F(CustomWidgetElements, AWidgetLetsGoOfItsObjectsWhenOneLeavesTheModel) {
    // The result is left unchecked, because Link answers false and so the load fails by design.
    Load("<METER_X width='12'/><METER_X width='14'/>");
    // The host's name, gone right after each link, unlinked nothing.
    ASSERT_EQ(record.calls.back(), "Link");
    record.calls.clear();
    // Both widgets asked for "p" in Link and may still hold its pointer, so they must be told to
    // let go when it is removed.
    data.GetModel().RemoveObject("p");
    EXPECT_EQ(record.calls, (std::vector<std::string>{"Unlink", "Unlink"}));
}

TEST_F(CustomWidgetElements, AFactoryThatMakesNothingFailsTheElement) {
    EXPECT_FALSE(Load("<METER_X fail='1'/>"));
    // Nothing was made in either pass, so a failing factory leaves no half-built wrapper in the
    // host's content.
    EXPECT_EQ(record.created, 0);
    EXPECT_TRUE(Wrappers().empty());
}

} // namespace
