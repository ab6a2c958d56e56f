// The wah's editor as a person sees it: opened through the effect GUI in a fixed scene, captured
// through the window system's painting at zoom 1, 1.5 and 2, and compared with the reference images
// kept in tests/data/editor. Text is left out of the pixel comparison and compared through its
// laid-out boxes and strings, so that a change of the font rasteriser fails nothing that matters.
//
// When the editor's look is meant to change, new references are written by running this test
// with TOVIK_UPDATE_EDITOR_REFERENCES=1 (see the README); a failure writes the rendered image, a
// difference image and the rendered text record into the build tree and names them.

#include "WahEditorHost.h"

#include "datamodel/guiwidgets/GUIParamTextControl.h"
#include "datamodel/guiwidgets/GUIParamTextWidget.h"
#include "datamodel/guiwidgets/GUIRuler.h"
#include "datamodel/guiwidgets/GUIStringViewers.h"
#include "graphics/widgets/TextLightWidget.h"
#include "gui/lightwidgets/LightWidget.h"
#include "support/MaskedImageCompare.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace WahLook = WahEditorTest;
using Tovik::Audio::Plugin::CAudioPluginSkinGUI;
namespace LookWidgets = Tovik::DataModel::GUIWidgets;
namespace LookWin = Tovik::Platform::Win;

// The comparison's terms: text boxes grown by this much, and at a scale that is not whole a band
// this wide along every widget's edges, are left out; a compared pixel fails when a channel
// differs by more than the large tolerance, the image when more than the share of its compared
// pixels differ by more than the small one; a text's box may move by the slack.
constexpr int kLookTextMargin = 2;
constexpr int kLookEdgeBand = 2;
constexpr int kLookSmallTolerance = 2;
constexpr int kLookLargeTolerance = 32;
constexpr double kLookShareOverSmall = 0.001;
constexpr int kLookTextSlack = 1;
// Silent blocks the host renders before the capture (at 48 kHz): the published curves and the
// pedal position are those of the default state.
constexpr int kLookSilentBlocks = 16;
// Long enough for every proxy tick and meter fall to come to rest.
constexpr long long kLookSettleMs = 2000;
// "Position", the pedal, as the host numbers the wah's parameters.
constexpr std::size_t kLookPedalPosition = 3;

// What a capture of the editor holds: its pixels, its texts as laid out, and the boxes of its
// visible widgets (the shapes whose edges a scale that is not whole may place differently).
struct SWahLookCapture {
    LookWin::CImage image;
    std::vector<SLaidOutText> texts;
    std::vector<SMaskedImageBox> shapes;
};

// The widgets that show: a hidden or fully transparent widget (the preset's "modified" mark
// while nothing is modified) draws nothing, and its place is compared by its pixels.
void CollectVisibleLookWidgets(Tovik::GUI::ILightWidget& root,
                               std::vector<Tovik::GUI::ILightWidget*>& out) {
    if (!root.IsVisible() || root.GetOpacity() <= 0.0f)
        return;
    out.push_back(&root);
    std::unique_ptr<Tovik::Containers::IIterator<Tovik::GUI::ILightWidget>> it(
        root.CreateChildrenIterator());
    for (it->First(); !it->IsEnd(); it->Next())
        CollectVisibleLookWidgets(*it->GetCurrent(), out);
}

SMaskedImageBox LookBoxOf(Tovik::GUI::ILightWidget& widget) {
    const auto at = widget.GetPositionInHost();
    const auto size = widget.GetSize();
    const double x = static_cast<double>(at.x);
    const double y = static_cast<double>(at.y);
    return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)),
            static_cast<int>(std::ceil(x + static_cast<double>(size.width))),
            static_cast<int>(std::ceil(y + static_cast<double>(size.height)))};
}

std::string JoinLookLabels(const std::vector<std::string>& labels) {
    std::string joined;
    for (const std::string& label : labels)
        joined += (joined.empty() ? "" : " | ") + label;
    return joined;
}

