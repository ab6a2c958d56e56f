/*
 * Runs the load-plugin action against a test model, from its attributes to the events of the
 * plug-in it holds. An action is made from attributes, Link resolves their ids to the model's
 * objects, and from then on the property's value decides which plug-in is held and what text is
 * shown. Gestures on the hosted parameters come back through the action as entries in the editor's
 * call log, and the plug-in's bypass comes back as a parameter value. Events raised on a second
 * thread have no effect until the test runs the queued calls or lets the timer period pass.
 */
#include "audio/pluginhost/LoadAudioPluginTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// An index counts only if digits follow the optional sign and the value is neither negative nor
// too large for an int; otherwise the result is -1. So "12abc" gives 12 because reading stops at
// the letter, "-0" still gives 0, and "-2" gives the same -1 as text without digits.
TEST(LoadAudioPluginMappingIndexTest, ReadsLeadingDigitsAfterAnOptionalSign) {
    const struct {
        const char* text;
        int index;
    } cases[] = {{"3", 3},  {"12abc", 12}, {"+4", 4},  {"-2", -1},
                 {"-0", 0}, {"", -1},      {"x1", -1}, {"99999999999", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(PH::ReadMappingIndex(c.text), c.index) << c.text;
    // Null is accepted and read like text without a number.
    EXPECT_EQ(PH::ReadMappingIndex(nullptr), -1);
}

// An empty attribute is not treated alike everywhere: an empty "sample_rate_param_id" falls back
// to the default id, while an empty "no_plugin_string" is kept as the text. An explicit
// "plugin_param_mapping_index" of 7 wins over the 3 that ends the property id. Of the spellings
// tried, "false" and "0" switch copy and paste off; "False" and "no" leave it on.
TEST_F(LoadAudioPluginActionTest, AttributesTakeTheirDefaultsAndListsKeepEmptyEntries) {
    const struct {
        CNamedAttributes attributes;
        const char* sampleRate;
        int mappingIndex; // after Link
        bool copyPaste;
        const char* noPlugin;
    } cases[] = {
        {MakeAttributes({{"plugin_property_id", "dsp.input_property3"}}), "dsp.sample_rate", 3,
         true, "No Plug-in"},
        {MakeAttributes({{"plugin_property_id", "myPlugin"}, {"sample_rate_param_id", ""}}),
         "dsp.sample_rate", -1, true, "No Plug-in"},
        {MakeAttributes({{"plugin_property_id", "dsp.input_property3"},
                         {"plugin_param_mapping_index", "7"},
                         {"enable_copy_paste", "False"},
                         {"no_plugin_string", ""}}),
         "dsp.sample_rate", 7, true, ""},
        {MakeAttributes({{"enable_copy_paste", "no"}, {"sample_rate_param_id", "rate"}}), "rate",
         -1, true, "No Plug-in"},
        {MakeAttributes({{"enable_copy_paste", "false"}}), "dsp.sample_rate", -1, false,
         "No Plug-in"},
        {MakeAttributes({{"enable_copy_paste", "0"}}), "dsp.sample_rate", -1, false, "No Plug-in"},
    };
    for (const auto& c : cases) {
        Create(c.attributes);
        // The result is left unchecked because these rows test what the attributes give, not
        // whether their ids name existing objects. The mapping index is read after this call and
        // before Unlink.
        action->Link(model);
        EXPECT_EQ(std::string(action->GetSampleRateId()), c.sampleRate);
        EXPECT_EQ(std::string(action->GetMaxBlockSizeId()), "dsp.max_block_size");
        EXPECT_EQ(action->GetMappingIndex(), c.mappingIndex);
        EXPECT_EQ(action->IsCopyPasteEnabled(), c.copyPaste);
        EXPECT_EQ(std::string(action->GetNoPluginText()), c.noPlugin);
        action->Unlink();
    }
}

// The position in a list carries meaning, so an entry that cannot be resolved keeps its place as
// null instead of moving the later ones up: "a;;b" gives three controls with null in the middle.
TEST_F(LoadAudioPluginActionTest, ListsLinkByPositionWithNullsForMissingEntries) {
    CNamedAttributes attributes = LinkedAttributes();
    attributes.SetAttribute("mapping_parameters_ids", "a;;b");
    attributes.SetAttribute("extra_menu_actions_ids", "x;y");
    attributes.SetAttribute("extra_menu_checked_params_ids", "c");
    Linked(attributes);
    const auto& controls = action->GetMappingControls();
    ASSERT_EQ(controls.size(), 3u);
    EXPECT_EQ(controls[0], params["a"]);
    EXPECT_EQ(controls[1], nullptr);
    EXPECT_EQ(controls[2], params["b"]);
    // The log message starts with the id, so for the empty entry the colon comes directly after
    // the line break.
    EXPECT_NE(model.LogText().find("\n: Unknown identifier (object does not exist)."),
              std::string::npos)
        << model.LogText();

    // Unlink empties the lists, so a new Link pairs the extra entries as the attributes do.
    for (int round = 0; round < 2; ++round) {
        // If Unlink left the old entries in place, the second round would find four actions here
        // instead of two.
        ASSERT_EQ(action->GetExtraMenuActions().size(), 2u);
        ASSERT_EQ(action->GetExtraMenuCheckedParams().size(), 2u);
        EXPECT_NE(action->GetExtraMenuActions()[0], nullptr);
        EXPECT_NE(action->GetExtraMenuActions()[1], nullptr);
        EXPECT_EQ(action->GetExtraMenuCheckedParams()[0], params["c"]);
        // There are two actions but only one checked parameter, "c"; the shorter list is filled up
        // with null, so both can be read with the same index.
        EXPECT_EQ(action->GetExtraMenuCheckedParams()[1], nullptr);
        action->Unlink();
        EXPECT_TRUE(action->GetExtraMenuActions().empty());
        EXPECT_TRUE(action->GetMappingControls().empty());
        EXPECT_TRUE(action->Link(model));
    }
}

TEST_F(LoadAudioPluginActionTest, LinkFailsOnlyForThePropertyTheSampleRateAliveOrASubAction) {
    const struct {
        const char* attribute;
        const char* value;
        bool linked;
    } cases[] = {
        {"plugin_name_string_id", "missing", true},  {"plugin_bypass_param_id", "missing", true},
        {"mapping_parameters_ids", "missing", true}, {"plugin_property_id", "missing", false},
        {"sample_rate_param_id", "missing", false},  {"load_save_object_id", "missing", false},
    };
    // Each case replaces one attribute of a set that otherwise links, so a failure has a single
    // cause.
    for (const auto& c : cases) {
        CNamedAttributes attributes = LinkedAttributes();
        attributes.SetAttribute(c.attribute, c.value);
        Create(attributes);
        EXPECT_EQ(action->Link(model), c.linked) << c.attribute;
    }
    Create(LinkedAttributes());
    // This comes last because the object is gone from the model afterwards, and every later Link
    // would fail for that reason.
    model.objects.RemoveObject("alive");
    EXPECT_FALSE(action->Link(model));
}

TEST_F(LoadAudioPluginActionTest, ActionsWithTheSamePresetsFoldersShareOneMenu) {
    const auto attributes = [](const char* folder) {
        return MakeAttributes({{"load_save_object_id", "name"},
                               {"load_save_directories", folder},
                               {"load_save_file_types", "*.preset"}});
    };
    PH::CLoadAudioPluginActionFactory factory(&editor, &editor);
    std::unique_ptr<PH::CLoadAudioPluginAction> first(
        dynamic_cast<PH::CLoadAudioPluginAction*>(factory.CreateAction(attributes("/tmp/a"))));
    std::unique_ptr<PH::CLoadAudioPluginAction> second(
        dynamic_cast<PH::CLoadAudioPluginAction*>(factory.CreateAction(attributes("/tmp/a/"))));
    std::unique_ptr<PH::CLoadAudioPluginAction> other(
        dynamic_cast<PH::CLoadAudioPluginAction*>(factory.CreateAction(attributes("/tmp/b"))));
    // The sharing key is built from the normalised attributes: "/tmp/a/" loses its trailing slash
    // and "*.preset" its star. That is why the first two actions meet under one key, while
    // "/tmp/b" gets another and is not counted in the 2 users.
    const std::string key = "directories=[/tmp/a]-filetypes=[.preset]-root_path=[]";
    ASSERT_NE(first->GetPresetsMenuBuilder(), nullptr);
    EXPECT_NE(first->GetSaveDialogAction(), nullptr);
    EXPECT_NE(first->GetLoadAction(), nullptr);
    EXPECT_EQ(first->GetPresetsMenuBuilder(), second->GetPresetsMenuBuilder());
    EXPECT_EQ(first->GetPresetsMenu(), second->GetPresetsMenu());
    EXPECT_NE(first->GetPresetsMenuBuilder(), other->GetPresetsMenuBuilder());
    EXPECT_EQ(PH::CLoadAudioPluginAction::GetPresetsMenuUsers(key.c_str()), 2);

    Tovik::AppEngine::CDirectoryMenuBuilder* shared = second->GetPresetsMenuBuilder();
    // The action that was created first goes first, which shows that the shared builder belongs to
    // its remaining users and not to its creator.
    first.reset();
    EXPECT_EQ(second->GetPresetsMenuBuilder(), shared);
    EXPECT_EQ(PH::CLoadAudioPluginAction::GetPresetsMenuUsers(key.c_str()), 1);
    second.reset();
    EXPECT_EQ(PH::CLoadAudioPluginAction::GetPresetsMenuUsers(key.c_str()), 0);

    // Without "load_save_object_id" there are no sub-objects at all.
    std::unique_ptr<PH::CLoadAudioPluginAction> plain(dynamic_cast<PH::CLoadAudioPluginAction*>(
        factory.CreateAction(MakeAttributes({{"load_save_directories", "/tmp/a"}}))));
    EXPECT_EQ(plain->GetPresetsMenuBuilder(), nullptr);
    EXPECT_EQ(plain->GetLoadAction(), nullptr);
}

TEST_F(LoadAudioPluginActionTest, TheStateFollowsEveryPropertyChange) {
    Linked();
    // In these cases the state reads as the text shown, then 1 for a missing plug-in, then 1 for a
    // loaded one.
    EXPECT_EQ(State(), "No Plug-in|0|0");
    SetMissing();
    EXPECT_EQ(State(), "Plug-In Missing!|1|0");
    Load();
    EXPECT_EQ(State(), "Pass-through|0|1");
    EXPECT_TRUE(action->IsPluginLoaded());
    customName->SetValue("Mine");
    EXPECT_EQ(State(), "Mine|0|1");
    customName->SetValue("");
    SetEmpty();
    EXPECT_EQ(State(), "No Plug-in|0|0");
    EXPECT_FALSE(action->IsPluginLoaded());
    // The released plug-in's parameters reach the action no more.
    hosted.Gesture(3);
    EXPECT_EQ(editor.calls, "");

    // A value that shares the held plug-in changes nothing.
    Load();
    // The test overwrites the shown name itself. Had the action handled the shared value as a new
    // plug-in, the name would go back to "Pass-through", so "kept" proves that nothing was
    // refreshed.
    name->SetValue("kept");
    std::unique_ptr<Objects::IDynamicPropertyValue> copy(property->GetValue().Clone());
    property->SetValue(*copy);
    EXPECT_EQ(State(), "kept|0|1");

    // Unlink lets the plug-in go; Link takes it up again.
    action->Unlink();
    EXPECT_FALSE(action->IsPluginLoaded());
    EXPECT_TRUE(action->Link(model));
    EXPECT_EQ(State(), "Pass-through|0|1");
}

// In the log, the first change of a gesture gives "N" at once, and its end gives the bracketed
// "[N]". Overlapping gestures count as one, closed by the last capture to end.
TEST_F(LoadAudioPluginActionTest, HostedGesturesBecomeOneUndoStep) {
    Linked();
    Load();
    hosted.Gesture(10);
    EXPECT_EQ(editor.calls, "N[N]");

    editor.calls.clear();
    hosted.At(0).BeginCapture();
    hosted.At(1).BeginCapture();
    hosted.At(0).SetValue(0.5);
    hosted.At(1).SetValue(0.5);
    hosted.At(0).EndCapture();
    // Parameter 1 is still being captured, so the bracket has to wait.
    EXPECT_EQ(editor.calls, "N");
    hosted.At(1).EndCapture();
    EXPECT_EQ(editor.calls, "N[N]");

    // With tracking off the first change still notifies, later ones nothing, until a gesture
    // ends with tracking on.
    editor.calls.clear();
    params["track"]->SetValue(1.0);
    params["track"]->SetValue(0.0);
    EXPECT_FALSE(action->IsUndoTracking());
    hosted.Gesture(3);
    hosted.Gesture(3, 1);
    // Two gestures give one "N": with tracking off no bracket closed the first, so its
    // notification still stands for the second. The next gesture, ended with tracking on, then
    // adds only "[N]".
    EXPECT_EQ(editor.calls, "N");
    params["track"]->SetValue(1.0);
    hosted.Gesture(0, 2);
    EXPECT_EQ(editor.calls, "N[N]");

    // Without an invoker nothing is recorded.
    editor.calls.clear();
    model.noInvoker = true;
    EXPECT_TRUE(action->Link(model));
    hosted.Gesture(3);
    EXPECT_EQ(editor.calls, "");
}

TEST_F(LoadAudioPluginActionTest, TheBypassParameterAndThePluginsBypassFollowEachOther) {
    Linked();
    Tovik::Testing::CTestPlugin* plugin = Load();
    params["bypass"]->SetValue(1.0);
    EXPECT_TRUE(plugin->GetProcessor().IsBypassed());
    // Changing the processor directly does not tell the action; the Notify that follows delivers
    // the event that makes it read the new state.
    plugin->GetProcessor().SetBypass(false);
    hostedBypass.Notify();
    EXPECT_EQ(params["bypass"]->GetValue(), 0.0);

    // A processor without a bypass event is polled on the host widget's timer.
    plugin = Load(false);
    ASSERT_NE(action->GetTimerCommand(), nullptr);
    plugin->GetProcessor().SetBypass(true);
    // The poll is due after 100 ms: at 99 the parameter still holds the 0 left by the first half,
    // and one more millisecond brings the 1.
    driver.RunFor(99);
    EXPECT_EQ(params["bypass"]->GetValue(), 0.0);
    driver.RunFor(1);
    EXPECT_EQ(params["bypass"]->GetValue(), 1.0);
    SetEmpty();
    EXPECT_EQ(action->GetTimerCommand(), nullptr);
}

// A hosted event on another thread posts its follow-ups; Unlink or the action's deletion leaves
// the queued calls doing nothing.
TEST_F(LoadAudioPluginActionTest, PostedFollowUpsOutliveNeitherUnlinkNorTheAction) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Linked();
        Load();
        std::thread([&] { hosted.Gesture(10); }).join();
        if (round == 0) {
            EXPECT_EQ(model.threadInvoker.RunAll(), 2); // one call per pending follow-up
            EXPECT_EQ(editor.calls, "N[N]");
        } else if (round == 1) {
            action->Unlink();
            // Unlink does not take the calls out of the queue: both still run and find nothing to
            // do.
            EXPECT_EQ(model.threadInvoker.RunAll(), 2);
            EXPECT_EQ(editor.calls, "");
        } else {
            action->Unlink();
            // The action is deleted while its calls are queued, so they must not reach into it
            // when they run.
            action.reset();
            EXPECT_EQ(model.threadInvoker.RunAll(), 2);
            EXPECT_EQ(editor.calls, "");
        }
        editor.calls.clear();
    }
}

