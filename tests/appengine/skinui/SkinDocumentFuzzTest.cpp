/*
 * Builds random skin documents from lists of attribute texts and from deliberately awkward
 * constructions, mutates every third one, and loads each into one factory that serves the whole
 * run. CDocumentMaker writes the text; the test loads it, resets the factory, unloads the data,
 * then checks the time taken, the error messages and the scope depth. Factory, data and log are
 * shared by all rounds, so each round has to finish with the reset, the unload and the emptied log
 * before the next one starts.
 */
#include "../../gui/widgets/ChildWidgetSupport.h"
#include "../../support/Mutation.h"
#include "SkinUITestSupport.h"
#include "appengine/skinui/SkinUIFactory.h"
#include "core/log/MemMessageLog.h"
#include "core/threads/ThreadTestSupport.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Tovik::AppEngine::CSkinUIFactory;

// Attribute texts a skin may carry: valid, malformed and hostile.
const char* const kValues[] = {"",
                               "0",
                               "1",
                               "-1",
                               "12",
                               "+3",
                               "-50%",
                               "150%",
                               "1e9",
                               "1e400",
                               "-1e400",
                               "nan",
                               "inf",
                               "%",
                               "#",
                               "#zzzzzz",
                               "#102030",
                               "true",
                               "false",
                               "high",
                               "system::",
                               "system::hand",
                               "cell",
                               "character",
                               "bold",
                               "1/0",
                               "2*(",
                               "sqrt(-1)",
                               "a;b;;c;",
                               "left",
                               "99999999999999999999",
                               "ellipsis",
                               "src_over",
                               "plus",
                               "0.5",
                               "2147483647",
                               "-2147483648",
                               "1e300",
                               "-1e300",
                               "-inf"};

// Names are drawn without regard to the element that gets them, so a ROW may carry font_face or
// columns.
const char* const kAttributes[] = {"scaling",
                                   "font_size",
                                   "font_height",
                                   "font_size_mode",
                                   "font_face",
                                   "font_weight",
                                   "text_color",
                                   "font_escapement",
                                   "width",
                                   "height",
                                   "opacity",
                                   "visible",
                                   "cursor",
                                   "blend_mode",
                                   "window.opacity",
                                   "light_mode",
                                   "background_color",
                                   "refresh_priority",
                                   "right_click_action",
                                   "h_margin",
                                   "v_margin",
                                   "h_align",
                                   "v_align",
                                   "display",
                                   "layout_type",
                                   "columns",
                                   "spacing",
                                   "transparent",
                                   "show_info",
                                   "background_image",
                                   "margin",
                                   "h_offset",
                                   "v_offset",
                                   "min_width",
                                   "min_height",
                                   "max_width",
                                   "max_height",
                                   "h_position",
                                   "v_position",
                                   "h_spacing",
                                   "v_spacing"};

// Tags are drawn without regard to nesting: a TABLE_ROW may stand directly under SKIN, or a CELL
// inside a ROW.
const char* const kElements[] = {"COLUMN", "ROW", "LAYER_STACK", "CELL", "TABLE", "TABLE_ROW"};

