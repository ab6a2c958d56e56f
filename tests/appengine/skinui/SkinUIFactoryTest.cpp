/*
 * Loads small skin documents through a skin factory and checks what the build leaves in the host
 * widget, the skin data, the log and the elements handler. The tests register elements of their
 * own, whose callbacks write what they see into one global record; the fixture starts a new record
 * and registers them for each test, and takes them out after it. Most loads go through a helper
 * that resets the factory afterwards, so a test that reads the state a cut build leaves calls the
 * factory itself. Two tests drive the elements handler without a factory, for its stacks and its
 * scale.
 */
#include "appengine/skinui/SkinUIFactory.h"

#include "../../gui/lightwidgets/LightWidgetTestSupport.h"
#include "../../gui/widgets/ChildWidgetSupport.h"
#include "SkinUITestSupport.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skin/reader/LoadBudget.h"
#include "appengine/skinui/SkinWidget.h"
#include "appengine/skinui/widget/GUISkinData.h"
#include "core/log/MemMessageLog.h"
#include "core/runtime/Iterator.h"
#include "core/threads/ThreadTestSupport.h"
#include "gui/lightwidgets/LightWidgetAdapter.h"
#include "gui/widgets/WidgetAdapter.h"
#include "layout/GroupLayoutCell.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace W = Tovik::Platform::Win;
using Tovik::AppEngine::CGUISkinData;
using Tovik::AppEngine::CSkinParser;
using Tovik::AppEngine::CSkinUIElementsHandler;
using Tovik::AppEngine::CSkinUIFactory;
using Tovik::AppEngine::ISkinUI;
using Tovik::GUI::ILightWidget;
using Attributes = Tovik::Containers::IConstNamedAttributes;

using SkinUITest::CTestSkinWidget;

// Direct children only, in the iterator's order, so that comparing two vectors also checks the
// order of siblings. The iterator is the caller's to delete.
std::vector<ILightWidget*> Children(ILightWidget& widget) {
    std::vector<ILightWidget*> children;
    std::unique_ptr<Tovik::Containers::IIterator<ILightWidget>> it(widget.CreateChildrenIterator());
    for (it->First(); !it->IsEnd(); it->Next())
        children.push_back(it->GetCurrent());
    return children;
}

// Counts its runs in the caller's variable, so that a command that failed can be told from one
// that never ran. The counter is held by reference and has to outlive the command.
class CReturning : public Tovik::Core::TIReturnCommand<bool> {
public:
    CReturning(bool result, int& runs)
        : m_result(result)
        , m_runs(runs) {}
    bool Execute() override {
        ++m_runs;
        return m_result;
    }

private:
    bool m_result;
    int& m_runs;
};

// What the tests' own elements saw while the document was built.
struct SSeen {
    // By the element's id; a BOX without one is not entered. The pointers are not owned and go
    // stale when the skin data deletes the widgets.
    std::map<std::string, ILightWidget*> widgets;
    // The handler's current native widget just after the BOX was inserted: without light mode, the
    // adapter made for it.
    std::map<std::string, Tovik::GUI::IWidget*> natives;
    // The text of PIXEL_SCALE_FACTOR while the element began; boxes without an id share the empty
    // key.
    std::map<std::string, std::string> scales;
    std::string blendVariable;
    int postOpenRuns = 0;
    void* popupMenu = nullptr;
};
// Global because the registered callbacks capture nothing and have no other way to reach the
// running test.
SSeen g_seen;

// An unset variable reads as empty, since a std::string cannot be made from null.
std::string Variable(CSkinUIElementsHandler& handler, const char* name) {
    const char* value = handler.GetParser().GetContext().variables.GetAttribute(name);
    return value ? value : "";
}

