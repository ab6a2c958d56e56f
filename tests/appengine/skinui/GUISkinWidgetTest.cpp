#include "appengine/skinui/widget/GUISkinWidget.h"

#include "SkinCommandBox.h"
#include "SkinWidgetFixture.h"

#include "../../gui/widgets/ChildWidgetSupport.h"
#include "../../support/CairoImage.h"
#include "../../support/FunctionCommand.h"
#include "../../support/GdiObjectCounts.h"
#include "../../support/Mutation.h"
#include "../../support/RecordingHistory.h"
#include "appengine/skin/model/ScriptEngine.h"
#include "appengine/skin/model/SkinModelExposure.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "core/RefreshTime.h"
#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/Forward.h"
#include "graphics/widgets/BitmapLightWidget.h"
#include "graphics/widgets/TextLightWidget.h"
#include "gui/Forward.h"
#include "gui/widgets/WidgetAdapter.h"
#include "serialization/IncrementalMemDataObject.h"
#include "serialization/MemDataObject.h"
#include "serialization/xml/XmlDataObject.h"
#include "win/Input.h"
#include "win/Messaging.h"

#include "gui/windows/MessageBoxes.h"
#include "win/Dialogs.h"
#include "win/Driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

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

using CHistory = Tovik::Testing::CRecordingHistory;

class CSkinWidget : public SkinUITest::CSkinWidgetFixture {
protected:
    CSkinWidget()
        : CSkinWidgetFixture("skin-widget") {}

    std::vector<Win::SMessageBoxRequest> Boxes() {
        std::vector<Win::SMessageBoxRequest> boxes;
        for (const auto& request : driver.Agent().TakeRequests())
            boxes.push_back(request.messageBox);
        return boxes;
    }
};

TEST_F(CSkinWidget, ALoadedSkinIsKnownByPathAndZoomUntilUnloaded) {
    ASSERT_TRUE(Create());
    // A window without a skin opens nothing, so the skin loaded next opens its windows.
    EXPECT_FALSE(widget->IsAlive());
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

// Counts the redraws asked of the skin widget's window.
class CCountingSkinWidget : public CGUISkinWidget {
public:
    void Redraw(const Tovik::Core::C2DRectangle& physicalRect, bool redrawChildren) override {
        ++redraws;
        CGUISkinWidget::Redraw(physicalRect, redrawChildren);
    }
    int redraws = 0;
};

TEST_F(CSkinWidget, ABuildInvalidatesTheWindowOnceForAllTheWidgetsItInserts) {
    auto counting = std::make_unique<CCountingSkinWidget>();
    CCountingSkinWidget& counted = *counting;
    widget = std::move(counting);
    widget->SetSize({200, 100});
    ASSERT_TRUE(Create());
    driver.Pump();
    std::string texts;
    for (int i = 0; i < 100; ++i)
        texts += "<TEXT value='t'/>";
    const std::string path =
        WriteSkin("many.timl", "<SKIN background_color='#336699' width='200' height='100'>"
                               "<LAYER_STACK width='100%' height='100%'>" +
                                   texts + "</LAYER_STACK></SKIN>");
    counted.redraws = 0;
    ASSERT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0));
    EXPECT_GE(counted.redraws, 1);
    EXPECT_LE(counted.redraws, 4);
    // What was asked is drawn without another invalidation.
    driver.Pump();
    const Win::CImage captured = driver.CaptureWindow(widget->GetHandle());
    ASSERT_EQ(captured.Width(), 200);
    EXPECT_EQ(captured.GetPixel(199, 99) & 0xFFFFFFu, 0x336699u);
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

