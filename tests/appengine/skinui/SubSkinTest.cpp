// Embedded skins loaded inside a skin widget on the window system: sources, the enclosing
// model's objects, deferred loading, reloads, and the refusal of skins that embed themselves.

#include "appengine/skinui/collections/SkinUICollectionItem.h"
#include "appengine/skinui/subskin/GUISubSkinLightWidget.h"
#include "appengine/skinui/subskin/SubSkinPersistentData.h"
#include "appengine/skinui/widget/GUISkinData.h"
#include "appengine/skinui/widget/GUISkinWidget.h"

#include "SkinWidgetFixture.h"

#include "../../gui/widgets/ChildWidgetSupport.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "core/threads/ThreadInvoker.h"
#include "datamodel/capture/Collection.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "datamodel/capture/persistence/ObjectInterfaces.h"
#include "gui/Forward.h"
#include "gui/widgets/WidgetAdapter.h"
#include "layout/GroupLayoutCell.h"
#include "math/functions/EmptyDynamicPropertyValue.h"
#include "serialization/xml/XmlDataObject.h"
#include "support/FunctionCommand.h"
#include "support/MutatedRecords.h"
#include "support/WindowMessages.h"
#include "win/Driver.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace Win = Tovik::Platform::Win;
using Tovik::AppEngine::CGUISkinWidget;
using Tovik::AppEngine::CGUISubSkinLightWidget;
using Tovik::DataModel::ICaptureParam;

// An enclosing skin with a "gain" parameter and one sub-skin (the element's attributes given).
std::string Enclosing(const std::string& subSkinAttributes) {
    return "<SKIN><MODEL><PARAM id=\"gain\" min=\"0\" max=\"1\" default=\"0.5\" "
           "persistent=\"true\"/></MODEL><TIML_WIDGET " +
           subSkinAttributes + "/></SKIN>";
}

// A sub-skin that refers to the enclosing "gain" and has its own "level".
constexpr const char* kInner =
    "<SKIN><MODEL><PARAM id=\"level\" min=\"0\" max=\"10\" default=\"2\" persistent=\"true\"/>"
    "<REQUIRED_OBJECTS object_ids=\"gain;level\"/></MODEL></SKIN>";

class CSubSkin : public SkinUITest::CSkinWidgetFixture {
protected:
    CSubSkin()
        : CSkinWidgetFixture("sub-skin") {
        widget->SetShowMessages(false);
    }
    // The first sub-skin widget of the loaded skin.
    CGUISubSkinLightWidget* SubSkin() {
        for (Tovik::GUI::ILightWidget* light : widget->GetSkinData().GetLightWidgets()) {
            if (auto* found = dynamic_cast<CGUISubSkinLightWidget*>(light))
                return found;
        }
        return nullptr;
    }
    static ICaptureParam* Param(CGUISubSkinLightWidget& sub, const char* id) {
        return sub.GetSkinData().GetModel().GetObjects().GetTypedObject<ICaptureParam>(id, false);
    }
    ICaptureParam* OuterParam(const char* id) { return CSkinWidgetFixture::Param(id); }
    // The skin data of each level of pages in pages, the top's first.
    std::vector<Tovik::AppEngine::CGUISkinData*> PageLevels() {
        std::vector<Tovik::AppEngine::CGUISkinData*> found{&widget->GetSkinData()};
        for (bool more = true; more;) {
            more = false;
            for (Tovik::GUI::ILightWidget* light : found.back()->GetLightWidgets())
                if (auto* sub = dynamic_cast<CGUISubSkinLightWidget*>(light)) {
                    found.push_back(&sub->GetSkinData());
                    more = true;
                    break;
                }
        }
        return found;
    }
    static ICaptureParam* PageParam(Tovik::AppEngine::CGUISkinData& data, const std::string& id) {
        return data.GetModel().GetObjects().GetTypedObject<ICaptureParam>(id.c_str(), false);
    }
};

