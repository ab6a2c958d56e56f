// A skin whose model links, selects, computes and shows the objects of another model published
// into it, as a collection's items are, and whose knob and button are connected to them: the
// item's entries leave the skin's model and its objects are deleted, and every holder of the
// skin's model and every control lets go. AddressSanitizer checks that nothing reads the
// deleted objects while the holders are driven and when the skin unloads.

#include "../../gui/DragDropTestSupport.h"
#include "ElementsFixture.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/model/ModelImport.h"
#include "appengine/skin/model/SkinModel.h"
#include "datamodel/guiwidgets/GUIInvisibleActionButtons.h"
#include "datamodel/guiwidgets/GUIInvisibleParamKnobs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace Tovik;
using namespace Tovik::DataModel::GUIWidgets;
namespace fs = std::filesystem;

class DroppedTargetsEndToEnd : public SkinUITest::CElementsFixture {
protected:
    ~DroppedTargetsEndToEnd() override { fs::remove(path); }

    // Builds the item's objects into their own model and publishes them in the skin's model.
    bool LoadItem(const std::string& body) {
        std::ofstream(path) << "<MODEL>" << body << "</MODEL>";
        AppEngine::CSkinModelFactory loader(&log, &itemParser, item.get(), &data.GetModel());
        return loader.ParseModel(path.c_str(), false);
    }
    void DropItem() {
        AppEngine::RemoveModelObjects(data.GetModel(), *item);
        item.reset();
    }

    fs::path path = fs::temp_directory_path() /
                    ("tovik-dropped-targets-" + std::to_string(::getpid()) + ".xml");
    AppEngine::CSkinParser itemParser{&log};
    std::unique_ptr<AppEngine::CSkinModel> item =
        std::make_unique<AppEngine::CSkinModel>(nullptr, &modelInvoker, nullptr, &log);
};

TEST_F(DroppedTargetsEndToEnd, TheSkinLetsGoOfTheObjectsOfAnItemThatGoes) {
    ASSERT_TRUE(LoadItem("<PARAM id='gain' max='1'/>"));
    ASSERT_TRUE(Load("<SKIN><MODEL><PARAM id='a' max='1'/>"
                     "<PARAM_LINK from='gain' to='a'/>"
                     "<PARAM_SELECTOR id='sel' param_ids='gain;a'/>"
                     "<FORMULA_PARAM id='f' formula='gain*2' max='2'/></MODEL>"
                     "<INVISIBLE_PARAM_KNOB param_id='gain'/>"
                     "<INVISIBLE_PARAM_KNOB param_id='sel.selected_index'/>"
                     "<INVISIBLE_ACTION_BUTTON action_id='gain.ResetValue'/></SKIN>"))
        << (Errors().empty() ? "" : Errors().front());
    const auto knobs = Widgets<CGUIInvisibleParamKnob>();
    const auto buttons = Widgets<CGUIInvisibleActionButton>();
    ASSERT_EQ(knobs.size(), 2u);
    ASSERT_EQ(buttons.size(), 1u);
    Param("sel.selected_index")->SetValue(0);
    knobs[0]->GetParamControl().SetPosition(0.5);
    EXPECT_EQ(Param("a")->GetValue(), 0.5);
    EXPECT_EQ(ConstParam("f")->GetValue(), 1.0);
    EXPECT_EQ(Param("sel")->GetValue(), 0.5);
    ASSERT_NE(buttons[0]->GetActionControl().GetAction(), nullptr);

    DropItem();
    EXPECT_EQ(Param("gain"), nullptr);
    // The controls are empty; moving the knob reaches nothing.
    EXPECT_EQ(knobs[0]->GetParamControl().GetWritableParam(), nullptr);
    EXPECT_EQ(buttons[0]->GetActionControl().GetAction(), nullptr);
    knobs[0]->GetParamControl().SetPosition(1.0);
    EXPECT_FALSE(buttons[0]->GetActionControl().IsEnabled());
    // The link and the formula keep what they last had; the selector reads as selecting nothing.
    Param("a")->SetValue(0.25);
    EXPECT_EQ(ConstParam("f")->GetValue(), 1.0);
    EXPECT_EQ(Param("sel")->GetValue(), 0.0);
    Param("sel")->SetValue(1.0);
    EXPECT_EQ(Param("sel.selected_index")->GetValue(), 0.0);
    // The skin unloads in the fixture, every connection letting go of what is left.
}

