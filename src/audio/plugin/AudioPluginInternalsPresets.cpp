// The presets manager of CAudioPluginInternalsBase: the preset lists at construction, preset
// files, stepping through presets and the user's default preset.

#include "audio/dsp/filter/Filter.h"
#include "audio/plugin/AudioPluginConfig.h"
#include "audio/plugin/AudioPluginInternals.h"
#include "audio/plugin/PluginStateDocument.h"
#include "core/files/Files.h"
#include "core/files/Path.h"
#include "core/text/StringUtils.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Tovik::Audio::Plugin {

namespace {

// Saving and deleting the default preset both build the path here, so they address the same file.
System::CPath UserDefaultPresetPath(const char* userFolder) {
    System::CPath path(userFolder);
    path.Append(StateDocument::kDefaultPresetFile);
    return path;
}

} // namespace

// The order matters: the factory scan comes before the default mode is resolved from it, and both
// scans come before the program listener is attached.
void CAudioPluginInternalsBase::InitStateAndPresets() {
    m_history.SetMaxStates(m_options.undoHistorySize);
    m_history.SetIncrementalRestore(true);
    m_presets.ScanFactoryPresets(FactoryPresetsFolder());
    // Mode 2 is a request to take the mode from the factory presets. It is replaced here, once, by
    // whatever the scan just above found.
    if (m_options.defaultPresetMode == 2)
        m_options.defaultPresetMode = m_presets.FindFactoryDefaultMode();
    m_presets.ReloadUserPresets(UserPresetsFolder());
    m_hasDspStateProperty = m_filter->GetInternalDSPState() != nullptr;
    m_presets.GetProgramChangedEvent().AddListener(&m_programPublisher);
    // The listener was attached after the scans, so the starting program is published by hand.
    PublishCurrentProgram();
    // Registered last, so that a MIDI program request finds the preset lists already filled.
    m_midi.SetProgramSelector(this);
}

// Turns the index in the combined list into a number within its bank. Bank 0 is the factory list
// and starts at 0; user bank n starts at starts[n - 1]. With starts {10, 14}, bank 2 and current
// index 15, program 1 is published.
void CAudioPluginInternalsBase::PublishCurrentProgram() {
    const int current = m_presets.GetCurrentProgram();
    const int bank = m_presets.GetCurrentBank();
    int first = 0;
    if (bank >= 1) {
        const std::vector<int> starts = m_presets.GetUserBankStarts();
        if (bank <= static_cast<int>(starts.size()))
            first = starts[bank - 1];
    }
    // With no current program, -1 is sent as it is, without subtracting the bank's start.
    m_midi.PublishCurrentProgram(bank, current < 0 ? -1 : current - first);
}

// The inverse of PublishCurrentProgram. True means that the bank and program exist and a load was
// requested; the outcome of the load is not reported.
bool CAudioPluginInternalsBase::SelectBankProgram(int bank, int program) {
    if (bank < 0 || program < 0)
        return false;
    int index = program;
    if (bank == 0) {
        if (program >= m_presets.GetFactoryCount())
            return false;
    } else {
        // User presets may have changed on disk since the last scan.
        ReloadUserPresets();
        // Fetched after the reload, because a new scan can move the bank starts.
        const std::vector<int> starts = m_presets.GetUserBankStarts();
        if (bank > static_cast<int>(starts.size()))
            return false;
        // A bank ends where the next one starts, the last one at the end of the whole list. With
        // 10 factory and 7 user presets and starts {10, 14}, bank 1 covers 10 to 13, so its
        // program 4 is refused, while bank 2 runs to 16.
        const int end = bank < static_cast<int>(starts.size())
                            ? starts[bank]
                            : m_presets.GetFactoryCount() + m_presets.GetUserCount();
        index = starts[bank - 1] + program;
        if (index >= end)
            return false;
    }
    m_presets.LoadPreset(index);
    return true;
}