TEST_F(CSubSkin, AFileSubSkinSeesTheEnclosingObjectsAndKeepsItsOwn) {
    const std::string inner = WriteSkin("inner.xml", kInner);
    ASSERT_TRUE(widget->LoadSkinText(Enclosing("src=\"" + inner + "\"").c_str(), 1.0));
    CGUISubSkinLightWidget* sub = SubSkin();
    ASSERT_NE(sub, nullptr);
    // Loaded with the enclosing skin, alive ("window.loaded") only once it opens.
    EXPECT_TRUE(sub->IsLoaded());
    EXPECT_FALSE(sub->IsAlive());
    ASSERT_TRUE(Create());
    EXPECT_TRUE(sub->IsAlive());
    // The same object: a change through the enclosing skin is seen inside.
    ICaptureParam* gain = Param(*sub, "gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain, OuterParam("gain"));
    ASSERT_NE(Param(*sub, "level"), nullptr);
    EXPECT_EQ(OuterParam("level"), nullptr);
    // A gesture inside is one of the enclosing skin.
    sub->GetSkinData().BeginCapture();
    EXPECT_TRUE(widget->GetSkinData().IsCapturing());
    sub->GetSkinData().EndCapture();
    EXPECT_FALSE(widget->GetSkinData().IsCapturing());
    // Its own "alive", never the enclosing one's.
    EXPECT_EQ(sub->GetSkinData().GetModel().GetObjects().GetObject("alive"), nullptr);
}

TEST_F(CSubSkin, TheEnclosingObjectsASubSkinNamesAreBuiltForWidgetsAndWindows) {
    const std::string inner = WriteSkin("inner.xml", kInner);
    for (const char* tag : {"TIML_WINDOW", "TIML_WIDGET"}) {
        // "gain" is neither persistent nor named by the enclosing skin: only the sub-skin needs it.
        ASSERT_TRUE(widget->LoadSkinText(
            (std::string("<SKIN><MODEL><PARAM id=\"gain\"/><PARAM id=\"unused\"/></MODEL><") + tag +
             " id=\"s\" width=\"120\" height=\"80\" src=\"" + inner + "\"/></SKIN>")
                .c_str(),
            1.0))
            << tag;
        EXPECT_NE(OuterParam("gain"), nullptr) << tag;
        EXPECT_EQ(OuterParam("unused"), nullptr) << tag;
        widget->UnloadSkin();
    }
}

TEST_F(CSubSkin, TheElementIsAWidgetThatABackgroundColourFills) {
    ASSERT_TRUE(widget->LoadSkinText(
        "<SKIN><TIML_WIDGET id=\"s\" innerTIML=\"&lt;SKIN/&gt;\" background_color=\"#FF8000\"/>"
        "<MODEL><REQUIRED_OBJECTS object_ids=\"s.background_color.r;s.background_color.g\"/>"
        "</MODEL></SKIN>",
        1.0));
    ASSERT_NE(OuterParam("s.background_color.r"), nullptr);
    EXPECT_EQ(OuterParam("s.background_color.r")->GetValue(), 1.0);
    EXPECT_NEAR(OuterParam("s.background_color.g")->GetValue(), 128 / 255.0, 1e-6);
}

// A sized page shows: the container takes the element's sides (the page sizes the others), its
// background fills it and the page is drawn inside it, alone or inside a layout, from a file or
// a text, and in a window of its own; without a source the container is drawn alone. A sized
// container was laid out at 0 x 0 and clipped all of it away.
TEST_F(CSubSkin, SizedAndUnsizedPagesAreDrawnInsideTheirContainer) {
    constexpr std::uint32_t kOuter = 0xFFFFFF;
    constexpr std::uint32_t kContainer = 0xFF0000;
    constexpr std::uint32_t kPage = 0x0000FF;
    // A 20 x 10 page.
    const std::string pageText =
        "<SKIN><WIDGET width=\"20\" height=\"10\" background_color=\"#0000FF\"/></SKIN>";
    const std::string page = WriteSkin("drawn-page.xml", pageText);
    const std::string file = "src=\"" + page + "\" background_color=\"#FF0000\" ";
    const std::string text = "innerTIML=\"" +
                             std::string("&lt;SKIN&gt;&lt;WIDGET width='20' height='10' "
                                         "background_color='#0000FF'/&gt;&lt;/SKIN&gt;") +
                             "\" background_color=\"#FF0000\" ";
    const std::string sized = "width=\"120\" height=\"60\"";
    struct SPoint {
        int x;
        int y;
        std::uint32_t colour;
    };
    // The skin centres its content in the 200 x 100 widget, and the container centres the page.
    const std::vector<SPoint> sizedPoints = {
        {100, 50, kPage}, {45, 25, kContainer}, {20, 50, kOuter}, {100, 90, kOuter}};
    const struct {
        const char* label;
        std::string element;
        std::vector<SPoint> points;
    } cases[] = {
        {"both sides", "<TIML_WIDGET " + file + sized + "/>", sizedPoints},
        {"the width",
         "<TIML_WIDGET " + file + "width=\"120\"/>",
         {{100, 50, kPage}, {45, 50, kContainer}, {45, 30, kOuter}}},
        {"the height",
         "<TIML_WIDGET " + file + "height=\"60\"/>",
         {{100, 50, kPage}, {100, 25, kContainer}, {80, 25, kOuter}}},
        {"no side",
         "<TIML_WIDGET " + file + "/>",
         {{100, 50, kPage}, {85, 50, kOuter}, {100, 40, kOuter}}},
        {"a text", "<TIML_WIDGET " + text + sized + "/>", sizedPoints},
        {"in a row", "<ROW><TIML_WIDGET " + file + sized + "/></ROW>", sizedPoints},
        {"in a layer stack", "<LAYER_STACK><TIML_WIDGET " + file + sized + "/></LAYER_STACK>",
         sizedPoints},
        {"no source",
         "<TIML_WIDGET background_color=\"#FF0000\" " + sized + "/>",
         {{100, 50, kContainer}, {45, 25, kContainer}, {20, 50, kOuter}}},
    };
    ASSERT_TRUE(Create());
    const auto check = [](const Win::CImage& image, const std::vector<SPoint>& points) {
        for (const SPoint& point : points)
            EXPECT_EQ(image.GetPixel(point.x, point.y) & 0xFFFFFF, point.colour)
                << point.x << "," << point.y;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(widget->LoadSkinText(("<SKIN background_color=\"#FFFFFF\" width=\"200\" "
                                          "height=\"100\">" +
                                          c.element + "</SKIN>")
                                             .c_str(),
                                         1.0));
        Tovik::Tests::DispatchPendingMessages();
        check(driver.CaptureWindow(widget->GetHandle()), c.points);
        widget->UnloadSkin();
    }
    // A window of its own: its client area is the container's.
    ASSERT_TRUE(widget->LoadSkinText(
        ("<SKIN><TIML_WINDOW title=\"Page\" visible=\"true\" " + file + sized + "/></SKIN>")
            .c_str(),
        1.0));
    Tovik::Tests::DispatchPendingMessages();
    Win::HWND window = driver.FindWindowByTitle("Page");
    ASSERT_NE(window, nullptr);
    const Win::CImage image = driver.CaptureWindow(window);
    EXPECT_EQ(image.Width(), 120);
    EXPECT_EQ(image.Height(), 60);
    check(image, {{60, 30, kPage}, {5, 5, kContainer}});
}

TEST_F(CSubSkin, OpacityThatIsNoNumberIsRefusedAndOthersAreClamped) {
    ASSERT_TRUE(widget->LoadSkinText(Enclosing("innerTIML=\"&lt;SKIN/&gt;\"").c_str(), 1.0));
    CGUISubSkinLightWidget* sub = SubSkin();
    ASSERT_NE(sub, nullptr);
    const struct {
        double written;
        double read;
    } cases[] = {{0.5, 0.5}, {std::nan(""), 0.5}, {1e300, 1.0}, {-1e300, 0.0}};
    for (const auto& c : cases) {
        sub->SetOpacity(c.written);
        EXPECT_EQ(sub->GetOpacity(), c.read) << c.written;
    }
}

TEST_F(CSubSkin, SourcesAndWhichKindWins) {
    const std::string inner = WriteSkin("inner.xml", kInner);
    const std::string text = std::string("<SKIN/>");
    struct SCase {
        std::string attributes;
        int type;
        std::string file;
        std::string innerText;
    } cases[] = {
        {"src=\"" + inner + "\" innerTIML=\"&lt;SKIN/&gt;\"", 0, inner, ""},
        {"innerTIML=\"&lt;SKIN/&gt;\"", 1, "", text},
    };
    for (const SCase& c : cases) {
        ASSERT_TRUE(widget->LoadSkinText(Enclosing(c.attributes).c_str(), 1.0)) << c.attributes;
        CGUISubSkinLightWidget* sub = SubSkin();
        ASSERT_NE(sub, nullptr);
        EXPECT_TRUE(sub->IsLoaded());
        EXPECT_EQ(sub->GetSourceType(), c.type);
        EXPECT_EQ(sub->GetFileSource(), c.file);
        EXPECT_EQ(sub->GetTextSource(), c.innerText);
        widget->UnloadSkin();
    }
}

TEST_F(CSubSkin, DefinitionsAndVariablesOfTheEnclosingSkinReachTheSubSkinUnlessRefused) {
    // The sub-skin's parameter is made by a definition and named by a variable of the enclosing
    // document.
    const std::string inner =
        WriteSkin("inner.xml", "<SKIN><MODEL><LEVEL id=\"$NAME$\"/><REQUIRED_OBJECTS "
                               "object_ids=\"$NAME$\"/></MODEL></SKIN>");
    const struct {
        const char* attributes;
        const char* param; // null: none
    } cases[] = {
        {"", "level"},
        {"import_defines=\"false\"", nullptr},
        {"import_variables=\"0\"", "$NAME$"},
    };
    for (const auto& c : cases) {
        const std::string skin =
            "<SKIN><VARIABLE id=\"NAME\" value=\"level\"/><DEFINE><LEVEL base_type=\"PARAM\" "
            "min=\"0\" max=\"10\"/></DEFINE><TIML_WIDGET show_messages=\"false\" src=\"" +
            inner + "\" " + c.attributes + "/></SKIN>";
        widget->LoadSkinText(skin.c_str(), 1.0);
        CGUISubSkinLightWidget* sub = SubSkin();
        ASSERT_NE(sub, nullptr) << c.attributes;
        auto& objects = sub->GetSkinData().GetModel().GetObjects();
        EXPECT_EQ(objects.GetObject("level") != nullptr, c.param && std::string(c.param) == "level")
            << c.attributes;
        if (c.param) {
            EXPECT_NE(objects.GetObject(c.param), nullptr) << c.attributes;
        }
        widget->UnloadSkin();
    }
}

TEST_F(CSubSkin, LoadingHeldBackUntilEnabledKeepsOnlyTheLastRequest) {
    const std::string inner = WriteSkin("inner.xml", kInner);
    const std::string other = WriteSkin("other.xml", "<SKIN/>");
    ASSERT_TRUE(widget->LoadSkinText(
        Enclosing("src=\"" + other + "\" load_enabled=\"false\"").c_str(), 1.0));
    ASSERT_TRUE(Create());
    CGUISubSkinLightWidget* sub = SubSkin();
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->IsLoaded());
    sub->SetSource("<SKIN/>", CGUISubSkinLightWidget::kSourceText, nullptr);
    sub->SetSource(inner.c_str(), CGUISubSkinLightWidget::kSourceFile, nullptr);
    EXPECT_EQ(sub->GetQueuedCount(), 0u);
    EXPECT_FALSE(sub->IsLoaded());
    sub->SetLoadEnabled(true);
    Tovik::Tests::DispatchPendingMessages();
    EXPECT_TRUE(sub->IsLoaded());
    EXPECT_NE(Param(*sub, "level"), nullptr);
}

