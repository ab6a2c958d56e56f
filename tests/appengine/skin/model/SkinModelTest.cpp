/*
 * Exercises a skin model through its whole life: publishing objects by name, owning or borrowing
 * them, enabling, reporting persistent changes, saving and restoring state, and creating a script
 * engine. Tests act on a fixture's model and observe it through journal strings, listener counts
 * and live-instance counters. The order of teardown matters throughout. Objects the model owns are
 * deleted by Clear, while borrowed ones must either be declared before the model or be let go with
 * Unlink or Clear before they leave scope.
 */
#include "appengine/skin/model/SkinModel.h"

#include "appengine/skin/SkinParserTestSupport.h"
#include "appengine/skin/collections/SkinCollection.h"
#include "appengine/skin/model/EventConnectors.h"
#include "appengine/skin/model/SkinModelTestSupport.h"
#include "core/Ownership.h"
#include "core/log/MessageLog.h"
#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/CaptureParamTimerProxy.h"
#include "datamodel/capture/MTSharedMetadata.h"
#include "datamodel/capture/ProxyTestSupport.h"
#include "datamodel/capture/TestInvokers.h"
#include "datamodel/capture/TestParams.h"
#include "datamodel/capture/TestValues.h"
#include "datamodel/capture/links/LinkInterfaces.h"
#include "datamodel/capture/persistence/ModelState.h"
#include "datamodel/capture/persistence/ValueMetadata.h"
#include "datamodel/info/Action.h"
#include "serialization/xml/XmlDataObject.h"
#include "support/FakeScriptEngine.h"
#include "support/Mutation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::AppEngine;
using Tovik::AppEngine::Testing::CTextLog;
using Tovik::AppEngine::Testing::ModelFixture;
using Tovik::Serialization::CXmlBaseDataObject;
using Tovik::Serialization::CXmlDataObject;
using Tovik::Testing::CFakeScriptEngine;
using Tovik::Testing::CFakeScriptEngineFactory;
using Tovik::Testing::CFreeParam;
using Tovik::Testing::CListener;

namespace {

// Writes what happens to the model's lists into one shared journal.
class CJournalPausable : public DataModel::IDisconnectAndPause {
public:
    CJournalPausable(std::string name, std::string& journal)
        : m_name(std::move(name))
        , m_journal(journal) {}
    // Writing from the destructor makes the order of deletion visible, so the journal string must
    // outlive whatever still owns this object.
    ~CJournalPausable() override { m_journal += "~" + m_name + " "; }
    void SetPaused(bool paused) override {
        m_journal += m_name + (paused ? ":pause " : ":resume ");
    }
    void Disconnect() override { m_journal += m_name + ":disconnect "; }

private:
    std::string m_name;
    std::string& m_journal;
};

class CJournalProxy : public DataModel::IProxyValueUpdate {
public:
    explicit CJournalProxy(std::string& journal)
        : m_journal(journal) {}
    void UpdateValue() override { m_journal += "proxy:update "; }
    void SetUpdateEnabled(bool enabled) override {
        m_journal += enabled ? "proxy:on " : "proxy:off ";
    }
    void DisconnectSource() override {}

private:
    std::string& m_journal;
};

// A proxy published as an action, whose refresh runs what the test gives it (a listener of the
// refreshed value that changes the model).
struct CScriptedProxy : DataModel::Objects::CAction, DataModel::IProxyValueUpdate {
    void UpdateValue() override {
        // Counted before the callback runs, because the callback may add, remove and delete other
        // proxies of the same walk.
        ++updates;
        if (onUpdate)
            onUpdate();
    }
    void SetUpdateEnabled(bool) override {}
    void DisconnectSource() override {}
    std::function<void()> onUpdate;
    int updates = 0;
};

// A pausable whose resume runs what the test gives it.
struct CScriptedPausable : DataModel::IDisconnectAndPause {
    // Pauses are ignored, including the one a disabled model sends as soon as the object joins, so
    // the callback runs on resuming alone.
    void SetPaused(bool paused) override {
        if (!paused && onResume)
            onResume();
    }
    void Disconnect() override {}
    std::function<void()> onResume;
};

// A parameter that counts the live instances of its class.
struct CCountedParam : CFreeParam {
    // The counter is the test's own int, held by reference. Where it is declared after the model,
    // Clear has to run before the test ends, or the destructors would write to an int that is
    // gone.
    explicit CCountedParam(int& alive)
        : m_alive(alive) {
        ++m_alive;
    }
    ~CCountedParam() override { --m_alive; }
    int& m_alive;
};

// Looks the name up among the published objects and asks the result for its parameter interface. A
// missing name or an object without that interface gives -1, which differs from the values the
// tests set.
double ValueOf(CSkinModel& model, const char* name) {
    Runtime::IDynamicObject* object = model.GetObjects().GetObject(name);
    auto* param =
        object ? Runtime::QueryInterface<DataModel::IConstCaptureParam>(*object) : nullptr;
    return param ? param->GetValue() : -1.0;
}

} // namespace