// BOX: a light widget that holds its children; FAIL: an element whose begin pushes its style
// and fails before it inserts anything; POPUP: an open menu level; STOP: cuts the parse; POST: two
// post-open commands, the first failing.
void RegisterTestElements() {
    CSkinUIElementsHandler::RegisterElement(
        "BOX", [](CSkinUIElementsHandler& handler, const Attributes& attributes) {
            // The style has to be pushed before the variables are read: the push is what sets
            // PIXEL_SCALE_FACTOR for this element.
            const bool styled = handler.PushElementStyle(attributes, false);
            const char* id = attributes.GetAttribute("id");
            g_seen.scales[id ? id : ""] = Variable(handler, "PIXEL_SCALE_FACTOR");
            g_seen.blendVariable = Variable(handler, "_blend_mode_requires_buffering_");
            auto* widget = new LightWidgetTest::CTestLightWidget();
            const bool inserted =
                handler.InsertWidget(widget, attributes, true, true, false, false, true);
            // Read after the insertion, when the handler's native widget is the one that belongs
            // to this element.
            if (id) {
                g_seen.widgets[id] = widget;
                g_seen.natives[id] = handler.GetCurrentNativeWidget();
            }
            // Either failure fails the element, but a failed style does not keep the widget from
            // being inserted.
            return styled && inserted;
        });
    CSkinUIElementsHandler::RegisterElement(
        "FAIL", [](CSkinUIElementsHandler& handler, const Attributes& attributes) {
            handler.PushElementStyle(attributes, false);
            return false;
        });
    CSkinUIElementsHandler::RegisterElement(
        "POPUP",
        [](CSkinUIElementsHandler& handler, const Attributes&) {
            // The address of the record stands for a menu handle; the tests only compare it.
            handler.SetCurrentPopupMenu(&g_seen);
            handler.PushMenu(&g_seen);
            g_seen.popupMenu = handler.GetCurrentPopupMenu();
            return true;
        },
        [](CSkinUIElementsHandler& handler) {
            // Runs when the element ends. A parse cut inside the menu does not get here, so the
            // popup menu set above stays until the factory is reset.
            handler.SetCurrentPopupMenu(nullptr);
            return true;
        });
    CSkinUIElementsHandler::RegisterElement("STOP",
                                            [](CSkinUIElementsHandler& handler, const Attributes&) {
                                                handler.GetParser().StopParse("cut short");
                                                return false;
                                            });
    CSkinUIElementsHandler::RegisterElement(
        "POST", [](CSkinUIElementsHandler& handler, const Attributes&) {
            // The failing command goes first: in the other order, two runs would not show that the
            // rest still run after a failure.
            handler.AddPostOpenCommand(new CReturning(false, g_seen.postOpenRuns));
            handler.AddPostOpenCommand(new CReturning(true, g_seen.postOpenRuns));
            return true;
        });
}

class CSkinUIFactoryTest : public WidgetTest::CFixture {
protected:
    CSkinUIFactoryTest() {
        g_seen = SSeen{};
        // The host forwards its alive state and event to this pointer without a null check, so it
        // is set before the factory gets the host.
        host.data = &data;
        RegisterTestElements();
        factory = std::make_unique<CSkinUIFactory>(&log, &parser, &host, nullptr, nullptr);
    }
    // The factory goes while the log, parser and host it points to still stand. The element
    // registry is static, so a tag added in RegisterTestElements has to be listed here too, or it
    // stays registered for the tests that follow.
    ~CSkinUIFactoryTest() override {
        factory.reset();
        for (const char* tag : {"BOX", "FAIL", "POPUP", "STOP", "POST"})
            CSkinUIElementsHandler::UnregisterElement(tag);
    }

    // Compares whole messages; one that merely contains the text is not counted.
    int Count(const std::string& text) const {
        int count = 0;
        for (const auto& message : log.GetMessages())
            count += text == static_cast<const char*>(message.text);
        return count;
    }
    // The reset clears the handler's state but leaves the built widgets in the host, so the loads
    // of one test add up there.
    bool Load(const char* text) {
        const bool result = factory->LoadFromString(text, nullptr);
        factory->ResetState();
        return result;
    }