TEST_F(CSubSkin, AReloadKeepsTheModelValuesAndTheSameSourceDoesNothing) {
    const std::string inner = WriteSkin("inner.xml", kInner);
    ASSERT_TRUE(widget->LoadSkinText(Enclosing("src=\"" + inner + "\"").c_str(), 1.0));
    ASSERT_TRUE(Create());
    CGUISubSkinLightWidget* sub = SubSkin();
    ASSERT_NE(sub, nullptr);
    Param(*sub, "level")->SetValue(7.0);
    int fileEvents = 0;
    Tovik::Testing::CFunctionCommand counter([&] { ++fileEvents; });
    sub->GetSourceFileEvent().AddListener(&counter);

    // The loaded path written differently: nothing happens.
    const std::filesystem::path path(inner);
    const std::string respelled = (path.parent_path() / "." / path.filename()).string();
    sub->SetSource(respelled.c_str(), CGUISubSkinLightWidget::kSourceFile, nullptr);
    EXPECT_EQ(fileEvents, 0);
    EXPECT_EQ(sub->GetQueuedCount(), 0u);

    // A text, then the file again: each reload keeps "level".
    sub->SetSource(kInner, CGUISubSkinLightWidget::kSourceText, nullptr);
    EXPECT_EQ(fileEvents, 1);
    EXPECT_STREQ(sub->GetFileSource(), "");
    Tovik::Tests::DispatchPendingMessages();
    ASSERT_TRUE(sub->IsLoaded());
    EXPECT_EQ(Param(*sub, "level")->GetValue(), 7.0);
    sub->GetSourceFileEvent().RemoveListener(&counter);
}

TEST_F(CSubSkin, AFailedTextWithoutFallbackLeavesTheWidgetEmpty) {
    const std::string inner = WriteSkin("inner.xml", kInner);
    ASSERT_TRUE(widget->LoadSkinText(Enclosing("src=\"" + inner + "\"").c_str(), 1.0));
    ASSERT_TRUE(Create());
    CGUISubSkinLightWidget* sub = SubSkin();
    ASSERT_NE(sub, nullptr);
    sub->SetShowMessages(false);
    sub->SetSource("<SKIN><UNCLOSED></SKIN>", CGUISubSkinLightWidget::kSourceText, nullptr);
    Tovik::Tests::DispatchPendingMessages();
    EXPECT_FALSE(sub->IsLoaded());
    EXPECT_EQ(Param(*sub, "level"), nullptr);
    // With fallback to default, the element's file comes back.
    sub->SetFallbackToDefault(true);
    sub->SetSource("<SKIN><UNCLOSED></SKIN> ", CGUISubSkinLightWidget::kSourceText, nullptr);
    Tovik::Tests::DispatchPendingMessages();
    EXPECT_TRUE(sub->IsLoaded());
    EXPECT_NE(Param(*sub, "level"), nullptr);
}

