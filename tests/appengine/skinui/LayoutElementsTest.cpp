/*
 * Builds layout cells from skin text and checks their attributes, placement, scaling, published
 * properties and tables, along with the messages logged on the way. The fixture wraps the widgets
 * in a skin, loads them through the factory and resets the handler's state afterwards. A recording
 * version of the skin data notes the root cells and rows before passing them on, which is how the
 * tests get at the built tree. Published properties are looked up by name in the data's model and
 * written to, to see the change arrive in the cell or in its options. Two tests do without the
 * fixture and call the attribute readers or the handler directly.
 */
#include "SkinUITestSupport.h"
#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/SkinUIFactory.h"
#include "appengine/skinui/handler/AttributeRules.h"
#include "core/log/MemMessageLog.h"
#include "core/threads/ThreadTestSupport.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/ParamInfo.h"
#include "layout/GroupLayoutCell.h"
#include "layout/TableLayoutCell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Tovik::AppEngine::CGUISkinData;
using Tovik::AppEngine::CSkinParser;
using Tovik::AppEngine::CSkinUIElementsHandler;
using Tovik::AppEngine::CSkinUIFactory;
using Tovik::Containers::CNamedAttributes;
using Tovik::Layout::CGroupLayoutCell;
using Tovik::Layout::CTableLayoutCell;
using Tovik::Layout::ILayoutCell;
using Tovik::Layout::ILayoutOptions;
namespace DataModel = Tovik::DataModel;

// Skin data that also records what the build hands it.
class CRecordingSkinData : public CGUISkinData {
public:
    using CGUISkinData::CGUISkinData;
    // Notes the cell and still passes it on, so the base class handles it as in a normal build.
    void AddRootLayoutCell(ILayoutCell* cell) override {
        rootCells.push_back(cell);
        CGUISkinData::AddRootLayoutCell(cell);
    }
    void AddRootTableRow(Tovik::Layout::ITableLayoutRow* row) override {
        rootRows.push_back(row);
        CGUISkinData::AddRootTableRow(row);
    }
    // Borrowed pointers in the order of arrival. Unloading the data does not empty these lists, so
    // a test that loads again has to clear them itself to make Root() mean the newest cells.
    std::vector<ILayoutCell*> rootCells;
    std::vector<Tovik::Layout::ITableLayoutRow*> rootRows;
};

// A cell with the placement options its parent keeps for it. The options point into the parent's
// entry, so they are good only while the child stays there.
struct SChild {
    ILayoutCell* cell;
    ILayoutOptions* options;
};

// Gives an empty list for null or for a cell that is not a group, so a wrong type shows up as a
// wrong count.
std::vector<SChild> Children(ILayoutCell* parent) {
    std::vector<SChild> children;
    auto* group = dynamic_cast<CGroupLayoutCell*>(parent);
    if (!group)
        return children;
    auto it = group->CreateCellsIterator();
    for (it->First(); !it->IsEnd(); it->Next())
        children.push_back({it->GetCurrent()->cell, &it->GetCurrent()->options});
    return children;
}

// Makes the attributes an element would carry, for code that is called without parsing a skin.
CNamedAttributes Bag(std::initializer_list<std::pair<const char*, const char*>> entries) {
    CNamedAttributes bag;
    for (const auto& [name, value] : entries)
        bag.SetAttribute(name, value);
    return bag;
}

class CLayoutElementsTest : public ::testing::Test {
protected:
    CLayoutElementsTest() {
        // The host gets its data before the factory is built on it.
        host.data = &data;
        host.hostsContent = false;
        factory = std::make_unique<CSkinUIFactory>(&log, &parser, &host, nullptr, nullptr);
    }
    ~CLayoutElementsTest() override {
        // The factory goes before the data is unloaded, while the log, parser and host it was
        // given still exist.
        factory.reset();
        data.Unload();
    }

