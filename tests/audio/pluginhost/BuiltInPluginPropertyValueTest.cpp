/*
 * Checks a property value that holds a plug-in by identifier: how it writes and reads the plug-in
 * with its state, when it creates the plug-in anew, and what it keeps when it cannot. Most tests
 * take a value through Load or InstallPlugin, turn it into XML text with Write and feed text back
 * with Read. The test plug-in's number stands for its state, and the counters s_created and
 * s_alive tell a new plug-in from a kept one. The last tests turn to a running instance that holds
 * itself as a property, and to damaged records.
 */
#include "audio/pluginhost/BuiltInPluginPropertyValue.h"

#include "audio/plugin/AudioPluginCoreWrapper.h"
#include "audio/plugin/PluginStateDocument.h"
#include "audio/plugin/PluginTestHost.h"
#include "audio/pluginhost/RegisteredTestPlugin.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/capture/MTSharedMetadata.h"
#include "serialization/xml/XmlDataObject.h"
#include "support/MutatedRecords.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

using namespace Tovik;
using namespace Tovik::Audio;
using Tovik::Audio::PluginHost::CBuiltInPluginPropertyValue;
using Tovik::Testing::CRegisteredTestPlugin;

namespace {

constexpr const char* kTestPluginID = CRegisteredTestPlugin::ClassGUID;
// An identifier the registry cannot create. Plug-ins installed under it can be held but not made
// again, which is the case several tests need.
constexpr const char* kUnknownID = "{00000000-0000-0000-0000-00000000BEEF}";

// ToString hands over an array that the caller has to delete, hence the unique_ptr of char[]. A
// pointer left null gives an empty string.
std::string Text(const Serialization::CXmlDataObject& document) {
    char* text = nullptr;
    document.ToString(text);
    const std::unique_ptr<char[]> owned(text);
    return text ? text : "";
}

// Answers the text even when writing failed, so a test that cares about success has to pass ok.
std::string Write(const CBuiltInPluginPropertyValue& value, bool* ok = nullptr) {
    Serialization::CXmlDataObject document("v", 0);
    const bool written = value.Serialize(document);
    if (ok)
        *ok = written;
    return Text(document);
}

// Reads the text into the value, with the context's metadata on the stream.
bool Read(CBuiltInPluginPropertyValue& value, const std::string& text,
          const char* context = nullptr) {
    // The metadata goes onto the stream after parsing and before the value reads it. Without a
    // context it is still set, but has no attributes.
    Serialization::CXmlDataObject document("v", 0);
    Containers::CNamedAttributes metadata;
    if (context)
        metadata.SetAttribute(Plugin::StateDocument::kContextAttribute, context);
    EXPECT_TRUE(document.Parse(text.c_str())) << text;
    document.SetMetadata(&metadata);
    return value.DeSerialize(document);
}

// Answers null both when there is no plug-in and when the one held is of another type, such as an
// oversampling wrapper.
CRegisteredTestPlugin* Held(const CBuiltInPluginPropertyValue& value) {
    PluginHost::PluginItem* item = value.GetPlugin();
    return item ? dynamic_cast<CRegisteredTestPlugin*>(item->Get()) : nullptr;
}

DSP::CAudioSettingsRecord Rate(double sampleRate) {
    DSP::CAudioSettingsRecord record;
    record.sampleRate = sampleRate;
    record.maxBlockSize = 64;
    record.connectedInputsCount = -1;
    record.connectedOutputsCount = -1;
    return record;
}

class BuiltInPluginPropertyValueTest : public ::testing::Test {
protected:
    // Registers the factory before each test, since Load can only create plug-ins the registry
    // knows.
    void SetUp() override { Testing::CRegisteredTestPluginFactory::Register(); }
};

TEST_F(BuiltInPluginPropertyValueTest, WrittenValueLoadsTheSamePluginWithItsStateAndName) {
    CBuiltInPluginPropertyValue source;
    ASSERT_TRUE(source.Load(kTestPluginID));
    Held(source)->number = 42;
    bool ok = false;
    const std::string text = Write(source, &ok);
    // The value writes its type, whether a state was saved, the state under a key made from the
    // identifier, and the plug-in's name.
    EXPECT_TRUE(ok);
    EXPECT_NE(text.find("type=\"Builtin\""), std::string::npos) << text;
    EXPECT_NE(text.find("savedState=\"1\""), std::string::npos) << text;
    EXPECT_NE(text.find("pluginName=\"Pass-through\""), std::string::npos) << text;
    // The key becomes an XML attribute name, in which the braces of an identifier are not allowed,
    // so it may hold only letters, digits, dots and underscores.
    const std::string key = CBuiltInPluginPropertyValue::StateKey(kTestPluginID);
    EXPECT_EQ(
        key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._"),
        std::string::npos)
        << key;
    EXPECT_NE(text.find(key + "=\""), std::string::npos) << text;

    CBuiltInPluginPropertyValue read;
    EXPECT_TRUE(Read(read, text));
    ASSERT_NE(Held(read), nullptr);
    EXPECT_NE(Held(read), Held(source)) << "a plug-in of its own";
    EXPECT_EQ(Held(read)->number, 42);
    EXPECT_STREQ(read.GetIdentifier(), kTestPluginID);
    EXPECT_STREQ(read.GetPluginName(), "Pass-through");
}

TEST_F(BuiltInPluginPropertyValueTest, SameIdentifierReloadsOnlyWhenTheSettingsChanged) {
    CBuiltInPluginPropertyValue source;
    ASSERT_TRUE(source.Load(kTestPluginID));
    Held(source)->number = 3;
    // Written before the oversampling is set, so the two texts differ in that setting while
    // identifier and state are the same.
    const std::string same = Write(source);
    source.SetOversampling(2.0, 1); // no sample rate yet: stored, reloaded into a wrapper
    const std::string oversampled = Write(source);

    CBuiltInPluginPropertyValue value;
    ASSERT_TRUE(value.Load(kTestPluginID));
    value.Init(Rate(1000.0));
    // Equal counts afterwards mean the state went into the plug-in already there. That spares the
    // cost of creating one and keeps pointers to it valid.
    const int created = CRegisteredTestPlugin::s_created;
    EXPECT_TRUE(Read(value, same));
    EXPECT_EQ(CRegisteredTestPlugin::s_created, created);
    EXPECT_EQ(Held(value)->number, 3);

    EXPECT_TRUE(Read(value, oversampled));
    EXPECT_GT(CRegisteredTestPlugin::s_created, created) << "the oversampling changed: reloaded";
    EXPECT_EQ(value.GetOversamplingRatio(), 2.0);
}

TEST_F(BuiltInPluginPropertyValueTest, PresetsCarryTheControllerLockOnlyInThePresetContext) {
    struct SCase {
        const char* context;
        double lock;
        bool carried;
    };
    // The lock gets through only when the context is a preset and the host's parameter is on. A
    // lock of 0, an undo step or a read without context leaves the plug-in unlocked.
    const SCase cases[] = {
        {Plugin::StateDocument::kPresetContext, 1.0, true},
        {Plugin::StateDocument::kPresetContext, 0.0, false},
        {Plugin::StateDocument::kUndoContext, 1.0, false},
        {nullptr, 1.0, false},
    };
    CBuiltInPluginPropertyValue source;
    ASSERT_TRUE(source.Load(kTestPluginID));
    const std::string text = Write(source);
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.context ? c.context : "(none)") + " " + std::to_string(c.lock));
        // Declared before the value and disconnected at the end of the loop's body, so the value
        // does not keep a connection to metadata that is gone.
        DataModel::Objects::CMTSharedMetadata metadata;
        metadata.AddConstParam(Plugin::StateDocument::kHostControllerLocked,
                               DataModel::Objects::CParamInfo(2, 0, 1, c.lock, "Locked"));
        CBuiltInPluginPropertyValue value;
        value.ConnectMetadata(metadata);
        ASSERT_TRUE(value.Load(kTestPluginID));
        EXPECT_TRUE(Read(value, text, c.context));
        EXPECT_EQ(Held(value)->lockedOnLastRead, c.carried);
        value.DisconnectMetadata();
    }
}