// The window's invoker once the window is going: every post is refused.
class CRefusingInvoker : public Tovik::System::IThreadInvoker {
public:
    bool InvokeSync(Tovik::Core::ICommand*, bool) override { return false; }
    bool InvokeAsync(Tovik::Core::ICommand*, bool) override { return false; }
    bool IsInvokerThread() const override { return true; }
};

TEST_F(CSubSkin, AReloadOrAHeldBackLoadWhosePostIsRefusedLoadsAtOnce) {
    const std::string inner = WriteSkin("inner.xml", "<SKIN/>");
    ASSERT_TRUE(widget->LoadSkinText(Enclosing("src=\"" + inner + "\"").c_str(), 1.0));
    ASSERT_TRUE(Create());
    CGUISubSkinLightWidget* sub = SubSkin();
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(Param(*sub, "level"), nullptr);
    CRefusingInvoker refusing;
    Tovik::System::IThreadInvoker* previous = sub->GetSkinData().GetThreadInvoker();
    sub->GetSkinData().SetThreadInvoker(&refusing);
    sub->SetSource(kInner, CGUISubSkinLightWidget::kSourceText, nullptr);
    EXPECT_EQ(sub->GetQueuedCount(), 0u);
    EXPECT_TRUE(sub->IsLoaded());
    EXPECT_NE(Param(*sub, "level"), nullptr);

    // A load held back while loading was disabled, released when the post is refused: it runs
    // when loading is enabled again, not lost with the refused post.
    sub->SetLoadEnabled(false);
    sub->SetSource(inner.c_str(), CGUISubSkinLightWidget::kSourceFile, nullptr);
    EXPECT_FALSE(sub->IsLoaded());
    EXPECT_NE(Param(*sub, "level"), nullptr);
    sub->SetLoadEnabled(true);
    EXPECT_EQ(sub->GetQueuedCount(), 0u);
    EXPECT_TRUE(sub->IsLoaded());
    EXPECT_EQ(Param(*sub, "level"), nullptr);
    sub->GetSkinData().SetThreadInvoker(previous);
}

// A container that counts its layout passes.
class CLayoutCountingCell : public Tovik::Layout::CGroupLayoutCell {
public:
    CLayoutCountingCell()
        : CGroupLayoutCell(-1, -1, 0, 0, 0, Tovik::Layout::kVerticalLayout) {}
    void UpdateLayout() override {
        ++passes;
        CGroupLayoutCell::UpdateLayout();
    }
    int passes = 0;
};

TEST_F(CSubSkin, ALoadOrReloadLaysItsContainerOutOnlyAtTheEnd) {
    ASSERT_TRUE(widget->LoadSkinText("<SKIN/>", 1.0));
    ASSERT_TRUE(Create());
    CLayoutCountingCell container;
    container.SetLayoutEnabled(true, true);
    Tovik::AppEngine::CSkinUIElementsHandler::CHandlerState declaring;
    declaring.rootLayoutParent = &container;
    {
        CGUISubSkinLightWidget sub(widget->GetSkinData(), nullptr, declaring, nullptr);
        sub.SetShowMessages(false);
        const char* three = "<SKIN><CELL width='4' height='4'/><CELL width='4' height='4'/>"
                            "<CELL width='4' height='4'/></SKIN>";
        for (const char* text : {three, "<SKIN><CELL width='4' height='4'/></SKIN>", three}) {
            SCOPED_TRACE(text);
            container.passes = 0;
            sub.SetSource(text, CGUISubSkinLightWidget::kSourceText, nullptr);
            Tovik::Tests::DispatchPendingMessages();
            ASSERT_TRUE(sub.IsLoaded());
            // The end of the build: one pass when the layout comes back on, one when the content
            // shows; none for each cell removed or added (four or five passes then).
            EXPECT_EQ(container.passes, 2);
            EXPECT_TRUE(container.IsLayoutEnabled());
        }
    }
    EXPECT_TRUE(container.IsLayoutEnabled());
}

TEST_F(CSubSkin, QueuedRequestsOutlivingTheWidgetDoNothing) {
    const std::string inner = WriteSkin("inner.xml", kInner);
    ASSERT_TRUE(widget->LoadSkinText(Enclosing("src=\"" + inner + "\"").c_str(), 1.0));
    ASSERT_TRUE(Create());
    CGUISubSkinLightWidget* sub = SubSkin();
    ASSERT_NE(sub, nullptr);
    sub->SetSource("<SKIN/>", CGUISubSkinLightWidget::kSourceText, nullptr);
    EXPECT_EQ(sub->GetQueuedCount(), 1u);
    widget->UnloadSkin(); // the sub-skin widget is deleted with the skin
    Tovik::Tests::DispatchPendingMessages();
    SUCCEED();
}

