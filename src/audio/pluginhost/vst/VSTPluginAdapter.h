#pragma once

#include "audio/dsp/FilterProductInfo.h"
#include "audio/plugin/AudioPlugin.h"
#include "audio/plugin/PresetsManager.h"
#include "audio/pluginhost/HostedPluginMessages.h"
#include "audio/pluginhost/ModuleLoading.h"
#include "audio/pluginhost/PluginCallGuard.h"
#include "audio/pluginhost/PresetFileWriting.h"
#include "audio/pluginhost/vst/VSTAudioProcessor.h"
#include "audio/pluginhost/vst/VSTCheckedCounts.h"
#include "audio/pluginhost/vst/VSTEditorAdapter.h"
#include "audio/pluginhost/vst/VSTPresetFile.h"
#include "core/CharString.h"
#include "core/Collection.h"
#include "serialization/MemDataObject.h"
#include "vst/Vst2.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace Tovik::Audio::VSTHost {

// One program of a hosted plug-in offered as a preset. Loading it selects the program.
class CVSTPreset : public virtual Plugin::IPreset {
public:
    static constexpr int kNameSize = 96;

    CVSTPreset() = default;
    CVSTPreset(const CVSTPreset& other) = default;
    CVSTPreset& operator=(const CVSTPreset& other) = default;
    ~CVSTPreset() override = default;

    // refusal: what selecting the program tells of the plug-in's refused record (null: nothing).
    void Bind(AEffect* effect, VstInt32 index,
              PluginHost::CHostedRecordRefusal* refusal = nullptr) noexcept;
    // The program's name as the plug-in tells it now (the buffer is refilled on every call).
    const char* GetName() const override;
    // True when the program was selected; false without an effect or beyond the program count.
    bool Load() override;

private:
    VstInt32 m_index = 0;
    AEffect* m_effect = nullptr;
    PluginHost::CHostedRecordRefusal* m_refusal = nullptr;
    mutable char m_name[kNameSize] = {};
};

// A VST2 plug-in loaded in this process, as the framework's plug-in: product information,
// processor, editor, programs, bank and program files and its state record. Its host callback is
// the one every hosted VST2 plug-in receives.
//
// Threads: built, used and deleted on one thread (the GUI thread); the host callback runs on any
// thread of the plug-in and reads the members as they are, through the callback target that the
// adapter leaves (waiting for the calls inside it) once effClose has returned.
// Every call into the plug-in goes through its guard: one that throws is silenced and let go as
// far as it can be. Its messages are the processor's pin refusals and pin changes, the functions
// it found cleared and the guard's failure, as errors naming the plug-in.
class CVSTPluginAdapter : public virtual Plugin::IAudioPlugin,
                          public virtual PluginHost::IHostedPluginMessages,
                          public virtual PluginHost::IHostedRecordRefusal {
public:
    // Counts beyond these mean a plug-in that gives garbage: it is refused.
    static constexpr int kMaxPins = CVSTAudioProcessor::kMaxPins;
    static constexpr int kMaxCount = 65536;
    static constexpr int kStateVersion = 2;
    static constexpr int kMaxChunkSize = static_cast<int>(PluginHost::kMaxPluginFileSize);

    class CVSTShellIterator {
    public:
        // A shell's list ends after this many plug-ins.
        static constexpr int kMaxEntries = 4096;

        explicit CVSTShellIterator(const char* path);
        virtual ~CVSTShellIterator();
        CVSTShellIterator(const CVSTShellIterator&) = delete;
        CVSTShellIterator& operator=(const CVSTShellIterator&) = delete;

        virtual bool IsEnd() const { return m_id == -1; }
        virtual void Close();
        // Starts the list again from its first entry, even when the shell is still held.
        virtual void First();
        virtual void Next();

        VstInt32 GetID() const { return m_id; }
        const char* GetName() const { return m_name; }
        // Why the last First found no plug-in ("" when it found one): "cannot be loaded: ...",
        // "no entry point", "the entry point gave no plug-in", or "the entry point failed: ..."
        // or "the plug-in failed: ..." when it threw. A shell that throws while it lists ends
        // its list there.
        const char* GetFailure() const { return m_failure.c_str(); }

    private:
        void ReleaseEffect();

        VstInt32 m_id = -1;
        Core::CCharString m_name;
        PluginHost::ModuleHandle m_module = nullptr;
        AEffect* m_effect = nullptr;
        Core::CCharString m_path;
        std::string m_failure;
        int m_listed = 0;
        bool m_shell = false;
    };

    // Null when the library cannot be loaded, has no entry point, gives no plug-in, one whose
    // counts cannot be true or one without its processing or parameter functions, as the entry
    // point hands it out or once it is open (that one is closed and released), or when the
    // plug-in throws while it is made; failure (when given) then tells which, as the shell
    // iterator's GetFailure does, or "impossible counts", "no processing function", "the entry
    // point failed: ...", "opening it failed: ..." or "making its adapter failed: ...". The
    // counts checked once it is open are the ones the adapter keeps. shellID selects one
    // plug-in of a shell library (0 otherwise).
    static CVSTPluginAdapter* Create(const char* path, VstInt32 shellID,
                                     std::string* failure = nullptr);
    static bool HasUniqueID(const char* path, VstInt32 id);
    static VstIntPtr HostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                  void* ptr, float opt);

    ~CVSTPluginAdapter() override;
    CVSTPluginAdapter(const CVSTPluginAdapter&) = delete;
    CVSTPluginAdapter& operator=(const CVSTPluginAdapter&) = delete;

    VstInt32 GetUniqueID() const noexcept { return m_effect->uniqueID; }
    int GetStateVersion() const noexcept { return m_stateVersion; }
    // The hosted plug-in, for the calls of the hosted plug-in interface.
    AEffect* GetEffect() const noexcept { return m_effect; }

    const DSP::IConstFilterProductInfo* GetProductInfo() const override { return &m_productInfo; }
    Plugin::IAudioProcessor* GetAudioProcessor() override { return &m_processor; }
    Plugin::IPluginEditor* GetEditor() override { return m_editor.get(); }
    Containers::IVector<Plugin::IPreset>* GetPresets() override { return &m_presets; }
    const Plugin::IAudioPluginParamsAdapter* GetParamsAdapter() const override { return nullptr; }
    Plugin::IAudioPluginParamsAdapter* GetParamsAdapter() override { return nullptr; }
    Plugin::IPresetsManager* GetPresetsManager() override { return nullptr; }
    System::IFileLoader* GetPresetFileLoader() override { return &m_presetFile; }
    System::IFileSaver* GetPresetFileSaver() override { return &m_presetFile; }

    // False when the plug-in failed, or fails or throws during the save, or gives a chunk it
    // cannot have: the record then holds no state to keep.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // A record of the other form or of another plug-in, or one holding neither chunk nor values
    // for a plug-in that keeps either, changes nothing and answers false.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;
    // A refused record stands until the user changes the plug-in (a gesture, the host's own
    // change, a program or preset file chosen), or until the plug-in's state is no longer the one
    // it had when it refused: a setting changed in its editor without a call back is saved too.
    // Asks the plug-in for its state while refused; any thread that may save.
    bool RefusedLastRecord() const override;

    void TakeHostedPluginMessages(Core::IMessageLog& into) override;