TEST(SkinModel, DuplicateIdentifierKeepsTheFirstAndIsReportedOnce) {
    CFreeParam a, b; // borrowed: they outlive the model
    ModelFixture f;
    int alive = 0;
    auto* first = new CCountedParam(alive);
    first->SetValue(1.0);
    auto* second = new CCountedParam(alive);
    second->SetValue(2.0);
    EXPECT_TRUE(f.model.AddParam("gain", first, nullptr, true));
    // The result tells whether the name was published, not who owns the object: the refused
    // parameter passes to the model and lives until Clear, as the counter shows below.
    EXPECT_FALSE(f.model.AddParam("gain", second, nullptr, true));
    EXPECT_EQ(f.log.messages, std::vector<std::string>{
                                  "0:'gain' : this object identifier already exists, use another "
                                  "identifier."});
    EXPECT_EQ(ValueOf(f.model, "gain"), 1.0);
    // The refused object was owned all the same.
    EXPECT_EQ(alive, 2);
    f.model.Clear();
    EXPECT_EQ(alive, 0);

    // A null log silences the message; SetMessageLog answers the log in place.
    EXPECT_EQ(f.model.GetObjects().SetMessageLog(nullptr), &f.log);
    f.model.AddParam("x", &a, nullptr, false);
    EXPECT_FALSE(f.model.AddParam("x", &b, nullptr, false));
    // The second refusal leaves the count at one, since the log was detached before it.
    EXPECT_EQ(f.log.messages.size(), 1u);
}

TEST(SkinModel, FilterRefusesNamesButTheObjectIsStillOwned) {
    ModelFixture f;
    CSkinModelExposure filter(false);
    // Exposing a dotted name does not let its prefix through: "gain" stays unpublished although
    // "gain.min" is listed. Unlike a duplicate, a filtered name still makes AddParam return true.
    filter.Expose("gain.min");
    filter.Expose("freq");
    int alive = 0;
    EXPECT_TRUE(f.model.AddParam("gain", new CCountedParam(alive), &filter, true));
    EXPECT_TRUE(f.model.AddParam("freq", new CCountedParam(alive), &filter, true));
    EXPECT_EQ(f.model.GetObjects().GetObject("gain"), nullptr);
    EXPECT_NE(f.model.GetObjects().GetObject("freq"), nullptr);
    // Events are published whatever the filter says.
    Core::CEventProvider event;
    EXPECT_TRUE(f.model.AddEvent("tick", &event, &filter, false));
    EXPECT_NE(f.model.GetObjects().GetObject("tick"), nullptr);
    // Besides deleting the owned parameters while their counter exists, this drops the borrowed
    // event, which is destroyed before the model.
    f.model.Clear();
    EXPECT_EQ(alive, 0);
}