TEST_F(CSubSkin, ASkinThatEmbedsItselfIsRefusedInBothPasses) {
    // Directly, and through another skin that comes back to the first.
    const std::string self = WriteSkin("self.xml", "");
    std::ofstream(self) << Enclosing("src=\"" + self + "\"");
    const std::string a = WriteSkin("a.xml", "");
    const std::string b = WriteSkin("b.xml", "<SKIN><TIML_WIDGET src=\"" + a + "\"/></SKIN>");
    std::ofstream(a) << "<SKIN><TIML_WIDGET src=\"" + b + "\"/></SKIN>";
    for (const std::string& path : {self, a}) {
        EXPECT_FALSE(widget->LoadSkinFile(path.c_str(), 1.0)) << path;
        EXPECT_EQ(SubSkin(), nullptr);
    }

    // The build pass: a loaded sub-skin set to the enclosing document.
    const std::string inner = WriteSkin("inner.xml", kInner);
    const std::string outer = WriteSkin("outer.xml", Enclosing("src=\"" + inner + "\""));
    ASSERT_TRUE(widget->LoadSkinFile(outer.c_str(), 1.0));
    ASSERT_TRUE(Create());
    CGUISubSkinLightWidget* sub = SubSkin();
    ASSERT_NE(sub, nullptr);
    sub->SetShowMessages(false);
    sub->SetSource(outer.c_str(), CGUISubSkinLightWidget::kSourceFile, nullptr);
    Tovik::Tests::DispatchPendingMessages();
    // Refused, then the element's own file again.
    EXPECT_TRUE(sub->IsLoaded());
    EXPECT_NE(Param(*sub, "level"), nullptr);
}

TEST_F(CSubSkin, ThePublishedSourcesReloadAndReadOnlyTheirOwnKind) {
    const std::string inner = WriteSkin("inner.xml", kInner);
    // The enclosing skin refers to the sub-skin's objects; a second sub-skin refers to
    // "window.opacity", which the enclosing skin then publishes for itself.
    const std::string opacity =
        WriteSkin("opacity.xml",
                  "<SKIN><MODEL><REQUIRED_OBJECTS object_ids=\"window.opacity\"/></MODEL></SKIN>");
    const std::string skin =
        "<SKIN><MODEL><PARAM id=\"gain\" min=\"0\" max=\"1\"/><REQUIRED_OBJECTS "
        "object_ids=\"sub.src;sub.innerTIML;sub.load_enabled;sub.loaded\"/></MODEL>"
        "<TIML_WIDGET id=\"sub\" src=\"" +
        inner +
        "\" load_enabled=\"false\"/>"
        "<TIML_WIDGET src=\"" +
        opacity + "\"/></SKIN>";
    ASSERT_TRUE(widget->LoadSkinText(skin.c_str(), 1.0));
    ASSERT_TRUE(Create());
    auto& objects = widget->GetSkinData().GetModel().GetObjects();
    EXPECT_NE(objects.GetObject("window.opacity"), nullptr);
    auto* src = objects.GetTypedObject<Tovik::DataModel::ICaptureString>("sub.src", false);
    auto* text = objects.GetTypedObject<Tovik::DataModel::ICaptureString>("sub.innerTIML", false);
    ICaptureParam* enabled = OuterParam("sub.load_enabled");
    auto* loaded =
        objects.GetTypedObject<Tovik::DataModel::IConstCaptureParam>("sub.loaded", false);
    ASSERT_TRUE(src && text && enabled && loaded);
    EXPECT_STREQ(src->GetValue(), inner.c_str());
    EXPECT_STREQ(text->GetValue(), "");
    EXPECT_EQ(loaded->GetValue(), 0.0);

    enabled->SetValue(1.0);
    Tovik::Tests::DispatchPendingMessages();
    EXPECT_EQ(loaded->GetValue(), 1.0);

    text->SetValue(kInner);
    Tovik::Tests::DispatchPendingMessages();
    EXPECT_STREQ(src->GetValue(), "");
    EXPECT_STREQ(text->GetValue(), kInner);
    EXPECT_EQ(loaded->GetValue(), 1.0);
}

TEST_F(CSubSkin, AMissingSubSkinFileFailsTheEnclosingSkin) {
    EXPECT_FALSE(widget->LoadSkinText(Enclosing("src=\"/nonexistent/sub.xml\"").c_str(), 1.0));
    EXPECT_EQ(SubSkin(), nullptr);
    // Without a source the sub-skin stays empty and the skin loads.
    ASSERT_TRUE(widget->LoadSkinText(Enclosing("").c_str(), 1.0));
    ASSERT_NE(SubSkin(), nullptr);
    EXPECT_FALSE(SubSkin()->IsLoaded());
}

TEST_F(CSubSkin, TheStoredSourceAndStateComeBackWithTheEnclosingSkin) {
    const std::string inner = WriteSkin("inner.xml", kInner);
    const std::string other = WriteSkin("other.xml", kInner);
    // From a file beside the sub-skins: a stored source may name files of the skin's folder.
    const std::string skin =
        WriteSkin("outer.xml", Enclosing("id=\"sub\" persistent=\"true\" src=\"" + inner + "\""));
    ASSERT_TRUE(widget->LoadSkinFile(skin.c_str(), 1.0));
    ASSERT_TRUE(Create());
    auto& objects = widget->GetSkinData().GetModel().GetObjects();
    auto* stored = objects.GetTypedObject<Tovik::DataModel::ICaptureCustomProperty>(
        "sub.persistent_data", false);
    ASSERT_NE(stored, nullptr);
    CGUISubSkinLightWidget* sub = SubSkin();
    ASSERT_NE(sub, nullptr);
    sub->SetSource(other.c_str(), CGUISubSkinLightWidget::kSourceFile, nullptr);
    Tovik::Tests::DispatchPendingMessages();
    Param(*sub, "level")->SetValue(9.0);
    std::unique_ptr<Tovik::DataModel::Objects::IDynamicPropertyValue> saved(
        stored->GetValue().Clone());

    // Back to the element's file, then the stored value: the other file with its level.
    sub->SetSource(inner.c_str(), CGUISubSkinLightWidget::kSourceFile, nullptr);
    Tovik::Tests::DispatchPendingMessages();
    int changes = 0;
    Tovik::Testing::CFunctionCommand counter([&] { ++changes; });
    stored->GetValueChangedEvent().AddListener(&counter);
    stored->SetValue(*saved);
    stored->SetValue(*saved);
    EXPECT_GE(changes, 2);
    stored->GetValueChangedEvent().RemoveListener(&counter);
    Tovik::Tests::DispatchPendingMessages();
    EXPECT_STREQ(sub->GetFileSource(), other.c_str());
    ASSERT_NE(Param(*sub, "level"), nullptr);
    EXPECT_EQ(Param(*sub, "level")->GetValue(), 9.0);

    // A value of another class restores the element's own file.
    Tovik::DataModel::Objects::CEmptyDynamicPropertyValue empty;
    stored->SetValue(empty);
    Tovik::Tests::DispatchPendingMessages();
    EXPECT_STREQ(sub->GetFileSource(), inner.c_str());

    // A stored file outside the skin's folder, or a text the skin never declared, is not loaded:
    // the element's own file comes back.
    const std::pair<std::string, int> foreign[] = {
        {"/etc/hostname", CGUISubSkinLightWidget::kSourceFile},
        {"../" + std::filesystem::path(other).filename().string(),
         CGUISubSkinLightWidget::kSourceFile},
        {"<SKIN><MODEL><PARAM id=\"level\"/></MODEL></SKIN>", CGUISubSkinLightWidget::kSourceText}};
    for (const auto& [source, kind] : foreign) {
        sub->SetSource(other.c_str(), CGUISubSkinLightWidget::kSourceFile, nullptr);
        Tovik::Tests::DispatchPendingMessages();
        Tovik::AppEngine::CSubSkinPersistentData value;
        value.SetSource(source.c_str(), kind);
        stored->SetValue(value);
        Tovik::Tests::DispatchPendingMessages();
        EXPECT_EQ(sub->GetSourceType(), CGUISubSkinLightWidget::kSourceFile) << source;
        EXPECT_STREQ(sub->GetFileSource(), inner.c_str()) << source;
    }

    // Without an id nothing is published.
    widget->UnloadSkin();
    ASSERT_TRUE(
        widget->LoadSkinText(Enclosing("persistent=\"true\" src=\"" + inner + "\"").c_str(), 1.0));
    EXPECT_EQ(widget->GetSkinData().GetModel().GetObjects().GetObject(".persistent_data"), nullptr);
}

