/*
 * Checks how the skin element handler turns style attributes into a font, a colour and a root
 * auto-size. Some tests set an inherited state with Inherit, apply attributes to a copied style
 * record and read the result from that record. Others push styles inside scopes and check what an
 * inner element takes over and what comes back once its scope closes. Zoom stays in the fixture's
 * data and the state in the handler, so both carry over between steps of one test.
 */
#include "HandlerFixture.h"
#include "graphics/drawing/Font.h"
#include "layout/GroupLayoutCell.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using SkinUITest::Attrs;

using Tovik::AppEngine::CSkinUIElementsHandler;

class ElementStyle : public SkinUITest::CHandlerFixture {
protected:
    // The inherited style: a font of that size in that mode.
    void Inherit(int size, int mode = 1) {
        CSkinUIElementsHandler::CHandlerState state;
        state.style.font.GetDescription().SetSize(size, mode);
        // The mode goes into the font description and into the record, because the tests read each
        // one separately and expect the two to agree.
        state.style.sizeMode = mode;
        handler->SetCurrentState(state);
    }
    int SizeAfter(const char* name, const char* text) {
        CSkinUIElementsHandler::CStyleRecord record = handler->GetCurrentStyle();
        handler->ApplyFontAttributes(record, Attrs({{name, text}}));
        return record.font.GetDescription().GetSize();
    }
};

TEST_F(ElementStyle, FontSizesAreScaledRelativeOrPercentagesAndStayBounded) {
    struct SCase {
        const char* name;
        const char* text;
        double scale;
        int inherited;
        int expected;
    };
    // "12" at scale 1.25 gives 15, and a height of "9" at 1.5 is 13.5 and becomes 14. "33%" of 10
    // is 3.3 and ends as 3; "-20" from 12 would be -8 and stops at 0. Results that are too large
    // stop at 2048, and a text without a number keeps the inherited size.
    const SCase cases[] = {
        {"font_size", "12", 1.25, 10, 15},
        {"font_size", "+3", 1.5, 10, 15}, // 4.5 rounds away from zero
        {"font_size", "-2", 1.0, 12, 10},
        {"font_size", "150%", 1.0, 10, 15},
        {"font_size", "33%", 1.0, 10, 3},
        {"font_size", "-20", 1.0, 12, 0},
        {"font_size", "-50%", 1.0, 100, 50}, // a sign makes it relative, even with "%"
        {"font_height", "9", 1.5, 10, 14},
        {"font_size", "size", 1.0, 10, 10},
        {"font_size", "", 1.0, 10, 10},
        {"font_size", "999999999999", 1.0, 10, 2048},
        {"font_size", "+999999999999", 1.0, 10, 2048},
        {"font_size", "100000%", 1.0, 2000, 2048},
    };
    for (const SCase& c : cases) {
        data.SetZoom(c.scale);
        Inherit(c.inherited);
        EXPECT_EQ(SizeAfter(c.name, c.text), c.expected) << c.name << "=" << c.text;
    }
    // A font size that is not an integer leaves the place to the height.
    Inherit(10);
    // The last row of the table left the zoom at 1.0, so the height of 7 arrives unscaled. A row
    // with another scale added at the end would change the figure expected here.
    CSkinUIElementsHandler::CStyleRecord record = handler->GetCurrentStyle();
    handler->ApplyFontAttributes(record, Attrs({{"font_size", "big"}, {"font_height", "7"}}));
    EXPECT_EQ(record.font.GetDescription().GetSize(), 7);
    EXPECT_TRUE(Messages(1).empty());
}

// A plain size does not depend on the inherited one, so changing from mode 1 to "cell", mode 0, is
// quiet. A percentage is computed from a number measured in the other mode, which is why it warns.
TEST_F(ElementStyle, MixingSizeModesWarnsOnlyForRelativeSizes) {
    Inherit(10, 1);
    CSkinUIElementsHandler::CStyleRecord record = handler->GetCurrentStyle();
    handler->ApplyFontAttributes(record, Attrs({{"font_size_mode", "cell"}, {"font_size", "12"}}));
    EXPECT_EQ(record.sizeMode, 0);
    EXPECT_EQ(record.font.GetDescription().GetSizeMode(), 0);
    EXPECT_TRUE(Messages(1).empty());

    // A fresh record brings back mode 1. The old one is already in mode 0, so "cell" would no
    // longer be a change.
    record = handler->GetCurrentStyle();
    handler->ApplyFontAttributes(record,
                                 Attrs({{"font_size_mode", "cell"}, {"font_size", "120%"}}));
    EXPECT_EQ(record.font.GetDescription().GetSize(), 12);
    EXPECT_EQ(Messages(1),
              (std::vector<std::string>{
                  " font_size=120%: mixing font size modes may result in unexpected font size"}));
}