TEST_F(BuiltInPluginPropertyValueTest, ReloadCarriesTheStateAndKeepsAPluginItCannotCreateAgain) {
    CBuiltInPluginPropertyValue value;
    ASSERT_TRUE(value.Load(kTestPluginID));
    Held(value)->number = 11;
    // Kept only for comparison; after Reload it must not be dereferenced, because the old plug-in
    // has been deleted.
    CRegisteredTestPlugin* old = Held(value);
    // The count has to be the same after Reload: one plug-in came and one went.
    const int alive = CRegisteredTestPlugin::s_alive;
    EXPECT_TRUE(value.Reload());
    ASSERT_NE(Held(value), nullptr);
    EXPECT_NE(Held(value), old);
    EXPECT_EQ(Held(value)->number, 11);
    EXPECT_EQ(CRegisteredTestPlugin::s_alive, alive) << "the old plug-in went";
    EXPECT_EQ(value.GetKeptState(), nullptr);

    // An identifier the registry cannot create: the installed plug-in stays.
    CBuiltInPluginPropertyValue kept;
    auto* plugin = new CRegisteredTestPlugin;
    // The value takes over the raw pointer and deletes the plug-in, so the test does not.
    kept.InstallPlugin(plugin, kUnknownID);
    // Succeeds although nothing new could be created, because a plug-in is still in place. Without
    // one, Reload answers false, as the next test shows.
    EXPECT_TRUE(kept.Reload());
    EXPECT_EQ(Held(kept), plugin);
    kept.SetOversampling(2.0, 1);
    EXPECT_NE(kept.GetPlugin(), nullptr);
}