TEST(SkinModel, EnablingRefreshesProxiesBeforeResumingPausables) {
    ModelFixture f;
    std::string journal;
    CListener enabledChanged(f.model.GetEnabledChangedEvent());
    CJournalPausable link("link", journal);
    f.model.AddPausableObject(&link, false);
    EXPECT_EQ(journal, "link:pause "); // a disabled model pauses what joins it at once
    journal.clear();

    DataModel::Objects::CAction action;
    CJournalProxy proxy(journal);
    EXPECT_TRUE(f.model.AddActionProxy("act", &action, &proxy, nullptr, false));
    f.model.SetEnabled(true);
    // Enabling an enabled model changes nothing, so there is one notification and one refresh. The
    // proxy comes first in the journal, which means a resumed link already finds refreshed values.
    f.model.SetEnabled(true);
    EXPECT_EQ(enabledChanged.GetCount(), 1);
    EXPECT_EQ(journal, "proxy:update link:resume ");
    journal.clear();

    CJournalPausable late("late", journal);
    f.model.AddPausableObject(&late, false);
    EXPECT_EQ(journal, "");
    // Disabling pauses in the order of joining and leaves the proxies alone; they have their own
    // switch, used below.
    f.model.SetEnabled(false);
    EXPECT_EQ(journal, "link:pause late:pause ");
    EXPECT_EQ(enabledChanged.GetCount(), 2);
    journal.clear();
    f.model.SetProxiesUpdateEnabled(false);
    EXPECT_EQ(journal, "proxy:off ");
    // The links and the proxy were declared after the model and die before it, so the model must
    // release them here.
    f.model.Unlink();
}

// Enabling refreshes the proxies and resumes the pausables whose listeners add model objects
// (the lists grow and move) and remove one that its owner deletes at once: the walk reaches each
// entry that is still listed, once, and nothing freed (AddressSanitizer).
TEST(SkinModel, EnablingSurvivesListenersThatChangeTheModel) {
    ModelFixture f;
    std::vector<std::unique_ptr<CScriptedProxy>> listed;
    for (int i = 0; i < 4; ++i) {
        listed.push_back(std::make_unique<CScriptedProxy>());
        const std::string name = "p" + std::to_string(i);
        ASSERT_TRUE(f.model.AddActionProxy(name.c_str(), listed.back().get(), listed.back().get(),
                                           nullptr, false));
    }
    std::vector<CScriptedProxy*> grown;
    // Runs while the model is still walking its proxies. The 32 additions make the list grow under
    // the walk, and p2, which was still ahead, disappears from it.
    listed[0]->onUpdate = [&] {
        for (int i = 0; i < 32; ++i) {
            auto* proxy = new CScriptedProxy;
            grown.push_back(proxy);
            const std::string name = "grown" + std::to_string(grown.size());
            f.model.AddActionProxy(name.c_str(), proxy, proxy, nullptr, true);
        }
        // The model must forget the proxy before its owner frees it on the next line; in the other
        // order the list would hold a dangling pointer.
        f.model.RemoveObject("p2");
        listed[2].reset();
    };
    CScriptedPausable resumed;
    CScriptedPausable added;
    resumed.onResume = [&] {
        for (int i = 0; i < 32; ++i)
            f.model.AddPausableObject(&added, false);
    };
    f.model.AddPausableObject(&resumed, false);

    f.model.SetEnabled(true);
    EXPECT_EQ(listed[0]->updates, 1);
    EXPECT_EQ(listed[1]->updates, 1);
    EXPECT_EQ(listed[3]->updates, 1);
    // Joined during the walk: refreshed from the next enabling on.
    EXPECT_EQ(grown.front()->updates, 0);
    // Without this the second enabling would add another 32 proxies, and the checks below are
    // about those already listed.
    listed[0]->onUpdate = nullptr;
    f.model.SetEnabled(false);
    f.model.SetEnabled(true);
    EXPECT_EQ(grown.front()->updates, 1);
    EXPECT_EQ(listed[3]->updates, 2);
    // The borrowed proxies and pausables are destroyed before the model, so its lists are emptied
    // first.
    f.model.Clear();
}

