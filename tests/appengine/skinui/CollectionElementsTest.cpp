/*
 * Loads small skins with COLLECTION and FOREACH elements and checks the widgets, layout cells and
 * model objects built for their items. A test usually loads a skin through the fixture's factory,
 * fetches the collection from the model by id, changes its count and looks again at the widget
 * tree, the cells or the parameters. One test instead drives a collection by hand with a recorded
 * template and a counting container, to measure layout passes. Loops that load several skins in
 * one test unload the previous skin at the end of a round.
 */
#include "SkinElementsFixture.h"
#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/collections/SkinCollection.h"
#include "appengine/skinui/collections/SkinUICollectionItemFactory.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/Collection.h"
#include "datamodel/guiwidgets/GUIInvisibleParamKnobs.h"
#include "graphics/widgets/TextLightWidget.h"
#include "graphics/widgets/opengl/GUI3DObjectViewer.h"
#include "layout/GroupLayoutCell.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Tovik::DataModel::ICollection;
using Tovik::Layout::CGroupLayoutCell;
using Tovik::Layout::ILayoutCell;

class CollectionElements : public SkinUITest::CSkinElementsFixture {
protected:
    // The widgets in a skin whose model requires the names listed.
    bool Load(const std::string& widgets, const char* required = "") {
        // The required names go into the MODEL ahead of the widgets. A test lists "list.count"
        // there to have the count available as a parameter.
        const std::string text = std::string("<SKIN><MODEL><REQUIRED_OBJECTS object_ids='") +
                                 required + "'/></MODEL>" + widgets + "</SKIN>";
        const bool result = factory->LoadFromString(text.c_str(), nullptr);
        // The result is taken first and the state is reset after success and failure alike, so a
        // failed load leaves the factory ready for the next one.
        factory->ResetState();
        return result;
    }
    // Gives null for an id the model does not hold, which the nested test uses to show that an
    // inner collection is gone.
    ICollection* Collection(const char* id) {
        return data.GetModel().GetObjects().GetTypedObject<ICollection>(id, false);
    }
    // The texts of the skin's TEXT widgets, in the order of the widget tree.
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (auto* text : Widgets<Tovik::GUI::LightWidgets::CTextLightWidget>())
            texts.emplace_back(text->GetText().GetValue());
        return texts;
    }
    static std::vector<ILayoutCell*> Children(ILayoutCell* parent) {
        std::vector<ILayoutCell*> children;
        // The cast gives null both for a null parent and for a cell that is not a group, so either
        // case yields an empty list. Just the direct children are collected; nested groups are not
        // entered.
        auto* group = dynamic_cast<CGroupLayoutCell*>(parent);
        if (!group)
            return children;
        auto it = group->CreateCellsIterator();
        for (it->First(); !it->IsEnd(); it->Next())
            children.push_back(it->GetCurrent()->cell);
        return children;
    }
    // The first cell inside the skin's content cell (the skin's outermost layout element).
    ILayoutCell* Outermost() {
        // A skin that produced no root cell, or an empty content cell, gives null here, so callers
        // assert on the result before using it.
        if (data.rootCells.empty())
            return nullptr;
        const auto children = Children(data.rootCells.front());
        return children.empty() ? nullptr : children.front();
    }
    // The message boxes shown since the last call.
    std::vector<Tovik::Platform::Win::SMessageBoxRequest> Boxes() {
        std::vector<Tovik::Platform::Win::SMessageBoxRequest> boxes;
        // Taking the requests also empties the agent's queue. A call whose result is dropped
        // therefore serves to start a fresh count.
        for (const auto& request : driver.Agent().TakeRequests())
            boxes.push_back(request.messageBox);
        return boxes;
    }
};

using TextList = std::vector<std::string>;