// Each load reports as its own skin asks, or as the owner did where the skin says nothing: a
// skin after a quiet one (and the pages of that skin) shows its warnings again.
TEST_F(CSkinWidget, EachLoadStartsFromTheOwnersReportSettings) {
    ASSERT_TRUE(Create());
    const std::string report = WriteSkin("quiet-report.txt", "");
    const std::string page = WriteSkin("page.timl", "<SKIN><COLUMN scaling=\"-1\"/></SKIN>");
    const auto skin = [this, &page](const std::string& name, const std::string& says, bool paged) {
        return WriteSkin(name + ".timl", "<SKIN " + says + ">" +
                                             (paged ? "<TIML_WIDGET src=\"" + page + "\"/>"
                                                    : "<COLUMN scaling=\"-1\"/>") +
                                             "</SKIN>");
    };
    const std::string logged = "log_file_path=\"" + report + "\"";
    const struct {
        const char* label;
        bool ownerQuiet; // the owner turned messages off before the loads
        std::string first;
        std::string next;
        std::size_t nextBoxes;
    } cases[] = {
        {"after show_warnings='false'", false,
         skin("no-warnings", "show_warnings=\"false\"", false), skin("plain", "", false), 1},
        {"after show_messages='false'", false,
         skin("no-messages", "show_messages=\"false\"", false), skin("plain", "", false), 1},
        {"a page after show_warnings='false'", false,
         skin("no-warnings-paged", "show_warnings=\"false\"", true), skin("plain-paged", "", true),
         1},
        {"after a report file", false, skin("logged", logged, false), skin("plain", "", false), 1},
        {"the owner's quiet after a skin that shows", true,
         skin("shows", "show_messages=\"true\"", false), skin("plain", "", false), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.ownerQuiet)
            widget->SetShowMessages(false);
        ASSERT_TRUE(widget->LoadSkinFile(c.first.c_str(), 1.0));
        Boxes();
        EXPECT_EQ(std::filesystem::file_size(report) > 0,
                  c.first.find("logged") != std::string::npos);
        std::filesystem::resize_file(report, 0);
        widget->UnloadSkin();
        ASSERT_TRUE(widget->LoadSkinFile(c.next.c_str(), 1.0));
        // A page's report comes once the open is over.
        driver.Pump();
        EXPECT_EQ(Boxes().size(), c.nextBoxes);
        EXPECT_EQ(std::filesystem::file_size(report), 0u) << "the next skin writes no report";
        widget->UnloadSkin();
        widget->SetShowMessages(true);
    }
}

// The names a skin uses are those of its REPEATs too, at every pre-parse: a REPEAT that a whole
// load takes is not weighed against what an earlier load left. (A REPEAT of empty copies weighs
// as many elements as copies of real ones, counted at once.)
TEST_F(CSkinWidget, EveryPreParseWeighsItsRepeatsAgainstAWholeLoad) {
    ASSERT_TRUE(Create());
    const auto large = [this](const std::string& name, const std::string& inside) {
        return WriteSkin(name, "<SKIN><REPEAT count=\"1\">" + inside +
                                   "<REPEAT count=\"26000\"></REPEAT></REPEAT></SKIN>");
    };
    const std::string first = large("first.timl", "");
    const std::string second = large("second.timl", "<INVISIBLE_PARAM_KNOB param_id=\"gain\"/>");
    const std::string plain = WriteSkin("gain.timl", kGainSkin);
    // A switch to the large skin after another large one, after an ordinary one, and after
    // the large one again.
    for (const std::string* loaded : {&first, &plain, &first}) {
        SCOPED_TRACE(*loaded);
        ASSERT_NE(widget->PreParseSkinFile(loaded->c_str()), nullptr);
        ASSERT_TRUE(widget->LoadSkinFile(loaded->c_str(), 1.0));
        widget->UnloadSkin();
        Tovik::AppEngine::ISkinModelExposure* names = widget->PreParseSkinFile(second.c_str());
        ASSERT_NE(names, nullptr);
        EXPECT_TRUE(names->IsExposed("gain"));
        widget->UnloadSkin();
    }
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

// Counts its runs and remembers the thread of the last one.
class CGUISkinWidgetCounter : public Tovik::Core::ICommand {
public:
    void Execute() override {
        ++runs;
        thread = std::this_thread::get_id();
    }
    std::atomic<int> runs{0};
    std::thread::id thread;
};

TEST_F(CSkinWidget, ARefreshPriorityMovesTheSkinTimersWithoutStoppingThem) {
    ASSERT_TRUE(Create());
    const std::string path = WriteSkin("gain.timl", kGainSkin);
    ASSERT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0));
    Tovik::System::ITimerProvider* timers = widget->GetSkinData().GetModel().GetTimerProvider();
    ASSERT_NE(timers, nullptr);
    CGUISkinWidgetCounter tick;
    timers->AddTimer(10, &tick);
    driver.RunFor(100);
    EXPECT_GT(tick.runs.load(), 0); // the window's timer

    // Waits for the timer thread's ticks to come through the window's thread.
    const auto ticksAgain = [&] {
        const int before = tick.runs.load();
        for (int i = 0; i < 400 && tick.runs.load() == before; ++i) {
            driver.AdvanceTime(10);
            driver.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return tick.runs.load() > before;
    };
    widget->SetRefreshPriority(2);
    EXPECT_EQ(widget->GetSkinData().GetRefreshPriority(), 2);
    EXPECT_TRUE(ticksAgain());
    EXPECT_EQ(tick.thread, std::this_thread::get_id());
    widget->SetRefreshPriority(2); // the same: nothing changes
    EXPECT_TRUE(ticksAgain());
    widget->SetRefreshPriority(0);
    const int before = tick.runs.load();
    driver.RunFor(100);
    EXPECT_GT(tick.runs.load(), before);
    timers->RemoveTimer(&tick, false);
}

