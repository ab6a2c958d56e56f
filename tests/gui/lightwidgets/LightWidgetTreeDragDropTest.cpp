/*
 * Checks that a tree of light widgets takes part in drag and drop through one source adapter and
 * one target adapter on its host widget. The tests call those adapters with positions in the
 * root's coordinates, and the sources and targets of the single widgets write what reaches them
 * into one shared log. Comparing the whole log checks routing, translated coordinates and order at
 * once. An in-memory clipboard carries the dragged text from source to target. An adapter is
 * registered while some widget in the tree needs it, so each test adds a source or target before
 * it fetches one.
 */
#include "../DragDropTestSupport.h"
#include "../GuiTestSupport.h"
#include "LightWidgetHostTestSupport.h"

#include "gui/lightwidgets/LightWidgetAdapterDragDrop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace LightWidgetTest;
using DragDropTest::CMemoryClipboard;
using DragDropTest::CNames;
using DragDropTest::Walk;
using Log = std::vector<std::string>;

// The expected logs hold text such as "Enter(5,6)", so the coordinates have to print without a
// fractional part.
std::string At(const char* what, const GUI::IMouseEvent& event) {
    const C2DPoint p = event.GetPosition();
    return std::string(what) + "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

// Logs "name:Operation(x,y)" with the position it was given; copies on drop.
class CLogTarget : public GUI::IDragDropTarget {
public:
    CLogTarget(std::string name, Log& log, std::vector<std::string> types)
        : m_name(std::move(name))
        , m_log(log)
        , m_types(std::move(types)) {}
    // Switched through `accepts`, so that a test can make the target refuse without taking it off
    // its widget. A refusal is not logged.
    bool CanDropAt(const C2DPoint&) override { return accepts; }
    Containers::IConstValueIterator<const char*>* BuildSupportedTypesIterator() const override {
        return new CNames(m_types);
    }
    GUI::DragDropOperation OnDragEnter(System::IClipboard&, const GUI::IMouseEvent& e,
                                       int) override {
        return Write(At("Enter", e));
    }
    GUI::DragDropOperation OnDragOver(System::IClipboard&, const GUI::IMouseEvent& e,
                                      int) override {
        return Write(At("Over", e));
    }
    void OnDragLeave() override { Write("Leave"); }
    GUI::DragDropOperation QueryDropOperation(System::IClipboard&, const GUI::IMouseEvent& e,
                                              int) override {
        return Write(At("Query", e));
    }
    // Reads the text from the clipboard before it logs the drop. The length comes from the buffer,
    // so no terminating zero is needed. When GetData returns nothing, `received` keeps its old
    // value.
    GUI::DragDropOperation OnDrop(System::IClipboard& data, const GUI::IMouseEvent& e,
                                  int) override {
        std::unique_ptr<Core::IConstBuffer> text(data.GetData("text"));
        if (text)
            received.assign(static_cast<const char*>(text->GetData()), text->GetSize());
        return Write(At("Drop", e));
    }

    bool accepts = true;
    std::string received;

private:
    // Every logged operation answers with copy. A result of none from the adapter therefore shows
    // that the call did not reach this target.
    GUI::DragDropOperation Write(const std::string& entry) {
        m_log.push_back(m_name + ":" + entry);
        return GUI::kDragDropCopy;
    }
    std::string m_name;
    // Held by reference: the log must outlive the target, which is why the fixture declares it
    // first.
    Log& m_log;
    std::vector<std::string> m_types;
};

// Drags the text "<name> data" as type "text" from anywhere in its widget.
class CLogSource : public GUI::IDragDropSource {
public:
    CLogSource(std::string name, Log& log)
        : m_name(std::move(name))
        , m_log(log) {}
    Containers::IConstValueIterator<const char*>* BuildProvidedTypesIterator() const override {
        return new CNames({"text"});
    }
    // Another type is refused before the clipboard is touched. The size leaves out the terminating
    // zero, so source "a" hands over exactly the six characters "a data".
    bool ProvideData(System::IClipboard& destination, const char* type) override {
        const std::string text = m_name + " data";
        return std::string(type) == "text" &&
               destination.SetData(text.data(), static_cast<int>(text.size()), "text");
    }
    bool CanDragAt(const C2DPoint&) override { return true; }
    Graphics::I2DGraphics* GetDragImage() override { return nullptr; }
    // An offset from the widget's own origin, negative so that a missing translation shows: for a
    // at (10, 10) the adapter has to report (9, 8).
    void GetDragImagePosition(C2DPoint& position) override { position = {-1, -2}; }
    bool ProvidesType(const char* type) override { return std::string(type) == "text"; }
    // Logs the press point and the event's position one after the other, because the adapter has
    // to translate both. A press at (15, 16) on a gives "a:Begin(5,6)(5,6)".
    int BeginDrag(const C2DPoint& down, const GUI::IMouseEvent& e) override {
        m_log.push_back(m_name + ":Begin(" + std::to_string(down.x) + "," + std::to_string(down.y) +
                        ")" + At("", e));
        return GUI::kDragDropCopy;
    }
    bool SetDragOperation(GUI::DragDropOperation) override { return false; }
    // The operation is logged as its number, so a finished copy reads "End1".
    void EndDrag(GUI::DragDropOperation operation) override {
        m_log.push_back(m_name + ":End" + std::to_string(operation));
    }

private:
    std::string m_name;
    Log& m_log;
};

// root 100 x 100 holding a at (10, 10) and b at (40, 40), both 30 x 30.
class LightWidgetTreeDragDrop : public GuiTest::CFixture {
protected:
    // Inserted with false because a and b are members of the fixture: the tree must not delete
    // them.
    LightWidgetTreeDragDrop() {
        tree.root.InsertChild(&a, false, nullptr);
        tree.root.InsertChild(&b, false, nullptr);
    }
    // Takes a and b out of the tree while they still exist; the members are destroyed after this
    // body has run.
    ~LightWidgetTreeDragDrop() override { tree.root.DeleteAllChildren(); }

    // Null while no adapter is registered. Tests that dereference the result add a drop target
    // first.
    GUI::IDragDropTarget* HostTarget() {
        return tree.hostWidget.targets.empty() ? nullptr : tree.hostWidget.targets.front();
    }

    // Order matters in these members: a and b are built with tree.log, and the targets and sources
    // keep a reference to `log`, so both have to come first.
    CHostedTree tree;
    Log log;
    // a covers 10 to 40 and b 40 to 70 on both axes, so they touch at one corner without
    // overlapping. Points such as (80, 80) or (90, 90) lie on the root alone.
    CLoggingWidget a{"a", tree.log, {10, 10, 30, 30}};
    CLoggingWidget b{"b", tree.log, {40, 40, 30, 30}};
    // Shares "text" with bTarget and adds "zeta", so one type is counted twice and the other once.
    CLogTarget aTarget{"a", log, {"text", "zeta"}};
    CLogTarget bTarget{"b", log, {"text"}};
    CLogSource aSource{"a", log};
    CLogSource bSource{"b", log};
    CMemoryClipboard clipboard;
};

TEST_F(LightWidgetTreeDragDrop, SourcesAndDropTypesOfTheTreeAreCountedIntoOneAdapterEach) {
    a.AddDragSource(&aSource);
    b.AddDragSource(&bSource);
    ASSERT_EQ(tree.hostWidget.sources.size(), 1u);
    GUI::IDragDropSource* adapter = tree.hostWidget.sources.front();
    tree.root.RemoveChild(&a);
    // b still has a source, so the adapter must stay, and it must be the same object as before.
    EXPECT_EQ(tree.hostWidget.sources, (std::vector<GUI::IDragDropSource*>{adapter}));
    tree.root.RemoveChild(&b);
    EXPECT_TRUE(tree.hostWidget.sources.empty());

    b.AddDropTarget(&bTarget);
    // b already carries its target when it comes back, while a gets one after its insertion. Both
    // orders have to be counted.
    tree.root.InsertChild(&b, false, nullptr);
    tree.root.InsertChild(&a, false, nullptr);
    a.AddDropTarget(&aTarget); // "text" twice, "zeta" once
    ASSERT_EQ(tree.hostWidget.targets.size(), 1u);
    EXPECT_EQ(Walk(HostTarget()->BuildSupportedTypesIterator()), (Log{"text", "zeta"}));
    const int registrations = tree.hostWidget.targetRegistrations;
    // Takes "text" from two to one and leaves "zeta" at one, so both names are still expected in
    // the list below.
    tree.root.RemoveChild(&b);
    // Registered again with the shorter list, so that the window reads it anew.
    EXPECT_EQ(tree.hostWidget.targetRegistrations, registrations + 1);
    EXPECT_EQ(Walk(HostTarget()->BuildSupportedTypesIterator()), (Log{"text", "zeta"}));
    a.RemoveDropTarget(&aTarget);
    EXPECT_TRUE(tree.hostWidget.targets.empty());
    tree.manager.RegisterDropType("text", false); // more removals than additions change nothing
    tree.manager.EnableDragSource(false);
    EXPECT_TRUE(tree.hostWidget.targets.empty());
    EXPECT_TRUE(tree.hostWidget.sources.empty());
}

// Follows one complete drag from a to b. The positions passed in are the root's, and the log shows
// each one less the origin of the widget that received it.
TEST_F(LightWidgetTreeDragDrop, ADragPassesFromWidgetToWidgetInTheirOwnCoordinates) {
    a.AddDragSource(&aSource);
    a.AddDropTarget(&aTarget);
    b.AddDropTarget(&bTarget);
    GUI::IDragDropSource& source = *tree.hostWidget.sources.front();
    GUI::IDragDropTarget& target = *HostTarget();

    EXPECT_TRUE(source.CanDragAt({15, 15}));
    EXPECT_FALSE(source.CanDragAt({45, 45}));
    EXPECT_EQ(source.BeginDrag({15, 16}, DragDropTest::CMouseEvent(0, {15, 16})),
              GUI::kDragDropCopy);
    C2DPoint image;
    source.GetDragImagePosition(image);
    EXPECT_EQ(image, (C2DPoint{9, 8}));
    EXPECT_TRUE(source.ProvidesType("text"));
    EXPECT_EQ(Walk(source.BuildProvidedTypesIterator()), (Log{"text"}));
    ASSERT_TRUE(source.ProvideData(clipboard, "text"));

    const int copy = GUI::kDragDropCopy;
    target.OnDragEnter(clipboard, DragDropTest::CMouseEvent(0, {15, 16}), copy);
    target.OnDragOver(clipboard, DragDropTest::CMouseEvent(0, {20, 20}), copy);
    // Crossing from a to b gives a its Leave first, then b an Enter at (45, 45) less (40, 40),
    // which is (5, 5). No Over follows in the same call.
    target.OnDragOver(clipboard, DragDropTest::CMouseEvent(0, {45, 45}), copy);
    target.OnDragOver(clipboard, DragDropTest::CMouseEvent(0, {90, 90}), copy); // over nothing
    // b had its Leave at (90, 90), so this second move over nothing must add no entry.
    EXPECT_EQ(target.OnDragOver(clipboard, DragDropTest::CMouseEvent(0, {91, 91}), copy),
              GUI::kDragDropNone);
    // The drag was over nothing, so the query has to enter b before it asks: "b:Enter(10,11)",
    // then "b:Query(10,11)". The drop that follows finds b already entered and logs just the drop.
    EXPECT_EQ(target.QueryDropOperation(clipboard, DragDropTest::CMouseEvent(0, {50, 51}), copy),
              GUI::kDragDropCopy);
    EXPECT_EQ(target.OnDrop(clipboard, DragDropTest::CMouseEvent(0, {50, 51}), copy),
              GUI::kDragDropCopy);
    source.EndDrag(GUI::kDragDropCopy);
    EXPECT_EQ(log,
              (Log{"a:Begin(5,6)(5,6)", "a:Enter(5,6)", "a:Over(10,10)", "a:Leave", "b:Enter(5,5)",
                   "b:Leave", "b:Enter(10,11)", "b:Query(10,11)", "b:Drop(10,11)", "a:End1"}));
    EXPECT_EQ(bTarget.received, "a data");
    // The drag is over: the adapter has no current source left.
    EXPECT_FALSE(source.ProvidesType("text"));
    EXPECT_EQ(source.BuildProvidedTypesIterator(), nullptr);
    a.RemoveDragSource(&aSource);
    a.RemoveDropTarget(&aTarget);
    b.RemoveDropTarget(&bTarget);
}

TEST_F(LightWidgetTreeDragDrop, NothingIsStartedOrDroppedWhereNoWidgetTakesIt) {
    a.AddDragSource(&aSource);
    b.AddDropTarget(&bTarget);
    GUI::IDragDropSource& source = *tree.hostWidget.sources.front();
    GUI::IDragDropTarget& target = *HostTarget();
    // (80, 80) hits neither a nor b, so no source becomes current. The calls after it, EndDrag
    // included, have to cope with that and reach nobody.
    EXPECT_EQ(source.BeginDrag({80, 80}, DragDropTest::CMouseEvent(0, {80, 80})), 0);
    EXPECT_EQ(source.GetDragImage(), nullptr);
    EXPECT_FALSE(source.ProvidesType("text"));
    source.EndDrag(GUI::kDragDropNone);

    // The point lies on b, so the refusal comes from the target's own answer and not from a miss.
    bTarget.accepts = false;
    EXPECT_FALSE(target.CanDropAt({45, 45}));
    const int copy = GUI::kDragDropCopy;
    EXPECT_EQ(target.OnDragEnter(clipboard, DragDropTest::CMouseEvent(0, {45, 45}), copy),
              GUI::kDragDropNone);
    EXPECT_EQ(target.OnDrop(clipboard, DragDropTest::CMouseEvent(0, {45, 45}), copy),
              GUI::kDragDropNone);
    b.SetEnabled(false); // a disabled widget takes no drop either
    bTarget.accepts = true;
    EXPECT_FALSE(target.CanDropAt({45, 45}));
    EXPECT_TRUE(log.empty());

    // A widget that leaves the tree during a drag is no longer reached (a's target keeps the
    // adapter registered).
    a.AddDropTarget(&aTarget);
    b.SetEnabled(true);
    target.OnDragEnter(clipboard, DragDropTest::CMouseEvent(0, {45, 45}), copy);
    tree.root.RemoveChild(&b);
    // The same point that entered b now finds nothing. b gets neither an Over nor a Leave, so its
    // Enter stays the single entry.
    target.OnDragOver(clipboard, DragDropTest::CMouseEvent(0, {45, 45}), copy);
    target.OnDragLeave();
    EXPECT_EQ(log, (Log{"b:Enter(5,5)"}));
    a.RemoveDropTarget(&aTarget);
    a.RemoveDragSource(&aSource);
    b.RemoveDropTarget(&bTarget);
}

} // namespace