// Growing and shrinking must keep the items between their neighbours, both in the widget order and
// in the ROW's cells. The cell count is the two fixed texts, the marker cell and one cell per
// item: 2 items give 5, 4 give 7 and 1 gives 4.
TEST_F(CollectionElements, ItemsContinueWhereThePreviousItemEndedInsideTheirRow) {
    ASSERT_TRUE(Load("<ROW><TEXT value='first'/>"
                     "<COLLECTION id='list' count='2'><TEXT value='$item_id$'/></COLLECTION>"
                     "<TEXT value='last'/></ROW>"))
        << (Errors().empty() ? "" : Errors().front());
    // Each item is placed after the widget the previous item created last, not after the
    // widget that preceded the collection; the prototype left nothing behind.
    EXPECT_EQ(Texts(), (TextList{"first", "list[0]", "list[1]", "last"}));
    ILayoutCell* row = Outermost();
    ASSERT_NE(row, nullptr);
    // The items' cells are the ROW's, beside the hidden cell that marks the collection's place.
    EXPECT_EQ(Children(row).size(), 5u);

    ICollection* list = Collection("list");
    ASSERT_NE(list, nullptr);
    list->SetCount(4);
    EXPECT_EQ(Texts(), (TextList{"first", "list[0]", "list[1]", "list[2]", "list[3]", "last"}));
    EXPECT_EQ(Children(row).size(), 7u);
    // Shrinking removes from the end, so list[0] survives and becomes the place after which the
    // next growth continues.
    list->SetCount(1);
    EXPECT_EQ(Texts(), (TextList{"first", "list[0]", "last"}));
    EXPECT_EQ(Children(row).size(), 4u);
    // Growth after a shrink: the new items must follow list[0], although the widgets that once
    // stood behind it no longer exist.
    list->SetCount(3);
    EXPECT_EQ(Texts(), (TextList{"first", "list[0]", "list[1]", "list[2]", "last"}));
}

TEST_F(CollectionElements, ItemsAreLaidOutWhereTheCollectionStandsWheneverTheyAreMade) {
    // The same skin is laid out along both axes. The first letter of the container's name later
    // picks x and 40 for a ROW, y and 10 for a COLUMN.
    for (const char* container : {"ROW", "COLUMN"}) {
        const std::string text = "<TEXT width='40' height='10' value=";
        ASSERT_TRUE(Load(std::string("<") + container + " spacing='0'>" + text +
                         "'first'/><COLLECTION id='list' count='1'>" + text +
                         "'$item_id$'/></COLLECTION>" + text + "'after'/>" + text + "'last'/></" +
                         container + ">"))
            << (Errors().empty() ? "" : Errors().front());
        // One item exists from the load, so the two added here must push "after" and "last"
        // further along, although those were created earlier.
        Collection("list")->SetCount(3);
        std::vector<std::pair<std::string, int>> placed;
        for (auto* widget : Widgets<Tovik::GUI::LightWidgets::CTextLightWidget>()) {
            const Tovik::Core::C2DPoint position = widget->GetPosition();
            placed.emplace_back(widget->GetText().GetValue(),
                                container[0] == 'R' ? position.x : position.y);
        }
        // Guards the front() call below, which has no meaning on an empty list.
        ASSERT_FALSE(placed.empty());
        // Measured from the first widget, whatever margins the container keeps.
        const int origin = placed.front().second;
        for (auto& entry : placed)
            entry.second -= origin;
        // With spacing 0 a widget starts where the one before it ends. In a ROW list[2] is the
        // fourth widget, so it stands at 3 * 40 = 120; in a COLUMN it stands at 3 * 10 = 30.
        const int step = container[0] == 'R' ? 40 : 10;
        EXPECT_EQ(placed, (std::vector<std::pair<std::string, int>>{{"first", 0},
                                                                    {"list[0]", step},
                                                                    {"list[1]", 2 * step},
                                                                    {"list[2]", 3 * step},
                                                                    {"after", 4 * step},
                                                                    {"last", 5 * step}}))
            << container;
        // The next round uses the id "list" again, so this skin has to be gone first.
        data.Unload();
    }
}

