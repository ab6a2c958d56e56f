#include "appengine/skinui/widget/GUISkinWidget.h"

#include "../../gui/widgets/ChildWidgetSupport.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "core/RefreshTime.h"
#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/Forward.h"
#include "gui/Forward.h"
#include "gui/widgets/WidgetAdapter.h"
#include "serialization/IncrementalMemDataObject.h"
#include "serialization/MemDataObject.h"
#include "serialization/history/HistoryManager.h"
#include "win/Input.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace Win = Tovik::Platform::Win;
using Tovik::AppEngine::CGUISkinWidget;
using Tovik::DataModel::ICaptureParam;

constexpr const char* kGainSkin =
    "<SKIN><MODEL><PARAM id=\"gain\" min=\"0\" max=\"1\" default=\"0.5\" persistent=\"true\"/>"
    "<REQUIRED_OBJECTS object_ids=\"gain\"/></MODEL></SKIN>";

// Counts what the widget asks of an undo history.
class CHistory : public Tovik::Serialization::IHistoryManager {
public:
    bool CanRedo() const override { return false; }
    bool CanUndo() const override { return false; }
    void Redo() override {}
    void Undo() override {}
    void RecordState() override { ++records; }
    void UpdateCurrentState() override {}
    void ClearHistory() override {}
    bool IsRestoringState() const override { return restoring; }
    Tovik::Core::IEventProvider& GetCanRedoChangedEvent() override { return event; }
    Tovik::Core::IEventProvider& GetCanUndoChangedEvent() override { return event; }

    int records = 0;
    bool restoring = false;
    Tovik::Core::CEventProvider event;
};

class CSkinWidget : public WidgetTest::CFixture {
protected:
    CSkinWidget() {
        top = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 300, 200);
        widget = std::make_unique<CGUISkinWidget>();
        widget->SetSize({200, 100});
    }
    ~CSkinWidget() override {
        widget.reset();
        parent.DestroySystemObject();
        Win::DestroyWindow(top);
        for (const auto& path : files)
            std::filesystem::remove(path);
    }

    bool Create() {
        if (!parent.IsCreated()) {
            parent.SetSize({300, 200});
            parent.CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top));
        }
        return widget->CreateInParentWidget(parent);
    }

    std::string WriteSkin(const std::string& name, const char* text) {
        const auto path = std::filesystem::temp_directory_path() /
                          ("skin-widget-" + std::to_string(getpid()) + "-" + name);
        std::ofstream(path) << text;
        files.push_back(path.string());
        return path.string();
    }

    ICaptureParam* Param(const char* id) {
        return widget->GetSkinData().GetModel().GetObjects().GetTypedObject<ICaptureParam>(id,
                                                                                           false);
    }

    std::vector<Win::SMessageBoxRequest> Boxes() {
        std::vector<Win::SMessageBoxRequest> boxes;
        for (const auto& request : driver.Agent().TakeRequests())
            boxes.push_back(request.messageBox);
        return boxes;
    }

    Win::HWND top = nullptr;
    WidgetTest::CChildWidget parent;
    std::unique_ptr<CGUISkinWidget> widget;
    std::vector<std::string> files;
};

