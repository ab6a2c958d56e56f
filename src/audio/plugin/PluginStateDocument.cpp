/*
 * Carries plug-in state to and from XML documents and preset files. Saving puts the new name and
 * path into the document's context, serializes the state into it and replaces the file; the preset
 * lists take the name and path only after that succeeds. Loading parses and checks the document
 * first, then moves the preset selection, then deserializes the state. Parameters are stored by
 * position and checked against their range on reading, while the preset path is stored relative to
 * the factory or user folder.
 */
#include "audio/plugin/PluginStateDocument.h"

#include "audio/plugin/PresetLists.h"
#include "core/files/AtomicSave.h"
#include "core/files/Files.h"
#include "core/files/FolderPaths.h"
#include "core/files/Path.h"
#include "core/log/MessageLog.h"
#include "core/text/StringUtils.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/DataModelPersistencyPolicy.h"
#include "datamodel/capture/persistence/ValueMetadata.h"
#include "datamodel/info/ParamInfo.h"
#include "system/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace Tovik::Audio::Plugin {

namespace StateDocument {

namespace {

constexpr const char* kPathEntry = "currentPresetFilePath";
constexpr const char* kRootEntry = "currentPresetFileRoot";
constexpr const char* kFactoryPresetsFolder = "Factory Presets";

// The order is part of the stored format: the root number in a document comes from a list built
// here and is applied to another one on reading, so swapping the folders would misplace saved
// paths.
System::FolderList Roots(const char* factoryFolder, const char* userFolder) {
    return System::FolderList{factoryFolder, userFolder};
}

} // namespace

// Missing metadata, a missing attribute or a null context all count as no match.
bool IsContext(const Containers::IConstNamedAttributes* metadata, const char* context) {
    const char* value = metadata ? metadata->GetAttribute(kContextAttribute) : nullptr;
    return value && context && Core::StringUtils::AreEqual(value, context);
}

bool IsHostControllerLocked(const Containers::IConstNamedAttributes* metadata) {
    const char* value = metadata ? metadata->GetAttribute(kHostControllerLocked) : nullptr;
    return value && Core::StringUtils::AreEqual(value, "true");
}

// Limits may come in either order, but std::clamp needs low <= high: with min 10 and max 0, a
// value of 12 becomes 10. NaN would pass through the clamp unchanged, so it is turned away first,
// and infinities with it, rather than being moved to a limit.
std::optional<double> SanitizeParamValue(double value,
                                         const DataModel::Objects::IConstParamInfo& info) {
    if (!std::isfinite(value))
        return std::nullopt;
    const double low = std::min(info.GetMin(), info.GetMax());
    const double high = std::max(info.GetMin(), info.GetMax());
    return std::clamp(value, low, high);
}

// The name recorded in the metadata wins, because during a save the instance still has its old
// one. Only a missing attribute falls back; an empty recorded name is kept.
Core::CCharString RecordedProgramName(const Containers::IConstNamedAttributes* metadata,
                                      const CPresetLists& presets) {
    const char* saved = metadata ? metadata->GetAttribute(kSavedNameAttribute) : nullptr;
    return saved ? Core::CCharString(saved) : presets.GetProgramName();
}

void WritePresetPath(Serialization::IWriteDataStream& stream, const CPresetLists& presets,
                     const char* factoryFolder, const char* userFolder) {
    const auto* metadata = stream.GetMetadata();
    const char* saved = metadata ? metadata->GetAttribute(kSavedPathAttribute) : nullptr;
    Core::CCharString path = saved ? Core::CCharString(saved) : presets.GetCurrentPresetFilePath();
    // Changes path in place to its part below the matching root; the result is negative when no
    // root matches.
    const int root = System::MakeRelativeToFolders(Roots(factoryFolder, userFolder), path);
    path.Replace("\\", "/");
    stream.WriteString(kPathEntry, path);
    stream.WriteInt(kRootEntry, root);
}

// Returns whether the current path changed, not whether the read succeeded. In a full read a
// missing path clears the current one; an incremental read without it keeps what the instance has.
bool ReadPresetPath(const Serialization::IReadDataStream& stream, CPresetLists& presets,
                    const char* factoryFolder, const char* userFolder, int defaultPresetMode) {
    const bool incremental = stream.IsIncremental();
    const Core::CCharString current = presets.GetCurrentPresetFilePath();
    char* read = nullptr;
    const bool found = stream.ReadString(kPathEntry, read);
    // Frees the text that ReadString hands out on every way out of the function.
    const std::unique_ptr<char[]> owned(read);
    if (!incremental && (!found || !read)) {
        presets.SetCurrentPresetFilePath("");
        return !current.IsEmpty();
    }

    const System::FolderList roots = Roots(factoryFolder, userFolder);
    Core::CCharString path(current);
    // Starts from the current path split into relative part and root, so that an incremental
    // stream giving only one of the two entries is completed from the instance.
    int root = System::MakeRelativeToFolders(roots, path);
    stream.ReadInt(kRootEntry, root);
    if (!incremental || read)
        path = read;
    // A relative path that belongs to no root was given relative to some working folder this
    // instance cannot know: it is kept as the text it is, so that the state reads back as it was
    // saved, whether or not a file is there.
    System::CPath normalized(path);
    // Tested on the path as read, before Normalize can change it. For example "Bass/a.xml" with
    // root -1 is kept as text, while with root 1 it is resolved in the user folder.
    const bool rootless = root < 0 && !path.IsEmpty() && !normalized.IsAbsolute();
    normalized.Normalize();
    if (rootless)
        path.Replace("\\", "/"); // as the writer writes it
    else
        path = normalized.GetString();

    if (!path.IsEmpty()) {
        Core::CCharString resolved(path);
        if (!rootless)
            System::ResolveInFolders(roots, resolved, false, root);
        if (!rootless && defaultPresetMode != 0 && !System::FileExists(resolved)) {
            // Presets moved from the data folder's root into its "Factory Presets" folder.
            System::CPath factoryPresets(factoryFolder);
            // For example "Bass/a.xml", missing in the data folder, is looked up as "Factory
            // Presets/Bass/a.xml". The lookup works on a copy, so a miss leaves the first result
            // in place.
            factoryPresets.Append(kFactoryPresetsFolder);
            Core::CCharString moved(path);
            if (System::ResolveInFolders(System::FolderList{factoryPresets.GetString()}, moved,
                                         true, 0) >= 0)
                resolved = moved;
        }
        path = resolved;
    }
    presets.SetCurrentPresetFilePath(path);
    return !Core::StringUtils::AreEqual(path, current);
}

bool SaveFileAtomically(const Serialization::CXmlDataObject& document, const char* path) {
    if (!path || !*path)
        return false;
    // A link is written through, its target replaced in place: the link stays a link (a preset
    // kept in a synced or shared folder and linked from the user's presets).
    std::string target;
    if (Platform::FollowLinks(System::ToNativePath(path).operator const char*(), target) != 0)
        return false;
    return System::ReplaceFileAtomically(
        target, [&document](std::FILE* file) { return document.SaveFile(*file); });
}

bool LoadDocumentFile(Serialization::CXmlDataObject& document, const char* path) {
    std::string content;
    // Parse reads up to the first zero byte: a file holding one is no document. No text clears
    // the document held.
    if (!path || System::ReadRegularFile(path, kMaxDocumentFileBytes, content) != 0 ||
        content.find('\0') != std::string::npos)
        return document.Parse(nullptr);
    return document.Parse(content.data(), static_cast<int>(content.size()));
}

} // namespace StateDocument