// Pages inside pages as deep as sub-skins nest, each with a value of its own, the innermost
// holding a chain of groups as deep as a skin's groups may nest: saved in a document, every level
// comes back. Each page's state lies deeper in the document than its parent's, so its groups get
// the room left; taken whole, they passed what the document holds, and the save failed.
TEST_F(CSubSkin, NestedPagesWithDeepGroupsAreSavedWholeAndComeBack) {
    constexpr int kPages = 16;
    constexpr int kChain = Tovik::DataModel::kMaxGroupNesting;
    std::string chain = "<PARAM id=\"p\" max=\"100\" persistent=\"true\"/>";
    for (int k = 0; k < kChain; ++k)
        chain += "<GROUP id=\"g" + std::to_string(k) + "\" object_ids=\"" +
                 (k == 0 ? std::string("p") : "g" + std::to_string(k - 1)) +
                 "\" persistent=\"true\"/>";
    std::string below = WriteSkin("page-" + std::to_string(kPages) + ".xml",
                                  "<SKIN><MODEL>" + chain + "</MODEL></SKIN>");
    for (int page = kPages - 1; page >= 0; --page)
        below = WriteSkin("page-" + std::to_string(page) + ".xml",
                          "<SKIN><MODEL><PARAM id=\"v" + std::to_string(page) +
                              "\" max=\"100\" persistent=\"true\"/></MODEL><TIML_WIDGET "
                              "id=\"sub" +
                              std::to_string(page) + "\" persistent=\"true\" src=\"" + below +
                              "\"/></SKIN>");
    const std::string top = below;
    const auto v = [](int page) {
        return "v" + std::to_string(page);
    };
    ASSERT_TRUE(widget->LoadSkinFile(top.c_str(), 1.0));
    ASSERT_TRUE(Create());
    Tovik::Tests::DispatchPendingMessages();
    std::vector<Tovik::AppEngine::CGUISkinData*> pages = PageLevels();
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(kPages + 1));
    for (int page = 0; page < kPages; ++page) {
        ASSERT_NE(PageParam(*pages[page], v(page)), nullptr) << page;
        PageParam(*pages[page], v(page))->SetValue(10.0 + page);
    }
    ASSERT_NE(PageParam(*pages[kPages], "p"), nullptr);
    PageParam(*pages[kPages], "p")->SetValue(42.0);

    using Tovik::Serialization::CXmlBaseDataObject;
    using Tovik::Serialization::CXmlDataObject;
    for (const int mode : {CXmlBaseDataObject::kAttributeMode, CXmlBaseDataObject::kElementMode}) {
        const std::string stored = StoredState(mode);
        ASSERT_FALSE(stored.empty()) << mode;

        widget->UnloadSkin();
        ASSERT_TRUE(widget->LoadSkinFile(top.c_str(), 1.0));
        Tovik::Tests::DispatchPendingMessages();
        CXmlDataObject read("Preset", mode);
        ASSERT_TRUE(read.Parse(stored.c_str())) << mode;
        EXPECT_TRUE(widget->DeSerialize(read)) << mode;
        Tovik::Tests::DispatchPendingMessages();
        pages = PageLevels();
        ASSERT_EQ(pages.size(), static_cast<std::size_t>(kPages + 1)) << mode;
        for (int page = 0; page < kPages; ++page) {
            ASSERT_NE(PageParam(*pages[page], v(page)), nullptr) << mode << " " << page;
            EXPECT_EQ(PageParam(*pages[page], v(page))->GetValue(), 10.0 + page)
                << mode << " " << page;
        }
        ASSERT_NE(PageParam(*pages[kPages], "p"), nullptr) << mode;
        EXPECT_EQ(PageParam(*pages[kPages], "p")->GetValue(), 42.0) << mode;
    }
}

