/*
 * Loads small skins with text, tooltip and font elements and checks the widgets, tooltip windows
 * and font uses that come out of them. The fixture writes into a folder, loads through its own
 * factory and collects the results in its skin data, where the tests look them up by type. Font
 * uses are counted across skins, so those tests follow the count through loading and unloading,
 * and the last one sets up a second complete skin beside the fixture's. Logged errors build up in
 * the shared log, which has to be cleared before a later load is judged by it.
 */
#include "../../platform/win/FontTestSupport.h"
#include "SkinElementsFixture.h"
#include "appengine/skinui/elements/SkinFontFiles.h"
#include "datamodel/controls/StringViewer.h"
#include "datamodel/guiwidgets/GUIStringViewers.h"
#include "datamodel/guiwidgets/GUISysEditBoxes.h"
#include "graphics/widgets/TextLightWidget.h"
#include "gui/controls/Tooltip.h"
#include "win/Gdi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace Tovik::DataModel::GUIWidgets;
using Tovik::AppEngine::GetSkinFontFileUses;
using Tovik::GUI::LightWidgets::CTextLightWidget;
using Tovik::GUI::Widgets::CTooltipBase;

class TextElements : public SkinUITest::CSkinElementsFixture {};

// The elements that show or edit text by string_id refer to this one string, so a write through
// one of them can be seen through another.
const std::string kModel = "<MODEL><STRING id='name' default='hello'/></MODEL>";

TEST_F(TextElements, TextsShowTheirStringOrTheirValue) {
    // A bound string wins over the value attribute. A TEXT that is not bound to a string becomes a
    // plain text light widget instead of a viewer, which is why one viewer and two plain texts are
    // expected.
    ASSERT_TRUE(LoadFile("<SKIN>" + kModel +
                         "<TEXT string_id='name' value='ignored'/>"
                         "<TEXT string_id='' value='fixed'/><TEXT/>"
                         "<TEXT_FIELD string_id='name'/><TEXT_EDIT_BOX string_id='name'/></SKIN>"))
        << testing::PrintToString(Errors());
    const auto viewers = Widgets<CGUIStringViewer>();
    ASSERT_EQ(viewers.size(), 1u);
    EXPECT_STREQ(viewers[0]->GetViewer().GetValue(), "hello");
    // The plain viewer lets the mouse through, while the editable one below must receive it.
    EXPECT_FALSE(viewers[0]->IsMouseSensitive());
    const auto texts = Widgets<CTextLightWidget>();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_STREQ(texts[0]->GetText().GetValue(), "fixed");
    EXPECT_STREQ(texts[1]->GetText().GetValue(), "");
    const auto fields = Widgets<CGUIStringEditableViewer>();
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_TRUE(fields[0]->IsMouseSensitive());
    // The field and the edit box write the string the viewer shows.
    fields[0]->GetControl().SetValue("field");
    EXPECT_STREQ(viewers[0]->GetViewer().GetValue(), "field");
    // The edit box is a native widget, so it is found in a different list from the light widgets
    // above.
    const auto boxes = data.NativeWidgets<CGUISysStringEditBox>();
    ASSERT_EQ(boxes.size(), 1u);
    boxes[0]->GetStringControl().SetValue("box");
    EXPECT_STREQ(viewers[0]->GetViewer().GetValue(), "box");
}

TEST_F(TextElements, TooltipsJoinTheContainersTooltipUnlessNotShared) {
    // Four TOOLTIP elements make three windows: the second joins the window of the first, while
    // 'own' and 'other' each get one.
    ASSERT_TRUE(
        LoadFile("<SKIN>" + kModel +
                 "<TEXT value='a'><TOOLTIP text='first' tip_style='balloon'/>"
                 "<TOOLTIP string_id='name'/><TOOLTIP text='own' shared='0'/></TEXT>"
                 "<TEXT value='b'><TOOLTIP text='other' tip_style='BALLOON' shared='false'/>"
                 "</TEXT>"
                 "</SKIN>"))
        << testing::PrintToString(Errors());
    const auto tooltips = data.Windows<CTooltipBase>();
    ASSERT_EQ(tooltips.size(), 3u);
    EXPECT_EQ(tooltips[0]->GetStyle(), CTooltipBase::kBalloon);
    // The joined tooltips still cover a single area, that of their text, and the separate windows
    // below have none.
    EXPECT_EQ(tooltips[0]->GetAreasCount(), 1u);
    EXPECT_EQ(tooltips[1]->GetAreasCount(), 0u);
    // The style word compares exactly.
    EXPECT_EQ(tooltips[2]->GetAreasCount(), 0u);
    EXPECT_EQ(tooltips[2]->GetStyle(), CTooltipBase::kStandard);
}