TEST_F(CSkinWidget, ALoadedSkinIsKnownByPathAndZoomUntilUnloaded) {
    ASSERT_TRUE(Create());
    const std::string path = WriteSkin("gain.timl", kGainSkin);
    ASSERT_TRUE(widget->LoadSkinFile(path.c_str(), 1.5));
    EXPECT_TRUE(widget->IsAlive());
    EXPECT_TRUE(widget->IsSkinLoaded(path.c_str(), 1.5));
    EXPECT_FALSE(widget->IsSkinLoaded(path.c_str(), 1.0));
    EXPECT_FALSE(widget->IsSkinLoaded((path + " ").c_str(), 1.5));
    EXPECT_EQ(widget->GetSkinData().GetZoom(), 1.5);
    EXPECT_TRUE(Boxes().empty());

    // The skin finds its host under the two names.
    auto& objects = widget->GetSkinData().GetModel().GetObjects();
    Tovik::Runtime::IDynamicObject* host = objects.GetObject("tovikUI.widget");
    Tovik::Runtime::IDynamicObject* thread = objects.GetObject("tovikUI.model_thread");
    ASSERT_NE(host, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(Tovik::Runtime::QueryInterface<Tovik::GUI::IWidget>(*host),
              static_cast<Tovik::GUI::IWidget*>(widget.get()));
    EXPECT_EQ(Tovik::Runtime::QueryInterface<Tovik::Core::IRefreshTime>(*thread)->GetRefreshTime(),
              50);

    widget->UnloadSkin();
    EXPECT_FALSE(widget->IsSkinLoaded(path.c_str(), 1.5));
    EXPECT_FALSE(widget->IsSkinLoaded("", 0.0));
    EXPECT_EQ(widget->GetZoom(), 0.0);
    EXPECT_EQ(Param("gain"), nullptr);
}

TEST_F(CSkinWidget, ErrorsFailTheLoadAndAreReportedWarningsDoNot) {
    ASSERT_TRUE(Create());
    const std::string report = WriteSkin("report.txt", "");
    const std::string broken = WriteSkin(
        "broken.timl",
        ("<SKIN right_click_action=\"nothing\" log_file_path=\"" + report + "\"/>").c_str());
    EXPECT_FALSE(widget->LoadSkinFile(broken.c_str(), 1.0));
    EXPECT_FALSE(widget->IsSkinLoaded(broken.c_str(), 1.0));
    EXPECT_FALSE(widget->IsAlive());
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "TIML Loading Error");
    EXPECT_EQ(boxes[0].owner, top);
    EXPECT_EQ(boxes[0].text.rfind("There were errors while loading skin-widget-", 0), 0u);
    std::ifstream file(report);
    std::string header;
    std::getline(file, header);
    EXPECT_NE(header.find("There were errors while loading skin-widget-"), std::string::npos);

    // A warning alone loads; it is shown unless the skin turns messages off.
    const std::string warned = WriteSkin("warned.timl", "<SKIN><COLUMN scaling=\"-1\"/></SKIN>");
    EXPECT_TRUE(widget->LoadSkinFile(warned.c_str(), 1.0));
    EXPECT_TRUE(widget->IsAlive());
    boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "TIML Warning");
    widget->UnloadSkin();
    const std::string quiet =
        WriteSkin("quiet.timl", "<SKIN show_messages=\"false\"><COLUMN scaling=\"-1\"/></SKIN>");
    EXPECT_TRUE(widget->LoadSkinFile(quiet.c_str(), 1.0));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(CSkinWidget, TheModelStateSurvivesUnloadReloadAndANewWindow) {
    const std::string path = WriteSkin("gain.timl", kGainSkin);
    // Loaded before the window exists: built, not alive; the window opens it.
    ASSERT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0));
    EXPECT_FALSE(widget->IsAlive());
    ASSERT_TRUE(Create());
    EXPECT_TRUE(widget->IsAlive());
    ASSERT_NE(Param("gain"), nullptr);
    Param("gain")->SetValue(0.8);

    // The window goes and comes back: the same skin opens again without a reload.
    ICaptureParam* before = Param("gain");
    widget->DestroySystemObject();
    EXPECT_FALSE(widget->IsAlive());
    ASSERT_TRUE(Create());
    EXPECT_TRUE(widget->IsAlive());
    EXPECT_EQ(Param("gain"), before);
    EXPECT_TRUE(widget->IsSkinLoaded(path.c_str(), 1.0));

    // Unloaded and loaded again at another zoom: the value comes back.
    widget->UnloadSkin();
    ASSERT_TRUE(widget->LoadSkinFile(path.c_str(), 2.0));
    EXPECT_DOUBLE_EQ(Param("gain")->GetValue(), 0.8);
}