    // Loads the widgets with the listed names required (published when an element offers
    // them).
    bool Load(const std::string& widgets, const char* required = "") {
        const std::string text = std::string("<SKIN><MODEL><REQUIRED_OBJECTS object_ids=\"") +
                                 required + "\"/></MODEL>" + widgets + "</SKIN>";
        const bool result = factory->LoadFromString(text.c_str(), nullptr);
        // Done after a failed load too, so the next load does not start inside a cell of this one.
        factory->ResetState();
        return result;
    }
    // Counts in the order the cells were handed over. Gives null beyond the end, which the callers
    // assert on.
    ILayoutCell* Root(std::size_t index = 0) const {
        return index < data.rootCells.size() ? data.rootCells[index] : nullptr;
    }
    // Gives null both for an unpublished name and for an object of another type; the tests use the
    // second case to show that a property is read only.
    template <class T>
    T* Find(const char* name) {
        return data.GetModel().GetObjects().GetTypedObject<T>(name, false);
    }
    DataModel::ICaptureParam* Param(const char* name) {
        return Find<DataModel::ICaptureParam>(name);
    }
    // Type 0 is an error and type 1 a warning. The whole text has to match, line prefix included.
    int Count(int type, const std::string& text) const {
        int count = 0;
        for (const auto& message : log.GetMessages())
            count += message.type == type && text == static_cast<const char*>(message.text);
        return count;
    }

    Tovik::Test::CQueueInvoker modelInvoker;
    Tovik::CoreUtilities::CMemMessageLog log;
    SkinUITest::CTestSkinWidget host;
    // Takes the addresses of the invoker and the log, so those are declared before it and outlive
    // it.
    CRecordingSkinData data{nullptr, &modelInvoker, nullptr, &log};
    CSkinParser parser{&log};
    std::unique_ptr<CSkinUIFactory> factory;
};

TEST(SkinAttributeRules, TextsBecomeValuesOrDefaultsSilently) {
    using namespace Tovik::AppEngine;
    // Alignments are 0, 1 and 2 from left to right or top to bottom, and 1 is also the answer for
    // an absent or unknown text. The bag therefore has texts that are valid in one direction and
    // unknown in the other.
    const CNamedAttributes bag = Bag({{"a", "left"},
                                      {"b", "Left"},
                                      {"c", "right"},
                                      {"d", "bottom"},
                                      {"row", "row"},
                                      {"col", "column"},
                                      {"color", "#ff8001"}});
    EXPECT_EQ(ReadHAlign(bag, "a"), 0);
    EXPECT_EQ(ReadHAlign(bag, "b"), 1) << "keywords are case-sensitive";
    EXPECT_EQ(ReadHAlign(bag, "c"), 2);
    EXPECT_EQ(ReadHAlign(bag, "missing"), 1);
    EXPECT_EQ(ReadVAlign(bag, "d"), 2);
    // The text is left, which means nothing to the vertical reader, so it gives the default 1.
    EXPECT_EQ(ReadVAlign(bag, "a"), 1);
    EXPECT_EQ(ReadLayoutType(Bag({{"layout_type", "row"}})), 0);
    EXPECT_EQ(ReadLayoutType(Bag({{"layout_type", "layer_stack"}})), 2);
    EXPECT_EQ(ReadLayoutType(Bag({{"layout_type", "column"}})), 1);
    // Keywords of the layout type are case-sensitive as well: Row is unknown and gives a column,
    // 1, where row gives 0.
    EXPECT_EQ(ReadLayoutType(Bag({{"layout_type", "Row"}})), 1);
    EXPECT_EQ(ReadLayoutType(Bag({})), 1);
    // The three channels differ, so a swapped order would be noticed: ff, 80 and 01.
    const Tovik::Core::CColor color = bag.GetColorAttribute("color", {});
    EXPECT_EQ(color.r, 0xff);
    EXPECT_EQ(color.g, 0x80);
    EXPECT_EQ(color.b, 0x01);

    // A ratio needs a finite number with the percent sign as the last character. So 12.5% is
    // 0.125, while 50 without the sign and 50%x with a tail are refused.
    const struct {
        const char* text;
        bool read;
        double ratio;
    } percentages[] = {{"50%", true, 0.5}, {"12.5%", true, 0.125}, {"50", false, 0},
                       {"%", false, 0},    {"abc%", false, 0},     {"50%x", false, 0},
                       {"nan%", false, 0}, {"", false, 0},         {nullptr, false, 0}};
    for (const auto& c : percentages) {
        // An odd starting value shows that a refused text leaves the caller's variable untouched.
        double ratio = -7.0;
        EXPECT_EQ(ReadPercentage(c.text, ratio), c.read) << (c.text ? c.text : "null");
        EXPECT_DOUBLE_EQ(ratio, c.read ? c.ratio : -7.0) << (c.text ? c.text : "null");
    }
    // Reads the digits at the start and ignores what follows; the second argument is returned when
    // the text does not start with a number or is null.
    EXPECT_EQ(ReadLeadingInt("12px", 5), 12);
    EXPECT_EQ(ReadLeadingInt("px", 5), 5);
    EXPECT_EQ(ReadLeadingInt(nullptr, 5), 5);
}