    // The invoker and the log are passed to the skin data by pointer and are therefore declared
    // before it.
    Tovik::Test::CQueueInvoker modelInvoker;
    Tovik::CoreUtilities::CMemMessageLog log;
    // Declared before the skin data, which detaches and deletes the widgets the build made.
    CTestSkinWidget host;
    CGUISkinData data{nullptr, &modelInvoker, nullptr, &log};
    CSkinParser parser{&log};
    std::unique_ptr<CSkinUIFactory> factory;
};

// The root must be SKIN. The missing "Parsing the string..." shows that the load ended before the
// build proper began.
TEST_F(CSkinUIFactoryTest, AWrongRootFailsInThePreParseAndBuildsNothing) {
    EXPECT_FALSE(Load("<MODEL><BOX id=\"a\"/></MODEL>"));
    EXPECT_EQ(Count("Fatal error: skin loading failed"), 1);
    EXPECT_EQ(Count("Parsing the string..."), 0);
    EXPECT_TRUE(Children(host.content).empty());
    EXPECT_FALSE(factory->IsPreParsed());
}

TEST_F(CSkinUIFactoryTest, EveryLoadPreParsesAndEveryBuildSeesTheFactoryVariables) {
    ASSERT_TRUE(Load("<SKIN><BOX id=\"a\"/></SKIN>"));
    ASSERT_TRUE(Load("<SKIN><BOX id=\"b\"/></SKIN>"));
    EXPECT_EQ(Count("Pre-Parsing the skin..."), 2);
    EXPECT_EQ(Count("Parsing the string..."), 2);
    EXPECT_EQ(Count("Executing Post Open Commands"), 2);
    EXPECT_EQ(Count("Building widgets..."), 2);
    EXPECT_EQ(log.GetMessagesCount(0), 0u);
    // Neither document sets this variable, so the value was in place when the BOX began.
    EXPECT_EQ(g_seen.blendVariable, "false");

    // A file pre-parse announces the model; a load after an explicit pre-parse does not
    // pre-parse again.
    const auto path = std::filesystem::temp_directory_path() /
                      ("tovik-skinui-factory-" + std::to_string(::getpid()) + ".timl");
    // The unnamed stream closes at the end of the statement, so the file is complete before it is
    // read.
    std::ofstream(path) << "<SKIN><BOX id=\"c\"/></SKIN>";
    log.Clear();
    ASSERT_TRUE(factory->PreParseFile(path.c_str()));
    ASSERT_TRUE(factory->LoadFromFile(path.c_str(), nullptr));
    factory->ResetState();
    std::filesystem::remove(path);
    EXPECT_EQ(Count("Pre-Parsing the model..."), 1);
    EXPECT_EQ(Count("Parsing the skin..."), 1);
    // One box from each of the three loads.
    EXPECT_EQ(Children(host.content).size(), 3u);
}

TEST_F(CSkinUIFactoryTest, TheModelPartIsBuiltInTheSamePass) {
    ASSERT_TRUE(Load("<SKIN><MODEL><PARAM id=\"gain\" min=\"0\" max=\"1\" default=\"0.5\"/>"
                     "<REQUIRED_OBJECTS object_ids=\"gain\"/></MODEL><BOX id=\"a\"/></SKIN>"));
    EXPECT_EQ(log.GetMessagesCount(0), 0u);
    EXPECT_NE(data.GetModel().GetObjects().GetObject("gain"), nullptr);
    // An id that was never recorded also reads as null here, because operator[] adds an empty
    // entry.
    EXPECT_NE(g_seen.widgets["a"], nullptr);
}

// The variable is the zoom times the element's scaling: 1.5 × 2 = 3, and 1.5 alone without the
// attribute. The formula is worked out in fractions: 1 + 1/2 = 1.5, and 1.5 × 1.5 = 2.25; a
// whole-number division would leave 1.5.
TEST_F(CSkinUIFactoryTest, ThePixelScaleFollowsTheZoomAndTheElementScaling) {
    data.SetZoom(1.5);
    ASSERT_TRUE(Load("<SKIN><BOX id=\"scaled\" scaling=\"2\"/><BOX id=\"plain\"/>"
                     "<BOX id=\"formula\" scaling=\"1+1/2\"/></SKIN>"));
    EXPECT_EQ(g_seen.scales["scaled"], "3");
    EXPECT_EQ(g_seen.scales["plain"], "1.5");
    EXPECT_EQ(g_seen.scales["formula"], "2.25");
}

