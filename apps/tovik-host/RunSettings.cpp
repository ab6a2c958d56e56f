/*
 * Brings a plug-in instance to the settings a command asks for and tells the user, on standard
 * error, about requests without effect and oddities of the input audio. ApplyCommandSettings does
 * the first in a fixed order: preset, then saved state, then single settings, so that a later
 * source wins over an earlier one. The notes compare normalized values read back from the instance
 * with what was asked for, so they must be made after the step they speak of. NoteInput stands
 * apart: it reports what the reader has found once the audio is read.
 */
#include "tovik-host/RunSettings.h"

#include "aax/EffectParameters.h"
#include "tovik-host/AudioFile.h"
#include "tovik-host/HostError.h"
#include "tovik-host/HostSession.h"
#include "tovik-host/ModeConditions.h"
#include "tovik-host/ParameterSettings.h"
#include "tovik-host/ParameterView.h"
#include "tovik-host/PluginLibrary.h"
#include "tovik-host/PluginState.h"
#include "tovik-host/PresetFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <system_error>

namespace Tovik::Host {

namespace {

// Preset and state files larger than this are not what the host wrote.
constexpr std::size_t kLargestStateFile = 64u << 20;
// The preset every new instance of the plug-in starts from, in the user's presets folder.
constexpr const char* kUserDefaultPreset = "Default.preset";

// The value starts at 0.0, so a call that stores nothing reads as 0.0; the result code is not
// looked at.
double NormalizedValue(const AAX_IEffectParameters& parameters, const std::string& identifier) {
    double value = 0.0;
    parameters.GetParameterNormalizedValue(identifier.c_str(), &value);
    return value;
}

// "Out Gain" as --set takes it: "Out Gain=-12".
std::string SetText(const SParameterView& view, const std::string& value) {
    // The quotes let a name with spaces be pasted into a shell as one argument.
    return "--set \"" + view.name + "=" + value + "\"";
}

// A user preset that --preset's name also names, when the factory one was taken.
void NoteFactoryOverUser(const std::string& given, const std::string& found,
                         const std::string& userFolder) {
    // Nothing to tell when --preset was itself a file's path, or when the preset found already
    // lies in the user folder. rfind from position 0 can match only at the start, so it is a test
    // for a prefix.
    std::error_code error;
    if (userFolder.empty() || std::filesystem::is_regular_file(given, error) ||
        found.rfind(userFolder, 0) == 0)
        return;
    for (const SFactoryPreset& preset : ListFactoryPresets(userFolder))
        if (preset.name == given)
            Note("--preset \"" + given + "\" is the factory preset " + found +
                 "; your preset of that name is taken by its path: --preset \"" + preset.path +
                 "\"");
}

// The values of the preset that the instance does not have after the load: those the plug-in
// keeps against presets.
void NoteLockedValues(CHostSession& session, const std::map<std::size_t, std::string>& values,
                      const std::vector<SParameterSetting>& settings) {
    // The numbers in values are positions in this list, the same numbering CheckPresetValues uses.
    const std::vector<SParameterInfo> parameters = ListParameters(session.Parameters());
    // What the run's own settings give is not the preset's to note, nor to ask for again.
    std::set<std::string> set;
    // Settings are resolved to identifiers, so that the comparison below does not depend on how
    // the user wrote a name.
    for (const SParameterSetting& setting : settings) {
        try {
            set.insert(FindParameter(session.Parameters(), setting.name));
        } catch (const CHostError&) {
            // Refused where the settings are applied.
        }
    }
    std::string kept, apply;
    for (const auto& [index, text] : values) {
        if (index >= parameters.size() || set.count(parameters[index].identifier) > 0)
            continue;
        const SParameterView view =
            ViewParameter(session.Parameters(), parameters[index].identifier);
        // A number is needed both for the comparison and for the text shown, so text that gives
        // none leads to no note.
        const std::optional<double> value = ReadDecimal(text);
        double normalized = 0.0;
        try {
            normalized = ReadUserValue(session.Parameters(), view, text);
        } catch (const CHostError&) {
            // A value that cannot be converted has nothing to be compared with, so it is passed
            // over.
            continue;
        }
        // The tolerance keeps rounding in the conversion to a normalized value from passing for a
        // locked parameter.
        if (!value ||
            std::fabs(normalized - NormalizedValue(session.Parameters(), view.identifier)) < 1e-9)
            continue;
        // A number is shown with its unit and a choice by its entry's text. For an Out Gain of -12
        // in dB, the note shows the unit, while the --set text below carries the bare number.
        const std::string shown =
            view.isNumber ? NumberText(*value) + (view.unit.empty() ? "" : " " + view.unit)
                          : ParameterText(session.Parameters(), view.identifier, normalized);
        kept += (kept.empty() ? "" : ", ") + view.name + " " + shown;
        apply += " " + SetText(view, view.isNumber ? NumberText(*value) : shown);
    }
    // Each piece of apply begins with a space, which is why the text before it ends in "add"
    // without one.
    if (!kept.empty())
        Note("the preset's " + kept + " not applied: the plug-in keeps them against presets (add" +
             apply + " to apply them)");
}

// Settings that the modes the run ends up in leave without effect, as the plug-in's factory skin
// tells when each parameter acts.
void NoteIdleSettings(CHostSession& session, const CPluginLibrary& library,
                      const std::vector<SParameterSetting>& settings) {
    // Without settings there is nothing to note, so the skin file is not read.
    if (settings.empty())
        return;
    const auto modes = ReadModeConditions(
        (std::filesystem::path(PluginDataFolder(library.Path())) / "Skins" / "default.xml")
            .string());
    if (modes.empty())
        return;
    const AAX_IEffectParameters& parameters = session.Parameters();
    const std::vector<SParameterInfo> list = ListParameters(parameters);
    // Filled in the order of list, so one index serves list, views and the parameter numbers in
    // modes alike.
    std::vector<SParameterView> views;
    for (const SParameterInfo& info : list)
        views.push_back(ViewParameter(parameters, info.identifier));
    // A parameter set twice, or under two spellings, is noted once: insert tells whether the index
    // is new.
    std::set<int> noted;
    for (const SParameterSetting& setting : settings) {
        // FindParameter throws for a name it cannot resolve; ApplySettings has run by now and has
        // refused such names already.
        const std::string identifier = FindParameter(parameters, setting.name);
        int index = 0;
        while (index < static_cast<int>(list.size()) && list[index].identifier != identifier)
            ++index;
        const auto mode = modes.find(index);
        if (mode == modes.end() || !noted.insert(index).second)
            continue;
        // All conditions must hold. A normalized value above 0.5 counts as on, exactly 0.5 as off:
        // with 0.2 and a condition that wants off, false == false holds and the parameter acts.
        // Conditions whose parameter number lies outside the list are left out of the judgement.
        bool acts = true;
        for (const SModeCondition& condition : mode->second)
            if (condition.parameter >= 0 && condition.parameter < static_cast<int>(list.size()))
                acts = acts && (NormalizedValue(parameters, list[condition.parameter].identifier) >
                                0.5) == condition.on;
        if (!acts)
            Note("\"" + views[index].name + "\" does nothing in this run: it acts only when " +
                 ConditionsText(mode->second, views));
    }
}

} // namespace

// Goes to standard error because standard output may be carrying the audio.
void Note(const std::string& text) {
    std::fprintf(stderr, "tovik-host: note: %s\n", text.c_str());
}

// Call it after the audio has been read, as its figures rest on the frames the run took, and after
// the progress line is cleared, so that the messages start on a clean line. The checks are
// independent, and one input can give several messages.
void NoteInput(const CAudioFileReader& reader) {
    if (const std::int64_t missing = reader.MissingFrames(); missing > 0) {
        // The promised length is the sum of both parts: 36000 frames held and 12000 missing make
        // 48000 promised, and at 48000 Hz the file holds 0.750 s. The rate is taken as 1 at the
        // least, so that the division cannot be by zero.
        const long long held = reader.FramesRead();
        std::fprintf(stderr,
                     "tovik-host: warning: input %s is cut short: its header promises %lld "
                     "frames, the file holds %lld (%.3f s); the run took those %lld\n",
                     reader.Name().c_str(), held + static_cast<long long>(missing), held,
                     static_cast<double>(held) / std::max(reader.Format().sampleRate, 1), held);
    }
    if (reader.CutInFrame()) {
        const long long held = reader.FramesRead();
        std::fprintf(stderr,
                     "tovik-host: warning: input %s is cut short: %s, after frame %lld (%.3f s); "
                     "the run took those %lld\n",
                     reader.Name().c_str(), reader.Cut().c_str(), held,
                     static_cast<double>(held) / std::max(reader.Format().sampleRate, 1), held);
    }
    if (const std::uint64_t unclaimed = reader.UnclaimedBytes(); unclaimed > 0) {
        const long long held = reader.FramesRead();
        const double rate = std::max(reader.Format().sampleRate, 1);
        // A negative number means that the extra bytes have no length in frames to give; the text
        // in more then stays empty and the message names the bytes alone.
        const std::int64_t frames = reader.UnclaimedFrames();
        char more[96] = "";
        if (frames >= 0)
            std::snprintf(more, sizeof more, " (%lld frames, %.3f s, as its audio reads)",
                          static_cast<long long>(frames), static_cast<double>(frames) / rate);
        std::fprintf(stderr,
                     "tovik-host: warning: input %s holds more than its header promises: %llu "
                     "bytes%s that no chunk claims follow the %lld frames (%.3f s) its data chunk "
                     "states; the run took those %lld (sox --ignore-length reads the rest as "
                     "audio)\n",
                     reader.Name().c_str(), static_cast<unsigned long long>(unclaimed), more, held,
                     static_cast<double>(held) / rate, held);
    }
    // Warnings and notes are worded to follow the input's name, so each must read on from "input
    // <name>".
    for (const std::string& warning : reader.Warnings())
        std::fprintf(stderr, "tovik-host: warning: input %s %s\n", reader.Name().c_str(),
                     warning.c_str());
    for (const std::string& note : reader.Notes())
        Note("input " + reader.Name() + " " + note);
    if (!reader.Trailing().empty())
        Note("input " + reader.Name() + " has " + reader.Trailing() +
             " after its last frame; the run took the audio before it");
    if (const std::int64_t nonFinite = reader.NonFiniteSamples(); nonFinite > 0)
        Note("input " + reader.Name() + " holds " + std::to_string(nonFinite) +
             " samples that are not finite numbers (NaN or infinite); the effect took them as "
             "they are");
}

// No value means that --state-in was not given, which differs from a state without chunks.
// RunProcess calls this before it loads the plug-in library, so a file that cannot be used ends
// the run early.
std::optional<CChunkList> ReadStateFile(const SHostCommand& command) {
    if (command.stateIn.empty())
        return std::nullopt;
    return DecodeState(ReadWholeFile(command.stateIn, kLargestStateFile), command.stateIn);
}

// The state passed in must be the one read from command.stateIn, since the notes go by the option
// and the restore by the state. Returns whether the single settings moved a parameter; changes
// made by the preset or the state do not count.
bool ApplyCommandSettings(CHostSession& session, const CPluginLibrary& library,
                          const SHostCommand& command, const std::optional<CChunkList>& state) {
    const std::string userFolder = UserPresetsFolder(library);
    std::error_code error;
    // With --state-in there is no note, as the restored state replaces what the default preset
    // gave. The test for an empty folder matters because the joined path would otherwise be a bare
    // "Default.preset" in the working folder.
    if (const auto userDefault = std::filesystem::path(userFolder) / kUserDefaultPreset;
        !userFolder.empty() && command.stateIn.empty() &&
        std::filesystem::is_regular_file(userDefault, error))
        Note("the run starts from your default preset " + userDefault.string() +
             " (every new instance of the plug-in does)");
    // The plug-in keeps the preset's path in its state: an absolute one, so that the state
    // restores from any folder.
    if (!command.preset.empty()) {
        const std::string path =
            FindPresetFile(command.preset, FactoryPresetsFolder(library.Path()), userFolder);
        NoteFactoryOverUser(command.preset, path, userFolder);
        const std::map<std::size_t, std::string> values = LoadPresetFile(session, path);
        // Locked values are worth noting only when the preset's values are still there at the end;
        // a restored state replaces them, so that alone is told.
        if (command.stateIn.empty())
            NoteLockedValues(session, values, command.settings);
        else
            Note("--preset " + command.preset + " is not applied: --state-in " + command.stateIn +
                 " restores every parameter after it");
    }
    // After the preset, so that the state wins over it, and before the single settings, so that
    // --set can still change what was restored.
    if (state)
        RestoreState(session, *state, command.stateIn);
    const std::vector<SParameterInfo> parameters = ListParameters(session.Parameters());
    // Taken after the preset and the state, so that the comparison below sees the effect of the
    // settings alone.
    std::vector<double> before;
    for (const SParameterInfo& parameter : parameters)
        before.push_back(NormalizedValue(session.Parameters(), parameter.identifier));
    ApplySettings(session.Parameters(), command.settings);
    bool changed = false;
    // Both lists have the same order. The comparison is exact, so any movement counts, while
    // setting a parameter to the value it already has does not. It comes before Idle, so what
    // changes there is not counted.
    for (std::size_t i = 0; i < parameters.size(); ++i)
        changed =
            changed || NormalizedValue(session.Parameters(), parameters[i].identifier) != before[i];
    session.Idle();
    // Last of all, because the modes that decide whether a parameter acts may themselves have been
    // changed by the settings.
    NoteIdleSettings(session, library, command.settings);
    return changed;
}

} // namespace Tovik::Host