// The string a widget that draws text shows, or empty for a widget that draws none.
std::optional<std::string> LookTextOf(Tovik::GUI::ILightWidget& widget) {
    if (auto* text = dynamic_cast<Tovik::GUI::LightWidgets::CTextLightWidget*>(&widget))
        return std::string(text->GetText().GetValue());
    if (auto* value = dynamic_cast<LookWidgets::CGUIParamTextWidget*>(&widget))
        return std::string(value->GetViewer().GetValue());
    if (auto* value = dynamic_cast<LookWidgets::CGUIParamTextControl*>(&widget))
        return std::string(value->GetViewer().GetValue());
    if (auto* name = dynamic_cast<LookWidgets::CGUIStringViewer*>(&widget))
        return std::string(name->GetViewer().GetValue());
    if (auto* scale = dynamic_cast<LookWidgets::CGUICurveRuler*>(&widget))
        return JoinLookLabels(scale->GetRulerGraphics().GetDrawnLabels());
    if (auto* ruler = dynamic_cast<LookWidgets::CGUIRuler*>(&widget))
        return JoinLookLabels(ruler->GetRulerGraphics().GetDrawnLabels());
    return std::nullopt;
}

// A native control's caption, or a drop-down list's chosen entry.
std::string LookNativeText(LookWin::HWND child) {
    char text[256] = {};
    LookWin::GetWindowTextA(child, text, sizeof text);
    char className[32] = {};
    LookWin::GetClassNameA(child, className, sizeof className);
    if (text[0] == 0 && std::string(className) == "ComboBox") {
        const auto chosen = LookWin::SendMessageW(child, LookWin::CB_GETCURSEL, 0, 0);
        const auto length = LookWin::SendMessageW(child, LookWin::CB_GETLBTEXTLEN,
                                                  static_cast<LookWin::WPARAM>(chosen), 0);
        if (chosen >= 0 && length > 0 && length < 256) {
            std::u16string entry(static_cast<std::size_t>(length) + 1, u'\0');
            LookWin::SendMessageW(child, LookWin::CB_GETLBTEXT,
                                  static_cast<LookWin::WPARAM>(chosen),
                                  reinterpret_cast<LookWin::LPARAM>(entry.data()));
            std::string ascii;
            for (char16_t c : entry)
                if (c != 0)
                    ascii.push_back(static_cast<char>(c));
            return ascii;
        }
    }
    return text;
}

std::filesystem::path LookOutputFolder() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::current_path() : executable.parent_path()) / "wah-editor-look";
}

bool LookUpdateRequested() {
    const char* update = std::getenv("TOVIK_UPDATE_EDITOR_REFERENCES");
    return update != nullptr && *update != 0 && std::string(update) != "0";
}

bool WriteLookRecord(const std::filesystem::path& path, const std::vector<SLaidOutText>& texts) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << FormatLaidOutTexts(texts);
    return static_cast<bool>(file);
}

// The pixels left out: every text's box (the rendered ones and the reference's) grown by the
// margin, and at a scale that is not whole the band along every shape's edges.
CImageMask LookMaskOf(const SWahLookCapture& capture, const std::vector<SLaidOutText>& reference,
                      bool wholeScale) {
    CImageMask mask(capture.image.Width(), capture.image.Height());
    for (const auto* texts : {&capture.texts, &reference})
        for (const SLaidOutText& text : *texts)
            mask.LeaveOut(text.box, kLookTextMargin);
    if (!wholeScale)
        for (const SMaskedImageBox& shape : capture.shapes)
            mask.LeaveOutEdges(shape, kLookEdgeBand);
    return mask;
}

