/*
 * Stands in for the skin documents: the documents object creates models and fills them from the
 * first line of a file, while each model records what was done to it. Both load methods go through
 * one static reader that downcasts the model it is handed, so that model must be a CTestSkinModel.
 * The documents object keeps no pointer to what it creates, which leaves deletion to the caller.
 * Destroyed models are counted in a static that is shared by all instances and not reset here.
 */
#pragma once

// A double of the model documents that the skin subsystems supply, for the plug-in model's tests
// and the instance's.

#include "audio/plugin/PluginModelDocuments.h"
#include "core/MTEventProvider.h"
#include "core/Ownership.h"
#include "core/log/MessageLog.h"
#include "serialization/DataStream.h"

#include <fstream>
#include <string>
#include <vector>

namespace Tovik::Testing {

using Audio::Plugin::IPluginGUIConnections;
using Audio::Plugin::IPluginModelDocuments;
using Audio::Plugin::IPluginSkinModel;
using Audio::Plugin::PluginModelSetup;

// A model document double: its "document" is the file's first line, used as the model's name
// ("error" makes loading fail); its state is one number, "value".
class CTestSkinModel : public IPluginSkinModel {
public:
    ~CTestSkinModel() override {
        ++s_destroyed;
        // Objects go in the order they were added, while the model's name and events still exist,
        // because members are destroyed only after this body ends.
        for (auto* object : m_owned)
            delete object;
    }
    AppEngine::ISkinModel* GetSkinModel() override {
        // The cast converts nothing, so the result is good for comparing identity but not for
        // calling members through it.
        return reinterpret_cast<AppEngine::ISkinModel*>(this);
    }
    const char* GetName() const override { return name.c_str(); }
    Core::IEventProvider& GetChangedEvent() override { return changed; }
    Core::IEventProvider& GetFlaggedChangedEvent() override { return flagged; }
    Core::IEventProvider& GetEnabledChangedEvent() override { return enabled; }
    bool IsEnabled() const override { return isEnabled; }
    void SetEnabled(bool value) override { isEnabled = value; }
    // Takes ownership: the object must come from new and be added once, or the destructor would
    // delete it twice.
    void AddOwnedObject(Core::IDestroy* object) override { m_owned.push_back(object); }
    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        return stream.WriteInt("value", value);
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        // An entry missing from a complete document resets the number to 0; an incremental
        // document skips that reset.
        if (!stream.ReadInt("value", value) && !stream.IsIncremental())
            value = 0;
        return true;
    }

    std::string name;
    int value = 0;
    bool isEnabled = true;
    System::CMTEventProvider changed, flagged, enabled;
    static inline int s_destroyed = 0;

private:
    std::vector<Core::IDestroy*> m_owned;
};

class CTestDocuments : public IPluginModelDocuments {
public:
    IPluginSkinModel* CreateModel(System::IThreadInvoker&, System::ITimerProvider&,
                                  DataModel::Objects::ICustomPropertyInitFactory*) override {
        ++created;
        return new CTestSkinModel();
    }
    bool LoadModelDocument(const char* path, IPluginSkinModel& model, Core::IMessageLog& log,
                           PluginModelSetup) override {
        return Read(path, model, log);
    }
    bool LoadPluginModelDocument(const char* path, IPluginSkinModel& model,
                                 const IPluginGUIConnections*, Core::IMessageLog& log,
                                 Core::ICommand*, Core::ICommand*, IPluginSkinModel* shared,
                                 IPluginSkinModel* global, PluginModelSetup) override {
        // Recorded before reading, so a test can see which models were passed even when the load
        // fails.
        lastShared = shared;
        lastGlobal = global;
        return Read(path, model, log);
    }
    int created = 0;
    IPluginSkinModel* lastShared = nullptr;
    IPluginSkinModel* lastGlobal = nullptr;

private:
    static bool Read(const char* path, IPluginSkinModel& model, Core::IMessageLog& log) {
        std::ifstream file(path);
        // The stream is not checked: a file that cannot be opened leaves the name as it was, an
        // empty one clears it, and neither alone makes the load fail.
        std::getline(file, static_cast<CTestSkinModel&>(model).name);
        if (static_cast<CTestSkinModel&>(model).name == "error") {
            log.LogMessage(0, "error: broken", 0);
            return false;
        }
        return true;
    }
};

} // namespace Tovik::Testing
