/*
 * Loads short skin texts through the skin UI factory and checks what the root element passes on to
 * the skin widget and to the skin's model. The fixture joins a parser, a log, the skin data and a
 * recording widget to one factory; a test loads a text, then compares the widget's recorded values
 * or looks up objects in the data. The widget's fields start with values a load would not give,
 * which tells a setter called with null from one not called. Widget, data and log live on between
 * loads in the same test, so later loads see what earlier ones left.
 */
#include "../../gui/widgets/ChildWidgetSupport.h"
#include "SkinUITestSupport.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/SkinUIFactory.h"
#include "core/log/MemMessageLog.h"
#include "core/threads/ThreadTestSupport.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/info/ParamInfo.h"
#include "graphics/drawing/ColorDrawer.h"
#include "graphics/drawing/ImageGraphics.h"
#include "layout/GroupLayoutCell.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using Tovik::AppEngine::CSkinUIElementsHandler;
using Tovik::AppEngine::CSkinUIFactory;

// Records what the root tells the skin widget.
class CRecordingSkinWidget : public SkinUITest::CTestSkinWidget {
public:
    // Copies the text, so the record does not depend on the caller's buffer, and turns null into
    // an empty optional, since a string cannot be made from null.
    static std::optional<std::string> Text(const char* text) {
        return text ? std::optional<std::string>(text) : std::nullopt;
    }
    void SetAuthor(const char* text) override { author = Text(text); }
    void SetComment(const char* text) override { comment = Text(text); }
    void SetName(const char* text) override { name = Text(text); }
    void SetLanguageVersion(const char* text) override { language = Text(text); }
    void SetEngineVersion(const char* text) override { engine = Text(text); }
    void SetShowInfo(bool show) override { showInfo = show; }
    void SetShowWarnings(bool show) override { showWarnings = show; }
    void SetRefreshPriority(int priority) override { refreshPriority = priority; }
    void SetOpacity(double value) override { opacity = value; }
    double GetOpacity() override { return opacity; }

    // The "-" tells a setter called with null, which leaves an empty optional, from one not
    // called. The engine version can start empty because a text is expected for it even from a
    // bare root.
    std::optional<std::string> author{"-"}, comment{"-"}, name{"-"}, language{"-"}, engine;
    // Still empty after a load means that the setter was not called; -1 below serves the same
    // purpose.
    std::optional<bool> showInfo, showWarnings;
    int refreshPriority = -1;
    double opacity = 1.0;
};

class SkinRoot : public WidgetTest::CFixture {
protected:
    SkinRoot() {
        host.data = &data;
        factory = std::make_unique<CSkinUIFactory>(&log, &parser, &host, nullptr, nullptr);
    }
    // The factory was given pointers to the log, the parser and the host, so it goes while they
    // are all still alive.
    ~SkinRoot() override { factory.reset(); }
    // Resets the factory's state even after a failed load. Tests that look at the handler's state
    // after loading must call the factory themselves.
    bool Load(const char* text) {
        const bool result = factory->LoadFromString(text, nullptr);
        factory->ResetState();
        return result;
    }
    // Null when the model has no such parameter, which tests use to check that nothing was
    // published.
    Tovik::DataModel::ICaptureParam* Param(const char* id) {
        return data.GetModel().GetObjects().GetTypedObject<Tovik::DataModel::ICaptureParam>(id,
                                                                                            false);
    }

    Tovik::Test::CQueueInvoker modelInvoker;
    Tovik::CoreUtilities::CMemMessageLog log;
    CRecordingSkinWidget host;
    // Declared after the invoker and the log whose addresses it takes, so it is destroyed before
    // them.
    Tovik::AppEngine::CGUISkinData data{nullptr, &modelInvoker, nullptr, &log};
    Tovik::AppEngine::CSkinParser parser{&log};
    std::unique_ptr<CSkinUIFactory> factory;
};