CPluginStateDocument::CPluginStateDocument(const char* context)
    : CXmlDataObject(StateDocument::kRootName, kAttributeMode) {
    // A preset is read and edited by people: "333.3", as it was set.
    SetShortestDoubles(true);
    // Without a context the attribute stays absent, and IsContext then matches no name.
    if (context)
        m_context.SetAttribute(StateDocument::kContextAttribute, context);
    SetMetadata(&m_context);
}

namespace {

// The key is the parameter's position, so index 3 is "p3". Inserting or reordering parameters
// would make existing documents load their values into the wrong ones.
std::string ParamKey(int index) {
    return "p" + std::to_string(index);
}

// Ten significant digits, for messages only. The longest results, such as "-1.234567891e-308", fit
// the buffer.
std::string NumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// An empty stored value means the number was not finite. With limits 0 and 10 and a document value
// of 12, the message for p3 ends "the document holds 12, outside 0 .. 10; stored 10".
void ReportUnsafeValue(Core::IMessageLog& log, const DataModel::Objects::IConstParamInfo& info,
                       const std::string& key, double value, std::optional<double> stored) {
    const char* name = info.GetName();
    std::string text = std::string("parameter \"") + (name ? name : "") + "\" (" + key +
                       "): the document holds " + NumberText(value);
    text += stored ? ", outside " + NumberText(info.GetMin()) + " .. " + NumberText(info.GetMax()) +
                         "; stored " + NumberText(*stored)
                   : ", not a finite number; the parameter keeps its value";
    log.LogMessage(1, text.c_str(), 0);
}

} // namespace