// Follows one parameter per item through creation, use by a knob outside the collection, removal
// and re-creation. The outer knob stands before the collection in the skin, yet must find
// list[2].gain, which comes into being later.
TEST_F(CollectionElements, ItemObjectsEnterTheSkinModelAndLeaveWithTheirItem) {
    // The skin's own knob follows the third item's gain.
    ASSERT_TRUE(Load("<COLUMN><INVISIBLE_PARAM_KNOB id='outer' param_id='list[2].gain'/>"
                     "<COLLECTION id='list' count='3'>"
                     "<PARAM id='$item_id$.gain' max='10' default='$item_index$'/>"
                     "<INVISIBLE_PARAM_KNOB param_id='$item_id$.gain'/></COLLECTION></COLUMN>",
                     "list.count"))
        << (Errors().empty() ? "" : Errors().front());
    using Tovik::DataModel::GUIWidgets::CGUIInvisibleParamKnob;
    // The order is that of the widget tree: knobs[0] is the outer one and knobs[1] to knobs[3]
    // belong to items 0 to 2.
    const auto knobs = Widgets<CGUIInvisibleParamKnob>();
    ASSERT_EQ(knobs.size(), 4u);
    CGUIInvisibleParamKnob* outer = knobs[0];
    ASSERT_NE(Param("list[2].gain"), nullptr);
    // The default is the item's index, so the third gain starts at 2. That value also tells a
    // newly built gain from an edited one further down.
    EXPECT_DOUBLE_EQ(Param("list[2].gain")->GetValue(), 2.0);
    ASSERT_NE(outer->GetParamControl().GetWritableParam(), nullptr);
    // A position is a fraction of the range: 0.5 with a maximum of 10 writes 5.
    outer->GetParamControl().SetPosition(0.5);
    EXPECT_DOUBLE_EQ(Param("list[2].gain")->GetValue(), 5.0);
    ICollection* list = Collection("list");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->GetItem(1), nullptr);
    // One object is reachable by two names: "gain" inside its item and "list[1].gain" in the whole
    // model.
    EXPECT_EQ(list->GetItem(1)->GetObject("gain"),
              data.GetModel().GetObjects().GetObject("list[1].gain"));

    // A gesture on an item's knob is the skin's; the item's removal ends it.
    knobs[3]->GetParamControl().BeginCapture();
    EXPECT_TRUE(data.IsCapturing());

    // Through the published count, as a skin writes it; the knobs of the removed items go.
    Param("list.count")->SetValue(1.0);
    EXPECT_FALSE(data.IsCapturing());
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(Param("list[1].gain"), nullptr);
    EXPECT_EQ(Param("list[2].gain"), nullptr);
    // The surviving item keeps its parameter, and it can still be written after its neighbours are
    // gone.
    ASSERT_NE(Param("list[0].gain"), nullptr);
    Param("list[0].gain")->SetValue(7.0);
    // The outer knob and the one of list[0] remain.
    EXPECT_EQ(Widgets<CGUIInvisibleParamKnob>().size(), 2u);
    // The skin's knob let go of the gain that went; moving it reaches nothing.
    EXPECT_EQ(outer->GetParamControl().GetWritableParam(), nullptr);
    outer->GetParamControl().SetPosition(1.0);
    // Growing again builds a new third gain; the knob stays empty (it was linked once).
    list->SetCount(3);
    ASSERT_NE(Param("list[2].gain"), nullptr);
    // 2 and not the 5 written earlier: the parameter is a new one with its default, not the old
    // one brought back.
    EXPECT_DOUBLE_EQ(Param("list[2].gain")->GetValue(), 2.0);
    EXPECT_EQ(outer->GetParamControl().GetWritableParam(), nullptr);
}

// A container that counts its layout passes.
class CCountingCell : public CGroupLayoutCell {
public:
    CCountingCell()
        : CGroupLayoutCell(-1, -1, 0, 0, 0, Tovik::Layout::kHorizontalLayout) {}
    void UpdateLayout() override {
        // Counted on entry and without conditions, so each call shows up whatever the base class
        // then does with it.
        ++passes;
        CGroupLayoutCell::UpdateLayout();
    }
    int passes = 0;
};