TEST_F(TextElements, AFontThatCannotLoadIsAnErrorUnlessIgnored) {
    const std::string missing = (folder / "missing.ttf").string();
    // The relative file name is resolved against the folder, as the full path in the message
    // shows. Loading goes on after the first error, so both faulty elements are reported before
    // the final one.
    EXPECT_FALSE(LoadFile("<SKIN><LOAD_FONT file='missing.ttf'/><LOAD_FONT/></SKIN>"));
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Could not load font " + missing,
                                                  "Cannot load font. \"file\" attribute missing.",
                                                  "Fatal error: skin loading failed"}));
    data.Unload();
    EXPECT_EQ(GetSkinFontFileUses(missing.c_str()), 0);

    // Without this the errors of the first load would still be in the log and the check for none
    // would fail.
    log.Clear();
    EXPECT_TRUE(LoadFile("<SKIN><LOAD_FONT file='missing.ttf' ignore_missing='true'/></SKIN>"));
    EXPECT_TRUE(Errors().empty());
    // Listed all the same: the skin gives its use back when it unloads.
    EXPECT_EQ(GetSkinFontFileUses(missing.c_str()), 1);
    data.Unload();
    EXPECT_EQ(GetSkinFontFileUses(missing.c_str()), 0);
}

// Two skins load the same font file; the one unloaded first leaves the family to the other.
TEST_F(TextElements, AFontFileStaysWhileAnySkinUsesIt) {
    if (!std::getenv("FONTCONFIG_FILE"))
        GTEST_SKIP() << "run through CTest, which pins the font configuration";
    const std::filesystem::path source = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    ASSERT_TRUE(std::filesystem::exists(source));
    const std::filesystem::path copy = folder / "serif.ttf";
    // The skins name the font without a path, so a copy has to lie in the folder they are loaded
    // from.
    std::filesystem::copy_file(source, copy);
    // Asks for the family by name and returns the one really chosen. When the family is not
    // available another font is substituted, so the name tells whether the file is loaded.
    const auto family = [] {
        Tovik::Platform::Win::HFONT font = FontTest::MakeFont(-14, "DejaVu Serif");
        const std::string name = FontTest::FamilyOf(font);
        Tovik::Platform::Win::DeleteObject(font);
        return name;
    };
    const std::string skin = "<SKIN><LOAD_FONT file='serif.ttf'/><LOAD_FONT file='serif.ttf'/>"
                             "</SKIN>";

    // The second skin has its own host, data, parser and factory, and shares only the log, the
    // invoker and the resources with the fixture's skin.
    SkinUITest::CTestSkinWidget otherHost;
    SkinUITest::CRecordingSkinData other{nullptr, &modelInvoker, nullptr, &log};
    otherHost.data = &other;
    Tovik::AppEngine::CSkinParser otherParser{&log};
    Tovik::AppEngine::CSkinUIFactory otherFactory(&log, &otherParser, &otherHost, &resources,
                                                  nullptr);

    ASSERT_TRUE(LoadFile(skin));
    EXPECT_EQ(family(), "DejaVu Serif");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the factory reads it.
    std::ofstream(folder / "other.txt") << skin;
    ASSERT_TRUE(otherFactory.LoadFromFile((folder / "other.txt").c_str(), nullptr));
    otherFactory.ResetState();
    // Each LOAD_FONT counts as a use, even for the same file: two elements in each of two skins
    // make 4. Unloading the first skin gives back its 2, and the other 2 keep the family
    // available.
    EXPECT_EQ(GetSkinFontFileUses(copy.c_str()), 4);

    data.Unload();
    EXPECT_EQ(GetSkinFontFileUses(copy.c_str()), 2);
    EXPECT_EQ(family(), "DejaVu Serif");
    other.Unload();
    EXPECT_EQ(GetSkinFontFileUses(copy.c_str()), 0);
    EXPECT_NE(family(), "DejaVu Serif");
}

} // namespace
