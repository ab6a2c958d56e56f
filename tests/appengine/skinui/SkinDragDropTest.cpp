/*
 * Exercises the drag and drop attributes of skin widgets by playing complete drags without a real
 * window system gesture. A test applies attributes to recording widgets, calls Link to bind them
 * to the model objects, then fetches the bound source or target and passes data between them
 * through an in-memory clipboard. Results are read back from the model's parameters and strings.
 * Link must come before Source or Target is used, since nothing is bound until then.
 */
#include "SkinInputFixture.h"

#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "core/CharString.h"
#include "core/files/Path.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/CaptureString.h"
#include "gui/dnd/ClipboardFormatData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace SkinInputTest;
using DragDropTest::CMemoryClipboard;
using DragDropTest::CMouseEvent;
using DragDropTest::kAlt;
using DragDropTest::kControl;
using SkinUITest::Attrs;
namespace DataModel = Tovik::DataModel;

class SkinDragDrop : public CSkinInputFixture {
protected:
    // The objects are registered before any attributes are applied, so the tests can name them by
    // id in their source and target lists.
    SkinDragDrop() {
        for (const char* id : {"a", "b", "c", "alive"})
            AddParam(id, 0.7);
        for (const char* id : {"s", "path", "name"}) {
            auto* string = new DataModel::Objects::CCaptureString();
            data.GetModel().AddString(id, string, nullptr, true);
        }
    }
    // The extra widgets are members of this class and therefore die before the base class's data.
    // Unloading in the destructor body detaches the sources and targets while those widgets still
    // exist.
    ~SkinDragDrop() override {
        data.Unload(); // before the widgets go, as the skin widget does
        // The overload taking an error code is used because an exception leaving a destructor
        // would end the whole test program.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // The link step starts the objects at their defaults; the dragged ones then hold 0.7.
    bool Link() {
        // The values are restored even when linking fails, and the result is still passed on, so a
        // test can expect the failure and continue.
        const bool linked = CSkinInputFixture::Link();
        for (const char* id : {"a", "b", "c"})
            Param(id).SetValue(0.7);
        return linked;
    }
    void AddParam(const char* id, double value) {
        auto* param = new DataModel::Objects::CCaptureParam();
        param->m_clipValue = false; // the description's range is 0..0; the default 0
        param->SetValue(value);
        data.GetModel().AddParam(id, param, nullptr, true);
    }
    DataModel::ICaptureParam& Param(const char* id) { return *Get<DataModel::ICaptureParam>(id); }
    // The expectation records a wrong count without stopping the test; at(0) then throws on an
    // empty list instead of reading past it.
    GUI::IDragDropSource& Source(CRecordingLightWidget& on) {
        EXPECT_EQ(on.sources.size(), 1u);
        return *on.sources.at(0);
    }
    GUI::IDragDropTarget& Target(CRecordingLightWidget& on) {
        EXPECT_EQ(on.targets.size(), 1u);
        return *on.targets.at(0);
    }
    // A whole drag from the source onto the target (or nowhere) with the keys held; the
    // operation performed.
    int Drag(GUI::IDragDropSource& source, GUI::IDragDropTarget* target, int keys = 0) {
        // The same key state accompanies every step, and the operations returned by BeginDrag are
        // passed on to the target as its limit.
        const CMouseEvent event(keys);
        const int allowed = source.BeginDrag({0, 0}, event);
        CMemoryClipboard clipboard;
        std::unique_ptr<Tovik::Containers::IConstValueIterator<const char*>> types(
            source.BuildProvidedTypesIterator());
        // All offered formats are written up front, so the target finds each of them on the
        // clipboard when it is queried.
        for (types->First(); !types->IsEnd(); types->Next())
            source.ProvideData(clipboard, types->GetValue());
        int operation = GUI::kDragDropNone;
        // OnDrop is called only after the query accepts. A refusal or a missing target leaves the
        // operation at none.
        if (target && target->QueryDropOperation(clipboard, event, allowed) != 0)
            operation = target->OnDrop(clipboard, event, allowed);
        // EndDrag is called on every path: it tells the source the outcome, on which the reset
        // after a move depends, and it closes the drag state.
        source.EndDrag(operation);
        return operation;
    }
    // The temporary stream is closed at the end of its statement, so the file is complete on disk
    // when its path is returned.
    std::string MakeFile(const std::string& relative) {
        const std::filesystem::path path = folder / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        return path.string();
    }

    // Only MakeFile creates this folder; tests that need no files leave nothing on disk.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("tovik-skin-dnd-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    CRecordingLightWidget other, self, unreset, broken;
};

TEST_F(SkinDragDrop, DragOperationsAreReadCaseBlindAndNoneRefusesEveryDrag) {
    // The results are bit sums with copy 1, move 2 and link 4: move;LINK gives 2 + 4 = 6. An
    // unknown word such as drag adds nothing.
    const std::pair<const char*, int> cases[] = {
        {"move;LINK", 6}, {"Copy;link", 5}, {"", 0}, {"drag;copy", 1}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Tovik::AppEngine::ReadDragOperations(text), expected) << text;

    Refer("w.dragging;w.drag_operation");
    ASSERT_TRUE(
        Apply(*widget, Attrs({{"id", "w"}, {"drag_source_ids", "a"}, {"drag_operations", ""}})));
    EXPECT_TRUE(widget->sources.empty()); // bound only at the link step
    ASSERT_TRUE(Link());
    GUI::IDragDropSource& source = Source(*widget);
    EXPECT_EQ(source.BeginDrag({0, 0}, CMouseEvent()), 0);
    EXPECT_FALSE(data.IsCapturing());  // the capture begun was ended again
    EXPECT_EQ(Value("w.dragging"), 1); // as the drag base leaves it until EndDrag
    // A refused BeginDrag still has to be paired with EndDrag, which is what clears the dragging
    // flag.
    source.EndDrag(GUI::kDragDropNone);
    EXPECT_EQ(Value("w.dragging"), 0);
}

TEST_F(SkinDragDrop, AMoveResetsTheDraggedObjectsUnlessDroppedOnThemOrSwitchedOff) {
    // Each id its own type: two objects of one kind would offer the same data type.
    ASSERT_TRUE(
        Apply(*widget, Attrs({{"drag_source_ids", "a;b"}, {"drag_applicative_types", "t;u"}})));
    // The target takes only type t, so a supplies the dropped value and b is carried along without
    // being read.
    ASSERT_TRUE(Apply(other, Attrs({{"drop_target_ids", "c"}, {"drop_applicative_types", "t"}})));
    ASSERT_TRUE(Link());
    GUI::IDragDropSource& source = Source(*widget);

    // Copy leaves the source; a move elsewhere resets every dragged object.
    EXPECT_EQ(Drag(source, &Target(other), kControl), GUI::kDragDropCopy);
    EXPECT_DOUBLE_EQ(Param("a").GetValue(), 0.7);
    // The copy already left 0.7 in c. Setting it to zero lets the next check prove that the move
    // delivered the value again.
    Param("c").SetValue(0.0);
    EXPECT_EQ(Drag(source, &Target(other)), GUI::kDragDropMove);
    EXPECT_DOUBLE_EQ(Param("c").GetValue(), 0.7);
    EXPECT_DOUBLE_EQ(Param("a").GetValue(), 0.0);
    // b is reset although the target never took its type: the reset covers all dragged objects,
    // not just the one delivered.
    EXPECT_DOUBLE_EQ(Param("b").GetValue(), 0.0);
}

TEST_F(SkinDragDrop, AMoveOntoTheDraggedObjectItselfOrWithResetOffKeepsIt) {
    ASSERT_TRUE(Apply(*widget, Attrs({{"drag_source_ids", "a"}})));
    ASSERT_TRUE(Apply(self, Attrs({{"drop_target_ids", "a"}})));
    ASSERT_TRUE(
        Apply(unreset, Attrs({{"drag_source_ids", "b"}, {"reset_drag_source_on_move", "0"}})));
    ASSERT_TRUE(Apply(other, Attrs({{"drop_target_ids", "c"}})));
    ASSERT_TRUE(Link());
    EXPECT_EQ(Drag(Source(*widget), &Target(self)), GUI::kDragDropMove);
    // The operation is still reported as a move, but resetting here would wipe the value that was
    // just dropped.
    EXPECT_DOUBLE_EQ(Param("a").GetValue(), 0.7);
    EXPECT_EQ(Drag(Source(unreset), &Target(other)), GUI::kDragDropMove);
    EXPECT_DOUBLE_EQ(Param("b").GetValue(), 0.7);
    // A drag that nothing takes performs no operation and resets nothing.
    EXPECT_EQ(Drag(Source(*widget), nullptr), GUI::kDragDropNone);
    EXPECT_DOUBLE_EQ(Param("a").GetValue(), 0.7);
}

TEST_F(SkinDragDrop, EmptyIdsAreSkippedAndTheTypesStayAligned) {
    // Types pair with ids by position, counting the empty one: a gets x, the gap gets y and s gets
    // system::text. If the gap were dropped before pairing, s would get y and the text format
    // checked below would not be offered.
    ASSERT_TRUE(Apply(*widget, Attrs({{"drag_source_ids", "a;;s"},
                                      {"drag_applicative_types", "x;y;system::text"}})));
    ASSERT_TRUE(Link());
    EXPECT_TRUE(Source(*widget).ProvidesType(Tovik::Win32::GetUnicodeTextFormatName()));

    // A missing object fails the link, reported, and the source is still bound.
    ASSERT_TRUE(Apply(broken, Attrs({{"drag_source_ids", "nothing;a"}})));
    EXPECT_FALSE(Link());
    EXPECT_EQ(broken.sources.size(), 1u);
    bool reported = false;
    for (const std::string& text : Messages(0))
        reported = reported || text.find("nothing: Unknown identifier") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST_F(SkinDragDrop, TheDroppedEventFiresBeforeTheDataAndKeysChooseTheOperation) {
    Refer("t.dropped;t.dropping");
    ASSERT_TRUE(Apply(*widget, Attrs({{"drag_source_ids", "a"}})));
    ASSERT_TRUE(Apply(other, Attrs({{"id", "t"}, {"drop_target_ids", "c"}})));
    ASSERT_TRUE(Link());
    // Records the value of c at the moment the event fires, which shows whether the data had
    // already been written.
    struct CSeen : Tovik::Core::ICommand {
        void Execute() override { seen.push_back(target->GetValue()); }
        DataModel::ICaptureParam* target = nullptr;
        std::vector<double> seen;
    } seen;
    seen.target = &Param("c");
    Get<Tovik::Core::IEventProvider>("t.dropped")->AddListener(&seen);
    // A value different from the dragged 0.7 tells the two orders apart: 0.1 is seen if the event
    // precedes the data, 0.7 if it follows.
    Param("c").SetValue(0.1);
    Drag(Source(*widget), &Target(other), kControl);
    EXPECT_EQ(seen.seen, std::vector<double>({0.1}));
    EXPECT_DOUBLE_EQ(Param("c").GetValue(), 0.7);
    // The listener lives on this function's stack, so it must be removed before the function
    // returns and the event outlives it.
    Get<Tovik::Core::IEventProvider>("t.dropped")->RemoveListener(&seen);

    // Receivers take copy and move: no key moves, Control copies, Alt still moves.
    const std::pair<int, int> keys[] = {
        {0, GUI::kDragDropMove}, {kControl, GUI::kDragDropCopy}, {kAlt, GUI::kDragDropMove}};
    CMemoryClipboard clipboard;
    std::unique_ptr<Tovik::Containers::IConstValueIterator<const char*>> types(
        Source(*widget).BuildProvidedTypesIterator());
    types->First();
    // One provided format is enough for the target to recognise the drag; no BeginDrag is needed
    // to fill the clipboard.
    Source(*widget).ProvideData(clipboard, types->GetValue());
    for (const auto& [held, expected] : keys) {
        // 7 allows copy, move and link together, so the result depends on the keys and on what the
        // target takes.
        EXPECT_EQ(Target(other).OnDragEnter(clipboard, CMouseEvent(held), 7), expected) << held;
        EXPECT_EQ(Value("t.dropping"), 1);
        Target(other).OnDragLeave();
        EXPECT_EQ(Value("t.dropping"), 0);
    }
    EXPECT_FALSE(data.IsCapturing());
}

TEST_F(SkinDragDrop, DroppedFilesMatchExactExtensionsAndLoadByTheirFullPath) {
    const std::string inside = MakeFile("presets/sub/Wah.wav");
    const std::string root = (folder / "presets").string();
    ASSERT_TRUE(Apply(*widget, Attrs({{"drop_target_ids", "s"},
                                      {"drop_applicative_types", "system::filepath"},
                                      {"drop_file_types", "*.wav, *.aif"},
                                      {"dropped_file_path_string_ids", "path"},
                                      {"dropped_file_name_string_ids", "name"},
                                      {"dropped_file_root_paths", root.c_str()}})));
    ASSERT_TRUE(Link());
    GUI::IDragDropTarget& target = Target(*widget);
    // Extensions are compared with their case: .wav passes and .WAV does not. Only the query runs
    // here, so these paths need not exist.
    const std::pair<std::string, bool> files[] = {
        {"/x/a.wav", true}, {"/x/a.WAV", false}, {"/x/a.aif", false}, {"/x/noext", false}};
    for (const auto& [path, accepted] : files) {
        CMemoryClipboard clipboard;
        ASSERT_TRUE(Tovik::Win32::SetHDropFilePath(clipboard, path.c_str()));
        EXPECT_EQ(target.QueryDropOperation(clipboard, CMouseEvent(), 7) != 0, accepted) << path;
        target.OnDragLeave();
    }

    // A file inside the root folder: the object gets the full path, the strings the relative
    // path and the bare name, whatever keys are held (files are only copied).
    for (int keys : {0, kAlt, kControl}) {
        CMemoryClipboard clipboard;
        ASSERT_TRUE(Tovik::Win32::SetHDropFilePath(clipboard, inside.c_str()));
        EXPECT_EQ(target.OnDrop(clipboard, CMouseEvent(keys), 7), GUI::kDragDropCopy) << keys;
    }
    // With presets as the root, presets/sub/Wah.wav leaves sub/Wah.wav as the relative path, and
    // the name loses both folder and extension.
    EXPECT_EQ(Text("s"), inside);
    EXPECT_EQ(Text("path"), "sub/Wah.wav");
    EXPECT_EQ(Text("name"), "Wah");
}

TEST_F(SkinDragDrop, AFilePathTargetWithoutFileTypesAcceptsEveryFile) {
    // Without drop_file_types there is no extension filter, so even .thing is taken.
    ASSERT_TRUE(Apply(*widget, Attrs({{"drop_target_ids", "s"},
                                      {"drop_applicative_types", "system::filepath"}})));
    ASSERT_TRUE(Link());
    CMemoryClipboard clipboard;
    ASSERT_TRUE(Tovik::Win32::SetHDropFilePath(clipboard, "/x/any.thing"));
    EXPECT_EQ(Target(*widget).OnDrop(clipboard, CMouseEvent(), 7), GUI::kDragDropCopy);
    EXPECT_EQ(Text("s"), "/x/any.thing");
    EXPECT_EQ(Text("path"), ""); // no path string named
}

TEST_F(SkinDragDrop, SourcesAndTargetsLeaveTheirWidgetsWhenTheModelDisconnects) {
    ASSERT_TRUE(Apply(*widget, Attrs({{"drag_source_ids", "a"}, {"drop_target_ids", "b"}})));
    ASSERT_TRUE(Link());
    EXPECT_EQ(widget->sources.size(), 1u);
    // The widget is still alive here, so the empty lists come from the unload and not from the
    // widget's destruction.
    data.Unload();
    EXPECT_TRUE(widget->sources.empty());
    EXPECT_TRUE(widget->targets.empty());
}

} // namespace