TEST_F(CSkinWidget, SavedStateRestoresWithoutCountingAsAChange) {
    ASSERT_TRUE(Create());
    const std::string path = WriteSkin("gain.timl", kGainSkin);
    ASSERT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0));
    Param("gain")->SetValue(0.25);
    EXPECT_EQ(widget->GetChangeCounter(), 1);

    Tovik::Serialization::CMemDataObject saved;
    ASSERT_TRUE(widget->Serialize(saved));
    int version = 0;
    EXPECT_TRUE(saved.ReadInt("version", version));
    EXPECT_EQ(version, 2);

    Param("gain")->SetValue(0.9);
    const int counter = widget->GetChangeCounter();
    ASSERT_TRUE(widget->DeSerialize(saved));
    EXPECT_DOUBLE_EQ(Param("gain")->GetValue(), 0.25);
    EXPECT_EQ(widget->GetChangeCounter(), counter);
    Param("gain")->SetValue(0.3); // still counted after the restore
    EXPECT_EQ(widget->GetChangeCounter(), counter + 1);

    // Without "state": a complete stream clears the state, an incremental one keeps it.
    Tovik::AppEngine::CModelState state;
    ASSERT_TRUE(widget->ReadState(saved, state));
    EXPECT_FALSE(state.GetParams().empty());
    Tovik::Serialization::CMemDataObject empty;
    EXPECT_TRUE(widget->ReadState(empty, state));
    EXPECT_TRUE(state.GetParams().empty());
    Tovik::Serialization::CIncrementalMemDataObject incremental(nullptr, true, nullptr);
    ASSERT_TRUE(widget->ReadState(saved, state));
    EXPECT_TRUE(widget->ReadState(incremental, state));
    EXPECT_FALSE(state.GetParams().empty());
}

TEST_F(CSkinWidget, AGestureThatChangedSomethingRecordsAnUndoState) {
    ASSERT_TRUE(Create());
    const std::string path = WriteSkin("gain.timl", kGainSkin);
    ASSERT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0));
    int skinStates = 0;
    struct CCount : Tovik::Core::ICommand {
        int& count;
        explicit CCount(int& c)
            : count(c) {}
        void Execute() override { ++count; }
    } countSkinStates(skinStates);
    widget->GetSkinStateEvent().AddListener(&countSkinStates);
    Tovik::AppEngine::CGUISkinData& data = widget->GetSkinData();

    // No history attached: nothing happens at the gesture's end.
    data.BeginCapture();
    Param("gain")->SetValue(0.1);
    data.EndCapture();
    EXPECT_EQ(skinStates, 0);

    CHistory history;
    widget->undoHistory = &history;
    data.BeginCapture();
    EXPECT_EQ(widget->GetChangeCounter(), 0);
    data.BeginCapture(); // nested: one gesture
    Param("gain")->SetValue(0.2);
    data.EndCapture();
    EXPECT_EQ(history.records, 0);
    data.EndCapture();
    EXPECT_EQ(history.records, 1);
    EXPECT_EQ(skinStates, 1);

    // A gesture without change, and one while the history restores, record nothing.
    data.BeginCapture();
    data.EndCapture();
    history.restoring = true;
    data.BeginCapture();
    Param("gain")->SetValue(0.4);
    data.EndCapture();
    EXPECT_EQ(history.records, 1);
    widget->GetSkinStateEvent().RemoveListener(&countSkinStates);
    widget->undoHistory = nullptr;
}

TEST_F(CSkinWidget, OpacityReachesTheParentWindowFaintlyAtZero) {
    // No parent yet: only stored.
    widget->SetOpacity(0.5);
    EXPECT_DOUBLE_EQ(widget->GetOpacity(), 0.5);
    ASSERT_TRUE(Create());
    // A parent that is not layered reads fully opaque whatever was stored.
    EXPECT_DOUBLE_EQ(widget->GetOpacity(), 1.0);
    const std::pair<double, int> cases[] = {{0.0, 35}, {1.0, -1}, {0.5, 145}, {-3.0, 35}};
    for (const auto& [opacity, alpha] : cases) {
        widget->SetOpacity(opacity);
        if (alpha < 0) {
            EXPECT_EQ(driver.GetLayeredAlpha(top), std::nullopt) << opacity;
            EXPECT_DOUBLE_EQ(widget->GetOpacity(), 1.0);
        } else {
            EXPECT_EQ(driver.GetLayeredAlpha(top), std::optional<Win::BYTE>(alpha)) << opacity;
        }
    }
    EXPECT_DOUBLE_EQ(widget->GetOpacity(), 0.0);
    // The parent gets its own style back when the widget's window goes.
    widget->DestroySystemObject();
    EXPECT_EQ(driver.GetLayeredAlpha(top), std::nullopt);
}

} // namespace