// FAIL makes the load return false, yet the elements after it are still built.
TEST_F(CSkinUIFactoryTest, SiblingsLandInDocumentOrderInTheirContainer) {
    // The failing element pushed less than a container: its end must not pop its parent's.
    EXPECT_FALSE(Load("<SKIN><BOX id=\"outer\"><BOX id=\"first\"/><FAIL/><BOX id=\"second\"/>"
                      "<BOX id=\"third\"/></BOX><BOX id=\"after\"/></SKIN>"));
    ILightWidget* outer = g_seen.widgets["outer"];
    ASSERT_NE(outer, nullptr);
    // Had the end of FAIL popped the container of "outer", "second" and "third" would have landed
    // beside "outer" instead of inside it.
    EXPECT_EQ(Children(*outer),
              (std::vector<ILightWidget*>{g_seen.widgets["first"], g_seen.widgets["second"],
                                          g_seen.widgets["third"]}));
    EXPECT_EQ(Children(host.content), (std::vector<ILightWidget*>{outer, g_seen.widgets["after"]}));
    EXPECT_EQ(factory->GetElementsHandler().GetContainerDepth(), 0u);
    EXPECT_EQ(factory->GetElementsHandler().GetScopeDepth(), 0u);
}

TEST_F(CSkinUIFactoryTest, TheModelsPassWeighsItsRepeatsAgainstTheElementsTheBuildHasLeft) {
    // Two REPEATs of 120,000 elements each, refused by the build for the 50,000 of a load. Were
    // the model's pass to replay them, it would spend its own reading limit on them and refuse
    // (and say so) the REPEAT after them that the build takes.
    parser.GetContext().budget = std::make_shared<Tovik::AppEngine::CLoadBudget>();
    // Each copy weighs two elements: 60000 × 2 = 120,000 passes the 50,000 and is refused, 20000 ×
    // 2 = 40,000 fits. It fits only because a refused REPEAT takes nothing from the budget. A
    // refusal is logged but does not fail the load.
    const bool loaded = Load("<SKIN><REPEAT count=\"60000\"><X/></REPEAT>"
                             "<REPEAT count=\"60000\"><X/></REPEAT>"
                             "<REPEAT count=\"20000\"><X/></REPEAT></SKIN>");
    // The parser still reports the elements taken after its context lets go of the budget; the
    // last check relies on that.
    parser.GetContext().budget.reset();
    EXPECT_TRUE(loaded);
    // Searches within the messages, unlike Count, because the refusal goes on after the part given
    // here.
    const auto said = [this](const char* text) {
        int count = 0;
        for (const auto& message : log.GetMessages())
            count += std::string(message.text).find(text) != std::string::npos;
        return count;
    };
    // One for each refused REPEAT; a model's pass that refused them as well would add to the
    // count.
    EXPECT_EQ(said("REPEAT: 60000 copies of 2 elements would pass"), 2);
    EXPECT_EQ(said("REPEAT: 20000 copies"), 0);
    // The REPEAT taken was built: its copies spent the load's budget.
    EXPECT_GE(parser.GetBudgetElementsTaken(), 40'000);
}

TEST_F(CSkinUIFactoryTest, AFailingPostOpenCommandFailsTheLoadButTheOthersRun) {
    // The element itself succeeds, so the false result comes from its first command.
    EXPECT_FALSE(Load("<SKIN><POST/></SKIN>"));
    EXPECT_EQ(g_seen.postOpenRuns, 2);
    EXPECT_EQ(Count("Fatal error: skin loading failed"), 1);
}

TEST_F(CSkinUIFactoryTest, ABuildCutInsideAPopupMenuLeavesNothingForTheNext) {
    // The parse stops inside the menu: none of the open elements ends.
    ASSERT_FALSE(factory->LoadFromString(
        "<SKIN><BOX id=\"a\"><POPUP><BOX id=\"b\"><STOP/></BOX></POPUP></BOX></SKIN>", nullptr));
    // Read before the reset, which is why this test does not use Load: the menu is still open
    // because its end callback never ran.
    EXPECT_EQ(factory->GetElementsHandler().GetCurrentPopupMenu(), &g_seen);
    factory->ResetState();
    EXPECT_EQ(g_seen.popupMenu, &g_seen);
    CSkinUIElementsHandler& handler = factory->GetElementsHandler();
    EXPECT_EQ(handler.GetCurrentPopupMenu(), nullptr);
    EXPECT_EQ(handler.GetCurrentMenu(), nullptr);
    EXPECT_EQ(handler.GetCurrentLightParent(), nullptr);
    EXPECT_EQ(handler.GetScopeDepth(), 0u);
    EXPECT_EQ(handler.GetContainerDepth(), 0u);

    log.Clear();
    EXPECT_TRUE(Load("<SKIN><BOX id=\"c\"/></SKIN>"));
    // The new box sits directly under the content and comes last. A light parent left over from
    // the cut build would have taken it instead.
    EXPECT_EQ(Children(host.content).back(), g_seen.widgets["c"]);
}

TEST_F(CSkinUIFactoryTest, WithoutLightModeWidgetsGetAdaptersCreatedWhenTheSkinOpens) {
    // The root's light mode holds for the content the root's own cell takes.
    ASSERT_TRUE(factory->LoadFromString(
        "<SKIN light_mode=\"false\"><BOX id=\"a\"/><BOX id=\"b\"/></SKIN>", nullptr));
    factory->ResetState();
    Tovik::GUI::IWidget* a = g_seen.natives["a"];
    Tovik::GUI::IWidget* b = g_seen.natives["b"];
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The adapters exist after the build but have no window yet, and the light widgets are inside
    // them, so the content has no children of its own.
    EXPECT_EQ(a->GetHandle(), nullptr);
    EXPECT_TRUE(Children(host.content).empty());

    // The list stays closed until the skin opens in a real window.
    const auto top = GuiTest::CreateTestWindow(W::WS_POPUP | W::WS_VISIBLE, 0, 0, 200, 120);
    Tovik::GUI::CLightWidgetAdapter hostAdapter(&host.content, false);
    // A disabled list refuses to run. It is enabled only once the host has a window, since the
    // adapters' windows are created as children of that one.
    EXPECT_FALSE(data.GetOpenList().Execute());
    ASSERT_TRUE(hostAdapter.CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top)));
    data.GetOpenList().SetEnabled(true);
    EXPECT_TRUE(data.GetOpenList().Execute());
    ASSERT_NE(a->GetHandle(), nullptr);
    ASSERT_NE(b->GetHandle(), nullptr);
    EXPECT_EQ(W::GetParent(a->GetHandle()), hostAdapter.GetHandle());
    EXPECT_EQ(W::GetParent(b->GetHandle()), hostAdapter.GetHandle());
    // DestroyWindow takes child windows with it, so the skin is unloaded first, while its widgets
    // still have theirs.
    data.Unload();
    W::DestroyWindow(top);
}