// Keeps the content of a "BODY" element, recorded as a collection's element records its own.
class CBodyRecorder {
public:
    using CSkinParser = Tovik::AppEngine::CSkinParser;
    // Registers a begin and an end handler that refer back to the parser and to this recorder.
    // Both objects must therefore stay alive while text with a BODY element is parsed. The result
    // is ready in body once the closing tag has been handled.
    explicit CBodyRecorder(CSkinParser& parser)
        : m_parser(parser) {
        struct CBegin : CSkinParser::BeginHandler {
            explicit CBegin(CSkinParser& p)
                : parser(p) {}
            bool Execute(const Tovik::Containers::IConstNamedAttributes&) override {
                // The null is the owner handed to the recording. No element object stands behind
                // this one, so the end handler receives the owner and ignores it.
                parser.BeginContentRecording(nullptr);
                return true;
            }
            CSkinParser& parser;
        };
        struct CEnd : CSkinParser::EndHandler {
            explicit CEnd(CBodyRecorder& r)
                : recorder(r) {}
            bool Execute() override {
                void* owner = nullptr;
                // The recorder takes ownership of the finished template. A second BODY in the same
                // text would replace and delete the first.
                recorder.body.reset(recorder.m_parser.EndContentRecording(owner));
                return true;
            }
            CBodyRecorder& recorder;
        };
        parser.RegisterBeginElementHandler("BODY", new CBegin(parser));
        parser.RegisterEndElementHandler("BODY", new CEnd(*this));
    }

    CSkinParser& m_parser;
    std::unique_ptr<Tovik::AppEngine::IParsedTemplate> body;
};

TEST_F(CollectionElements, ContainerIsLaidOutOncePerCountChange) {
    // A parser of its own, separate from the fixture's factory, so no skin or host widget takes
    // part in the measurement.
    Tovik::AppEngine::CSkinParser reader(&log);
    CBodyRecorder recorder(reader);
    // Two cells per item, a ROW and a CELL, so the cell total shows that the whole template was
    // replayed.
    ASSERT_TRUE(reader.ParseText("<BODY><ROW width='4' height='4'/><CELL/></BODY>"));
    ASSERT_NE(recorder.body, nullptr);

    CCountingCell container;
    // Layout is on before the count changes, as otherwise a missing pass could simply mean that
    // the container was never enabled.
    container.SetLayoutEnabled(true, true);
    Tovik::AppEngine::CSkinUIElementsHandler::CHandlerState state;
    // The handler state carries the parent for the items' cells. In a skin it would be the
    // container around the collection; here it is the counting cell.
    state.rootLayoutParent = &container;
    Tovik::AppEngine::CSkinCollection list("list");
    // The template passes from the recorder to the item factory with release(), so the recorder
    // must not be used for its body afterwards. The list is declared last and goes first, while
    // the container it fills still exists.
    list.SetItemFactory(new Tovik::AppEngine::CSkinUICollectionItemFactory(
        &data, recorder.body.release(), &resources, state, nullptr));
    // Drops whatever passes the setup caused, so that the figures below belong to the count
    // changes alone.
    container.passes = 0;
    list.SetCount(100);
    EXPECT_EQ(Children(&container).size(), 200u);
    // 100 items with 2 cells make 200 insertions but a single pass. Laying out after every item
    // would make the cost grow with the square of the count.
    EXPECT_EQ(container.passes, 1);
    // Checked after both changes: a layout left switched off would keep later changes from being
    // shown.
    EXPECT_TRUE(container.IsLayoutEnabled());
    list.SetCount(0);
    EXPECT_TRUE(Children(&container).empty());
    // The total runs on from the growth, so 2 means one pass for removing all 100 items.
    EXPECT_EQ(container.passes, 2);
    EXPECT_TRUE(container.IsLayoutEnabled());
}