TEST_F(CLayoutElementsTest, CellAttributesAndPlacementOptionsApply) {
    // Good values are mixed with near misses: Left and Right with capitals are no alignment
    // keywords, and display="no" does not hide a cell.
    ASSERT_TRUE(Load("<COLUMN internal_h_align=\"Left\" internal_v_align=\"bottom\" display=\"no\">"
                     "<ROW display=\"0\" h_offset=\"7\" v_offset=\"-3\" min_width=\"10\" "
                     "max_height=\"40\" h_align=\"left\" v_align=\"bottom\" h_position=\"x1\" "
                     "width=\"50%\" flex=\"2.5\" reflow=\"true\" flip=\"1\"/>"
                     "<LAYER_STACK h_align=\"Right\" height=\"50\" v_position=\"12px\"/>"
                     "</COLUMN>"));
    auto* column = dynamic_cast<CGroupLayoutCell*>(Root());
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->GetLayoutType(), Tovik::Layout::kVerticalLayout);
    EXPECT_EQ(column->GetHAlign(), 1) << "Left is no keyword";
    EXPECT_EQ(column->GetVAlign(), 2);
    EXPECT_TRUE(column->IsDisplayed()) << "only false and 0 hide";

    const std::vector<SChild> children = Children(column);
    ASSERT_EQ(children.size(), 2u);
    auto* row = dynamic_cast<CGroupLayoutCell*>(children[0].cell);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetLayoutType(), Tovik::Layout::kHorizontalLayout);
    EXPECT_FALSE(row->IsDisplayed());
    EXPECT_EQ(row->GetOffset(), (Tovik::Core::C2DPoint{7, -3}));
    // In both limits -1 stands for a side that was not given: here there is a minimum width but no
    // minimum height, and a maximum height but no maximum width.
    EXPECT_EQ(row->GetMinSize(), (Tovik::Core::C2DSize{10, -1}));
    EXPECT_EQ(row->GetMaxSize(), (Tovik::Core::C2DSize{-1, 40}));
    EXPECT_TRUE(row->IsReflow());
    // A percentage width: no requested width, no automatic width, the ratio in the options.
    EXPECT_FALSE(row->IsAutoWidth());
    EXPECT_TRUE(row->IsAutoHeight());
    EXPECT_EQ(row->GetCellSize().width, 0);
    const auto* rowOptions = dynamic_cast<Tovik::Layout::CLayoutOptions*>(children[0].options);
    ASSERT_NE(rowOptions, nullptr);
    EXPECT_EQ(rowOptions->GetHAlign(), 0);
    EXPECT_EQ(rowOptions->GetVAlign(), 2);
    EXPECT_TRUE(rowOptions->IsHPositionSet()) << "a text without a digit still sets 0";
    // The text x1 holds a digit but does not begin with one, so the position is read as 0. The
    // vertical position was not given and stays unset.
    EXPECT_EQ(rowOptions->GetHPosition(), 0);
    EXPECT_FALSE(rowOptions->IsVPositionSet());
    EXPECT_FLOAT_EQ(rowOptions->GetWidthRatio(), 0.5f);
    // -1 means that there is no ratio, as the row was given no height.
    EXPECT_FLOAT_EQ(rowOptions->GetHeightRatio(), -1.0f);
    EXPECT_FLOAT_EQ(rowOptions->GetFlex(), 2.5f);

    auto* stack = dynamic_cast<CGroupLayoutCell*>(children[1].cell);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetLayoutType(), Tovik::Layout::kStackLayout);
    // A plain number is a fixed size: it is stored in the cell and ends the automatic height. The
    // 50% of the row went into its options instead.
    EXPECT_EQ(stack->GetCellSize().height, 50);
    EXPECT_FALSE(stack->IsAutoHeight());
    EXPECT_FLOAT_EQ(children[1].options->GetHeightRatio(), -1.0f) << "50 is no ratio";
    EXPECT_EQ(children[1].options->GetHAlign(), 1);
    // Positions are read like other whole lengths, up to the first character that is no digit:
    // 12px gives 12.
    EXPECT_EQ(children[1].options->GetVPosition(), 12);
}