TEST_F(SkinRoot, ARootWithoutAttributesSetsOnlyTheDefaults) {
    ASSERT_TRUE(Load("<SKIN/>"));
    EXPECT_EQ(host.name, std::nullopt);
    EXPECT_EQ(host.author, std::nullopt);
    EXPECT_EQ(host.comment, std::nullopt);
    EXPECT_EQ(host.language, std::nullopt);
    // The engine version is passed on although the skin does not name one.
    EXPECT_EQ(host.engine, "2.7.4");
    EXPECT_EQ(host.showInfo, std::nullopt);
    EXPECT_EQ(host.showWarnings, std::nullopt);
    EXPECT_EQ(host.refreshPriority, -1);
    EXPECT_EQ(host.GetRightClickAction(), nullptr);
    // Without a background attribute the root still gets a drawer, a plain black one.
    auto* background = dynamic_cast<Tovik::Graphics::CColorDrawer*>(host.background.get());
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->GetColor(), Tovik::Core::CColor(0, 0, 0));
    EXPECT_DOUBLE_EQ(host.opacity, 1.0);
}

TEST_F(SkinRoot, SettingsReachTheSkinWidget) {
    ASSERT_TRUE(Load("<SKIN name=\"Wah\" author=\"A\" language_version=\"1.1\" show_info=\"yes\" "
                     "show_warnings=\"0\" refresh_priority=\"high\" background_color=\"#102030\" "
                     "right_click_action=\"\"/>"));
    EXPECT_EQ(host.name, "Wah");
    EXPECT_EQ(host.author, "A");
    EXPECT_EQ(host.language, "1.1");
    // "yes" does not count as true. The setter is still called, with false, unlike for a missing
    // attribute, which leaves the optional empty.
    EXPECT_EQ(host.showInfo, false);
    EXPECT_EQ(host.showWarnings, false);
    // The word "high" becomes 2, and both the widget and the skin data receive it.
    EXPECT_EQ(host.refreshPriority, 2);
    EXPECT_EQ(data.GetRefreshPriority(), 2);
    // An empty id still gives an action, whereas a root without the attribute leaves this null.
    EXPECT_NE(host.GetRightClickAction(), nullptr);
    auto* background = dynamic_cast<Tovik::Graphics::CColorDrawer*>(host.background.get());
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->GetColor(), Tovik::Core::CColor(0x10, 0x20, 0x30));
    // The action belongs to the skin: it goes with it.
    data.Unload();
    EXPECT_EQ(host.GetRightClickAction(), nullptr);
}

TEST_F(SkinRoot, ATransparentRootDrawsNothingBehindTheSkin) {
    ASSERT_TRUE(Load("<SKIN transparent=\"true\"/>"));
    EXPECT_EQ(dynamic_cast<Tovik::Graphics::CColorDrawer*>(host.background.get()), nullptr);
    // The cast above would also give null for a missing drawer, so this shows that there is one,
    // just not a color drawer.
    EXPECT_NE(host.background, nullptr);
}

TEST_F(SkinRoot, ARightClickActionIdIsLinkedWithTheModel) {
    // Nothing else refers to the action: the root's own reference makes the model build it
    // (two sequences, the smallest actions that need no script engine).
    const bool loaded = (Load("<SKIN right_click_action=\"menu\"><MODEL><ACTION id=\"menu\" "
                              "type=\"Sequence\" action_ids=\"other\"/><ACTION id=\"other\" "
                              "type=\"Sequence\" action_ids=\"menu\"/></MODEL></SKIN>"));
    EXPECT_TRUE(loaded);
    EXPECT_NE(host.GetRightClickAction(), nullptr);
    // Leaves only the second load's errors to be counted.
    log.Clear();
    EXPECT_FALSE(Load("<SKIN right_click_action=\"nothing\"/>"));
    EXPECT_EQ(log.GetMessagesCount(0), 2u); // the missing id, then the failed load
}