TEST(SkinModel, UnlinkDisconnectsWithoutDeletingAndClearDeletesNewestFirst) {
    std::string journal;
    {
        ModelFixture f;
        auto* first = new CJournalPausable("first", journal);
        auto* second = new CJournalPausable("second", journal);
        f.model.AddPausableObject(first, true);
        f.model.AddDisconnectableObject(second, true);
        f.model.SetEnabled(true);
        journal.clear();
        f.model.Unlink();
        // Unlinking first disables the model, which pauses the pausable object but not the one
        // added as merely disconnectable. Both are then disconnected, newest first.
        EXPECT_EQ(journal, "first:pause second:disconnect first:disconnect ");
        EXPECT_FALSE(f.model.IsEnabled());
        journal.clear();
        f.model.Unlink(); // the lists were emptied: nothing is reached twice
        EXPECT_EQ(journal, "");
        // Unlinking emptied the lists of links but kept ownership, so the deletions happen here.
        f.model.Clear();
        EXPECT_EQ(journal, "~second ~first ");
        journal.clear();
    }
    // The model's own destruction adds no entry, so nothing was deleted a second time.
    EXPECT_EQ(journal, "");
}

// An object that listens to another object of the same model goes first when the model is
// cleared: under AddressSanitizer the other order reads freed events.
TEST(SkinModel, ClearDeletesAListenerBeforeTheObjectItListensTo) {
    ModelFixture f;
    auto* param = new CFreeParam(0.5);
    EXPECT_TRUE(f.model.AddParam("gain", param, nullptr, true));
    auto* capturing = new CoreUtilities::CEventProviderMux(param->GetBeginCaptureEvent(),
                                                           param->GetEndCaptureEvent());
    // Ownership goes through an adapter added after the parameter. As clearing runs newest first,
    // the mux leaves the parameter's events while these still exist.
    f.model.AddOwnedObject(
        new CoreUtilities::TDestroyAdapter<CoreUtilities::CEventProviderMux>(capturing));
    // Published as borrowed because the adapter already deletes the mux; a second owner would
    // delete it twice.
    EXPECT_TRUE(f.model.AddEvent("gain.gesture", capturing, nullptr, false));
    CListener heard(*capturing);
    param->BeginCapture();
    param->EndCapture();
    EXPECT_EQ(heard.GetCount(), 2);
    // The listener is attached to the mux, which Clear deletes while this variable is still in
    // scope, so it has to leave beforehand.
    heard.Leave();
    f.model.Unlink();
    f.model.Clear();
    EXPECT_EQ(f.model.GetObjects().GetObject("gain"), nullptr);
}

TEST(SkinModel, TimerProxyPublishesItsRefreshTime) {
    ModelFixture f;
    CFreeParam source(0.3);
    auto* proxy = new DataModel::Objects::CCaptureParamTimerProxy(&source, &f.timers);
    EXPECT_TRUE(f.model.AddParamTimerProxy("level", proxy, nullptr, true));
    Runtime::IDynamicObject* object = f.model.GetObjects().GetObject("level");
    ASSERT_NE(object, nullptr);
    auto* refresh = Runtime::QueryInterface<Core::IRefreshTime>(*object);
    ASSERT_NE(refresh, nullptr);
    // Set through the published object and read back from the proxy, which shows that the
    // interface found under the name is the proxy's own.
    refresh->SetRefreshTime(30);
    EXPECT_EQ(proxy->GetRefreshTime(), 30);
    source.SetValue(0.8);
    f.model.SetEnabled(true); // refreshed with the other proxies
    EXPECT_DOUBLE_EQ(ValueOf(f.model, "level"), 0.8);
    // Deletes the proxy while its source still exists, since the source goes out of scope before
    // the model does.
    f.model.Clear();
}