// Pages inside pages, each page's state held by a persistent group in its parent as well: the
// page's state is stored once, where the parent stores its own values, not again inside the
// group (which doubled it per level and passed what a document holds from twelve pages on), and
// every level comes back.
TEST_F(CSubSkin, NestedPagesHeldByGroupsAreStoredOnceAndComeBack) {
    constexpr int kPages = 13;
    std::string below = WriteSkin("held-" + std::to_string(kPages) + ".xml",
                                  "<SKIN><MODEL><PARAM id=\"p\" max=\"100\" "
                                  "persistent=\"true\"/></MODEL></SKIN>");
    for (int page = kPages - 1; page >= 0; --page) {
        const std::string id = std::to_string(page);
        below =
            WriteSkin("held-" + id + ".xml",
                      "<SKIN><MODEL><PARAM id=\"v" + id +
                          "\" max=\"100\" persistent=\"true\"/></MODEL><TIML_WIDGET id=\"sub" + id +
                          "\" persistent=\"true\" src=\"" + below + "\"/><MODEL><GROUP id=\"hold" +
                          id + "\" object_ids=\"sub" + id + ".persistent_data;v" + id +
                          "\" persistent=\"true\"/></MODEL></SKIN>");
    }
    const std::string top = below;
    widget->SetShowMessages(true);
    const bool loaded = widget->LoadSkinFile(top.c_str(), 1.0);
    std::string told;
    for (const auto& request : driver.Agent().TakeRequests())
        told += request.messageBox.text + "\n";
    ASSERT_TRUE(loaded) << told;
    ASSERT_TRUE(Create());
    Tovik::Tests::DispatchPendingMessages();
    std::vector<Tovik::AppEngine::CGUISkinData*> pages = PageLevels();
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(kPages + 1));
    for (int page = 0; page < kPages; ++page) {
        const std::string id = std::to_string(page);
        const Tovik::Runtime::IDynamicObject* holder =
            pages[page]->GetModel().GetObjects().GetObject(("hold" + id).c_str());
        ASSERT_NE(holder, nullptr) << page;
        const auto* hold =
            Tovik::DataModel::Persistence::GetConst<Tovik::DataModel::IObjectsGroup>(*holder);
        ASSERT_NE(hold, nullptr) << page;
        // The group holds the page's state: without it, nothing would be stored twice.
        ASSERT_NE(
            static_cast<const Tovik::DataModel::IConstObjectsGroup&>(*hold).GetObjects().GetObject(
                ("sub" + id + ".persistent_data").c_str()),
            nullptr)
            << page;
        ASSERT_NE(PageParam(*pages[page], "v" + id), nullptr) << page;
        PageParam(*pages[page], "v" + id)->SetValue(10.0 + page);
    }
    ASSERT_NE(PageParam(*pages[kPages], "p"), nullptr);
    PageParam(*pages[kPages], "p")->SetValue(42.0);

    using Tovik::Serialization::CXmlBaseDataObject;
    using Tovik::Serialization::CXmlDataObject;
    const std::string stored = StoredState();
    ASSERT_FALSE(stored.empty());
    std::size_t states = 0;
    for (std::size_t at = stored.find("srcType"); at != std::string::npos;
         at = stored.find("srcType", at + 1))
        ++states;
    EXPECT_EQ(states, static_cast<std::size_t>(kPages));

    widget->UnloadSkin();
    ASSERT_TRUE(widget->LoadSkinFile(top.c_str(), 1.0));
    Tovik::Tests::DispatchPendingMessages();
    CXmlDataObject read("Preset", CXmlBaseDataObject::kAttributeMode);
    ASSERT_TRUE(read.Parse(stored.c_str()));
    EXPECT_TRUE(widget->DeSerialize(read));
    Tovik::Tests::DispatchPendingMessages();
    pages = PageLevels();
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(kPages + 1));
    for (int page = 0; page < kPages; ++page) {
        const std::string id = "v" + std::to_string(page);
        ASSERT_NE(PageParam(*pages[page], id), nullptr) << page;
        EXPECT_EQ(PageParam(*pages[page], id)->GetValue(), 10.0 + page) << page;
    }
    ASSERT_NE(PageParam(*pages[kPages], "p"), nullptr);
    EXPECT_EQ(PageParam(*pages[kPages], "p")->GetValue(), 42.0);
}

