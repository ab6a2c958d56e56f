#pragma once

#include <string>

#include "audio/plugin/AudioPlugin.h"
#include "core/text/NamedAttributes.h"
#include "serialization/xml/XmlDataObject.h"

#include <cstddef>
#include <optional>

namespace Tovik::Core {
class IMessageLog;
} // namespace Tovik::Core

namespace Tovik::Audio::Plugin {

class CPresetLists;

// The plug-in state document: the root "Preset" in attribute mode, whose metadata attribute
// "ApplicativeContext" tells what it is for: absent for the host's state chunk (everything is
// written and read), "Preset" for preset files, "Init" for the user's default preset, "Undo" for
// the undo history's snapshots. A reader may add "host_controller_locked" = "true" to keep the
// MIDI controller settings and navigation settings as they are.
//
// The helpers below are the pieces of the document that stand on their own: the context tests,
// the input-parameter entries, the current preset file entries and the preset file save and
// load. Not for the audio thread (allocation, files).
namespace StateDocument {

constexpr int kVersion = 4;
constexpr const char* kRootName = "Preset";
constexpr const char* kContextAttribute = "ApplicativeContext";
constexpr const char* kHostControllerLocked = "host_controller_locked";
constexpr const char* kPresetContext = "Preset";
constexpr const char* kInitContext = "Init";
constexpr const char* kUndoContext = "Undo";
constexpr const char* kDefaultPresetFile = "Default.preset";
// Context attributes of a preset file being saved: the program name and preset file path the
// document records in place of the current ones, which change only once the file is written.
constexpr const char* kSavedNameAttribute = "saved_program_name";
constexpr const char* kSavedPathAttribute = "saved_preset_path";

// The metadata's context equals the value (absent metadata or attribute: no context).
bool IsContext(const Containers::IConstNamedAttributes* metadata, const char* context);
bool IsHostControllerLocked(const Containers::IConstNamedAttributes* metadata);

// A value read for a parameter, made safe before it reaches the parameter: nothing for a NaN or
// an infinity (the parameter keeps the value it has), a finite value kept inside the range
// (either end may be the larger).
std::optional<double> SanitizeParamValue(double value,
                                         const DataModel::Objects::IConstParamInfo& info);

// The program name and the current preset file path as the document records them: those of a
// preset file being saved (its context attributes), else the presets' own.
Core::CCharString RecordedProgramName(const Containers::IConstNamedAttributes* metadata,
                                      const CPresetLists& presets);
// Writes "currentPresetFilePath" (the recorded path, relative to the first presets root that
// holds it, '/' as separator) and "currentPresetFileRoot" (0 factory, 1 user, -1 none).
void WritePresetPath(Serialization::IWriteDataStream& stream, const CPresetLists& presets,
                     const char* factoryFolder, const char* userFolder);
// Reads them back into the presets' current preset file path, resolving a relative path against
// its root on this machine (and, when defaultPresetMode is not 0 and no file is there, against
// the folder "Factory Presets" of the factory root). A relative path stored with no root is kept
// as its text: it reads back as it was written, so a state never fails to restore because of it.
// A missing path empties it on a complete stream. True when the path changed.
bool ReadPresetPath(const Serialization::IReadDataStream& stream, CPresetLists& presets,
                    const char* factoryFolder, const char* userFolder, int defaultPresetMode);

// Writes the document to path through a temporary file in the same folder, renamed over the
// path only once the whole document is written, so a failed save leaves the previous file.
bool SaveFileAtomically(const Serialization::CXmlDataObject& document, const char* path);

// The largest file the plug-in reads as a document (preset files, the global settings and the
// global model's state); a wah preset is a few kilobytes, the bound is the skin reader's.
constexpr std::size_t kMaxDocumentFileBytes = 16u * 1024u * 1024u;
// Replaces the document with the file's: a regular file of at most kMaxDocumentFileBytes only,
// so that a FIFO never blocks the calling thread and a device never fills the memory. False,
// the document empty, for anything else or a file that is no document.
bool LoadDocumentFile(Serialization::CXmlDataObject& document, const char* path);

} // namespace StateDocument

// One "Preset" document with its own context attributes (a null context: none), as preset files
// hold it: each double in the shortest text that reads back as the same double.
class CPluginStateDocument : public Serialization::CXmlDataObject {
public:
    explicit CPluginStateDocument(const char* context = nullptr);
    CPluginStateDocument(const CPluginStateDocument&) = delete;
    CPluginStateDocument& operator=(const CPluginStateDocument&) = delete;

    Containers::CNamedAttributes& GetContext() { return m_context; }

private:
    Containers::CNamedAttributes m_context;
};

// The "inputParams" object: "count", then "p0", "p1", ... one double per input parameter in the
// instance's order (master bypass first). Reading keeps values inside their range (a NaN or an
// infinity leaves the parameter as it is) and reports each value it changed that way as a warning
// to the log, when there is one; an entry that is missing resets its parameter to the default on
// a complete stream.
// Only "count" decides the result: true when it was there, or on an incremental stream.
// Borrows the parameters. The persistency policy decides per parameter what is written and read.
class CInputParamsSerializer : public virtual Serialization::ISerializable {
public:
    explicit CInputParamsSerializer(IAudioPluginParams* params, Core::IMessageLog* log = nullptr)
        : m_params(params)
        , m_log(log) {}

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    IAudioPluginParams* m_params;
    Core::IMessageLog* m_log;
};

// The preset file operations of an instance over its state (ISerializable), its preset lists and
// its user presets folder. The program name and current preset file path change only after a
// successful save or load: a failed save neither renames the program nor points at a file that
// was not written.
class CPresetFileOperations {
public:
    CPresetFileOperations(Serialization::ISerializable& state, CPresetLists& presets)
        : m_state(state)
        , m_presets(presets) {}

    // context null: "Init" for the user's default preset (userPresetsFolder + "Default.preset")
    // or the file last loaded as "Init", else "Preset". With the state disabled an empty
    // "Preset" document is saved. Rescans the user presets (always) and notifies.
    // A failed save puts its reason (the state, or the file and the system's word) in reason.
    bool SavePresetFile(const char* path, const char* context, bool stateEnabled,
                        const char* userPresetsFolder, std::string* reason = nullptr);
    // False, changing nothing, when the file is no document. Row: the preset's combined index,
    // or -1 to find it by path.
    bool LoadPresetFile(const char* path, const char* context, int row);

private:
    Serialization::ISerializable& m_state;
    CPresetLists& m_presets;
};

} // namespace Tovik::Audio::Plugin
