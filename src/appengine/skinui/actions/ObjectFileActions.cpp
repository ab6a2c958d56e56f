/*
 * Turns skin attributes into actions that move one model object's state to or from a file, either
 * at a preset path or at one picked in a dialog. A factory builds the action, Link borrows the
 * objects it names from the model, Execute resolves the path and does the transfer, and Unlink
 * drops the borrowed pointers. The dialog actions embed a plain load or save action and feed it
 * the chosen path, so both routes share the same file code. Loads and saves try the object's own
 * file interface first and fall back to an "Export" document.
 */
#include "appengine/skinui/actions/ObjectFileActions.h"

#include "appengine/skinui/actions/ActionPaths.h"
#include "appengine/skinui/actions/ObjectContent.h"
#include "core/files/Files.h"
#include "core/files/Path.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/FileLoader.h"
#include "gui/dialogs/FileDialog.h"
#include "gui/windows/MessageBoxes.h"
#include "serialization/xml/XmlDataObject.h"

#include <memory>
#include <string>

namespace Tovik::AppEngine::GUIActions {

namespace {

constexpr const char* kFilePathType = "system::filepath";
constexpr const char* kObjectWentSaveText =
    "The file was not saved: the data to save was closed while the file was chosen.";

// The named string entry of the document; true with no entry at all.
bool EntryMatches(const Serialization::CXmlDataObject& document, const char* name,
                  const Core::CCharString& expected) {
    char* text = nullptr;
    // An empty expectation accepts any document without reading the entry. With "preset" expected,
    // an entry "bank" fails.
    if (expected.IsEmpty() || !document.ReadString(name, text))
        return true;
    // The text read is an array this function owns; the holder frees it on return.
    const std::unique_ptr<char[]> owned(text);
    return expected == (text ? text : "");
}

// Counterpart of LoadDocument: root name, attribute mode and the two type entries must stay the
// same in both, or saved files stop loading.
bool WriteDocument(Runtime::IDynamicObject& object, const char* path, const char* applicativeType,
                   const char* saveContext) {
    // Declared before the document so that the attributes it is pointed at outlive it.
    const CContextMetadata metadata(saveContext);
    Serialization::CXmlDataObject document("Export", Serialization::CXmlDataObject::kAttributeMode);
    document.SetMetadata(metadata.Get());
    // The chain stops at the first failure and SaveFile comes last, so an object that fails to
    // serialise never touches the file on disk.
    return document.WriteString("applicative_type", applicativeType) &&
           document.WriteString("data_type", GetObjectDataType(object)) &&
           CObjectContentWriter(object).Serialize(document) && document.SaveFile(path);
}

} // namespace

Runtime::IDynamicObject* FindModelObject(IAppModelConnect& model, const char* identifier,
                                         Core::IMessageLog* log) {
    Runtime::IDynamicObject* object = model.GetObject(identifier);
    if (!object)
        Runtime::IConstDynamicObjectsDictionary::ReportMissingObject(log, identifier);
    return object;
}

CObjectFileLoader::CObjectFileLoader(const char* applicativeType, const char* loadContext)
    : m_applicativeType(applicativeType)
    , m_loadContext(loadContext) {}

// After this LoadFromFile returns false until a new target is set. Both pointers are borrowed, so
// nothing is deleted.
void CObjectFileLoader::Disconnect() {
    m_target = nullptr;
    m_alive = nullptr;
}

// Tries the ways of loading in order and stops at the first success. In the file path mode a
// target that is no string falls through to the other two.
bool CObjectFileLoader::LoadFromFile(const char* path) {
    if (!m_target || !path)
        return false;
    // Begun before any of the ways is tried and ended by its destructor, so every return below,
    // failed or not, closes the gesture and restores the "alive" parameter.
    const CLoadGesture gesture(*m_target, m_alive);
    if (m_applicativeType == kFilePathType) {
        if (auto* text = Runtime::QueryInterface<DataModel::ICaptureString>(*m_target)) {
            text->SetValue(path);
            return true;
        }
    }
    // A loader that refuses the file is not the end: the same file may still be an object
    // document.
    if (auto* loader = Runtime::QueryInterface<DataModel::IFileLoader>(*m_target))
        if (loader->LoadFile(path))
            return true;
    return LoadDocument(path);
}

bool CObjectFileLoader::LoadDocument(const char* path) {
    // Bounded before anything is read: a regular file within the size cap, without NUL bytes
    // (the parser's depth limit bounds the nesting).
    std::string content;
    if (System::ReadRegularFile(path, kMaxObjectDocumentBytes, content) != 0 ||
        content.find('\0') != std::string::npos)
        return false;
    const CContextMetadata metadata(m_loadContext);
    Serialization::CXmlDataObject document("Export", Serialization::CXmlDataObject::kAttributeMode);
    document.SetMetadata(metadata.Get());
    // The narrowing to int holds because the content is capped at 16u << 20, which is 16777216
    // bytes.
    if (!document.Parse(content.c_str(), static_cast<int>(content.size())) ||
        !document.GetRootName())
        return false;
    // Both checks come before the target is touched. A document that names another data type than
    // the target's is refused here; a target with an empty data type skips that check.
    if (!EntryMatches(document, "applicative_type", m_applicativeType) ||
        !EntryMatches(document, "data_type", GetObjectDataType(*m_target)))
        return false;
    return CObjectContentReader(*m_target).DeSerialize(document);
}

// The error box appears when the document fallback has failed as well, so callers need no message
// of their own.
bool SaveObjectToFile(Runtime::IDynamicObject& object, const char* path,
                      const char* applicativeType, const char* saveContext) {
    if (auto* saver = Runtime::QueryInterface<DataModel::IFileSaver>(object))
        if (saver->SaveFile(path))
            return true;
    if (WriteDocument(object, path, applicativeType, saveContext))
        return true;
    GUI::ShowErrorMessage(nullptr, "Could not save data to file.", "Save File Error");
    return false;
}

// File location.

CObjectFileLocation::CObjectFileLocation(const char* filePathStringId)
    : m_filePathStringId(filePathStringId) {}

void CObjectFileLocation::SetFilePath(const char* path) {
    m_filePath = NormalizeActionPath(path);
}

// Stores just the parameter's identifier. Link looks it up, so this has to be called before Link
// for the index to take effect.
void CObjectFileLocation::SetRootFolders(const char* list, const char* rootIndexParamId) {
    m_rootFolders = ReadRootFolders(list);
    m_rootIndexParamId = rootIndexParamId;
}

// A missing string does not stop the parameter's lookup, so one Link can report both. Names left
// empty are skipped and do not count as missing.
bool CObjectFileLocation::Link(IAppModelConnect& model, Core::IMessageLog* log) {
    bool linked = true;
    if (!m_filePathStringId.IsEmpty()) {
        m_filePathString =
            model.GetTypedObject<DataModel::IConstCaptureString>(m_filePathStringId, log, "object");
        linked = m_filePathString != nullptr;
    }
    if (!m_rootIndexParamId.IsEmpty()) {
        m_rootIndexParam = model.GetTypedObject<DataModel::IConstCaptureParam>(m_rootIndexParamId,
                                                                               log, "parameter");
        linked = linked && m_rootIndexParam;
    }
    return linked;
}

void CObjectFileLocation::Unlink() {
    m_filePathString = nullptr;
    m_rootIndexParam = nullptr;
}

// Reads the linked string at the time of the call, so a value changed since Link is picked up.
// Without a linked string the path from SetFilePath is used.
Core::CCharString CObjectFileLocation::Resolve(bool mustExist) const {
    Core::CCharString path = NormalizeActionPath(
        m_filePathString ? m_filePathString->GetValue() : static_cast<const char*>(m_filePath));
    // With no root folders the normalised path is returned as it is, and mustExist has no effect.
    if (!System::IsEmpty(m_rootFolders))
        System::ResolveInFolders(m_rootFolders, path, mustExist, GetRootIndex(m_rootIndexParam));
    return path;
}

// LoadObject.

CLoadObjectAction::CLoadObjectAction(const char* objectId, const char* filePathStringId,
                                     const char* applicativeType, const char* loadContext)
    : m_location(filePathStringId)
    , m_loader(applicativeType, loadContext)
    , m_objectId(objectId) {}

bool CLoadObjectAction::Link(IAppModelConnect& model) {
    Runtime::IDynamicObject* target = FindModelObject(model, m_objectId, GetMessageLog());
    m_loader.SetTargetObject(target);
    // The location is linked first in the expression, so its missing objects are reported even
    // when the target was not found.
    const bool linked = m_location.Link(model, GetMessageLog()) && target;
    // Left out of the result: a model without "alive" still links, and the load then runs without
    // holding that parameter.
    m_loader.SetAliveParameter(
        model.GetTypedObject<DataModel::ICaptureParam>("alive", GetMessageLog(), "object"));
    return linked;
}

void CLoadObjectAction::Unlink() {
    m_loader.Disconnect();
    m_location.Unlink();
}

// A missing target fails like a bad file and shows the same message, which is why the load dialog
// checks HasTarget before calling this.
bool CLoadObjectAction::Load() {
    if (m_loader.LoadFromFile(m_location.Resolve(true)))
        return true;
    GUI::ShowErrorMessage(nullptr, "Could not load data from file.", "Load File Error");
    return false;
}

// SaveObject.

CSaveObjectAction::CSaveObjectAction(const char* objectId, const char* filePathStringId,
                                     const char* applicativeType, const char* saveContext)
    : m_applicativeType(applicativeType)
    , m_saveContext(saveContext)
    , m_location(filePathStringId)
    , m_objectId(objectId) {}

// An empty object identifier links without an object; Save then returns false and shows nothing.
bool CSaveObjectAction::Link(IAppModelConnect& model) {
    bool linked = true;
    if (!m_objectId.IsEmpty()) {
        m_object = FindModelObject(model, m_objectId, GetMessageLog());
        linked = m_object != nullptr;
    }
    return m_location.Link(model, GetMessageLog()) && linked;
}

void CSaveObjectAction::Unlink() {
    m_object = nullptr;
    m_location.Unlink();
}

bool CSaveObjectAction::Save() {
    // The file to be written need not exist yet, so resolving must not insist on it.
    const Core::CCharString path = m_location.Resolve(false);
    return m_object && SaveObjectToFile(*m_object, path, m_applicativeType, m_saveContext);
}

// The object dialogs.

SObjectDialogSettings::SObjectDialogSettings(const Containers::IConstNamedAttributes& attributes)
    : fileTypes(attributes.GetAttribute("file_types") ? attributes.GetAttribute("file_types") : "*")
    , title(attributes.GetAttribute("title"))
    , defaultPath(NormalizeActionPath(attributes.GetAttribute("default_path")))
    , openBundles(!attributes.IsAttributeFalse("open_bundles")) {}

// Null or empty input gives an empty extension, and the save dialog then sets none.
Core::CCharString GetDefaultExtension(const char* fileTypes) {
    std::string first(fileTypes ? fileTypes : "");
    first = first.substr(0, first.find(';'));
    // Repeats until no "*." is left: "*.*.wav" becomes "*.wav", then "wav".
    for (std::size_t at; (at = first.find("*.")) != std::string::npos;)
        first.erase(at, 2);
    return first.c_str();
}

namespace {

void PrepareDialog(GUI::Dialogs::CFileDialog& dialog, const SObjectDialogSettings& settings) {
    // The folder is created first so that the dialog can start in it.
    if (!settings.defaultPath.IsEmpty()) {
        System::CreateFolderRecursive(settings.defaultPath);
        dialog.SetInitialDirectory(settings.defaultPath);
    }
    dialog.SetTitle(settings.title);
    // The settings hold no separate label, so the same text is passed for both arguments.
    dialog.AddFileType(settings.fileTypes, settings.fileTypes);
}

// Links the embedded action while it reports to the dialog action's log, then the result
// parameter when one is named.
bool LinkWithResult(ICustomAction& embedded, const Core::CCharString& resultParamId,
                    DataModel::ICaptureParam*& resultParam, IAppModelConnect& model,
                    Core::IMessageLog* log) {
    // The embedded action never receives a log from outside, so without the swap its missing
    // identifiers would not reach the dialog action's log. The previous log is put back straight
    // after linking.
    Core::IMessageLog* previous = embedded.SetMessageLog(log);
    bool linked = embedded.Link(model);
    embedded.SetMessageLog(previous);
    // Looked up even when the embedded action failed to link, so that both problems are reported
    // in one pass.
    if (!resultParamId.IsEmpty()) {
        resultParam = model.GetTypedObject<DataModel::ICaptureParam>(resultParamId, log,
                                                                     "writable parameter");
        linked = linked && resultParam;
    }
    return linked;
}

// The parameter is null when no result was named or the action is unlinked; nothing is written
// then.
void SetResult(DataModel::ICaptureParam* parameter, bool chosen) {
    if (parameter)
        parameter->SetValue(chosen ? 1 : 0);
}

} // namespace

// The embedded action gets no path string identifier and no root folders, so the path set from the
// dialog is the one it saves to.
CLaunchObjectSaveDialogAction::CLaunchObjectSaveDialogAction(
    const Containers::IConstNamedAttributes& attributes)
    : m_settings(attributes)
    , m_resultParamId(attributes.GetAttribute("result_param_id"))
    , m_save(attributes.GetAttribute("object_id"), nullptr,
             attributes.GetAttribute("applicative_type"), attributes.GetAttribute("save_context")) {
}

bool CLaunchObjectSaveDialogAction::Link(IAppModelConnect& model) {
    m_defaultExtension = GetDefaultExtension(m_settings.fileTypes);
    return LinkWithResult(m_save, m_resultParamId, m_resultParam, model, GetMessageLog());
}

void CLaunchObjectSaveDialogAction::Unlink() {
    m_save.Unlink();
    m_resultParam = nullptr;
}

void CLaunchObjectSaveDialogAction::Execute() {
    GUI::Dialogs::CFileSaveDialog dialog;
    PrepareDialog(dialog, m_settings);
    if (!m_defaultExtension.IsEmpty())
        dialog.SetDefaultExtension(m_defaultExtension);
    char* chosen = nullptr;
    bool saved = false;
    // Taken before the dialog opens, to tell an object lost while it was up from one that was
    // never linked. The latter goes on to Save, which returns false, and the result is 0.
    const bool linked = m_save.HasObject();
    if (dialog.Show(static_cast<Platform::Win::HWND>(nullptr), chosen)) {
        const std::unique_ptr<char[]> path(chosen);
        // Unlinked inside the dialog (the skin reconnected or closed): the object went, and a
        // confirmed save is never dropped unsaid.
        if (linked && !m_save.HasObject()) {
            GUI::ShowErrorMessage(nullptr, kObjectWentSaveText, "Save File Error");
            return;
        }
        m_save.GetLocation().SetFilePath(path.get());
        // A failed write counts as no file: the user must not believe the object saved.
        saved = m_save.Save();
    }
    // Cancelling and a failed write both give 0.
    SetResult(m_resultParam, saved);
}

CLaunchObjectLoadDialogAction::CLaunchObjectLoadDialogAction(
    const Containers::IConstNamedAttributes& attributes)
    : m_settings(attributes)
    , m_resultParamId(attributes.GetAttribute("result_param_id"))
    , m_load(attributes.GetAttribute("object_id"), nullptr,
             attributes.GetAttribute("applicative_type"), attributes.GetAttribute("load_context")) {
}

bool CLaunchObjectLoadDialogAction::Link(IAppModelConnect& model) {
    return LinkWithResult(m_load, m_resultParamId, m_resultParam, model, GetMessageLog());
}

void CLaunchObjectLoadDialogAction::Unlink() {
    m_load.Unlink();
    m_resultParam = nullptr;
}

void CLaunchObjectLoadDialogAction::Execute() {
    GUI::Dialogs::CFileOpenDialog dialog;
    PrepareDialog(dialog, m_settings);
    dialog.SetFileMustExist(true);
    char* chosen = nullptr;
    // Remembered before the dialog because Unlink may run while it is up and clear the target.
    const bool linked = m_load.HasTarget();
    const bool confirmed = dialog.Show(static_cast<Platform::Win::HWND>(nullptr), chosen);
    // Takes ownership whether or not the user confirmed; a null pointer is harmless here.
    const std::unique_ptr<char[]> path(chosen);
    // Unlinked inside the dialog: nothing to load into, which says nothing of the file.
    if (linked && !m_load.HasTarget())
        return;
    // The result follows the choice, not the load: an unreadable file shows the load error and
    // still gives 1, while cancelling gives 0.
    if (confirmed) {
        m_load.GetLocation().SetFilePath(path.get());
        m_load.Load();
    }
    SetResult(m_resultParam, confirmed);
}

// Factories.

namespace {

// A load or save action from its attributes; contextName: "load_context" or "save_context".
template <class TAction>
TAction* MakeFileAction(const Containers::IConstNamedAttributes& attributes,
                        const char* contextName) {
    // Relies on both action classes taking the same four arguments in the same order. The caller
    // receives the new action as a raw pointer and owns it.
    auto* action = new TAction(
        attributes.GetAttribute("object_id"), attributes.GetAttribute("file_path_string_id"),
        attributes.GetAttribute("applicative_type"), attributes.GetAttribute(contextName));
    // Set here, ahead of Link, which needs the index parameter's identifier.
    action->GetLocation().SetRootFolders(attributes.GetAttribute("root_path"),
                                         attributes.GetAttribute("root_path_index_param_id"));
    action->GetLocation().SetFilePath(attributes.GetAttribute("file_path"));
    return action;
}

} // namespace

ICustomAction*
CLoadObjectActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes) {
    return MakeFileAction<CLoadObjectAction>(attributes, "load_context");
}

ICustomAction*
CSaveObjectActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes) {
    return MakeFileAction<CSaveObjectAction>(attributes, "save_context");
}

ICustomAction* CLaunchObjectSaveDialogActionFactory::CreateAction(
    const Containers::IConstNamedAttributes& attributes) {
    return new CLaunchObjectSaveDialogAction(attributes);
}

ICustomAction* CLaunchObjectLoadDialogActionFactory::CreateAction(
    const Containers::IConstNamedAttributes& attributes) {
    return new CLaunchObjectLoadDialogAction(attributes);
}

} // namespace Tovik::AppEngine::GUIActions