TEST_F(CSkinWidget, ModelChangesAreAnnouncedOnTheWindowsThread) {
    ASSERT_TRUE(Create());
    const std::string path = WriteSkin("gain.timl", kGainSkin);
    ASSERT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0));
    CGUISkinWidgetCounter changed;
    widget->GetModelChangedEvent().AddListener(&changed);
    Param("gain")->SetValue(0.1);
    EXPECT_EQ(changed.runs.load(), 1);
    std::thread other([&] { Param("gain")->SetValue(0.2); });
    other.join();
    EXPECT_EQ(changed.runs.load(), 1); // posted
    driver.Pump();
    EXPECT_EQ(changed.runs.load(), 2);
    EXPECT_EQ(changed.thread, std::this_thread::get_id());
    widget->GetModelChangedEvent().RemoveListener(&changed);
}

using CCall = Tovik::Testing::CFunctionCommand;

// A skin loaded before its widget has a window: a model command (as a sub-skin posts one) is
// queued, the flush the queue posts is refused by the windowless widget and deleted once, and
// the command runs when the window comes.
TEST_F(CSkinWidget, ACommandPostedBeforeTheWindowExistsRunsOnceItDoes) {
    const std::string path = WriteSkin("gain.timl", kGainSkin);
    ASSERT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0));
    Tovik::System::IThreadInvoker* invoker = widget->GetSkinData().GetThreadInvoker();
    ASSERT_NE(invoker, nullptr);
    int runs = 0;
    EXPECT_TRUE(invoker->InvokeAsync(new CCall([&] { ++runs; }), true));
    driver.Pump();
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(Create());
    driver.Pump();
    EXPECT_EQ(runs, 1);
}

// A reload due while a box that one of the skin's commands opened is up waits until the box has
// closed: a command started by the user's click, or one that reached the window's thread through
// its invoker (an action triggered by a change on the model's thread).
class CSkinWidgetBusy : public CSkinWidget {
protected:
    // Creates the widget and loads the first of two skins (the first one with a parameter).
    void LoadFirstOfTwo() {
        ASSERT_TRUE(Create());
        first =
            WriteSkin("first.timl", "<SKIN width=\"100\" height=\"50\"><MODEL><PARAM id=\"gain\"/>"
                                    "<REQUIRED_OBJECTS object_ids=\"gain\"/></MODEL></SKIN>");
        second = WriteSkin("second.timl", "<SKIN/>");
        ASSERT_TRUE(widget->LoadSkinFile(first.c_str(), 1.0));
    }

    void ReloadWhileABoxIsUp(bool posted) {
        ASSERT_NO_FATAL_FAILURE(LoadFirstOfTwo());

        // The skin's command opens a box; while it is open, the owner reloads.
        bool loadedInside = false;
        bool stillThere = false;
        driver.OnIdle([&] {
            widget->UnloadSkin();
            loadedInside = widget->LoadSkinFile(second.c_str(), 1.0);
            stillThere = widget->IsSkinLoaded(first.c_str(), 1.0) && Param("gain") != nullptr;
            SkinUITest::CloseActiveBox(driver);
        });
        int answer = -2;
        CCall openBox([&] {
            answer = SkinUITest::ShowCloseBox();
            // Back in the skin's command: its objects are all still there.
            stillThere = stillThere && Param("gain") != nullptr;
        });
        if (posted) {
            ASSERT_TRUE(widget->GetThreadInvoker().InvokeAsync(&openBox, false));
            driver.Pump();
        } else {
            SkinUITest::RightClickRunning(driver, *widget, openBox);
        }
        EXPECT_EQ(answer, 0);
        EXPECT_TRUE(loadedInside);
        EXPECT_TRUE(stillThere);
        driver.Pump();
        EXPECT_TRUE(widget->IsSkinLoaded(second.c_str(), 1.0));
        EXPECT_EQ(Param("gain"), nullptr);
    }