TEST_F(BuiltInPluginPropertyValueTest, KeptStateIsAppliedWhenItParsesAndDroppedOtherwise) {
    struct SCase {
        const char* state;
        int number;
        int reads;
    };
    // The XML parser turns the first attribute into <Root number="9"/>, which the plug-in reads.
    // The second is a sound attribute, but its text <Root is no complete document, so the
    // plug-in's DeSerialize is not called and the number stays 0.
    const SCase cases[] = {{"&lt;Root number=&quot;9&quot;/&gt;", 9, 1}, {"&lt;Root", 0, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.state);
        // A state read before the plug-in exists (its identifier cannot be created here).
        const std::string record = std::string("<v type=\"Builtin\" pluginID=\"") + kUnknownID +
                                   "\" savedState=\"1\" " +
                                   CBuiltInPluginPropertyValue::StateKey(kUnknownID) + "=\"" +
                                   c.state + "\" pluginName=\"Stored\"/>";
        CBuiltInPluginPropertyValue value;
        EXPECT_TRUE(Read(value, record));
        EXPECT_EQ(value.GetPlugin(), nullptr);
        // The state waits in the value until a plug-in arrives, so a project does not lose it
        // while the plug-in is unavailable.
        ASSERT_NE(value.GetKeptState(), nullptr);
        EXPECT_STREQ(value.GetPluginName(), "Stored");
        EXPECT_FALSE(value.Reload());

        auto* plugin = new CRegisteredTestPlugin;
        value.InstallPlugin(plugin, kUnknownID);
        EXPECT_EQ(plugin->number, c.number);
        EXPECT_EQ(plugin->GetDeSerializeCount(), c.reads);
        // Given up in both cases: once offered, a state must not be applied again to a plug-in
        // installed later.
        EXPECT_EQ(value.GetKeptState(), nullptr);
    }
}

// A plug-in whose state holds the value that holds it, as the running instance's does.
class CRecursingPlugin : public Testing::CTestPlugin {
public:
    CRecursingPlugin()
        : CTestPlugin(2, 2) {}
    // Writing the value calls this, and this writes the value again. Without a mark in the value
    // the two would call each other until the stack ran out.
    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        return stream.WriteObject("inner", *owner);
    }
    // Has to be set before the first write, since Serialize dereferences it without a check.
    const CBuiltInPluginPropertyValue* owner = nullptr;
};

TEST_F(BuiltInPluginPropertyValueTest, AValueWrittenAgainWhileItWritesFailsInsteadOfRecursing) {
    CBuiltInPluginPropertyValue value;
    auto* plugin = new CRecursingPlugin;
    plugin->owner = &value;
    value.InstallPlugin(plugin, kUnknownID);
    // Starts as true, so the false expected below must have come from Write.
    bool ok = true;
    Write(value, &ok);
    EXPECT_FALSE(ok);
    // The mark goes with the call that set it: the value writes again afterwards.
    value.InstallPlugin(new CRegisteredTestPlugin, kTestPluginID);
    // A mark left behind by the failed write would make this one fail too.
    Write(value, &ok);
    EXPECT_TRUE(ok);
}