private:
    using CPresets = CoreUtilities::TDynamicCollection<CVSTPreset, Plugin::IPreset,
                                                       Containers::IVector<Plugin::IPreset>>;

    CVSTPluginAdapter(AEffect* effect, PluginHost::ModuleHandle module, const char* fallbackName,
                      const SVstCheckedCounts& counts);
    // The constructor's work once the calls back reach the adapter.
    void Describe(const char* fallbackName, const SVstCheckedCounts& counts);
    // Serialize's entries, without its bookkeeping; whether every write succeeded.
    bool WriteState(Serialization::IWriteDataStream& stream) const;
    // The entries of WriteState that are the plug-in's own (its chunk or values, its program),
    // not the host's (the slot's bypass).
    bool WritePluginEntries(Serialization::IWriteDataStream& stream) const;
    // The plug-in's own state as it would save it now ("" when it cannot give it): a refused
    // record stands until this moves, whatever the host does with the slot meanwhile.
    std::string StateImprint() const;
    // The plug-in refuses a record: its state now is what a later save compares with.
    void KeepRefusedState();

    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f) const;
    VstIntPtr Answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr);
    CVSTHostParamAdapter* HostedParam(VstInt32 index) noexcept;
    // Hands the effect its guard before any member calls it.
    static AEffect* BindGuard(AEffect* effect, PluginHost::CHostedPluginGuard& guard);
    // From here on the plug-in's calls back get the answers of a plug-in without an adapter;
    // returns once no call that reached the adapter is still in it.
    void DetachCallbacks() noexcept;

    // What the effect's calls back reach, found by the effect's address: this adapter until it
    // is let go, then nothing. It outlives the adapter, since a thread of the plug-in may still
    // call back after effClose returned (and freed the effect).
    struct SCallbackTarget;
    SCallbackTarget* m_callbackTarget = nullptr;
    DSP::CFilterProductInfo m_productInfo;
    PluginHost::ModuleHandle m_module;
    PluginHost::CHostedPluginGuard m_guard;
    AEffect* m_effect;
    CVSTAudioProcessor m_processor;
    std::unique_ptr<CVSTEditorAdapter> m_editor;
    int m_stateVersion = kStateVersion;
    CPresets m_presets;
    CVSTPresetFile m_presetFile;
    // Why DeSerialize last refused a record (of the other form, of another plug-in), until the
    // GUI thread takes it.
    std::string m_formRefusal;
    // Lifted by RefusedLastRecord, too, once the plug-in's state moved.
    mutable PluginHost::CHostedRecordRefusal m_recordRefusal;
    // The plug-in's state when it last refused a record (under its mutex: saves and restores
    // may run on different threads).
    mutable std::mutex m_refusedStateMutex;
    std::string m_refusedState;
    // The guard tells a throw.
    mutable PluginHost::CHostedSaveFailures m_saveFailures;
};

// A hosted VST2 plug-in's state record kept as data while the plug-in is not loaded: read from a
// stream entry by entry as the adapter reads it, and written back unchanged.
class CVSTStateData : public virtual Serialization::ISerializable {
public:
    CVSTStateData() = default;
    CVSTStateData(const CVSTStateData& other)
        : m_data(other.m_data) {}
    CVSTStateData& operator=(const CVSTStateData&) = delete;
    ~CVSTStateData() override = default;

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    const Serialization::CMemDataObject& GetData() const noexcept { return m_data; }

    // Copies one integer entry by the record's rule: replaced when the source holds it as an
    // integer, removed when a complete source lacks it, kept when an incremental one does. True
    // when the source held it.
    bool CopyIntEntry(const Serialization::IReadDataStream& source, const char* name);

private:
    Serialization::CMemDataObject m_data;
};

} // namespace Tovik::Audio::VSTHost