// Compares the capture with the reference of that name in $TOVIK_TEST_DATA/editor (or writes
// it there when an update is asked); a failure writes the rendered image, the difference image
// and the rendered record into the build tree and names them.
void CheckLookAgainstReference(const SWahLookCapture& capture, const std::string& name,
                               bool wholeScale) {
    const char* data = std::getenv("TOVIK_TEST_DATA");
    ASSERT_TRUE(data != nullptr && *data != 0) << "TOVIK_TEST_DATA is not set";
    const std::filesystem::path references = std::filesystem::path(data) / "editor";
    const std::filesystem::path referenceImage = references / (name + ".png");
    const std::filesystem::path referenceRecord = references / (name + ".texts");
    if (LookUpdateRequested()) {
        std::filesystem::create_directories(references);
        ASSERT_TRUE(capture.image.SavePng(referenceImage.string())) << referenceImage;
        ASSERT_TRUE(WriteLookRecord(referenceRecord, capture.texts)) << referenceRecord;
        std::cout << "wrote " << referenceImage.string() << " and " << referenceRecord.string()
                  << "\n";
        return;
    }

    std::vector<std::string> problems;
    const std::optional<std::vector<SLaidOutText>> referenceTexts =
        ReadLaidOutTexts(referenceRecord.string());
    const CImageMask mask =
        LookMaskOf(capture, referenceTexts.value_or(std::vector<SLaidOutText>()), wholeScale);
    const std::optional<LookWin::CImage> reference = ReadPngImage(referenceImage.string());
    LookWin::CImage referencePixels;
    if (!reference) {
        problems.push_back("no reference image " + referenceImage.string());
    } else {
        referencePixels = *reference;
        const SMaskedImageDifference difference = CompareMaskedImages(
            capture.image, referencePixels, mask, kLookSmallTolerance, kLookLargeTolerance);
        if (!difference.Passes(kLookShareOverSmall))
            problems.push_back("pixels differ: " +
                               (difference.sameSize
                                    ? std::to_string(difference.overSmall) + " of " +
                                          std::to_string(difference.compared) + " compared over " +
                                          std::to_string(kLookSmallTolerance) + ", " +
                                          std::to_string(difference.overLarge) + " over " +
                                          std::to_string(kLookLargeTolerance) + " (largest " +
                                          std::to_string(difference.largest) + ")"
                                    : std::string("the sizes differ")));
    }
    if (!referenceTexts)
        problems.push_back("no reference text record " + referenceRecord.string());
    else
        for (const std::string& mismatch :
             LaidOutTextMismatches(capture.texts, *referenceTexts, kLookTextSlack))
            problems.push_back(mismatch);
    for (const SLaidOutText& text : capture.texts)
        if (!text.text.empty() && !BoxHoldsInk(capture.image, text.box))
            problems.push_back("blank: " + FormatLaidOutTexts({text}));
    if (problems.empty())
        return;

    const std::filesystem::path folder = LookOutputFolder();
    std::filesystem::create_directories(folder);
    const std::filesystem::path rendered = folder / (name + ".png");
    const std::filesystem::path difference = folder / (name + "-difference.png");
    const std::filesystem::path record = folder / (name + ".texts");
    capture.image.SavePng(rendered.string());
    MaskedDifferenceImage(capture.image, referencePixels, mask, kLookSmallTolerance)
        .SavePng(difference.string());
    WriteLookRecord(record, capture.texts);
    std::string message = "the editor at " + name + " differs from its reference:\n";
    for (const std::string& problem : problems)
        message += "  " + problem + (problem.ends_with('\n') ? "" : "\n");
    ADD_FAILURE() << message << "rendered: " << rendered.string()
                  << "\ndifference: " << difference.string() << "\ntexts: " << record.string()
                  << "\n(TOVIK_UPDATE_EDITOR_REFERENCES=1 writes new references when the look is "
                     "meant to change)";
}

class WahEditorLook : public WahLook::CWahEditorTest {
protected:
    // The fixed scene: the mouse away from the editor, a new instance's view open, silent
    // blocks rendered, the proxies' ticks run to rest and no focus.
    void OpenLookScene(WahLook::CWahInstance& wah) {
        driver.MoveToScreen({1900, 1060});
        ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
        ASSERT_NE(wah.render, nullptr);
        wah.Render(kLookSilentBlocks, 0.0);
        SettleLook();
    }
    void SettleLook() {
        driver.RunFor(kLookSettleMs);
        LookWin::SetFocus(nullptr);
        driver.Pump();
    }

    // The skin widget's client area, after the pending paints of its whole tree.
    SWahLookCapture CaptureLook(CAudioPluginSkinGUI& editor) {
        SWahLookCapture capture;
        const LookWin::HWND skin = editor.GetSkinWidget().GetHandle();
        capture.image = driver.CaptureWindow(skin);
        std::vector<Tovik::GUI::ILightWidget*> widgets;
        if (Tovik::GUI::ILightWidget* root = editor.GetSkinWidget().GetLightWidget())
            CollectVisibleLookWidgets(*root, widgets);
        for (Tovik::GUI::ILightWidget* widget : widgets) {
            const SMaskedImageBox box = LookBoxOf(*widget);
            capture.shapes.push_back(box);
            if (std::optional<std::string> text = LookTextOf(*widget); text && !text->empty())
                capture.texts.push_back({box, *text});
        }
        for (LookWin::HWND child = LookWin::GetWindow(skin, LookWin::GW_CHILD); child;
             child = LookWin::GetWindow(child, LookWin::GW_HWNDNEXT)) {
            if (!LookWin::IsWindowVisible(child))
                continue;
            LookWin::RECT rect{};
            LookWin::GetWindowRect(child, &rect);
            LookWin::POINT corner{rect.left, rect.top};
            LookWin::ScreenToClient(skin, &corner);
            const SMaskedImageBox box{corner.x, corner.y, corner.x + rect.right - rect.left,
                                      corner.y + rect.bottom - rect.top};
            capture.shapes.push_back(box);
            if (std::string text = LookNativeText(child); !text.empty())
                capture.texts.push_back({box, text});
        }
        return capture;
    }
};