TEST(SkinModel, PersistentChangesNotifyUntilTheObjectIsRemoved) {
    CFreeParam gain(0.1), freq(0.2); // borrowed: they outlive the model
    ModelFixture f;
    f.model.AddParam("gain", &gain, nullptr, false);
    f.model.AddParam("freq", &freq, nullptr, false);
    // The last argument selects tracking, not ownership. Both parameters raise the persistent
    // event, but gain alone also raises the tracked one, hence 2 and 1 after one change of each.
    EXPECT_TRUE(f.model.AddPersistentObject("gain", nullptr, true));
    EXPECT_TRUE(f.model.AddPersistentObject("freq", nullptr, false));
    EXPECT_FALSE(f.model.AddPersistentObject("gain", nullptr, false)); // taken there
    // An object must be published before it can persist, and the same holds for exporting below.
    EXPECT_FALSE(f.model.AddPersistentObject("none", nullptr, false));
    CListener persistent(*f.model.GetPersistentChangedEvent());
    CListener tracked(*f.model.GetTrackedChangedEvent());
    gain.SetValue(0.5);
    freq.SetValue(0.6);
    EXPECT_EQ(persistent.GetCount(), 2);
    EXPECT_EQ(tracked.GetCount(), 1);

    EXPECT_TRUE(f.model.AddExportedObject("gain", nullptr));
    EXPECT_FALSE(f.model.AddExportedObject("none", nullptr));
    // One removal takes the name out of the published, exported and persistent sets together, so a
    // second attempt finds nothing. The borrowed parameter lives on, and its next change must go
    // unheard.
    EXPECT_TRUE(f.model.RemoveObject("gain"));
    EXPECT_FALSE(f.model.RemoveObject("gain"));
    EXPECT_EQ(f.model.GetExportedObjects().GetObject("gain"), nullptr);
    EXPECT_EQ(f.model.GetPersistentObjects().GetObject("gain"), nullptr);
    gain.SetValue(0.7);
    EXPECT_EQ(persistent.GetCount(), 2);
    EXPECT_EQ(tracked.GetCount(), 1);
    f.model.Unlink();
    freq.SetValue(0.9);
    EXPECT_EQ(persistent.GetCount(), 2);
}

TEST(SkinModel, APersistentCollectionsCountChangeIsAChangeOfTheState) {
    AppEngine::CSkinCollection list("list"); // borrowed: it outlives the model
    ModelFixture f;
    ASSERT_TRUE(f.model.AddCollection("list", &list, nullptr, false));
    ASSERT_TRUE(f.model.AddPersistentObject("list", nullptr, true));
    CListener persistent(*f.model.GetPersistentChangedEvent());
    CListener tracked(*f.model.GetTrackedChangedEvent());
    // Going from no items to two is one change of the count, so each event is raised once rather
    // than once per item.
    list.SetCount(2);
    EXPECT_EQ(persistent.GetCount(), 1);
    EXPECT_EQ(tracked.GetCount(), 1);
    EXPECT_TRUE(f.model.RemoveObject("list"));
    list.SetCount(3);
    EXPECT_EQ(persistent.GetCount(), 1);
}