    std::string first;
    std::string second;
};

TEST_F(CSkinWidgetBusy, AReloadDueInsideADialogOfAClickedCommandWaitsUntilTheDialogHasClosed) {
    ReloadWhileABoxIsUp(false);
}

TEST_F(CSkinWidgetBusy, AReloadDueInsideADialogOfAPostedCommandWaitsUntilTheDialogHasClosed) {
    ReloadWhileABoxIsUp(true);
}

// A reload due while a script runs on the thread outside the window's messages (a script of a
// command from the model's thread, or of the owner) waits until the thread's last run has ended;
// a widget that goes first leaves nothing behind for the end of the run.
TEST_F(CSkinWidgetBusy, AReloadDueWhileAScriptRunsWaitsUntilTheLastRunHasEnded) {
    ASSERT_NO_FATAL_FAILURE(LoadFirstOfTwo());
    {
        const Tovik::AppEngine::CScriptRunCount outer;
        {
            const Tovik::AppEngine::CScriptRunCount nested;
            widget->UnloadSkin();
            EXPECT_TRUE(widget->LoadSkinFile(second.c_str(), 1.0));
        }
        EXPECT_TRUE(widget->IsSkinLoaded(first.c_str(), 1.0));
        EXPECT_NE(Param("gain"), nullptr);
    }
    // Posted by the end of the run, run by the window's thread.
    EXPECT_TRUE(widget->IsSkinLoaded(first.c_str(), 1.0));
    driver.Pump();
    EXPECT_TRUE(widget->IsSkinLoaded(second.c_str(), 1.0));
    EXPECT_EQ(Param("gain"), nullptr);

    {
        const Tovik::AppEngine::CScriptRunCount running;
        widget->UnloadSkin();
        widget.reset();
    }
    driver.Pump();
}

TEST_F(CSkinWidget, MutatedSavedStatesReadWithoutHarmAndAFailedReadLeavesACleanModel) {
    ASSERT_TRUE(Create());
    const std::string path = WriteSkin(
        "state.timl", "<SKIN><MODEL><PARAM id=\"gain\" min=\"0\" max=\"1\" default=\"0.5\" "
                      "persistent=\"true\"/><PARAM id=\"mode\" min=\"0\" max=\"4\" "
                      "type=\"integer\" persistent=\"true\"/><REQUIRED_OBJECTS "
                      "object_ids=\"gain;mode\"/></MODEL></SKIN>");
    ASSERT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0));
    Param("gain")->SetValue(0.75);
    Param("mode")->SetValue(3);
    using Tovik::Serialization::CXmlBaseDataObject;
    using Tovik::Serialization::CXmlDataObject;
    const std::string stored = StoredState();
    ASSERT_FALSE(stored.empty());

    Tovik::Testing::CMutator mutator;
    int cleanLoads = 0;
    for (Tovik::Testing::CFuzzBudget budget(600); budget.Next();) {
        const std::string damaged = mutator.MutateRepeatedly(stored, 2);
        CXmlDataObject read("Preset", CXmlBaseDataObject::kAttributeMode);
        if (!read.Parse(damaged.c_str()))
            continue;
        Tovik::AppEngine::CModelState probe;
        const bool readable = read.ReadObject("state", probe);
        EXPECT_TRUE(widget->DeSerialize(read)) << damaged;
        const double gain = Param("gain")->GetValue();
        EXPECT_TRUE(gain >= 0.0 && gain <= 1.0) << damaged;
        // A state that could not be read is not half applied at the next load.
        if (!readable && cleanLoads < 4) {
            ++cleanLoads;
            widget->UnloadSkin();
            ASSERT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0));
            EXPECT_DOUBLE_EQ(Param("gain")->GetValue(), 0.5) << damaged;
            EXPECT_DOUBLE_EQ(Param("mode")->GetValue(), 0.0) << damaged;
        }
    }
    EXPECT_GT(cleanLoads, 0);
}