TEST_F(DroppedTargetsEndToEnd, TheSkinLetsGoOfTheItemsOfACollectionThatShrinks) {
    ASSERT_TRUE(Load("<SKIN><MODEL>"
                     "<COLLECTION id='list' count='3'><PARAM id='$item_id$.gain' max='1'/>"
                     "</COLLECTION><PARAM id='a' max='1'/>"
                     "<PARAM_LINK from='list[2].gain' to='a'/>"
                     "<PARAM_SELECTOR id='sel' param_ids='list[0].gain;list[1].gain;list[2].gain'/>"
                     "<FORMULA_PARAM id='f' formula='list[2].gain*2' max='2'/>"
                     "<REQUIRED_OBJECTS object_ids='f'/></MODEL>"
                     "<INVISIBLE_PARAM_KNOB param_id='list[2].gain'/>"
                     "<INVISIBLE_PARAM_KNOB param_id='sel.selected_index'/>"
                     "<INVISIBLE_PARAM_KNOB param_id='list.count'/></SKIN>"))
        << (Errors().empty() ? "" : Errors().front());
    const auto knobs = Widgets<CGUIInvisibleParamKnob>();
    ASSERT_EQ(knobs.size(), 3u);
    Param("sel.selected_index")->SetValue(2);
    knobs[0]->GetParamControl().SetPosition(0.5);
    EXPECT_EQ(Param("a")->GetValue(), 0.5);
    EXPECT_EQ(ConstParam("f")->GetValue(), 1.0);
    EXPECT_EQ(Param("sel")->GetValue(), 0.5);

    Param("list.count")->SetValue(1);
    EXPECT_NE(Param("list[0].gain"), nullptr);
    EXPECT_EQ(Param("list[1].gain"), nullptr);
    EXPECT_EQ(Param("list[2].gain"), nullptr);
    EXPECT_EQ(knobs[0]->GetParamControl().GetWritableParam(), nullptr);
    knobs[0]->GetParamControl().SetPosition(1.0);
    Param("a")->SetValue(0.25);
    EXPECT_EQ(ConstParam("f")->GetValue(), 1.0);
    EXPECT_EQ(Param("sel")->GetValue(), 0.0);
    Param("sel")->SetValue(1.0);
    // The remaining item is still a live candidate.
    Param("sel.selected_index")->SetValue(0);
    Param("list[0].gain")->SetValue(0.75);
    EXPECT_EQ(Param("sel")->GetValue(), 0.75);
}

TEST_F(DroppedTargetsEndToEnd, DragSourcesAndDropTargetsLetGoOfTheItemsOfACollectionThatShrinks) {
    ASSERT_TRUE(Load("<SKIN><MODEL><COLLECTION id='list' count='3'>"
                     "<PARAM id='$item_id$.gain' max='1'/></COLLECTION>"
                     "<REQUIRED_OBJECTS object_ids='list.count'/></MODEL>"
                     "<INVISIBLE_PARAM_KNOB param_id='list[0].gain' width='20' height='20' "
                     "drag_source_ids='list[2].gain' drop_target_ids='list[2].gain'/></SKIN>"))
        << (Errors().empty() ? "" : Errors().front());
    const auto knobs = Widgets<CGUIInvisibleParamKnob>();
    ASSERT_EQ(knobs.size(), 1u);
    GUI::IDragDropSource* source = knobs[0]->GetDragSourceAt({1, 1});
    GUI::IDragDropTarget* target = knobs[0]->GetDropTargetAt({1, 1});
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    const auto provide = [&](DragDropTest::CMemoryClipboard& clipboard) {
        int provided = 0;
        std::unique_ptr<Containers::IConstValueIterator<const char*>> types(
            source->BuildProvidedTypesIterator());
        for (types->First(); !types->IsEnd(); types->Next())
            provided += source->ProvideData(clipboard, types->GetValue()) ? 1 : 0;
        return provided;
    };
    // The data of a drag taken while the item is there.
    DragDropTest::CMemoryClipboard taken;
    ASSERT_GT(provide(taken), 0);

    Param("list.count")->SetValue(1);
    ASSERT_EQ(Param("list[2].gain"), nullptr);
    // A whole move after the item went: nothing is offered, nothing taken in, nothing reset.
    const DragDropTest::CMouseEvent event;
    const int allowed = source->BeginDrag({1, 1}, event);
    DragDropTest::CMemoryClipboard later;
    EXPECT_EQ(provide(later), 0);
    GUI::DragDropOperation dropped = GUI::kDragDropNone;
    if (target->QueryDropOperation(taken, event, allowed) != GUI::kDragDropNone)
        dropped = target->OnDrop(taken, event, allowed);
    EXPECT_EQ(dropped, GUI::kDragDropNone);
    source->EndDrag(GUI::kDragDropMove);
}

} // namespace