// A plug-in whose first state write waits inside until the test lets it go; the others write
// at once.
class CGatedPlugin : public Testing::CTestPlugin {
public:
    CGatedPlugin()
        : CTestPlugin(2, 2) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        // The exchange answers true to a single caller, even with two threads arriving together.
        // That matters for the promises as well: a second set_value or get_future on the same
        // promise would throw.
        if (!first.exchange(false))
            return stream.WriteInt("n", 1);
        // Tells the test that the write is under way, then holds it there until release is set.
        inside.set_value();
        release.get_future().wait();
        return stream.WriteInt("n", 1);
    }
    // These members are mutable because Serialize is const and still has to change them.
    mutable std::atomic<bool> first{true};
    mutable std::promise<void> inside;
    mutable std::promise<void> release;
};

// The mark is the writing thread's own: another thread that writes the value meanwhile is no
// re-entry, and both writes succeed.
TEST_F(BuiltInPluginPropertyValueTest, TwoThreadsWriteOneValueAtOnce) {
    CBuiltInPluginPropertyValue value;
    auto* plugin = new CGatedPlugin;
    // Fetched before the thread starts; the plug-in itself belongs to the value from the next line
    // on.
    std::future<void> inside = plugin->inside.get_future();
    value.InstallPlugin(plugin, kUnknownID);
    bool firstOk = false;
    std::thread first([&] { Write(value, &firstOk); });
    // From here the first write is certain to be in progress, so the second overlaps it without
    // relying on sleeps or luck.
    inside.wait();
    bool secondOk = false;
    std::thread([&] { Write(value, &secondOk); }).join();
    // Comes after the second thread has been joined, so that write finished while the first was
    // still inside. The first result may be read only after its own join.
    plugin->release.set_value();
    first.join();
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
}

// The instance of tests/audio/plugin with one custom property that holds the instance itself.
class CSelfFilter : public Testing::CRunFilter {
public:
    CSelfFilter() {
        // A single property at index 0, the element that SelfValue asks for.
        InputPropertiesInfo().SetSize(1, false);
        DataModel::Objects::CMTSharedMetadata metadata;
        metadata.AddParam("self_plugin", DataModel::Objects::CParamInfo(0, 0, 1, 1, "Self"));
        InputPropertiesInfo()[0].SetObjectsFactory(&metadata);
    }
};

// GetValue hands over a new object, so each call gives the caller a value of its own to delete.
std::unique_ptr<CBuiltInPluginPropertyValue> SelfValue(Testing::CPluginTestHost& host) {
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> value(
        host.internals->GetInputProperties().GetElement(0).GetValue());
    auto* self = dynamic_cast<CBuiltInPluginPropertyValue*>(value.get());
    if (!self)
        return nullptr;
    // Released only after the cast has succeeded; on the early return above, value still owns the
    // object and deletes it.
    value.release();
    return std::unique_ptr<CBuiltInPluginPropertyValue>(self);
}