// Four opaque quadrants, drawn with bare cairo.
void DrawQuadrants(cairo_t* cr, int width, int height) {
    const double colours[4][3] = {{1, 0, 0}, {0, 0.5, 0}, {0, 0, 1}, {1, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        cairo_set_source_rgb(cr, colours[i][0], colours[i][1], colours[i][2]);
        cairo_rectangle(cr, (i % 2) * width / 2, (i / 2) * height / 2, width / 2, height / 2);
        cairo_fill(cr);
    }
}

TEST_F(CSkinWidget, TheSkinsBackgroundColourAndImageArePaintedAsCairoDrawsThem) {
    constexpr int kWidth = 40;
    constexpr int kHeight = 30;
    // The image file beside the skin, and the reference drawings of both scenes.
    const std::string image = WriteSkin("quadrants.png", "");
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(picture);
    DrawQuadrants(cr, kWidth, kHeight);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(picture, image.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_t* plain = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cr = cairo_create(plain);
    cairo_set_source_rgb(cr, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);

    ASSERT_TRUE(Create());
    const std::string size =
        " width=\"" + std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) + "\"";
    const std::pair<std::string, cairo_surface_t*> scenes[] = {
        {"<SKIN background_image=\"" + std::filesystem::path(image).filename().string() + "\"" +
             size + "/>",
         picture},
        {"<SKIN background_color=\"#336699\"" + size + "/>", plain},
    };
    for (const auto& [skin, reference] : scenes) {
        widget->UnloadSkin();
        const std::string path = WriteSkin("scene.timl", skin.c_str());
        ASSERT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0)) << skin;
        driver.Pump();
        const Win::CImage captured = driver.CaptureWindow(widget->GetHandle());
        const Win::CImage expected = ImageOfCairoSurface(reference);
        ASSERT_EQ(captured.Width(), kWidth) << skin;
        ASSERT_EQ(captured.Height(), kHeight) << skin;
        int largest = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                largest = std::max(largest, LargestChannelDifference(captured.GetPixel(x, y),
                                                                     expected.GetPixel(x, y)));
        EXPECT_LE(largest, 2) << skin;
    }
    cairo_surface_destroy(picture);
    cairo_surface_destroy(plain);
}

// A whole skin (an image, texts, a parameter) loaded into a shown widget, painted and unloaded:
// every region, bitmap, brush, font and device context it made goes with it.
TEST_F(CSkinWidget, LoadingPaintingAndUnloadingASkinLeavesNoGdiObjectBehind) {
    const std::string image = WriteSkin("gdi-quadrants.png", "");
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
    cairo_t* cr = cairo_create(picture);
    DrawQuadrants(cr, 20, 20);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(picture, image.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(picture);
    const std::string path = WriteSkin(
        "gdi-scene.timl",
        "<SKIN background_color='#336699'><MODEL><PARAM id='gain' min='0' max='1'/></MODEL>"
        "<ROW><IMAGE image='" +
            std::filesystem::path(image).filename().string() +
            "'/><TEXT value='Gain'/><TEXT value='Wah' font_size='14'/></ROW></SKIN>");
    ASSERT_TRUE(Create());
    const auto scene = [&] {
        ASSERT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0));
        driver.Pump();
        EXPECT_GT(driver.CaptureWindow(widget->GetHandle()).Width(), 0);
        widget->UnloadSkin();
        driver.Pump();
    };
    scene(); // fills the process-wide caches
    const SGdiObjectCounts before = SGdiObjectCounts::Take(driver);
    scene();
    EXPECT_EQ(SGdiObjectCounts::Take(driver), before);
}

using SkinUITest::FindLightWidget;