TEST_F(CollectionElements, EmptyCollectionsBuildNoWidgetsWhateverTheirCount) {
    // Both spellings of "no content" are tried: a self-closed element and one that holds nothing
    // but spaces.
    for (const char* element :
         {"<COLLECTION id='e' count='3'/>", "<COLLECTION id='e' count='3'>  </COLLECTION>"}) {
        SCOPED_TRACE(element);
        ASSERT_TRUE(Load(std::string("<ROW><TEXT value='only'/>") + element + "</ROW>"));
        ICollection* empty = Collection("e");
        ASSERT_NE(empty, nullptr) << "the collection object exists";
        EXPECT_EQ(empty->GetCount(), 3);
        // The count is kept although there is no item object behind it, so a caller that walks the
        // items has to expect null.
        EXPECT_EQ(empty->GetItem(0), nullptr);
        empty->SetCount(5);
        EXPECT_EQ(Texts(), (TextList{"only"}));
        // One cell, that of the text: unlike a collection with content, an empty one does not even
        // leave its marker cell in the ROW.
        EXPECT_EQ(Children(Outermost()).size(), 1u);
        data.Unload();
        data.Forget();
    }
}

// Neither element can start: the COLLECTION lacks its id, the FOREACH its collection_id. Their
// contents must still be consumed up to the closing tags, or "lost" and "lost too" would appear as
// ordinary children of the ROW.
TEST_F(CollectionElements, FailedBeginStillEndsItsRecordingAndTheSkinGoesOn) {
    EXPECT_FALSE(Load("<ROW><COLLECTION count='2'><TEXT value='lost'/></COLLECTION>"
                      "<FOREACH><TEXT value='lost too'/></FOREACH><TEXT value='after'/></ROW>"));
    EXPECT_EQ(Texts(), (TextList{"after"}));
    // Joined into one text so that the search depends neither on the order nor on the number of
    // messages, and so that a failure prints the whole log.
    const std::string errors = [this] {
        std::string all;
        for (const std::string& error : Errors())
            all += error + "\n";
        return all;
    }();
    EXPECT_NE(errors.find("Cannot create collection, id field is empty."), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("collection_id field is empty."), std::string::npos) << errors;
}

TEST_F(CollectionElements, ForEachBuildsWidgetsPerItemOfItsSource) {
    // The source is itself empty and builds nothing, yet its count drives the FOREACH. $item_id$
    // names the FOREACH's own item, while $list_item_id$ carries the source's id as a prefix and
    // names the source's item.
    ASSERT_TRUE(Load("<ROW><COLLECTION id='list' count='2'/>"
                     "<FOREACH id='rows' collection_id='list'>"
                     "<TEXT value='$item_id$ of $list_item_id$'/></FOREACH></ROW>"))
        << (Errors().empty() ? "" : Errors().front());
    EXPECT_EQ(Texts(), (TextList{"rows[0] of list[0]", "rows[1] of list[1]"}));
    // The FOREACH is never touched directly; it has to notice that its source changed, in both
    // directions.
    Collection("list")->SetCount(3);
    EXPECT_EQ(Texts(),
              (TextList{"rows[0] of list[0]", "rows[1] of list[1]", "rows[2] of list[2]"}));
    Collection("list")->SetCount(1);
    EXPECT_EQ(Texts(), (TextList{"rows[0] of list[0]"}));
}