TEST_F(CLayoutElementsTest, CellIsAColumnUnlessItsLayoutTypeSaysOtherwise) {
    ASSERT_TRUE(Load("<CELL/><CELL layout_type=\"column\"/><CELL layout_type=\"row\"/>"
                     "<CELL layout_type=\"layer_stack\"/><CELL layout_type=\"grid\"/>"));
    // An absent type and the unknown grid both give 1, the same as an explicit column.
    const int expected[] = {1, 1, 0, 2, 1};
    ASSERT_EQ(data.rootCells.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(dynamic_cast<CGroupLayoutCell&>(*Root(i)).GetLayoutType(), expected[i]) << i;
}

TEST_F(CLayoutElementsTest, TopLevelCellsTakeTheZoomAndCellsInsideDoNot) {
    data.SetZoom(2.0);
    // The outer column gets 1.5 * 2.0 = 3.0 and the second root 1.0 * 2.0 = 2.0. The inner row
    // keeps its own 3.0; taking the zoom there as well would give 6.0 and apply it twice.
    ASSERT_TRUE(Load("<COLUMN scaling=\"1.5\"><ROW scaling=\"3\"/></COLUMN><ROW/>"));
    ASSERT_EQ(data.rootCells.size(), 2u);
    EXPECT_DOUBLE_EQ(Root(0)->GetScaling(), 3.0);
    EXPECT_DOUBLE_EQ(Root(1)->GetScaling(), 2.0);
    EXPECT_DOUBLE_EQ(Children(Root(0))[0].cell->GetScaling(), 3.0);
    EXPECT_TRUE(Root(0)->IsLayoutEnabled()) << "the post-open step lays the roots out";

    // Built into an outer layout parent: the cells join it unscaled and are still handed to the
    // host, which alone owns them (the parent may go first).
    data.Unload();
    // Makes Root() refer to the cells of the second load.
    data.rootCells.clear();
    auto outer = std::make_unique<CGroupLayoutCell>(0, 0, 0, 0, 0, Tovik::Layout::kVerticalLayout);
    CSkinUIElementsHandler::CHandlerState state;
    // With this state set before the load, the skin's top cells go into the outer cell, as they
    // would when one skin is built inside another.
    state.rootLayoutParent = outer.get();
    factory->GetElementsHandler().SetCurrentState(state);
    ASSERT_TRUE(factory->LoadFromString("<SKIN><ROW id=\"r\"/></SKIN>", nullptr));
    factory->ResetState();
    ASSERT_EQ(data.rootCells.size(), 1u);
    // The zoom is still 2.0, yet the cell stays at 1.0, because it now has a layout parent and no
    // longer counts as top level.
    EXPECT_DOUBLE_EQ(Root()->GetScaling(), 1.0);
    ASSERT_EQ(Children(outer.get()).size(), 1u);
    EXPECT_EQ(Children(outer.get())[0].cell, Root());
    // The outer cell is destroyed while its child lives on in the data. It must clear the child's
    // parent link, or the child would keep a pointer to a deleted cell.
    outer.reset();
    EXPECT_EQ(Root()->GetParentCell(), nullptr);
}

TEST_F(CLayoutElementsTest, ScalingZeroCollapsesNegativeAndEndlessAreRefused) {
    // Zero is a valid scaling and shrinks the 40 by 20 cell to nothing. The other three are read
    // but refused: one is negative, one is not a number and 1/0 is endless.
    ASSERT_TRUE(Load("<COLUMN scaling=\"0\" width=\"40\" height=\"20\"><ROW width=\"10\" "
                     "height=\"10\"/></COLUMN><COLUMN scaling=\"-1\"/><COLUMN scaling=\"nan\"/>"
                     "<COLUMN scaling=\"1/0\"/>"));
    ASSERT_EQ(data.rootCells.size(), 4u);
    EXPECT_DOUBLE_EQ(Root(0)->GetScaling(), 0.0);
    EXPECT_EQ(Tovik::Layout::GetScaledCellSize(Root(0)), (Tovik::Core::C2DSize{0, 0}));
    // A refused scaling leaves the cell at 1.0, as if the attribute had not been given.
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_DOUBLE_EQ(Root(i)->GetScaling(), 1.0) << i;
    EXPECT_EQ(log.GetMessagesCount(1), 3u) << "one warning per refused scaling";
    EXPECT_EQ(Count(1, "Line 1:'-1' is an invalid scaling (negative or not finite)."), 1);
    // The refusals are warnings and not errors, which fits with the load having succeeded.
    EXPECT_EQ(log.GetMessagesCount(0), 0u);
}

TEST_F(CLayoutElementsTest, AnInvalidScalingFormulaFailsTheElementAndPublishesNothing) {
    // Unlike a bad value, text that cannot be read as a formula fails the load. The margin is fine
    // in itself and is required too, but the failed element must not publish it either.
    EXPECT_FALSE(Load("<COLUMN id=\"c\" scaling=\"foo(\" min_width=\"5\" h_align=\"left\"/>",
                      "c.h_margin;c.scaling;c.h_align"));
    EXPECT_EQ(Count(0, "Line 1:'foo(' is an invalid formula."), 1) << "reported once";
    // The cell is built and handed over in spite of the failure, so the data has it to clean up.
    ASSERT_EQ(data.rootCells.size(), 1u);
    EXPECT_DOUBLE_EQ(Root()->GetScaling(), 1.0);
    EXPECT_EQ(Root()->GetMinSize().width, 5) << "the other attributes still apply";
    EXPECT_EQ(Param("c.h_margin"), nullptr);
    EXPECT_EQ(Param("c.scaling"), nullptr);
}

TEST_F(CLayoutElementsTest, ReferredPropertiesArePublishedWithTheirRanges) {
    // The required list decides what is published. The names cover attributes that are given, some
    // left at their defaults, and one prefix, x, that belongs to no element.
    ASSERT_TRUE(Load("<ROW id=\"p\"><COLUMN id=\"c\" h_margin=\"3\" h_margin.max=\"400\" "
                     "min_width=\"20\" max_width=\"-1\" scaling=\"150\" flex=\"2\" "
                     "spacing=\"4\" max_spacing=\"8\"/></ROW><COLUMN h_margin=\"1\"/>",
                     "c.h_margin;c.scaling;c.width;c.min_width;c.h_position;c.flex;c.h_align;"
                     "c.layout_type;c.spacing;c.reflow;c.display;p.width;x.h_margin"));
    EXPECT_EQ(log.GetMessagesCount(0), 0u);
    // The attributes shape the ranges: h_margin.max raises the upper end to 400, min_width gives
    // the width its lower end of 20, max_spacing gives 8, and the scaling reaches up to the given
    // 150. A max_width of -1 sets no limit, so the width runs to the largest integer.
    const struct {
        const char* name;
        double min;
        double max;
        double value;
    } cases[] = {{"c.h_margin", -100, 400, 3},    {"c.scaling", 0, 150, 150},
                 {"c.width", 20, 2147483647, -1}, {"c.min_width", -1, 2147483647, 20},
                 {"c.flex", 0, 100, 2},           {"c.h_align", 0, 2, 1},
                 {"c.layout_type", 0, 2, 1},      {"c.spacing", -100, 8, 4},
                 {"c.reflow", 0, 1, 0},           {"c.display", 0, 1, 1},
                 {"p.width", 0, 2147483647, -1}};
    for (const auto& c : cases) {
        const DataModel::ICaptureParam* param = Param(c.name);
        ASSERT_NE(param, nullptr) << c.name;
        EXPECT_DOUBLE_EQ(param->GetInfo().GetMin(), c.min) << c.name;
        EXPECT_DOUBLE_EQ(param->GetInfo().GetMax(), c.max) << c.name;
        // A negative value in the table means that the current value is not compared, as for the
        // two widths.
        if (c.value >= 0) {
            EXPECT_DOUBLE_EQ(param->GetValue(), c.value) << c.name;
        }
    }
    EXPECT_STREQ(Param("c.h_margin")->GetInfo().GetName(), "H Margin");
    // The position is found under the read-only interface but not under the writable one.
    EXPECT_NE(Find<DataModel::IConstCaptureParam>("c.h_position"), nullptr);
    EXPECT_EQ(Param("c.h_position"), nullptr) << "read only";
    // Unreferred names and elements without an id publish nothing.
    EXPECT_EQ(Param("c.v_margin"), nullptr);
    // It was asked for, but the column that has a margin carries no id, so nothing can be
    // published under this name.
    EXPECT_EQ(Param("x.h_margin"), nullptr);

    // Writes reach the cell and its options.
    ILayoutCell* column = Children(Root())[0].cell;
    // The margin belongs to the cell itself, while the alignment is kept in the options its parent
    // holds, so the two writes are checked in different places.
    Param("c.h_margin")->SetValue(9);
    EXPECT_EQ(dynamic_cast<CGroupLayoutCell*>(column)->GetHMargin(), 9);
    Param("c.h_align")->SetValue(2);
    EXPECT_EQ(Children(Root())[0].options->GetHAlign(), 2);
    // Values run from 0 to 2. A 7 is ignored and not cut down to 2 on the way in; the 2 seen
    // afterwards is the one written before.
    Param("c.h_align")->SetValue(7);
    EXPECT_EQ(Children(Root())[0].options->GetHAlign(), 2) << "no such alignment";
}

TEST_F(CLayoutElementsTest, PublishedOffsetsScalingAndLayoutChangesReachTheCell) {
    // The row inside is 10 by 10 and gives the column its size, so a change of margin shows up in
    // the column's width.
    ASSERT_TRUE(Load("<COLUMN id=\"c\"><ROW width=\"10\" height=\"10\"/></COLUMN>",
                     "c.h_offset;c.scaling;c.h_margin;c.BeginLayoutChange;c.EndLayoutChange"));
    ILayoutCell* cell = Root();
    ASSERT_NE(cell, nullptr);
    // The published range starts at 0, yet a write outside it still arrives.
    Param("c.h_offset")->SetValue(-20);
    EXPECT_EQ(cell->GetOffset().x, -20);
    EXPECT_DOUBLE_EQ(Param("c.h_offset")->GetInfo().GetMin(), 0.0);

    DataModel::ICaptureParam* scaling = Param("c.scaling");
    scaling->SetValue(0.0);
    EXPECT_DOUBLE_EQ(cell->GetScaling(), 0.0);
    // A valid scaling other than 1.0 is set first, so the loop can tell a kept value from a reset
    // to the default.
    scaling->SetValue(2.0);
    for (double refused : {-1.0, std::nan(""), HUGE_VAL}) {
        scaling->SetValue(refused);
        EXPECT_DOUBLE_EQ(cell->GetScaling(), 2.0) << refused;
    }

    // An end with nothing begun is ignored: a later begin still holds the layout back.
    auto* begin = Find<DataModel::Objects::IConstAction>("c.BeginLayoutChange");
    auto* end = Find<DataModel::Objects::IConstAction>("c.EndLayoutChange");
    ASSERT_NE(begin, nullptr);
    ASSERT_NE(end, nullptr);
    // The column is as wide as its row, 10. The scaling of 2.0 set above does not show in this
    // size, which is unscaled.
    EXPECT_EQ(cell->GetSize().width, 10);
    // If this stray end were counted, it would cancel the begin that follows and the margin would
    // be laid out at once.
    end->Execute();
    begin->Execute();
    Param("c.h_margin")->SetValue(5);
    EXPECT_EQ(cell->GetSize().width, 10);
    // Now the margin of 5 takes effect on both sides: 5 + 10 + 5 = 20.
    end->Execute();
    EXPECT_EQ(cell->GetSize().width, 20);
}

TEST_F(CLayoutElementsTest, HostileLengthsAreBoundedAndLaidOutWithoutOverflow) {
    constexpr int kMax = Tovik::AppEngine::kMaxSkinLength;
    // Integer lengths read the leading integer (saturated), number ones the whole number: both
    // end within the lengths a skin can give.
    const struct {
        // The same text can give two results. For 1e300 the integer read stops at the e and gives
        // 1, while the number read takes it whole and is cut to the longest allowed length.
        const char* text;
        int integer;
        int number;
    } cases[] = {{"1e300", 1, kMax},
                 {"-1e300", -1, -kMax},
                 {"2147483647", kMax, kMax},
                 {"99999999999", kMax, kMax},
                 {"nan", 0, 0}};
    for (const auto& test : cases) {
        // Covers both directions of layout, so that the large lengths add up once in width and
        // once in height.
        for (const char* tag : {"COLUMN", "ROW", "CELL"}) {
            SCOPED_TRACE(std::string(tag) + " " + test.text);
            const std::string v = std::string("\"") + test.text + "\"";
            ASSERT_TRUE(Load(std::string("<") + tag + " id=\"c\" h_offset=" + v + " v_offset=" + v +
                                 " min_width=" + v + " max_height=" + v + " h_margin=" + v +
                                 " spacing=" + v + "><ROW width=" + v + " height=" + v +
                                 " h_position=" + v + "/><ROW width=" + v + " height=\"10\"/></" +
                                 tag + ">",
                             "c.v_offset;c.width;c.h_margin"));
            ILayoutCell* cell = Root();
            ASSERT_NE(cell, nullptr);
            // Offsets, margins and positions take the integer reading of the text.
            EXPECT_EQ(cell->GetOffset(), (Tovik::Core::C2DPoint{test.integer, test.integer}));
            EXPECT_EQ(dynamic_cast<CGroupLayoutCell*>(cell)->GetHMargin(), test.integer);
            const std::vector<SChild> children = Children(cell);
            ASSERT_EQ(children.size(), 2u);
            EXPECT_EQ(children[0].options->GetHPosition(), test.integer);
            // Widths take the number reading, so 1e300 ends at the upper limit here and not at 1.
            EXPECT_EQ(dynamic_cast<CGroupLayoutCell*>(children[1].cell)->GetCellSize().width,
                      test.number);
            // The sums of a few bounded lengths stay far from the integer limits.
            EXPECT_LE(std::abs(cell->GetSize().width), 8 * kMax);
            EXPECT_LE(std::abs(cell->GetSize().height), 8 * kMax);

            // Writes to the published lengths are bounded the same way.
            const double written = std::atof(test.text);
            Param("c.v_offset")->SetValue(written);
            Param("c.h_margin")->SetValue(written);
            Param("c.width")->SetValue(written);
            // A written value is already a number with its exponent read, so the margin now equals
            // the number column of the table, where the attribute gave the integer one. Not a
            // number becomes 0.
            EXPECT_EQ(cell->GetOffset().y, test.number);
            EXPECT_EQ(dynamic_cast<CGroupLayoutCell*>(cell)->GetHMargin(), test.number);
            EXPECT_LE(std::abs(cell->GetSize().width), 8 * kMax);
            // Each case starts afresh: the factory goes before the data is unloaded, and the list
            // is cleared so that Root() finds the next case's cell.
            factory.reset();
            data.Unload();
            data.rootCells.clear();
            factory = std::make_unique<CSkinUIFactory>(&log, &parser, &host, nullptr, nullptr);
        }
    }
}

TEST_F(CLayoutElementsTest, TablesSpaceTheirColumnsAndRows) {
    // Two rows for a table of two columns; the second row fills just the first column, which must
    // not change the table's width.
    const char* cells = "<TABLE_ROW><ROW width=\"10\" height=\"10\"/><ROW width=\"10\" "
                        "height=\"10\"/></TABLE_ROW><TABLE_ROW><ROW width=\"10\" "
                        "height=\"10\"/></TABLE_ROW>";
    ASSERT_TRUE(Load(std::string("<TABLE>") + cells +
                     "</TABLE><TABLE spacing=\"4\" "
                     "v_spacing=\"10\">" +
                     cells + "</TABLE>"));
    ASSERT_EQ(data.rootCells.size(), 2u);
    // Without spacing two cells of 10 give 20 each way. The second table adds 4 between its
    // columns, 10 + 4 + 10 = 24, and 10 between its rows, 10 + 10 + 10 = 30.
    EXPECT_EQ(Root(0)->GetSize(), (Tovik::Core::C2DSize{20, 20}));
    EXPECT_EQ(Root(1)->GetSize(), (Tovik::Core::C2DSize{24, 30}));
    EXPECT_EQ(log.GetMessagesCount(0), 0u);
}

TEST_F(CLayoutElementsTest, TableRowsTakeRatiosHeightsOrTheirContent) {
    ASSERT_TRUE(Load("<TABLE height=\"200\"><TABLE_ROW height=\"25%\"><ROW height=\"5\"/>"
                     "</TABLE_ROW><TABLE_ROW height=\"30\"><ROW height=\"5\"/></TABLE_ROW>"
                     "<TABLE_ROW height=\"abc\"><ROW height=\"5\"/></TABLE_ROW></TABLE>"));
    auto* table = dynamic_cast<CTableLayoutCell*>(Root());
    ASSERT_NE(table, nullptr);
    // 25% of the table's 200 is 50 and the second height is taken as given. The text abc is
    // neither a ratio nor a number, so the third row is as high as its content, 5.
    EXPECT_EQ(table->GetRowHeights(), (std::vector<int>{50, 30, 5}));
}

TEST_F(CLayoutElementsTest, RowsGoToTheCurrentTableWhateverTheLayoutParent) {
    // The inner row stands inside a column, yet it becomes the second row of the table around it,
    // because rows follow the current table and not the cell they are written in.
    ASSERT_TRUE(Load("<TABLE><TABLE_ROW><COLUMN><TABLE_ROW/><ROW/></COLUMN></TABLE_ROW></TABLE>"));
    auto* table = dynamic_cast<CTableLayoutCell*>(Root());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetRowCount(), 2);

    // A cell before any row finds no place; the host still keeps it (and deletes it).
    data.rootCells.clear();
    ASSERT_TRUE(Load("<TABLE><ROW id=\"lost\"/></TABLE>", "lost.width"));
    // The table and the lost row are both handed over, since the row has no parent to take it.
    ASSERT_EQ(data.rootCells.size(), 2u);
    EXPECT_EQ(dynamic_cast<CTableLayoutCell&>(*Root()).GetFirstCell(), nullptr);
    // Having no place in the layout does not stop the cell from publishing its properties.
    EXPECT_NE(Param("lost.width"), nullptr);

    // Leaves in the log just what the next load reports.
    log.Clear();
    EXPECT_FALSE(Load("<COLUMN><TABLE_ROW/></COLUMN>"));
    EXPECT_EQ(Count(0, "Cannot TABLE_ROW element outside a TABLE element."), 1);
    // Still empty after all the loads so far: a row put into a table of its own skin is not handed
    // to the data separately.
    EXPECT_TRUE(data.rootRows.empty());

    // A row added straight into the table of an outer build belongs to this skin.
    CTableLayoutCell outer(0, 0, 0, 0, 0, 0);
    CSkinUIElementsHandler::CHandlerState state;
    state.rootLayoutParent = &outer;
    // The table has to be set besides the layout parent, because a row looks for the current table
    // and would otherwise be refused as above.
    state.table = &outer;
    factory->GetElementsHandler().SetCurrentState(state);
    ASSERT_TRUE(factory->LoadFromString("<SKIN><TABLE_ROW><ROW/></TABLE_ROW></SKIN>", nullptr));
    ASSERT_EQ(data.rootRows.size(), 1u);
    EXPECT_EQ(data.rootRows[0], outer.GetCurrentRow());
    EXPECT_NE(outer.GetFirstCell(), nullptr);
    // The outer table is a local and is gone before the fixture is torn down. The data and the
    // handler's state are therefore cleared here, while the table the row was added to still
    // exists.
    data.Unload();
    factory->ResetState();
}