// A sub-skin's load warnings reach the user as the enclosing skin's do (a box unless the
// element turns messages off). So does the refusal of a page nested past the cut, once: that page
// alone stays empty, and every page above it and the enclosing skin load, however many pages lie
// below it.
TEST_F(CSubSkin, ASubSkinsLoadWarningsAreTold) {
    constexpr int kCut = CGUISubSkinLightWidget::kMaxNesting;
    const auto boxes = [this] {
        std::vector<std::string> shown;
        for (const auto& request : driver.Agent().TakeRequests())
            shown.push_back(request.messageBox.caption + ": " + request.messageBox.text);
        return shown;
    };
    const auto file = [](const std::string& path) {
        return std::filesystem::path(path).filename().string();
    };
    const std::string warned = WriteSkin("warned.xml", "<SKIN><COLUMN scaling=\"-1\"/></SKIN>");
    const auto warning = [&](bool quiet) {
        return WriteSkin(std::string("warning-outer-") + (quiet ? "quiet" : "told") + ".xml",
                         Enclosing(std::string(quiet ? "show_messages=\"false\" " : "") + "src=\"" +
                                   warned + "\""));
    };
    // The enclosing skin and <pages> pages below it, each embedding the next, each page holding
    // <content> too.
    const auto page = [](const char* kind, int pages, int level) {
        return std::string(kind) + "-" + std::to_string(pages) + "-" + std::to_string(level) +
               ".xml";
    };
    const auto nested = [this, &page](const char* kind, int pages, const std::string& content) {
        std::string below = WriteSkin(page(kind, pages, pages),
                                      "<SKIN>" + content + "<TEXT value=\"end\"/></SKIN>");
        for (int level = pages - 1; level >= 0; --level)
            below = WriteSkin(page(kind, pages, level), "<SKIN>" + (level ? content : "") +
                                                            "<TIML_WIDGET src=\"" + below +
                                                            "\"/></SKIN>");
        return below;
    };
    const std::string refused =
        "Sub-skins nest at most " + std::to_string(kCut) + " levels deep, refused: ";
    // Fails the load of the page holding it, after the page's sub-skin loaded.
    const std::string failing = "<INVISIBLE_PARAM_KNOB param_id=\"missing\"/>";
    const struct {
        const char* label;
        std::string skin;
        std::size_t boxes;
        std::vector<std::string> told; // texts of the last box
        int pages;                     // sub-skins down the first of each skin
        int loaded;                    // of them
    } cases[] = {
        {"a warning",
         warning(false),
         1,
         {"TIML Warning: There were warnings while loading", file(warned)},
         1,
         1},
        {"a warning the element keeps quiet", warning(true), 0, {}, 1, 1},
        {"one page past the cut",
         nested("nested", kCut + 1, ""),
         1,
         {"TIML Loading Error", refused, page("nested", kCut + 1, kCut + 1)},
         kCut + 1,
         kCut},
        {"pages below the one past the cut",
         nested("nested", kCut + 4, ""),
         1,
         {"TIML Loading Error", refused, page("nested", kCut + 4, kCut + 1)},
         kCut + 1,
         kCut},
        // Each failed page is loaded and told once, not once more from its default source.
        {"pages that fail to load",
         nested("failing", 3, failing),
         3,
         {"TIML Loading Error", "missing", page("failing", 3, 1)},
         1,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(widget->LoadSkinFile(c.skin.c_str(), 1.0));
        ASSERT_TRUE(Create());
        Tovik::Tests::DispatchPendingMessages();
        const std::vector<std::string> shown = boxes();
        ASSERT_EQ(shown.size(), c.boxes);
        for (const std::string& text : c.told)
            EXPECT_NE(shown.back().find(text), std::string::npos) << text << "\n" << shown.back();
        int pages = 0;
        int loaded = 0;
        for (Tovik::AppEngine::CGUISkinData* data = &widget->GetSkinData(); data;) {
            CGUISubSkinLightWidget* sub = nullptr;
            for (Tovik::GUI::ILightWidget* light : data->GetLightWidgets())
                if (!sub)
                    sub = dynamic_cast<CGUISubSkinLightWidget*>(light);
            data = sub ? &sub->GetSkinData() : nullptr;
            pages += sub ? 1 : 0;
            loaded += sub && sub->IsLoaded() ? 1 : 0;
        }
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(loaded, c.loaded);
        widget->UnloadSkin();
    }
}

// Pages inside collection items as deep as sub-skins nest, one item per collection: each level
// loads its page once, for its one item. A collection's prototype item, which only declares what
// the items hold, loaded its page too, and with it every level below once more: the load took
// twice as long per level (a minute at the deepest).
TEST_F(CSubSkin, PagesInsideCollectionItemsLoadOncePerItemAtEveryLevel) {
    constexpr int kPages = CGUISubSkinLightWidget::kMaxNesting;
    std::string below = WriteSkin("item-page-" + std::to_string(kPages) + ".xml",
                                  "<SKIN><MODEL><PARAM id=\"deepest\" max=\"1\"/><REQUIRED_OBJECTS "
                                  "object_ids=\"deepest\"/></MODEL><TEXT value=\"end\"/></SKIN>");
    for (int page = kPages - 1; page >= 0; --page)
        below = WriteSkin("item-page-" + std::to_string(page) + ".xml",
                          "<SKIN><COLLECTION id=\"list\" count=\"1\"><TIML_WIDGET src=\"" + below +
                              "\"/></COLLECTION></SKIN>");
    ASSERT_TRUE(widget->LoadSkinFile(below.c_str(), 1.0));
    ASSERT_TRUE(Create());
    Tovik::Tests::DispatchPendingMessages();
    // Down through each level's one item to its page.
    Tovik::AppEngine::CGUISkinData* data = &widget->GetSkinData();
    for (int page = 0; page < kPages; ++page) {
        SCOPED_TRACE(page);
        auto* list = data->GetModel().GetObjects().GetTypedObject<Tovik::DataModel::ICollection>(
            "list", false);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetCount(), 1);
        auto* item = dynamic_cast<Tovik::AppEngine::CSkinUICollectionItem*>(list->GetItem(0));
        ASSERT_NE(item, nullptr);
        CGUISubSkinLightWidget* sub = nullptr;
        for (Tovik::GUI::ILightWidget* light : item->GetSkinData().GetLightWidgets())
            if (auto* found = dynamic_cast<CGUISubSkinLightWidget*>(light))
                sub = found;
        ASSERT_NE(sub, nullptr);
        ASSERT_TRUE(sub->IsSkinAlive());
        data = &sub->GetSkinData();
    }
    EXPECT_NE(data->GetModel().GetObjects().GetObject("deepest"), nullptr);
}

TEST_F(CSubSkin, MutatedStoredValuesNeverLoadTheEnclosingSkinIntoItself) {
    const std::string inner = WriteSkin("inner.xml", kInner);
    const std::string outer = WriteSkin("outer.xml", "");
    std::ofstream(outer) << Enclosing("id=\"sub\" persistent=\"true\" src=\"" + inner + "\"");
    ASSERT_TRUE(widget->LoadSkinFile(outer.c_str(), 1.0));
    ASSERT_TRUE(Create());
    auto* stored =
        widget->GetSkinData()
            .GetModel()
            .GetObjects()
            .GetTypedObject<Tovik::DataModel::ICaptureCustomProperty>("sub.persistent_data", false);
    ASSERT_NE(stored, nullptr);
    CGUISubSkinLightWidget* sub = SubSkin();
    ASSERT_NE(sub, nullptr);
    sub->SetShowMessages(false);
    Tovik::AppEngine::CSubSkinPersistentData self;
    self.SetSource(outer.c_str(), 0);
    Tovik::Testing::ForEachMutatedRecord(
        self, "SubSkin", 2, Tovik::Testing::CFuzzBudget(200),
        [&](const Tovik::Serialization::IReadDataStream& record, const std::string& text) {
            Tovik::AppEngine::CSubSkinPersistentData value;
            value.DeSerialize(record);
            stored->SetValue(value);
            Tovik::Tests::DispatchPendingMessages();
            // The enclosing document never loads inside itself: its sub-skin would be there again.
            for (Tovik::GUI::ILightWidget* light : sub->GetSkinData().GetLightWidgets())
                EXPECT_EQ(dynamic_cast<CGUISubSkinLightWidget*>(light), nullptr) << text;
        });
}

} // namespace