TEST_F(CollectionElements, ItemsOfACollectionInsideAViewAre3DObjectsOfTheView) {
    const std::string axes =
        " x_param_info_id='p.info' y_param_info_id='p.info' z_param_info_id='p.info'";
    ASSERT_TRUE(Load("<PARAM id='p'/><VIEW_3D><GRID_3D opacity='0.5'" + axes +
                     "/><COLLECTION id='list' count='2'><GRID_3D opacity='0.$item_index$'" + axes +
                     "/></COLLECTION></VIEW_3D>"))
        << (Errors().empty() ? "" : Errors().front());
    const auto viewers = data.NativeWidgets<Tovik::GUI::OpenGL::CGUI3DObjectViewer>();
    ASSERT_EQ(viewers.size(), 1u);
    // A reference cast throws if the root is of another type, which fails the test instead of
    // going on with a null pointer.
    auto& root = dynamic_cast<Tovik::GUI::OpenGL::C3DObjectBase&>(viewers[0]->GetRoot());
    // The fixed grid and two items make 3 children, and 4 items make 5.
    ASSERT_EQ(root.GetChildCount(), 3u);
    Collection("list")->SetCount(4);
    EXPECT_EQ(root.GetChildCount(), 5u);
    // Leaves list[0], whose opacity "0.$item_index$" reads 0.0, beside the fixed grid with 0.5.
    // The two values tell which child is which.
    Collection("list")->SetCount(1);
    ASSERT_EQ(root.GetChildCount(), 2u) << "the removed items' objects leave the view";
    // Drawing order: each object in front of the one closed before it.
    EXPECT_FLOAT_EQ(root.GetChild(0)->GetOpacity(), 0.0f);
    EXPECT_FLOAT_EQ(root.GetChild(1)->GetOpacity(), 0.5f);
}

TEST_F(CollectionElements, ItemErrorsAreReportedForEveryItemWarningsOnlyForThePrototype) {
    // Expected boxes are split into those shown during the load and those shown when items are
    // added. The collection has no count attribute, so the load is expected to replay nothing
    // beyond the prototype.
    const struct {
        const char* content;
        std::size_t prototypeBoxes;
        std::size_t itemBoxes;
    } cases[] = {
        // An unknown cursor name is a warning: shown for the prototype only.
        {"<TEXT value='w' cursor='system::no_such_cursor'/>", 1, 0},
        // An invalid "scaling" formula is an error: the prototype and each item report it.
        {"<TEXT value='e' scaling='(('/>", 1, 2},
        {"<TEXT value='fine'/>", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        // Discards boxes that are still waiting, so they are not counted for this case.
        Boxes();
        Load(std::string("<ROW><COLLECTION id='list'>") + c.content + "</COLLECTION></ROW>");
        EXPECT_EQ(Boxes().size(), c.prototypeBoxes);
        // Two items, so an error that is repeated per item gives 2 boxes, and a message kept to
        // the prototype gives 0.
        Collection("list")->SetCount(2);
        EXPECT_EQ(Boxes().size(), c.itemBoxes);
        data.Unload();
        data.Forget();
    }
}

} // namespace

namespace {

// An inner collection is an object of the model with an id built from its outer item, so it can be
// resized alone and must vanish together with that item. With item_name='cell' the inner variable
// is $cell_id$, which the outer replacement of $item_id$ leaves alone.
TEST_F(CollectionElements, NestedCollectionsFollowTheirOwnCounts) {
    // The outer item's variables are replaced while its content is replayed: the inner items
    // name theirs differently.
    ASSERT_TRUE(Load("<COLUMN><COLLECTION id='rows' count='2'><ROW>"
                     "<COLLECTION id='$item_id$.cells' count='2' item_name='cell'>"
                     "<TEXT value='$cell_id$'/></COLLECTION></ROW></COLLECTION></COLUMN>"))
        << (Errors().empty() ? "" : Errors().front());
    EXPECT_EQ(Texts(), (TextList{"rows[0].cells[0]", "rows[0].cells[1]", "rows[1].cells[0]",
                                 "rows[1].cells[1]"}));
    ICollection* inner = Collection("rows[1].cells");
    ASSERT_NE(inner, nullptr);
    inner->SetCount(3);
    // The first row still has 2 cells and the second now has 3.
    EXPECT_EQ(Texts().size(), 5u);
    // Takes rows[1] away after its inner collection was resized, so the added third cell has to go
    // as well.
    Collection("rows")->SetCount(1);
    EXPECT_EQ(Texts(), (TextList{"rows[0].cells[0]", "rows[0].cells[1]"}));
    EXPECT_EQ(Collection("rows[1].cells"), nullptr);
}

} // namespace