TEST_F(WahEditorLook, TheEditorAtZoom1And15MatchesItsReferences) {
    WahLook::CWahInstance wah;
    OpenLookScene(wah);
    CAudioPluginSkinGUI& editor = *wah.Editor();
    const SWahLookCapture zoom1 = CaptureLook(editor);
    EXPECT_EQ(zoom1.image.Width(), 800);
    EXPECT_EQ(zoom1.image.Height(), 600);
    EXPECT_FALSE(zoom1.texts.empty());
    CheckLookAgainstReference(zoom1, "default-skin-zoom1", true);

    editor.SetZoomPercent(150);
    SettleLook();
    const SWahLookCapture zoom15 = CaptureLook(editor);
    EXPECT_EQ(zoom15.image.Width(), 1200);
    EXPECT_EQ(zoom15.image.Height(), 900);
    EXPECT_EQ(zoom15.texts.size(), zoom1.texts.size());
    CheckLookAgainstReference(zoom15, "default-skin-zoom1.5", false);
}

// At zoom 2 the host's window grows to the view the editor asks for, and the editor shows whole;
// the pedal stands at 60 %, so that its meter's bar shows, set as a user's edit that marks the
// preset modified.
TEST_F(WahEditorLook, TheEditorAtZoom2WithThePedalRaisedMatchesItsReference) {
    WahLook::CWahInstance wah;
    ASSERT_EQ(wah.Parameters().SetParameterNormalizedValue(
                  wah.ParameterIDs().at(kLookPedalPosition).c_str(), 0.6),
              AAX_SUCCESS);
    OpenLookScene(wah);
    CAudioPluginSkinGUI& editor = *wah.Editor();
    editor.SetModified(true);
    editor.SetZoomPercent(200);
    SettleLook();
    ASSERT_FALSE(wah.Container()->Sizes().empty());
    const AAX_Point asked = wah.Container()->Sizes().back();
    EXPECT_EQ(asked.horz, 1600.0f);
    EXPECT_EQ(asked.vert, 1200.0f);
    LookWin::RECT frame{0, 0, static_cast<int>(asked.horz), static_cast<int>(asked.vert)};
    LookWin::AdjustWindowRectEx(&frame, LookWin::WS_OVERLAPPEDWINDOW, 0, 0);
    LookWin::SetWindowPos(hostWindow, nullptr, 0, 0, frame.right - frame.left,
                          frame.bottom - frame.top,
                          LookWin::SWP_NOMOVE | LookWin::SWP_NOZORDER | LookWin::SWP_NOACTIVATE);
    SettleLook();
    const SWahLookCapture zoom2 = CaptureLook(editor);
    EXPECT_EQ(zoom2.image.Width(), 1600);
    EXPECT_EQ(zoom2.image.Height(), 1200);
    CheckLookAgainstReference(zoom2, "default-skin-zoom2-pedal60", true);
}

// A host that asks the view's size before it gives its window (the editor opens in the stand-by
// window, then moves into the host's view) shows the same editor, painted there.
TEST_F(WahEditorLook, TheEditorOpenedAfterTheSizeQueryMatchesItsReference) {
    WahLook::CWahInstance wah;
    const AAX_Point size = wah.ViewSize();
    EXPECT_EQ(size.horz, 800.0f);
    OpenLookScene(wah);
    ASSERT_EQ(LookWin::GetParent(wah.Editor()->GetWindowHandle()), hostWindow);
    CheckLookAgainstReference(CaptureLook(*wah.Editor()), "default-skin-zoom1", true);
}

// The scene is deterministic: the whole editor painted again after more time shows the same
// pixels, and a second instance opened the same way shows the same editor.
TEST_F(WahEditorLook, TheSceneRendersTheSameEveryTime) {
    LookWin::CImage first;
    {
        WahLook::CWahInstance wah;
        OpenLookScene(wah);
        const LookWin::HWND skin = wah.Editor()->GetSkinWidget().GetHandle();
        first = CaptureLook(*wah.Editor()).image;
        LookWin::RedrawWindow(skin, nullptr, nullptr,
                              LookWin::RDW_INVALIDATE | LookWin::RDW_ERASE |
                                  LookWin::RDW_ALLCHILDREN);
        SettleLook();
        const LookWin::SImageDifference again =
            LookWin::Compare(first, CaptureLook(*wah.Editor()).image);
        EXPECT_EQ(again.pixelsOverTolerance, 0) << "largest " << again.largest;
    }
    WahLook::CWahInstance second;
    OpenLookScene(second);
    const LookWin::SImageDifference other =
        LookWin::Compare(first, CaptureLook(*second.Editor()).image);
    EXPECT_EQ(other.pixelsOverTolerance, 0) << "largest " << other.largest;
}