namespace {

// A model with two persistent parameters, one of which is published but does not persist.
// The parameters outlive the model that refers to them.
struct StateParams {
    CFreeParam gain{0.25};
    CFreeParam freq{0.5};
    CFreeParam view{0.75};
};

// The order of the bases matters: they are destroyed in reverse, so the model goes before the
// parameters it borrows.
struct StateFixture : StateParams, ModelFixture {
    StateFixture() {
        model.AddParam("gain", &gain, nullptr, false);
        model.AddParam("freq", &freq, nullptr, false);
        model.AddParam("view", &view, nullptr, false);
        model.AddPersistentObject("gain", nullptr, false);
        model.AddPersistentObject("freq", nullptr, false);
    }
    // ToString hands over an array that the caller must release with delete[], so the text is
    // copied into a string first.
    std::string Save() {
        CXmlDataObject document("Skin", CXmlBaseDataObject::kAttributeMode);
        EXPECT_TRUE(model.Serialize(document));
        char* text = nullptr;
        document.ToString(text);
        std::string stored = text;
        delete[] text;
        return stored;
    }
    // False means either that the text did not parse or that the model found no usable state. In
    // the second case the persistent objects may have been changed all the same.
    bool Load(const std::string& stored) {
        CXmlDataObject document("Skin", CXmlBaseDataObject::kAttributeMode);
        if (!document.Parse(stored.c_str()))
            return false;
        return model.DeSerialize(document);
    }
};

} // namespace

TEST(SkinModel, StateRoundTripsThroughAnXmlDocument) {
    StateFixture f;
    const std::string stored = f.Save();
    EXPECT_NE(stored.find("state"), std::string::npos);
    f.gain.SetValue(0.9);
    f.freq.SetValue(0.1);
    f.view.SetValue(0.2);
    f.model.SetEnabled(true);
    // Attached after enabling, so the two notifications counted below are the switch off and on
    // again made by the restore.
    CListener enabledChanged(f.model.GetEnabledChangedEvent());
    EXPECT_TRUE(f.Load(stored));
    EXPECT_DOUBLE_EQ(f.gain.GetValue(), 0.25);
    EXPECT_DOUBLE_EQ(f.freq.GetValue(), 0.5);
    EXPECT_DOUBLE_EQ(f.view.GetValue(), 0.2); // not persistent
    // Restoring disables the model meanwhile and enables it again.
    EXPECT_EQ(enabledChanged.GetCount(), 2);
    EXPECT_TRUE(f.model.IsEnabled());
    f.model.Unlink();
}

TEST(SkinModel, StreamWithoutStateResetsThePersistentObjects) {
    StateFixture f;
    f.gain.SetValue(0.9);
    // The call fails and yet has an effect: gain falls from 0.9 to its default, while the
    // parameter that does not persist keeps 0.75.
    EXPECT_FALSE(f.Load("<Skin/>"));
    EXPECT_DOUBLE_EQ(f.gain.GetValue(), 0.0); // the default of a free parameter
    EXPECT_DOUBLE_EQ(f.view.GetValue(), 0.75);

    ModelFixture empty;
    CXmlDataObject document("Skin", CXmlBaseDataObject::kAttributeMode);
    // With nothing persistent, both saving and restoring succeed, so an empty model does not count
    // as a failed load.
    EXPECT_TRUE(empty.model.Serialize(document));
    EXPECT_TRUE(empty.model.DeSerialize(document));
}

// Damaged "state" records (entries missing, duplicated or moved, bytes changed) are read
// without a sanitizer report, and every persistent object keeps a valid value.
TEST(SkinModel, DamagedStateRecordsLeaveValidValues) {
    StateFixture f;
    const std::string stored = f.Save();
    Tovik::Testing::CMutator mutator;
    for (Tovik::Testing::CFuzzBudget budget; budget.Next();) {
        const std::string damaged = mutator.MutateRepeatedly(stored, 3);
        // The result is ignored because a damaged record may be refused or accepted. The fixture
        // is reused, so each round starts from the values the previous one left.
        f.Load(damaged);
        for (const char* name : {"gain", "freq", "view"}) {
            const double value = ValueOf(f.model, name);
            EXPECT_TRUE(std::isfinite(value)) << damaged;
        }
    }
}