bool CInputParamsSerializer::Serialize(Serialization::IWriteDataStream& stream) const {
    const int count = m_params ? m_params->GetCount() : 0;
    if (count < 1)
        return true;
    const auto* policy = DataModel::CDataModelPersistencyPolicy::GetDefault();
    // The count covers every parameter, including those the policy leaves out below, so a document
    // can hold fewer "p" entries than it says.
    bool ok = stream.WriteInt("count", count);
    for (int index = 0; index < count; ++index) {
        const DataModel::ICaptureParam& param = *m_params->GetItem(index);
        const std::string key = ParamKey(index);
        // A parameter left out here does not make the result false.
        if (!Serialization::WriteMetadata(stream, key.c_str(), &param.GetInfo(), policy))
            continue;
        const double value = param.GetValue();
        // The write stands before the && so that one failure does not stop the remaining
        // parameters from being written.
        ok = stream.WriteDouble(key.c_str(), value) && ok;
    }
    return ok;
}

// The loop follows the instance's own parameters, so extra entries in the document are ignored. An
// entry missing from a full read resets its parameter to the default, while an incremental read
// leaves it alone.
bool CInputParamsSerializer::DeSerialize(const Serialization::IReadDataStream& stream) {
    const int count = m_params ? m_params->GetCount() : 0;
    if (count < 1)
        return true;
    const bool incremental = stream.IsIncremental();
    const auto* policy = DataModel::CDataModelPersistencyPolicy::GetDefault();
    int storedCount = 0;
    const bool hasCount = stream.ReadInt("count", storedCount);
    for (int index = 0; index < count; ++index) {
        DataModel::ICaptureParam& param = *m_params->GetItem(index);
        const DataModel::Objects::IConstParamInfo& info = param.GetInfo();
        const std::string key = ParamKey(index);
        // A parameter refused here keeps its value even in a full read; it is not reset.
        if (!Serialization::ReadMetadata(stream, key.c_str(), &info, policy))
            continue;
        double value = param.GetValue();
        if (stream.ReadDouble(key.c_str(), value)) {
            // A value outside the range is stored at the nearest limit; one that is not finite
            // leaves the parameter as it was, without falling back to the default.
            const std::optional<double> safe = StateDocument::SanitizeParamValue(value, info);
            if (safe)
                param.SetValue(*safe);
            if (m_log && (!safe || *safe != value))
                ReportUnsafeValue(*m_log, info, key, value, safe);
        } else if (!incremental) {
            param.SetValue(info.GetDefault());
        }
    }
    // The stored number itself is not compared; only its presence counts. A full read without it
    // returns false after the loop has already set the parameters.
    return hasCount || incremental;
}