// The comparison itself: what it leaves out, where each tolerance starts, and the text record.
TEST(WahEditorLookComparison, LeavesOutOnlyTheMaskAndHoldsBothTolerances) {
    constexpr std::uint32_t kGrey = 0xFF808080u;
    LookWin::CImage reference(100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            reference.SetPixel(x, y, kGrey);
    const SMaskedImageBox text{40, 40, 50, 45};
    struct SLookCase {
        const char* what;
        int pixels;
        int step;
        int x; // where the changed pixels start, in row 10 unless inside the text box
        int y;
        bool passes;
    };
    const SLookCase cases[] = {
        {"identical", 0, 0, 0, 10, true},
        {"nine pixels off by 3 (under 0.1 % of those compared)", 9, 3, 0, 10, true},
        {"ten pixels off by 3 (over 0.1 %)", 10, 3, 0, 10, false},
        {"one pixel off by 32", 1, 32, 0, 10, true},
        {"one pixel off by 33", 1, 33, 0, 10, false},
        {"the text box grown by 2 off by 127", 14, 127, 38, 43, true},
        {"the first pixel past the grown text box off by 127", 1, 127, 52, 42, false},
    };
    for (const SLookCase& each : cases) {
        SCOPED_TRACE(each.what);
        LookWin::CImage rendered = reference;
        for (int i = 0; i < each.pixels; ++i)
            rendered.SetPixel(each.x + i, each.y, kGrey + static_cast<std::uint32_t>(each.step));
        CImageMask mask(100, 100);
        mask.LeaveOut(text, kLookTextMargin);
        const SMaskedImageDifference difference = CompareMaskedImages(
            rendered, reference, mask, kLookSmallTolerance, kLookLargeTolerance);
        EXPECT_EQ(difference.compared, 100 * 100 - 14 * 9);
        EXPECT_EQ(difference.Passes(kLookShareOverSmall), each.passes);
    }
    EXPECT_FALSE(
        CompareMaskedImages(LookWin::CImage(100, 99), reference, CImageMask(100, 99), 2, 32)
            .Passes(kLookShareOverSmall));

    // A box holds ink when a pixel stands out of its background, not for a faint shade.
    LookWin::CImage inked = reference;
    inked.SetPixel(42, 42, 0xFF8A8A8Au);
    EXPECT_FALSE(BoxHoldsInk(inked, text));
    inked.SetPixel(43, 42, 0xFF202020u);
    EXPECT_TRUE(BoxHoldsInk(inked, text));
}

TEST(WahEditorLookComparison, TextRecordsRoundTripAndMatchOnlyTheSameStringsInPlace) {
    const std::vector<SLaidOutText> texts = {{{10, 20, 60, 34}, "Sync Rate"},
                                             {{0, 0, 5, 5}, "1 kHz | 2\\3\nfour"}};
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("wah-look-" + std::to_string(getpid()) + ".texts");
    ASSERT_TRUE(WriteLookRecord(path, texts));
    const std::optional<std::vector<SLaidOutText>> read = ReadLaidOutTexts(path.string());
    std::filesystem::remove(path);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ((*read)[i].box, texts[i].box);
        EXPECT_EQ((*read)[i].text, texts[i].text);
    }
    EXPECT_FALSE(ReadLaidOutTexts(path.string()).has_value());

    struct SLookTextCase {
        const char* what;
        std::vector<SLaidOutText> rendered;
        std::size_t mismatches;
    };
    const SLookTextCase cases[] = {
        {"the same", texts, 0},
        {"moved by 1", {{{11, 19, 61, 35}, "Sync Rate"}, texts[1]}, 0},
        {"moved by 2", {{{12, 20, 62, 34}, "Sync Rate"}, texts[1]}, 2},
        {"another string", {{{10, 20, 60, 34}, "Sync Rat"}, texts[1]}, 2},
        {"one missing", {texts[1]}, 1},
        {"one more", {texts[0], texts[1], {{70, 20, 90, 34}, "Hz"}}, 1},
    };
    for (const SLookTextCase& each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(LaidOutTextMismatches(each.rendered, texts, kLookTextSlack).size(),
                  each.mismatches);
    }
}

} // namespace