TEST_F(BuiltInPluginPropertyValueTest, TheRunningInstancePresentsItselfAndKeepsItsValue) {
    Testing::CPluginTestHost host({}, new CSelfFilter);
    std::unique_ptr<CBuiltInPluginPropertyValue> self = SelfValue(host);
    ASSERT_NE(self, nullptr) << "the library's maker presents the instance";
    ASSERT_NE(self->GetPlugin(), nullptr);
    // The address by which the rest of the test recognises the instance.
    Plugin::IAudioPlugin* wrapper = self->GetPlugin()->Get();
    EXPECT_NE(dynamic_cast<Plugin::CAudioPluginCoreWrapper*>(wrapper), nullptr);
    EXPECT_TRUE(self->HoldsRunningInstance());
    EXPECT_STREQ(self->GetIdentifier(), "");
    // Setting the bypass through the value's plug-in moves the host's first parameter, so the
    // value really drives the running instance and not a copy.
    wrapper->GetAudioProcessor()->SetBypass(true);
    EXPECT_EQ(host.params->GetItem(0)->GetValue(), 1.0) << "the master bypass";

    // The instance's document holds the value, which writes its identity only.
    Plugin::CPluginStateDocument document;
    ASSERT_TRUE(host.internals->Serialize(document));
    const std::string text = Text(document);
    EXPECT_NE(text.find("type=\"Builtin\""), std::string::npos) << text;
    // The state must be left out: the document being written is that state, and including it would
    // nest it inside itself.
    EXPECT_NE(text.find("savedState=\"0\""), std::string::npos) << text;

    // Reading the document back leaves the property on the instance.
    Plugin::CPluginStateDocument back;
    ASSERT_TRUE(back.Parse(text.c_str()));
    EXPECT_TRUE(host.internals->DeSerialize(back));
    std::unique_ptr<CBuiltInPluginPropertyValue> after = SelfValue(host);
    ASSERT_NE(after, nullptr);
    ASSERT_NE(after->GetPlugin(), nullptr);
    EXPECT_EQ(after->GetPlugin()->Get(), wrapper);

    // An oversampling change, made on a clone, cannot create the instance again: it stays.
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> clone(after->Clone());
    // A cast to a reference throws if the type is wrong, so the test cannot go on with a null
    // pointer.
    auto& changed = dynamic_cast<CBuiltInPluginPropertyValue&>(*clone);
    changed.SetOversampling(2.0, 1);
    ASSERT_NE(changed.GetPlugin(), nullptr);
    EXPECT_EQ(changed.GetPlugin()->Get(), wrapper);
}

TEST_F(BuiltInPluginPropertyValueTest, AnInstanceWithAnIdentifierIsCreatedAgainOnReload) {
    Plugin::AudioPluginOptions options;
    // The options field is a plain char pointer, hence the const_cast on the identifier.
    options.builtInPlugin = const_cast<char*>(kTestPluginID);
    Testing::CPluginTestHost host(options, new CSelfFilter);
    std::unique_ptr<CBuiltInPluginPropertyValue> self = SelfValue(host);
    ASSERT_NE(self, nullptr);
    EXPECT_STREQ(self->GetIdentifier(), kTestPluginID);
    // Reloading creates a plug-in of the identifier, which is given the instance's state.
    self->SetOversampling(2.0, 1);
    ASSERT_NE(self->GetPlugin(), nullptr);
    // The counterpart of the test above: with an identifier the registry can create, the value
    // lets go of the running instance and holds a separate plug-in.
    EXPECT_FALSE(self->HoldsRunningInstance());
    EXPECT_EQ(dynamic_cast<Plugin::CAudioPluginCoreWrapper*>(self->GetPlugin()->Get()), nullptr);
    bool ok = false;
    Write(*self, &ok);
    EXPECT_TRUE(ok);
}

TEST_F(BuiltInPluginPropertyValueTest, MutatedRecordsReadWithoutInventingAPlugin) {
    CBuiltInPluginPropertyValue source;
    ASSERT_TRUE(source.Load(kTestPluginID));
    Held(source)->number = 5;
    // The callback gets each altered record both as a stream and as text, and the text serves as
    // the message when a check fails.
    Testing::ForEachMutatedRecord(
        source, "v", 3, Testing::CFuzzBudget(400, std::chrono::milliseconds(1500)),
        [](const Serialization::IReadDataStream& record, const std::string& text) {
            // Each record is read into an empty value and into one that already holds a plug-in,
            // since a bad record may harm either in its own way.
            for (bool loaded : {false, true}) {
                CBuiltInPluginPropertyValue value;
                if (loaded)
                    value.InstallPlugin(new CRegisteredTestPlugin, kUnknownID);
                // The result is not checked, because an altered record may be refused or accepted.
                // What counts is the condition the value is left in.
                value.DeSerialize(record);
                const std::string id = value.GetIdentifier();
                // A held plug-in has to go with one of the two real identifiers, not with a
                // damaged one. An empty value must not name the creatable identifier without
                // holding its plug-in.
                if (value.GetPlugin()) {
                    ASSERT_TRUE(id == kTestPluginID || id == kUnknownID) << text;
                } else if (!loaded) {
                    ASSERT_NE(id, kTestPluginID) << text;
                }
                // Whatever came out of the read has to be writable without a crash.
                Write(value);
            }
        });
}

} // namespace