TEST(SkinUIElementsHandlerLayout, ANullCellLeavesTheFollowingCellsTopLevel) {
    Tovik::Test::CQueueInvoker invoker;
    // The handler and the data work without a log here, and the handler also without a resources
    // manager or its last argument.
    CRecordingSkinData data{nullptr, &invoker, nullptr, nullptr};
    data.SetZoom(1.5);
    CSkinParser parser{nullptr};
    CSkinUIElementsHandler handler(nullptr, &parser, &data, nullptr, nullptr);
    const CNamedAttributes none;
    // Created with new and not deleted in the test, because the cells are handed on to the data on
    // insertion.
    auto* group = new CGroupLayoutCell(0, 0, 0, 0, 0, 1);
    EXPECT_TRUE(handler.InsertLayoutCell(group, none));
    // A null cell is accepted, but it still opens a level with no layout parent. Without that
    // level the next cell would become a child of the group.
    EXPECT_TRUE(handler.InsertLayoutCell(nullptr, Bag({{"h_align", "left"}})));
    EXPECT_TRUE(Children(group).empty());
    EXPECT_EQ(handler.GetCurrentLayoutParent(), nullptr);
    auto* inner = new CGroupLayoutCell(0, 0, 0, 0, 0, 1);
    EXPECT_TRUE(handler.InsertLayoutCell(inner, none));
    EXPECT_EQ(data.rootCells, (std::vector<ILayoutCell*>{group, inner}));
    // Taking the zoom of 1.5 is a second sign that the cell counts as top level.
    EXPECT_DOUBLE_EQ(inner->GetScaling(), 1.5);
    // The handler drops its current cells before the data that holds them is unloaded.
    handler.Reset();
    data.Unload();
}

} // namespace