// On a thread that must not wait the handlers neither lock nor allocate; the action's timer runs
// their follow-ups on the GUI thread, the host widget's or, without one, the link context's.
TEST_F(LoadAudioPluginActionTest, AudioThreadHandlersLeaveTheirFollowUpsToTheTimer) {
    WidgetTest::CTestWidget contextWidget;
    Win::HWND contextWindow = WidgetTest::CreateWidgetWindow(
        contextWidget, Win::WS_CHILD | Win::WS_VISIBLE, 50, 0, 40, 30, top);
    model.timers = &contextWidget.GetTimerProvider();
    // The host round has to come first, because the second round removes the host widget from the
    // model for good.
    for (bool withHost : {true, false}) {
        SCOPED_TRACE(withHost);
        if (!withHost)
            model.objects.RemoveObject("tovikUI.widget");
        Linked();
        Tovik::Testing::CTestPlugin* plugin = Load();
        // Both counts start at 1 so that the checks for 0 fail if the thread never writes them.
        std::size_t locks = 1;
        std::size_t allocations = 1;
        std::thread([&] {
            Tovik::System::CMTEventProvider::CNeverWaitScope audioThread;
            Tovik::Testing::CLockCounter lockCounter;
            Tovik::Testing::CAllocationCounter allocationCounter;
            hosted.Gesture(10);
            plugin->GetProcessor().SetBypass(true);
            hostedBypass.Notify();
            // The counts are read while both counters are still in scope, straight after the last
            // handler has run.
            locks = lockCounter.GetCount();
            allocations = allocationCounter.GetCount();
        }).join();
        EXPECT_EQ(locks, 0u);
        EXPECT_EQ(allocations, 0u);
        // No call was posted at all, unlike from an ordinary thread; the follow-ups are only left
        // pending for the timer.
        EXPECT_EQ(model.threadInvoker.RunAll(), 0);
        EXPECT_EQ(editor.calls, "");
        driver.RunFor(PH::CLoadAudioPluginAction::kTimerPeriodMs);
        EXPECT_EQ(editor.calls, "N[N]");
        EXPECT_EQ(params["bypass"]->GetValue(), 1.0);
        plugin->GetProcessor().SetBypass(false);
        // The parameter stays in the model between rounds, so it goes back to 0; otherwise the
        // next round would find its 1 without the timer doing anything.
        params["bypass"]->SetValue(0.0);
        editor.calls.clear();
        // The action has to go before the context window is destroyed, since in the second round
        // its timer comes from that widget.
        action->Unlink();
        action.reset();
    }
    Win::DestroyWindow(contextWindow);
}

} // namespace