TEST_F(ElementStyle, KeywordsChangeTheFontAndOtherTextsLeaveIt) {
    Inherit(10);
    CSkinUIElementsHandler::CStyleRecord record = handler->GetCurrentStyle();
    handler->ApplyFontAttributes(record, Attrs({{"font_face", "DejaVu Serif"},
                                                {"font_weight", "bold"},
                                                {"font_style", "italic"},
                                                {"text_decoration", "underline"},
                                                {"font_quality", "no_anti_alias"}}));
    // This reference is read again after the second call below, so the record has to change its
    // description in place and must not be reassigned in between.
    const Tovik::Graphics::IFontDescription& bold = record.font.GetDescription();
    EXPECT_STREQ(bold.GetFaceName(), "DejaVu Serif");
    EXPECT_EQ(bold.GetWeight(), 700);
    EXPECT_TRUE(bold.IsItalic());
    EXPECT_TRUE(bold.IsUnderline());
    EXPECT_EQ(bold.GetAntialiasing(), 3);

    // "none" and "cleartype" are known keywords and take effect. The empty face, "oblique" and the
    // capitalised "Normal" and "Cell" match nothing, so face, weight, italic and mode 1 stay as
    // they were.
    handler->ApplyFontAttributes(record, Attrs({{"font_face", ""},
                                                {"font_weight", "Normal"},
                                                {"font_style", "oblique"},
                                                {"text_decoration", "none"},
                                                {"font_quality", "cleartype"},
                                                {"font_size_mode", "Cell"}}));
    EXPECT_STREQ(bold.GetFaceName(), "DejaVu Serif");
    EXPECT_EQ(bold.GetWeight(), 700);
    EXPECT_TRUE(bold.IsItalic());
    EXPECT_FALSE(bold.IsUnderline());
    EXPECT_EQ(bold.GetAntialiasing(), 2);
    EXPECT_EQ(record.sizeMode, 1);
}

TEST_F(ElementStyle, NestedElementsInheritTheirParentsStyleAndTheRootStartsFromTheSystem) {
    data.SetZoom(2.0);
    const int systemSize = Tovik::Graphics::GetDefaultFontDescription().GetSize();
    Inherit(50);
    // Each push gets a scope of its own, so closing that scope brings back the style from before
    // the push.
    handler->OpenScope();
    ASSERT_TRUE(handler->PushElementStyle(Attrs({{"text_color", "#102030"}}), true));
    // The root ignores the inherited 50: a system size of 12 at zoom 2.0 would give 24, and the
    // inner scaling of 1.5 then makes it 36.
    EXPECT_EQ(handler->GetCurrentStyle().font.GetDescription().GetSize(), systemSize * 2);
    EXPECT_EQ(handler->GetCurrentColor(), 0x302010u);

    handler->OpenScope();
    ASSERT_TRUE(handler->PushElementStyle(
        Attrs({{"scaling", "1.5"}, {"font_weight", "bold"}, {"text_color", "red"}}), false));
    const Tovik::Graphics::IFontDescription& inner =
        handler->GetCurrentStyle().font.GetDescription();
    EXPECT_EQ(inner.GetSize(), static_cast<int>(systemSize * 2 * 1.5 + 0.5));
    EXPECT_EQ(inner.GetWeight(), 700);
    EXPECT_EQ(handler->GetCurrentColor(), 0x302010u);

    // A captured state carries the style on.
    const CSkinUIElementsHandler::CHandlerState captured = handler->CaptureCurrentState();
    EXPECT_EQ(captured.style.font.GetDescription().GetWeight(), 700);
    handler->CloseScope();
    EXPECT_EQ(handler->GetCurrentStyle().font.GetDescription().GetWeight(), 400);
    handler->CloseScope();
    EXPECT_EQ(handler->GetCurrentStyle().font.GetDescription().GetSize(), 50);
}

TEST_F(ElementStyle, TextColorIsReadAsEveryOtherColour) {
    // The colour reader's rule: the hexadecimal digits after a leading "#" (as many as there
    // are), and a text without "#" keeps the inherited colour.
    const struct {
        const char* text;
        // Red sits in the lowest byte, so "#FF8000" becomes 0x0080FF. "#abc" is read as the number
        // 0x000ABC, not as doubled digits: red 00, green 0A, blue BC.
        CSkinUIElementsHandler::Color expected;
    } cases[] = {{"#FF8000", 0x0080FFu},
                 {"#ff8000", 0x0080FFu},
                 {"#abc", 0xBC0A00u},
                 {"808080", 0x302010u},
                 {"", 0x302010u}};
    for (const auto& c : cases) {
        handler->OpenScope();
        ASSERT_TRUE(handler->PushElementStyle(Attrs({{"text_color", "#102030"}}), false));
        handler->OpenScope();
        ASSERT_TRUE(handler->PushElementStyle(Attrs({{"text_color", c.text}}), false));
        EXPECT_EQ(handler->GetCurrentColor(), c.expected) << c.text;
        handler->CloseScope();
        handler->CloseScope();
    }
}

TEST_F(ElementStyle, StatesCarryTheRootAutoSize) {
    Tovik::Layout::CGroupLayoutCell root(10, 10, 0, 0, 0, 0);
    CSkinUIElementsHandler::CHandlerState state;
    state.rootLayoutParent = &root;
    state.rootAutoWidth = true;
    state.rootAutoHeight = false;
    handler->SetCurrentState(state);
    EXPECT_TRUE(root.IsAutoWidth());
    EXPECT_FALSE(root.IsAutoHeight());
    // The flag is changed on the cell, behind the handler's back, so the capture has to read it
    // from the cell and not from the state set earlier.
    root.SetAutoHeight(true);
    const CSkinUIElementsHandler::CHandlerState captured = handler->CaptureCurrentState();
    EXPECT_TRUE(captured.rootAutoHeight);
    EXPECT_EQ(captured.rootLayoutParent, &root);
}

TEST_F(ElementStyle, TheTooltipFontIsAskedOnceAndKept) {
    const Tovik::Graphics::IFont& font = handler->GetDefaultTooltipFont();
    EXPECT_GT(font.GetDescription().GetSize(), 0);
    // Comparing addresses shows that the second call hands out the same font object, not an equal
    // one.
    EXPECT_EQ(&handler->GetDefaultTooltipFont(), &font);
}

TEST_F(ElementStyle, TheDefaultTextColourIsTheSystemWindowText) {
    EXPECT_EQ(handler->GetCurrentColor(), CSkinUIElementsHandler::GetSystemTextColor());
}

} // namespace