TEST(SkinModel, ScriptEngineIsCreatedOnDemandAndDeletedWithTheModel) {
    ModelFixture f;
    EXPECT_EQ(f.model.GetScriptEngine(), nullptr); // no factory
    CFakeScriptEngineFactory factory;
    f.model.SetScriptEngineFactory(&factory);
    EXPECT_EQ(f.model.GetExistingScriptEngine(), nullptr);

    factory.failCreation = true;
    // A failed creation is not remembered: the next request tries again, and the factory counts
    // just the successful one.
    EXPECT_EQ(f.model.GetScriptEngine(), nullptr);
    factory.failCreation = false;
    // Options take effect at creation, so they are set before the engine exists. The call list at
    // the end shows the change from (1,1) in the failed attempt to (0,1).
    f.model.SetScriptEngineOptions({false, true});
    IAppScriptEngine* engine = f.model.GetScriptEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(f.model.GetScriptEngine(), engine);
    EXPECT_EQ(f.model.GetExistingScriptEngine(), engine);
    EXPECT_EQ(factory.created, 1);

    // A script command runs its callback once compiled, and never after the model unlinked.
    int runs = 0;
    factory.script->commands["gain = 1;"] = [&] {
        ++runs;
    };
    std::unique_ptr<Core::ICommand> command(
        engine->CreateScriptCommand("gain = 1;", "knob", "s", 3));
    // Runs before compilation and does nothing, so the single run counted below belongs to the
    // second call.
    command->Execute();
    EXPECT_TRUE(engine->CompileScripts(nullptr));
    command->Execute();
    EXPECT_EQ(runs, 1);
    // Disconnects and deletes the engine while the test still holds the command, which must then
    // do nothing when executed. The factory is also still alive here, though it is destroyed
    // before the model.
    f.model.Clear();
    command->Execute();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(f.model.GetExistingScriptEngine(), nullptr);
    EXPECT_EQ(factory.script->calls,
              (std::vector<std::string>{"CreateEngine(1,1)", "CreateEngine(0,1)",
                                        "CreateScriptCommand(gain = 1;,knob,s,3)",
                                        "CompileScripts()", "Disconnect()", "~Engine()"}));
}

namespace {

// A parameter whose description carries a metadata set.
struct CMetadataParam : CFreeParam {
    explicit CMetadataParam(const DataModel::Objects::CMTSharedMetadata& metadata) {
        m_info.SetObjectsFactory(&metadata);
    }
    // The assertion returns from this helper alone, which is why it must stay void; a parameter
    // without a "locked" item is reported and left unchanged.
    void SetLocked(double locked) {
        Serialization::TMetadataItem<DataModel::ICaptureParam> item(m_info.GetObjectsFactory(),
                                                                    "locked");
        ASSERT_TRUE(item);
        item->SetValue(locked);
    }
};

} // namespace

TEST(SkinModel, MetadataChangesOfPersistentObjectsCountAsChanges) {
    DataModel::Objects::CMTSharedMetadata metadata;
    metadata.AddLockedParam(false);
    CMetadataParam tracked(metadata), plain(metadata);
    ModelFixture f;
    f.model.AddParam("tracked", &tracked, nullptr, false);
    f.model.AddParam("plain", &plain, nullptr, false);
    f.model.AddPersistentObject("tracked", nullptr, true);
    f.model.AddPersistentObject("plain", nullptr, false);
    CListener persistent(*f.model.GetPersistentChangedEvent());
    CListener trackedChanges(*f.model.GetTrackedChangedEvent());
    tracked.SetLocked(1.0);
    plain.SetLocked(1.0);
    // Locking each parameter is one persistent change, and the tracked one accounts for the single
    // tracked change. Neither parameter's own value moved.
    EXPECT_EQ(persistent.GetCount(), 2);
    EXPECT_EQ(trackedChanges.GetCount(), 1);
    f.model.RemoveObject("tracked");
    tracked.SetLocked(0.0);
    EXPECT_EQ(persistent.GetCount(), 2);
    // Removal silenced the first parameter alone; unlinking does the same for the one still
    // listed, so the count stays at 2 to the end.
    f.model.Unlink();
    plain.SetLocked(0.0);
    EXPECT_EQ(persistent.GetCount(), 2);
}