bool CPresetFileOperations::SavePresetFile(const char* path, const char* context, bool stateEnabled,
                                           const char* userPresetsFolder, std::string* reason) {
    System::CPath normalized(path);
    normalized.Normalize();
    // Without an explicit context, saving over the user's default preset or the current init
    // preset still marks the document as an init one. Any other path gets the ordinary preset
    // context.
    if (!context) {
        System::CPath defaultPreset(userPresetsFolder);
        defaultPreset.Append(StateDocument::kDefaultPresetFile);
        defaultPreset.Normalize();
        const Core::CCharString initPath = m_presets.GetInitPresetFilePath();
        if (Core::StringUtils::AreEqual(normalized.GetString(), defaultPreset.GetString()) ||
            Core::StringUtils::AreEqual(normalized.GetString(), initPath))
            context = StateDocument::kInitContext;
    }

    // The document records the new name and path; the instance takes them only once the file
    // is in place, so no other thread sees a name or path of a file that was never written.
    Core::CCharString name;
    name.Attach(normalized.GetFileNameWithoutExtension());
    CPluginStateDocument document(context ? context : StateDocument::kPresetContext);
    // Both attributes must be set before the state is serialized, since RecordedProgramName and
    // WritePresetPath prefer them to the instance's old values.
    document.GetContext().SetAttribute(StateDocument::kSavedNameAttribute, name);
    document.GetContext().SetAttribute(StateDocument::kSavedPathAttribute, path);
    // With the state disabled the document holds only its context, and that counts as written. If
    // serializing fails, the save below is not attempted and an existing file stays as it is.
    const bool written = !stateEnabled || m_state.Serialize(document);
    // Cleared so that an error left by an earlier call is not reported as the reason for this one.
    errno = 0;
    const bool saved = written && StateDocument::SaveFileAtomically(document, path);
    if (!saved && reason != nullptr) {
        const int error = errno;
        *reason = !written ? "The plug-in's state could not be written whole."
                  : error != 0
                      ? std::string("The file could not be written: ") + std::strerror(error) + "."
                      : std::string("The file could not be written.");
    }
    if (saved) {
        m_presets.SetProgramName(name);
        m_presets.SetCurrentPresetFilePath(path);
    }
    // Runs after a failed save too, so the list follows the folder's contents and listeners are
    // told either way.
    m_presets.ReloadUserPresets(userPresetsFolder);
    m_presets.NotifyProgramChanged();
    return saved;
}

// A file that cannot be parsed or has another root name returns false before anything in the
// instance changes, and no notification is sent.
bool CPresetFileOperations::LoadPresetFile(const char* path, const char* context, int row) {
    CPluginStateDocument document(context ? context : StateDocument::kPresetContext);
    // A document of another kind is no preset: reading it would reset every value to default.
    if (!StateDocument::LoadDocumentFile(document, path) ||
        !Core::StringUtils::AreEqual(document.GetRootName(), StateDocument::kRootName))
        return false;
    // From here on the instance is changed: if DeSerialize fails, the result is false but the new
    // path and selection stay.
    m_presets.SetCurrentPresetFilePath(path);
    if (context && Core::StringUtils::AreEqual(context, StateDocument::kInitContext))
        m_presets.SetInitPresetFilePath(path);
    // A negative row means the caller has no list row to give, so the selection is worked out by
    // UpdateCurrentPreset, which must come after the new path is set.
    if (row < 0)
        m_presets.UpdateCurrentPreset();
    else
        m_presets.SetCurrentPreset(row);
    const bool read = m_state.DeSerialize(document);
    // Sent after the state is read, so listeners that look at the instance find the loaded values,
    // and sent even when the read failed.
    m_presets.NotifyProgramChanged();
    return read;
}

} // namespace Tovik::Audio::Plugin