// With nothing pushed, each pop must leave the base state alone.
TEST(SkinUIElementsHandler, PopsOfEmptyStacksChangeNothing) {
    Tovik::Test::CQueueInvoker invoker;
    CGUISkinData data{nullptr, &invoker, nullptr, nullptr};
    CSkinParser parser{nullptr};
    CSkinUIElementsHandler handler(nullptr, &parser, &data, nullptr, nullptr);
    CSkinUIElementsHandler::CHandlerState state;
    // A recognisable value: a pop that replaced the state would lose it.
    state.textColor = 0x123456;
    handler.SetCurrentState(state);
    handler.PopContainer();
    handler.PopElementStyle();
    handler.CloseScope();
    EXPECT_EQ(handler.GetCurrentColor(), 0x123456u);
    EXPECT_EQ(handler.GetCurrentLayoutParent(), nullptr);
    // With no container open, widgets are entered in the skin data's own list.
    EXPECT_EQ(handler.GetCurrentOpenList(), &data.GetWidgetOpenList());
}

TEST(SkinUIElementsHandler, TheScaleOfAnElementIsItsScalingTimesItsLayoutParents) {
    Tovik::Test::CQueueInvoker invoker;
    CGUISkinData data{nullptr, &invoker, nullptr, nullptr};
    data.SetZoom(4.0); // not used: the layout parent's scaling stands for the zoom
    CSkinParser parser{nullptr};
    CSkinUIElementsHandler handler(nullptr, &parser, &data, nullptr, nullptr);
    Tovik::Layout::CGroupLayoutCell root(10, 10, 0, 0, 0, 0);
    root.SetScaling(1.5);
    CSkinUIElementsHandler::CHandlerState state;
    // No element encloses the ones below, so the parent whose scaling counts comes from the base
    // state.
    state.rootLayoutParent = &root;
    handler.SetCurrentState(state);

    Tovik::Containers::CNamedAttributes scaled;
    scaled.SetAttribute("scaling", "2");
    handler.OpenScope();
    EXPECT_TRUE(handler.PushElementStyle(scaled, false));
    // 2 × 1.5 = 3; were the zoom of 4 counted as well, it would be 12.
    EXPECT_DOUBLE_EQ(handler.GetScale(), 3.0);
    EXPECT_STREQ(parser.GetContext().variables.GetAttribute("PIXEL_SCALE_FACTOR"), "3");
    handler.CloseScope();

    // No scaling attribute counts as 1, which leaves the parent's 1.5. A style left over from the
    // element before would show here.
    Tovik::Containers::CNamedAttributes plain;
    handler.OpenScope();
    EXPECT_TRUE(handler.PushElementStyle(plain, false));
    EXPECT_STREQ(parser.GetContext().variables.GetAttribute("PIXEL_SCALE_FACTOR"), "1.5");
    handler.CloseScope();

    // An element at the scale of the one before sets the variable again, whatever the skin made
    // of it in between; one back at an earlier scale has that scale's text.
    parser.SetVariable("PIXEL_SCALE_FACTOR", "7");
    handler.OpenScope();
    EXPECT_TRUE(handler.PushElementStyle(plain, false));
    EXPECT_STREQ(parser.GetContext().variables.GetAttribute("PIXEL_SCALE_FACTOR"), "1.5");
    handler.CloseScope();
    handler.OpenScope();
    EXPECT_TRUE(handler.PushElementStyle(scaled, false));
    EXPECT_STREQ(parser.GetContext().variables.GetAttribute("PIXEL_SCALE_FACTOR"), "3");
    handler.CloseScope();
}

} // namespace

TEST_F(CSkinUIFactoryTest, SkinsDeclareTheGUIActionTypesByName) {
    ASSERT_TRUE(Load("<SKIN><MODEL><ACTION type=\"DisplayMessageBox\" id=\"ask\" message=\"Hi\"/>"
                     "<REQUIRED_OBJECTS object_ids=\"ask\"/></MODEL><BOX id=\"a\"/></SKIN>"));
    // The action is only looked up, never run, so no message box opens.
    EXPECT_NE(data.GetModel().GetObjects().GetObject("ask"), nullptr);
    EXPECT_EQ(log.GetMessagesCount(0), 0u);
    // An unknown action type fails the whole load, not just the action.
    EXPECT_FALSE(Load("<SKIN><MODEL><ACTION type=\"DisplayDialog\" id=\"other\"/></MODEL></SKIN>"));
    // Count compares whole messages, so this text has to match the log's letter for letter.
    EXPECT_EQ(Count("DisplayDialog: unkown action type"), 1);
}