// All choices come from one generator, so adding, removing or reordering a single draw changes
// every document made after it.
class CDocumentMaker {
public:
    // A document has 0 to 6 attributes on its root, a hostile block in about one case of three,
    // and 0 to 7 random element trees. The hostile block comes first, so the ordinary elements are
    // read in whatever state its definitions leave.
    std::string Make() {
        std::string document = "<SKIN" + Attributes(6) + ">";
        if (Pick(3) == 0)
            document += Hostile();
        const int count = Pick(8);
        for (int i = 0; i < count; ++i)
            document += Element(3);
        return document + "</SKIN>";
    }

private:
    // Both ends of the distribution are included, hence n - 1: Pick(3) gives 0, 1 or 2. n must be
    // at least 1, because an upper bound below the lower one is undefined.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    template <std::size_t N>
    const char* Any(const char* const (&items)[N]) {
        // N is deduced from the array itself, so the lists above can grow without a count to keep
        // in step.
        return items[Pick(static_cast<int>(N))];
    }
    // The limit is inclusive. Names are drawn independently, so one element can carry the same
    // attribute twice. Values go between the quotes unescaped, which works because no entry of
    // kValues holds a quote, an ampersand or an angle bracket.
    std::string Attributes(int most) {
        std::string text;
        const int count = Pick(most + 1);
        for (int i = 0; i < count; ++i) {
            std::string value = Any(kValues);
            if (Pick(20) == 0)
                value.assign(5000, '9'); // a huge number
            text += std::string(" ") + Any(kAttributes) + "=\"" + value + "\"";
        }
        return text;
    }
    // The shapes of hostile skins, sized at random below and above the reader's limits: values
    // doubled through themselves, long chains of definitions, nested empty REPEATs, wide
    // elements, and model objects that reach themselves (groups, selectors, formulas).
    std::string Hostile() {
        // About half the draws give size 1, the small form of each shape; the others spread over 1
        // to 40.
        const int size = 1 + Pick(2) * Pick(40);
        std::string text;
        switch (Pick(7)) {
        case 0:
            // Each redefinition doubles the text. Size 1 adds none, while size 40 adds 20, so the
            // two characters would grow to 2 * 2^20 = 2097152 if fully expanded.
            text = "<VARIABLE id='d' value='dd'/>";
            for (int i = 0; i < size / 2; ++i)
                text += "<VARIABLE id='d' value='$d$$d$' override='true'/>";
            return text + "<ROW name='$d$'/>";
        case 1:
            // Each type names the next one as its base, before that one is defined. Size 1 chains
            // D0 through D9 to D10, which is a ROW; size 40 makes the chain 400 links long.
            text = "<DEFINE>";
            for (int i = 0; i < size * 10; ++i)
                text += "<D" + std::to_string(i) + " base_type='D" + std::to_string(i + 1) + "'/>";
            return text + "<D" + std::to_string(size * 10) + " base_type='ROW'/></DEFINE><D0/>";
        case 2:
            // The counts multiply: size 1 asks for 10 * 100 = 1000 inner rounds, size 40 for 16000
            // * 4000 = 64 million, all without content.
            return "<REPEAT count='" + std::to_string(size * size * 10) + "'><REPEAT count='" +
                   std::to_string(size * 100) + "'></REPEAT></REPEAT>";
        case 3:
            text = "<ROW";
            for (int i = 0; i < size * 10; ++i)
                text += " a" + std::to_string(i) + "='1'";
            return text + "/>";
        case 4:
            return "<PARAM id='p'/><GROUP id='g1' object_ids='*'/><GROUP id='g2' "
                   "object_ids='g1;*'/><GROUP id='g3' object_ids='g2'/>";
        case 5:
            // s1 and s2 list each other, and s2 also lists itself, so both a longer loop and a
            // direct one occur.
            return "<PARAM id='p'/><PARAM_SELECTOR id='s1' param_ids='p;s2'/>"
                   "<PARAM_SELECTOR id='s2' param_ids='s1;s2'/>";
        default:
            return "<FORMULA_CURVE id='c1' formula='c2(x)'/><FORMULA_CURVE id='c2' "
                   "formula='c1(x)+1'/><FORMULA_PARAM id='f' formula='f*2'/>";
        }
    }
    // depth limits the recursion: at 0 the element is always self-closing. Starting from 3 with at
    // most 3 children each, one tree has at most 1 + 3 + 9 + 27 = 40 elements.
    std::string Element(int depth) {
        const std::string tag = Any(kElements);
        std::string text = "<" + tag + Attributes(4);
        if (depth == 0 || Pick(2) == 0)
            return text + "/>";
        text += ">";
        const int count = Pick(4);
        for (int i = 0; i < count; ++i)
            text += Element(depth - 1);
        return text + "</" + tag + ">";
    }

    std::mt19937 m_random{Tovik::Testing::CMutator::kSeed};
};

// The window system answers the fonts the styles ask for.
class SkinDocumentFuzz : public WidgetTest::CFixture {};

TEST_F(SkinDocumentFuzz, GeneratedAndMutatedSkinsLoadWithoutHarm) {
    Tovik::Test::CQueueInvoker invoker;
    Tovik::CoreUtilities::CMemMessageLog log;
    SkinUITest::CTestSkinWidget host;
    Tovik::AppEngine::CGUISkinData data{nullptr, &invoker, nullptr, &log};
    host.data = &data;
    Tovik::AppEngine::CSkinParser parser{&log};
    // Declared last so that it is destroyed first, before the host, parser and log whose addresses
    // it holds.
    CSkinUIFactory factory(&log, &parser, &host, nullptr, nullptr);

    CDocumentMaker maker;
    Tovik::Testing::CMutator mutator;
    int failed = 0;
    for (Tovik::Testing::CFuzzBudget budget(400); budget.Next();) {
        std::string document = maker.Make();
        // The documents left unmutated keep their tags balanced, so they can get further into the
        // build than a text with broken markup.
        if (budget.GetCount() % 3 == 0)
            document = mutator.Mutate(document);
        // The measured span includes the reset and the unload, so a slow teardown fails the test
        // as well as a slow load.
        const auto start = Tovik::Testing::ThreadTime();
        const bool loaded = factory.LoadFromString(document.c_str(), nullptr);
        factory.ResetState();
        data.Unload();
        EXPECT_LT(Tovik::Testing::ThreadTime() - start, std::chrono::seconds(2)) << document;
        if (!loaded) {
            ++failed;
            // A refused document says why.
            EXPECT_GT(log.GetMessagesCount(0), 0u) << document;
        }
        // The depth must be back at zero after a refused document too, where loading may have
        // stopped inside nested scopes.
        EXPECT_EQ(factory.GetElementsHandler().GetScopeDepth(), 0u) << document;
        // Without this, messages of an earlier refusal would satisfy the check that the next
        // refusal is reported.
        log.Clear();
    }
    EXPECT_GT(failed, 0); // the hostile texts do reach the readers
}

} // namespace