TEST_F(CSkinWidget, AColumnsImageMatchesCairoAndItsTextBoxHasTheMeasuredSize) {
    using Tovik::GUI::LightWidgets::CBitmapLightWidget;
    using Tovik::GUI::LightWidgets::CTextLightWidget;
    constexpr int kWidth = 40;
    constexpr int kHeight = 40;
    constexpr int kImageWidth = 20;
    constexpr int kImageHeight = 12;
    const std::string image = WriteSkin("column-quadrants.png", "");
    cairo_surface_t* picture =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kImageWidth, kImageHeight);
    cairo_t* cr = cairo_create(picture);
    DrawQuadrants(cr, kImageWidth, kImageHeight);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(picture, image.c_str()), CAIRO_STATUS_SUCCESS);

    ASSERT_TRUE(Create());
    const std::string skin = "<SKIN background_color=\"#336699\" width=\"" +
                             std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) +
                             "\"><COLUMN><IMAGE image=\"" +
                             std::filesystem::path(image).filename().string() +
                             "\"/><TEXT value=\"Ab\"/></COLUMN></SKIN>";
    const std::string path = WriteSkin("column.timl", skin.c_str());
    ASSERT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0));
    driver.Pump();
    const Win::CImage captured = driver.CaptureWindow(widget->GetHandle());
    ASSERT_EQ(captured.Width(), kWidth);
    ASSERT_EQ(captured.Height(), kHeight);

    auto* bitmap = FindLightWidget<CBitmapLightWidget>(*widget->GetLightWidget());
    auto* text = FindLightWidget<CTextLightWidget>(*widget->GetLightWidget());
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(text, nullptr);
    const auto imageAt = bitmap->GetPositionInHost();
    const auto imageSize = bitmap->GetSize();
    const auto textAt = text->GetPositionInHost();
    const auto textSize = text->GetSize();
    EXPECT_EQ(imageSize.width, kImageWidth);
    EXPECT_EQ(imageSize.height, kImageHeight);
    // The text is checked by its box only: the size its drawer measures, below the image and
    // inside the skin.
    const auto measured = text->GetDrawer().ComputeTextBoxSize(kWidth);
    EXPECT_GT(measured.width, 0);
    EXPECT_GT(measured.height, 0);
    EXPECT_EQ(textSize.width, measured.width);
    EXPECT_EQ(textSize.height, measured.height);
    EXPECT_GE(textAt.y, imageAt.y + imageSize.height);
    EXPECT_GE(textAt.x, 0);
    EXPECT_LE(textAt.x + textSize.width, kWidth);
    EXPECT_LE(textAt.y + textSize.height, kHeight);

    cairo_surface_t* reference = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cr = cairo_create(reference);
    cairo_set_source_rgb(cr, 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0);
    cairo_paint(cr);
    cairo_set_source_surface(cr, picture, imageAt.x, imageAt.y);
    cairo_rectangle(cr, imageAt.x, imageAt.y, kImageWidth, kImageHeight);
    cairo_fill(cr);
    cairo_destroy(cr);
    const Win::CImage expected = ImageOfCairoSurface(reference);
    int largest = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool inText = x >= textAt.x && x < textAt.x + textSize.width && y >= textAt.y &&
                                y < textAt.y + textSize.height;
            if (!inText)
                largest = std::max(largest, LargestChannelDifference(captured.GetPixel(x, y),
                                                                     expected.GetPixel(x, y)));
        }
    EXPECT_LE(largest, 2);
    cairo_surface_destroy(reference);
    cairo_surface_destroy(picture);
}

TEST_F(CSkinWidget, APreParseNamesWhatTheSkinUsesAndTheLoadFollowsIt) {
    ASSERT_TRUE(Create());
    const std::string path = WriteSkin("gain.timl", kGainSkin);
    Tovik::AppEngine::ISkinModelExposure* names = widget->PreParseSkinFile(path.c_str());
    ASSERT_NE(names, nullptr);
    EXPECT_TRUE(names->IsExposed("gain"));
    EXPECT_FALSE(names->IsExposed("OpenMenu"));
    EXPECT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_NE(Param("gain"), nullptr);

    const std::string broken = WriteSkin("broken.timl", "<SKIN><COLUMN></SKIN>");
    EXPECT_EQ(widget->PreParseSkinFile(broken.c_str()), nullptr);
    EXPECT_EQ(Boxes().size(), 1u);
}

} // namespace

namespace {

TEST_F(CSkinWidget, ErrorsNameTheLineOfTheElementTheyConcern) {
    ASSERT_TRUE(Create());
    const std::string path =
        WriteSkin("lines.timl", "<SKIN><MODEL><PARAM id=\"a\"/>\n"
                                "<PARAM id=\"a\"/></MODEL>\n"
                                "<INVISIBLE_PARAM_KNOB param_id=\"missing\"/>\n"
                                "<INVISIBLE_PARAM_KNOB param_id=\"a\"/>\n"
                                "</SKIN>\n");
    EXPECT_FALSE(widget->LoadSkinFile(path.c_str(), 1.0));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The duplicate while it is read, the missing object of a link made at the end of the
    // document with the line of the element that asked for it.
    EXPECT_NE(boxes[0].text.find("Line 2: 'a' : this object identifier already exists"),
              std::string::npos)
        << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("Line 3: missing: Unknown identifier (object does not exist)."),
              std::string::npos)
        << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("Fatal error: skin loading failed"), std::string::npos)
        << "a message about no element names none";
}

} // namespace