TEST_F(SkinRoot, WindowOpacityIsReadLimitedAndPublishedWhenReferred) {
    // A percentage is divided by 100, and values outside 0 to 1 are limited: "1.5" gives 1 and
    // "-2" gives 0.
    const std::pair<const char*, double> cases[] = {{"50%", 0.5}, {"1.5", 1.0}, {"-2", 0.0}};
    for (const auto& [text, expected] : cases) {
        // Differs from each expected value, so an opacity that was not set cannot pass.
        host.opacity = 0.7;
        ASSERT_TRUE(Load(("<SKIN window.opacity=\"" + std::string(text) + "\"/>").c_str()));
        EXPECT_DOUBLE_EQ(host.opacity, expected) << text;
        // No object list in these skins asks for the parameter, so the opacity is applied without
        // publishing it.
        EXPECT_EQ(Param("window.opacity"), nullptr);
    }

    ASSERT_TRUE(Load("<SKIN window.opacity=\"25%\" window.opacity.name=\"Opacity\"><MODEL>"
                     "<REQUIRED_OBJECTS object_ids=\"window.opacity;window.loaded\"/></MODEL>"
                     "</SKIN>"));
    Tovik::DataModel::ICaptureParam* opacity = Param("window.opacity");
    ASSERT_NE(opacity, nullptr);
    EXPECT_STREQ(opacity->GetInfo().GetName(), "Opacity");
    // The attribute's value becomes the parameter's default: "25%" gives 0.25.
    EXPECT_DOUBLE_EQ(opacity->GetInfo().GetDefault(), 0.25);
    // Once published, the parameter drives the widget: a new value reaches its opacity without
    // another load.
    opacity->SetValue(0.5);
    EXPECT_DOUBLE_EQ(host.opacity, 0.5);
    EXPECT_NE(data.GetModel().GetObjects().GetObject("window.loaded"), nullptr);
}

TEST_F(SkinRoot, ASubSkinKeepsItsParentsRootLayoutParent) {
    Tovik::Layout::CGroupLayoutCell parentRoot(10, 10, 0, 0, 0, 0);
    CSkinUIElementsHandler::CHandlerState state;
    // A layout parent already in the state before the load is what marks this root as a
    // sub-skin's.
    state.rootLayoutParent = &parentRoot;
    factory->GetElementsHandler().SetCurrentState(state);
    factory->GetElementsHandler().SetShowOnOpen(true);
    // Calls the factory directly, because Load would reset the state before the checks below could
    // read it.
    ASSERT_TRUE(factory->LoadFromString("<SKIN/>", nullptr));
    EXPECT_EQ(factory->GetElementsHandler().GetInitialState().rootLayoutParent, &parentRoot);
    EXPECT_FALSE(factory->GetElementsHandler().IsTopLevelRoot());
    // A sub-skin draws nothing behind its content unless asked.
    EXPECT_EQ(dynamic_cast<Tovik::Graphics::CColorDrawer*>(host.background.get()), nullptr);
    // The reset that Load would have done, put off until the checks are over.
    factory->ResetState();
}

TEST_F(SkinRoot, TheModelIsBuiltOnceAtTheEndOfTheSkin) {
    // The link of the first MODEL names a parameter of the second: it runs once both exist.
    ASSERT_TRUE(Load("<SKIN><MODEL><PARAM id=\"a\"/><PARAM_LINK from=\"a\" to=\"b\"/>"
                     "<REQUIRED_OBJECTS object_ids=\"a;b\"/></MODEL>"
                     "<MODEL><PARAM id=\"b\"/></MODEL></SKIN>"));
    int linking = 0;
    // The log is not cleared after the load, so this counts each link run: one per MODEL would
    // give 2.
    for (const auto& message : log.GetMessages())
        linking += std::string(message.text) == "Linking objects...";
    EXPECT_EQ(linking, 1);
    // Linking right after the first MODEL would not find "b" yet, so an empty error list also
    // shows that the order is right.
    EXPECT_EQ(log.GetMessagesCount(0), 0u);
    EXPECT_NE(Param("a"), nullptr);
    EXPECT_NE(Param("b"), nullptr);
}

TEST_F(SkinRoot, TheRootPreParseNamesTheModel) {
    // Only the pre-parse runs here, with no load after it, so the model's name comes from the
    // root's id at that stage.
    ASSERT_TRUE(factory->PreParseString("<SKIN id=\"wah\"/>"));
    EXPECT_STREQ(data.GetModel().GetName(), "wah");
}

} // namespace