// Negative steps go backwards. True says only that a step was asked for, not that another preset
// was loaded.
bool CAudioPluginInternalsBase::StepPresets(int steps) {
    if (steps == 0)
        return false;
    m_presets.SelectNextPrevPreset(m_presets.GetCurrentProgram(), steps,
                                   m_cycleNextPrevPresetInBank.GetValue());
    return true;
}

bool CAudioPluginInternalsBase::StepBanks(int steps) {
    if (steps == 0)
        return false;
    m_presets.SelectNextPrevBank(m_presets.GetCurrentProgram(), steps);
    return true;
}

void CAudioPluginInternalsBase::ReloadUserPresets() {
    m_presets.ReloadUserPresets(UserPresetsFolder());
}

// Returns a duplicate that belongs to the caller, so it does not depend on the lists' own string.
char* CAudioPluginInternalsBase::GetProgramName() const {
    return Core::StringUtils::Duplicate(m_presets.GetProgramName());
}

char* CAudioPluginInternalsBase::GetCurrentPresetFilePath() const {
    return Core::StringUtils::Duplicate(m_presets.GetCurrentPresetFilePath());
}

void CAudioPluginInternalsBase::SelectPreviousPreset() {
    StepPresets(-1);
}

void CAudioPluginInternalsBase::SelectNextPreset() {
    StepPresets(1);
}

void CAudioPluginInternalsBase::SetCurrentPresetFilePath(const char* path) {
    m_presets.SetCurrentPresetFilePath(path);
    m_presets.UpdateCurrentPreset();
}

// The inputs lock guards the message log, so it is taken only on failure and after the file work
// is over.
bool CAudioPluginInternalsBase::SavePresetFile(const char* path, const char* context) {
    std::string reason;
    if (CPresetFileOperations(*this, m_presets)
            .SavePresetFile(path, context, m_options.stateEnabled, UserPresetsFolder(), &reason))
        return true;
    // The editor's box after a failed save tells it.
    System::CScopedLock lock(m_inputsLock);
    m_presetsLog.LogMessage(0, reason.c_str(), 0);
    return false;
}

bool CAudioPluginInternalsBase::LoadPresetFile(const char* path, const char* context, int row) {
    return CPresetFileOperations(*this, m_presets).LoadPresetFile(path, context, row);
}

bool CAudioPluginInternalsBase::SaveUserDefaultPreset() {
    // The documents folder may not hold the user presets folder yet.
    if (*UserPresetsFolder())
        System::CreateFolderRecursive(UserPresetsFolder());
    const System::CPath path = UserDefaultPresetPath(UserPresetsFolder());
    // Saved with the same context that LoadInitPreset passes when it loads the default preset.
    return SavePresetFile(path.GetString(), StateDocument::kInitContext);
}

void CAudioPluginInternalsBase::DeleteUserDefaultPreset() {
    const System::CPath path = UserDefaultPresetPath(UserPresetsFolder());
    std::error_code error; // a missing file is no error
    // The error_code overload reports a file system failure without throwing, so the reload below
    // still runs.
    std::filesystem::remove(System::ToNativePath(path.GetString()).operator const char*(), error);
    ReloadUserPresets();
}

// Uses the default preset when there is one and returns its load result. Otherwise it resets
// parameters and input objects to their defaults and returns true.
bool CAudioPluginInternalsBase::LoadInitPreset() {
    if (CXMLPresetFile* preset = m_presets.GetDefaultPreset())
        return preset->Load(StateDocument::kInitContext);
    // The model is switched off during the reset and back on only if it was on before, so a
    // disabled model stays disabled.
    const bool enabled = m_model.IsEnabled();
    if (enabled)
        m_model.SetEnabled(false);
    // Without input parameters, only the input objects are reset.
    if (ICaptureParams* params = InputParams()) {
        for (int i = 0; i < params->GetCount(); ++i) {
            DataModel::ICaptureParam& param = *params->GetItem(i);
            param.SetValue(param.GetInfo().GetDefault());
        }
    }
    ResetInputObjects();
    if (enabled)
        m_model.SetEnabled(true);
    return true;
}

} // namespace Tovik::Audio::Plugin
