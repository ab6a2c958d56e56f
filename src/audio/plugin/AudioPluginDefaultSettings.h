#pragma once

#include "audio/plugin/MIDICCSetting.h"
#include "core/CharString.h"
#include "core/Collection.h"
#include "core/CriticalSection.h"
#include "core/MTEventProvider.h"
#include "datamodel/info/ParamInfo.h"

#include <atomic>

namespace Tovik::Audio::Plugin {

class IAudioPluginDataPath;

using IConstParamsInfo = Containers::IConstVector<DataModel::Objects::IConstParamInfo>;

// The plug-in's global preferences, shared by every instance in the process and by their
// editors: the default skin, the default MIDI CC mapping of every input and output parameter,
// the output refresh rate, the program-change channel (-1 none, 0 any, 1 to 16) and the switch
// that sends MIDI when input parameters change. Kept in the user's "global.pref".
//
// Thread rules: see CAudioPluginDefaultSettings.
class IAudioPluginDefaultSettings {
public:
    // Resets to the defaults, then reads the settings file.
    virtual void Load() = 0;
    // Writes the settings file (its folder is created); failures are silent.
    virtual void Save() = 0;
    virtual void SetSkinFile(const char* path) = 0;
    // Copy record by record over the smaller count (type, channel, MIDI switch, automation, CC
    // number, curve, maximum, minimum), then notify.
    virtual void SetInputCCSettings(const IConstMIDICCSettings& settings) = 0;
    virtual void SetOutputCCSettings(const IConstMIDICCSettings& settings) = 0;
    // Notifies when the rate changes; an equal rate or NaN changes nothing.
    virtual void SetOutputRefreshRate(double rate) = 0;
    // Never notifies.
    virtual void SetProgramChangeChannel(int channel) = 0;
    virtual void SetMIDIOutForInputParamsEnabled(bool enabled) = 0;
    // A new[] copy that the caller frees with delete[].
    virtual void GetSkinFile(char*& path) = 0;
    // Copies the stored records into the caller's over the smaller count.
    virtual void GetInputCCSettings(IMIDICCSettings& settings) = 0;
    virtual void GetOutputCCSettings(IMIDICCSettings& settings) = 0;
    virtual double GetOutputRefreshRate() = 0;
    virtual int GetProgramChangeChannel() = 0;
    virtual bool IsMIDIOutForInputParamsEnabled() = 0;
    // The factory default skin as a new[] copy.
    virtual void GetDefaultSkinFile(char*& path) = 0;
    // Fill the given records with the default mapping of the known parameters (over the smaller
    // count): inputs on any channel with CC numbers from 0 while there are fewer than 128, else
    // from channel 1, CC 0 counting through the channels; outputs from channel 1, CC 1. Range:
    // the parameter's whole range; MIDI off; automation on for inputs, off for outputs.
    virtual void SetDefaultInputCCSettings(IMIDICCSettings& settings) = 0;
    virtual void SetDefaultOutputCCSettings(IMIDICCSettings& settings) = 0;
    virtual double GetDefaultOutputRefreshRate() = 0;
    // The rate that loading and files older than version 3 give (the product's own default);
    // notifies nothing.
    virtual void SetDefaultOutputRefreshRate(double rate) = 0;
    virtual Core::IEventProvider& GetInputCCSettingsChangedEvent() = 0;
    virtual Core::IEventProvider& GetOutputCCSettingsChangedEvent() = 0;
    // Kept for listeners of other global values; nothing fires it yet.
    virtual Core::IEventProvider& GetOtherChangedEvent() = 0;
    virtual Core::IEventProvider& GetOutputRefreshRateChangedEvent() = 0;
    virtual Core::IEventProvider& GetMIDIOutForInputParamsEnabledChangedEvent() = 0;
    virtual ~IAudioPluginDefaultSettings() = default;
};

// The global preferences over the data paths (borrowed; they outlive this object). Skin paths
// inside the data folder are stored relative to it, so a moved installation still finds them.
// Values read from the file are checked: a program-change channel outside -1 to 16 becomes -1
// (none), a refresh rate that is not a positive finite number keeps the current one, and each
// CC record refuses bad channels and range ends (see CMIDICCSetting).
//
// Threads: shared by every instance and editor. The skin path and each direction's records (with
// their parameter descriptions) have their own lock, and an operation holds at most one of them
// at a time; the set operations notify while holding theirs, so a listener may read the
// records back on the same thread. The scalars are atomic. Events are thread-safe; listeners run
// on the changing thread. Nothing here is for the audio thread (locks, allocation, files).
class CAudioPluginDefaultSettings : public virtual IAudioPluginDefaultSettings,
                                    public virtual Serialization::ISerializable {
public:
    using CCCSettings =
        CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting, IMIDICCSettings>;
    // Input assignments: old records read into them get automation on.
    using CInputCCSettings =
        CoreUtilities::TDynamicCollection<CInputMIDICCSetting, IMIDICCSetting, IMIDICCSettings>;
    using CParamsInfo =
        CoreUtilities::TDynamicCollection<DataModel::Objects::CParamInfo,
                                          DataModel::Objects::IConstParamInfo, IConstParamsInfo>;

    explicit CAudioPluginDefaultSettings(const IAudioPluginDataPath* dataPath);
    ~CAudioPluginDefaultSettings() override = default;

    CAudioPluginDefaultSettings(const CAudioPluginDefaultSettings&) = delete;
    CAudioPluginDefaultSettings& operator=(const CAudioPluginDefaultSettings&) = delete;

    void SetDefaultOutputRefreshRate(double rate) override;

    void Load() override;
    void Save() override;
    void SetSkinFile(const char* path) override;
    void SetInputCCSettings(const IConstMIDICCSettings& settings) override;
    void SetOutputCCSettings(const IConstMIDICCSettings& settings) override;
    void SetOutputRefreshRate(double rate) override;
    void SetProgramChangeChannel(int channel) override;
    void SetMIDIOutForInputParamsEnabled(bool enabled) override;
    void GetSkinFile(char*& path) override;
    void GetInputCCSettings(IMIDICCSettings& settings) override;
    void GetOutputCCSettings(IMIDICCSettings& settings) override;
    double GetOutputRefreshRate() override { return m_outputRefreshRate.load(); }
    int GetProgramChangeChannel() override { return m_programChangeChannel.load(); }
    bool IsMIDIOutForInputParamsEnabled() override { return m_midiOutForInputParamsEnabled.load(); }
    void GetDefaultSkinFile(char*& path) override;
    void SetDefaultInputCCSettings(IMIDICCSettings& settings) override;
    void SetDefaultOutputCCSettings(IMIDICCSettings& settings) override;
    double GetDefaultOutputRefreshRate() override { return m_defaultOutputRefreshRate.load(); }
    Core::IEventProvider& GetInputCCSettingsChangedEvent() override { return m_inputChanged; }
    Core::IEventProvider& GetOutputCCSettingsChangedEvent() override { return m_outputChanged; }
    Core::IEventProvider& GetOtherChangedEvent() override { return m_otherChanged; }
    Core::IEventProvider& GetOutputRefreshRateChangedEvent() override {
        return m_outputRefreshRateChanged;
    }
    Core::IEventProvider& GetMIDIOutForInputParamsEnabledChangedEvent() override {
        return m_midiOutChanged;
    }

    // The document body: "version" (4), "skinFile", "inputCCSettings" and "outputCCSettings"
    // ("itemCount", "item0", ...), "outputRefreshRate", "programChangeChannel",
    // "midiOutForInputParamsEnabled". Reading fills only the records that exist (their count
    // is the parameters'), so a file never resizes them.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // Copies the parameter descriptions, sizes the records after them and gives the records
    // their default mapping. Called once, by the plug-in configuration.
    void SetParamsInfo(const IConstParamsInfo& inputInfos, const IConstParamsInfo& outputInfos);

private:
    const IAudioPluginDataPath* m_dataPath;
    CInputCCSettings m_inputCCSettings;
    CCCSettings m_outputCCSettings;
    Core::CCharString m_skinFile;
    std::atomic<int> m_programChangeChannel{-1};
    std::atomic<bool> m_midiOutForInputParamsEnabled{false};
    System::CMTEventProvider m_inputChanged;
    System::CMTEventProvider m_outputChanged;
    System::CMTEventProvider m_otherChanged;
    System::CMTEventProvider m_outputRefreshRateChanged;
    System::CMTEventProvider m_midiOutChanged;
    CParamsInfo m_inputParamsInfo;
    CParamsInfo m_outputParamsInfo;
    mutable System::CCriticalSection m_inputLock;
    mutable System::CCriticalSection m_outputLock;
    mutable System::CCriticalSection m_skinLock;
    Core::CCharString m_dataFolder;
    std::atomic<double> m_outputRefreshRate{50.0};
    std::atomic<double> m_defaultOutputRefreshRate{50.0};
};

} // namespace Tovik::Audio::Plugin
