/*
 * Opens native dialogs or a shell target on behalf of a skin and writes the outcome into model
 * objects. A factory builds an action from the attributes of its element, Link turns the stored
 * ids into borrowed model pointers, and Execute reads its starting values through them, shows the
 * dialog and writes back. Unlinked pointers are null, so Execute tests them or passes them to
 * helpers that do. The file and folder actions resolve a stored path against their root folders
 * before the dialog opens and make the chosen one relative to the same folders afterwards.
 */
#include "appengine/skinui/actions/DialogActions.h"

#include "appengine/skinui/actions/ActionPaths.h"
#include "appengine/skinui/actions/ObjectFileActions.h"
#include "core/files/Files.h"
#include "core/files/Path.h"
#include "core/files/Shell.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/Action.h"
#include "gui/Forward.h"
#include "gui/WidgetInterfaces.h"
#include "gui/dialogs/FileDialog.h"
#include "gui/windows/MessageBoxes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace Tovik::AppEngine::GUIActions {

namespace {

using DataModel::Objects::IConstAction;

// File and folder dialogs are shown without an owner window; the colour dialog falls back to this
// when no widget was linked.
constexpr Platform::Win::HWND kNoOwner = nullptr;

// Takes over a char array so that it is released with delete[]; null gives an empty pointer, which
// callers test where it matters. The result of get() on an unnamed return value lasts only until
// the end of the full expression, so pass it straight into a call and don't store it.
std::unique_ptr<char[]> Owned(char* text) {
    return std::unique_ptr<char[]>(text);
}

} // namespace

// Colour.

CLaunchColorDialogAction::CLaunchColorDialogAction(const char* colorId)
    : m_colorId(colorId) {}

// Maps each byte to the range 0 to 1, so 51 becomes 0.2. Each pointer is tested just before its
// use because SetValue can run model code that unlinks the action between two components.
void CLaunchColorDialogAction::CColorCallback::OnColorSelected(const unsigned char rgb[3]) {
    for (int i = 0; i < 3; ++i)
        if (components[i])
            components[i]->SetValue(rgb[i] / 255.0);
}

// An id "x" is looked up as "x.r", "x.g" and "x.b". One missing component makes the result false,
// but the loop goes on and resolves the others. An empty id links successfully with three null
// components, and Execute then returns at once.
bool CLaunchColorDialogAction::Link(IAppModelConnect& model) {
    bool linked = true;
    static constexpr const char* kSuffixes[3] = {".r", ".g", ".b"};
    for (int i = 0; i < 3; ++i) {
        m_callback.components[i] = nullptr;
        if (m_colorId.IsEmpty())
            continue;
        Core::CCharString name(m_colorId);
        name.Append(kSuffixes[i]);
        m_callback.components[i] =
            model.GetTypedObject<DataModel::ICaptureParam>(name, GetMessageLog(), "writable param");
        linked = linked && m_callback.components[i];
    }
    // These three are optional: they are looked up without a log and do not affect the result.
    // Execute tests each before using it.
    m_context.widget = model.GetTypedObject<GUI::IWidget>("tovikUI.widget", nullptr, "widget");
    m_context.beginCapture = model.GetTypedObject<IConstAction>("gui.BeginCapture", nullptr);
    m_context.endCapture = model.GetTypedObject<IConstAction>("gui.EndCapture", nullptr);
    return linked;
}

// May run while the dialog is open. The null components and the emptied context then make the rest
// of Execute skip its end calls instead of using pointers from the old model.
void CLaunchColorDialogAction::Unlink() {
    for (auto*& component : m_callback.components)
        component = nullptr;
    m_context = CGUIContext{};
    m_open = false;
}

void CLaunchColorDialogAction::Execute() {
    DataModel::ICaptureParam** components = m_callback.components;
    // m_open turns away a second Execute that arrives while Show is still running. All three
    // components are required, since the initial colour is read from each of them.
    if (m_open || !components[0] || !components[1] || !components[2])
        return;
    m_open = true;
    unsigned char initial[3];
    for (int i = 0; i < 3; ++i) {
        // Clamping comes before the cast so that the value fits a byte: 0.5 gives 127.5 and rounds
        // to 128, 1.0 gives 255.5 and truncates to 255. std::clamp passes NaN through, hence the
        // separate test, which maps it to 0.
        const double scaled = std::clamp(components[i]->GetValue() * 255.0, 0.0, 255.0);
        initial[i] = static_cast<unsigned char>(std::isnan(scaled) ? 0.0 : scaled + 0.5);
    }
    // The captures nest: the shared begin action first, then the three components, with the
    // components ended before the shared end action. Values the callback writes during Show
    // therefore fall inside one gesture.
    if (m_context.beginCapture)
        m_context.beginCapture->Execute();
    for (int i = 0; i < 3; ++i)
        components[i]->BeginCapture();
    // The dialog itself reports the first colour again on a cancel.
    GUI::Dialogs::CColorDialog dialog;
    dialog.SetInitialColor(initial);
    dialog.Show(m_context.widget ? m_context.widget->GetHandle() : kNoOwner, m_callback);
    // The callback's model code may have unlinked this action meanwhile.
    for (int i = 0; i < 3; ++i)
        if (components[i])
            components[i]->EndCapture();
    if (m_context.endCapture)
        m_context.endCapture->Execute();
    m_open = false;
}

// File open and save.

CLaunchFileDialogAction::CLaunchFileDialogAction(const char* filePathStringId,
                                                 const char* fileTypes)
    : m_filePathStringId(filePathStringId)
    , m_fileTypes(fileTypes ? fileTypes : "*") {}

// The factory calls this right after construction, before Link needs the ids. "open_bundles"
// counts as on unless the attribute is false. The order of the root folders matters, because the
// root index parameter refers to positions in this list.
void CLaunchFileDialogAction::ReadAttributes(const Containers::IConstNamedAttributes& attributes) {
    m_openBundles = !attributes.IsAttributeFalse("open_bundles");
    m_fileNameStringId = attributes.GetAttribute("file_name_string_id");
    m_title = attributes.GetAttribute("title");
    m_resultParamId = attributes.GetAttribute("result_param_id");
    m_rootIndexParamId = attributes.GetAttribute("root_path_index_param_id");
    m_defaultPath = NormalizeActionPath(attributes.GetAttribute("default_path"));
    m_rootFolders = ReadRootFolders(attributes.GetAttribute("root_path"));
}

bool CLaunchFileDialogAction::Link(IAppModelConnect& model) {
    Core::IMessageLog* log = GetMessageLog();
    bool linked = true;
    // An empty id is a valid choice: the pointer becomes null and the link still succeeds. Only an
    // id that was given but not found makes Link fail, and the remaining ids are looked up even
    // then.
    auto findString = [&](const Core::CCharString& id, DataModel::ICaptureString*& string) {
        string = id.IsEmpty()
                     ? nullptr
                     : model.GetTypedObject<DataModel::ICaptureString>(id, log, "writable string");
        linked = linked && (id.IsEmpty() || string);
    };
    auto findParam = [&](const Core::CCharString& id, DataModel::ICaptureParam*& parameter) {
        parameter =
            id.IsEmpty()
                ? nullptr
                : model.GetTypedObject<DataModel::ICaptureParam>(id, log, "writable parameter");
        linked = linked && (id.IsEmpty() || parameter);
    };
    findString(m_filePathStringId, m_filePathString);
    findString(m_fileNameStringId, m_fileNameString);
    findParam(m_resultParamId, m_resultParam);
    findParam(m_rootIndexParamId, m_rootIndexParam);
    return linked;
}

void CLaunchFileDialogAction::Unlink() {
    m_filePathString = nullptr;
    m_fileNameString = nullptr;
    m_resultParam = nullptr;
    m_rootIndexParam = nullptr;
}

void CLaunchFileDialogAction::Execute() {
    const std::unique_ptr<GUI::Dialogs::CFileDialog> dialog(MakeDialog());
    // Prepare must come before SetFileMustExist: the open variant sets that flag inside Prepare,
    // and the next line passes it to the dialog.
    Prepare(*dialog);
    dialog->SetFileMustExist(m_fileMustExist);
    const int preferred = GetRootIndex(m_rootIndexParam, &m_rootFolders);
    const Core::CCharString nameText(m_fileNameString ? m_fileNameString->GetValue() : "");
    if (m_filePathString) {
        Core::CCharString path = NormalizeActionPath(m_filePathString->GetValue());
        bool found = false;
        // Tests the folder that contains the file, not the file itself, so a stored path whose
        // file does not exist yet can still be offered.
        auto folderExists = [](const char* candidate) {
            return System::IsFolder(Owned(System::CPath(candidate).GetFolder()).get());
        };
        if (!path.IsEmpty()) {
            if (System::CPath(path).IsAbsolute()) {
                found = folderExists(path);
            } else {
                // The preferred root is tried first, then the list in order. With three folders
                // and preferred 2 the order is 2, 0, 1, 2; the repeat only tests again a folder
                // that has already failed. The first root under which the file's folder exists
                // wins.
                std::vector<int> order;
                if (preferred >= 0)
                    order.push_back(preferred);
                for (int i = 0; i < static_cast<int>(m_rootFolders.size()); ++i)
                    order.push_back(i);
                for (int index : order) {
                    System::CPath candidate(m_rootFolders[static_cast<std::size_t>(index)]);
                    candidate.Append(path);
                    if (folderExists(candidate.GetString())) {
                        path = candidate.GetString();
                        found = true;
                        break;
                    }
                }
            }
            if (found)
                dialog->SetFileName(path);
        }
        if (!found) {
            // Reached when the stored path is empty or its folder was not found. The default path
            // takes precedence; only without one is a root folder used.
            Core::CCharString initial(m_defaultPath);
            if (initial.IsEmpty() && !System::IsEmpty(m_rootFolders))
                initial = System::GetFolderFromList(m_rootFolders, preferred);
            if (!initial.IsEmpty()) {
                // The folder is created before the dialog is shown, so it remains even when the
                // user cancels.
                System::CreateFolderRecursive(initial);
                dialog->SetInitialDirectory(initial);
                // Only a save dialog gets a suggested name here. It keeps the last part of the
                // stored path and drops its folders: "Bank/Lead.abc" with the initial folder
                // "D:/Sets" is offered as "D:/Sets/Lead.abc". The name string stands in when
                // GetFileName returns null.
                if (IsSave() && (!path.IsEmpty() || !nameText.IsEmpty())) {
                    const auto last = Owned(System::CPath(path).GetFileName());
                    System::CPath file(initial);
                    file.Append(last ? last.get() : static_cast<const char*>(nameText));
                    dialog->SetFileName(file.GetString());
                }
            }
        }
    }
    dialog->AddFileType(m_fileTypes, m_fileTypes);
    dialog->SetTitle(m_title);
    char* chosen = nullptr;
    const bool confirmed = dialog->Show(kNoOwner, chosen);
    const auto path = Owned(chosen);
    if (confirmed && path) {
        if (m_filePathString || m_rootIndexParam) {
            // Starts as the full path and is changed in place by MakeRelativeToFolders. The index
            // is written before the path, so model code that reacts to the new path can already
            // read the root belonging to it.
            Core::CCharString relative(path.get());
            const int index = System::MakeRelativeToFolders(m_rootFolders, relative);
            SetParamBracketed(m_rootIndexParam, index);
            SetStringBracketed(m_filePathString, relative);
        }
        if (m_fileNameString)
            m_fileNameString->SetValue(
                Owned(System::CPath(path.get()).GetFileNameWithoutExtension()).get());
    }
    // Written last, and on a cancel too: 1 for confirmed, 0 otherwise. Model code that reacts to
    // the result finds the path and name already updated.
    SetParamBracketed(m_resultParam, confirmed ? 1 : 0);
}

void CLaunchFileOpenDialogAction::Prepare(GUI::Dialogs::CFileDialog&) {
    SetFileMustExist(true);
}

// The caller owns the returned dialog; Execute puts it into a unique_ptr at once.
GUI::Dialogs::CFileDialog* CLaunchFileOpenDialogAction::MakeDialog() const {
    return new GUI::Dialogs::CFileOpenDialog();
}

bool CLaunchFileSaveDialogAction::Link(IAppModelConnect& model) {
    // Derived before the base class links, so the extension is there for Prepare even if an id is
    // not found.
    m_defaultExtension = GetDefaultExtension(GetFileTypes());
    return CLaunchFileDialogAction::Link(model);
}

void CLaunchFileSaveDialogAction::Prepare(GUI::Dialogs::CFileDialog& dialog) {
    if (!m_defaultExtension.IsEmpty())
        dialog.SetDefaultExtension(m_defaultExtension);
}

GUI::Dialogs::CFileDialog* CLaunchFileSaveDialogAction::MakeDialog() const {
    return new GUI::Dialogs::CFileSaveDialog();
}

// Folder select.

CLaunchFolderSelectDialogAction::CLaunchFolderSelectDialogAction(const char* filePathStringId,
                                                                 const char* rootFolders)
    : m_rootFolders(ReadRootFolders(rootFolders))
    , m_filePathStringId(filePathStringId) {}

bool CLaunchFolderSelectDialogAction::Link(IAppModelConnect& model) {
    m_filePathString = nullptr;
    // Without an id the action still links; Execute then shows the dialog and drops the choice.
    if (m_filePathStringId.IsEmpty())
        return true;
    m_filePathString = model.GetTypedObject<DataModel::ICaptureString>(
        m_filePathStringId, GetMessageLog(), "writable string");
    return m_filePathString != nullptr;
}

void CLaunchFolderSelectDialogAction::Execute() {
    GUI::Dialogs::CFolderSelectDialog dialog;
    if (m_filePathString) {
        Core::CCharString folder = NormalizeActionPath(m_filePathString->GetValue());
        // Turns the stored relative folder into one the dialog can start in; -1 means no preferred
        // root, as this action has no index parameter. For the same reason the index returned by
        // MakeRelativeToFolders below is ignored.
        System::ResolveInFolders(m_rootFolders, folder, true, -1);
        dialog.SetInitialFolder(folder);
    }
    char* chosen = nullptr;
    // A cancel leaves the string untouched, without an empty capture gesture.
    if (!dialog.Show(kNoOwner, chosen))
        return;
    const auto path = Owned(chosen);
    if (m_filePathString && path) {
        Core::CCharString relative(path.get());
        System::MakeRelativeToFolders(m_rootFolders, relative);
        SetStringBracketed(m_filePathString, relative);
    }
}

// Message box.

CShowMessageBoxAction::CShowMessageBoxAction(const Containers::IConstNamedAttributes& attributes)
    : m_resultParamId(attributes.GetAttribute("result_param_id"))
    , m_title(attributes.GetAttribute("title"))
    , m_message(attributes.GetAttribute("message")) {
    const char* style = attributes.GetAttribute("style");
    static constexpr std::pair<const char*, int> kStyles[] = {
        {"none", 0}, {"info", 1}, {"error", 2}, {"warning", 3}};
    // A missing or unknown style matches no entry and leaves m_style at its initial value.
    for (const auto& [name, code] : kStyles)
        if (style && std::strcmp(style, name) == 0)
            m_style = code;
    m_timeout = attributes.GetIntAttribute("timeout", -1);
    for (int i = 0; i < 4; ++i) {
        const std::string button = "button" + std::to_string(i);
        const char* label = attributes.GetAttribute(button.c_str());
        // Labels count only while they follow on without a gap: with "button0" and "button2" but
        // no "button1", the box has one button. Action ids are read for all four, but Link
        // resolves only those of counted buttons.
        if (label && m_buttonCount == i) {
            m_labels[i] = label;
            ++m_buttonCount;
        }
        m_actionIds[i] = attributes.GetAttribute((button + "_action_id").c_str());
    }
    const char* close = attributes.GetAttribute("close_button");
    // Accepts exactly "button0" to "button3"; "button12" fails on the terminator test. The
    // comparison runs left to right, so no character beyond the end of a shorter text is read.
    if (close && std::strncmp(close, "button", 6) == 0 && close[6] >= '0' && close[6] <= '3' &&
        close[7] == '\0')
        m_closeButton = close[6] - '0';
}

bool CShowMessageBoxAction::Link(IAppModelConnect& model) {
    // Clears what an earlier link left behind, because buttons without an action id are skipped
    // below and would otherwise keep their old pointer.
    Unlink();
    bool linked = true;
    for (int i = 0; i < m_buttonCount; ++i) {
        if (m_actionIds[i].IsEmpty())
            continue;
        m_actions[i] =
            model.GetTypedObject<IConstAction>(m_actionIds[i], GetMessageLog(), "action");
        linked = linked && m_actions[i];
    }
    if (!m_resultParamId.IsEmpty()) {
        m_resultParam = model.GetTypedObject<DataModel::ICaptureParam>(
            m_resultParamId, GetMessageLog(), "writable parameter");
        linked = linked && m_resultParam;
    }
    return linked;
}

void CShowMessageBoxAction::Unlink() {
    for (auto*& action : m_actions)
        action = nullptr;
    m_resultParam = nullptr;
}

void CShowMessageBoxAction::Execute() {
    GUI::MessageBoxRequest request;
    request.text = m_message;
    request.caption = m_title;
    request.icon = m_style;
    // A missing timeout reads as -1 and is passed on as 0, like any other value that is not
    // positive.
    request.autoCloseSeconds = m_timeout > 0 ? m_timeout : 0;
    request.labelCount = m_buttonCount;
    for (int i = 0; i < m_buttonCount; ++i)
        request.labels[i] = m_labels[i];
    int index = GUI::ShowMessageBox(request);
    // A result that is no button index is replaced by the configured close button, so closing the
    // box can act like pressing that button.
    if (index < 0 || index > 3)
        index = m_closeButton;
    // The index is stored before the action runs, so the action can read which button led to it.
    // The range is tested again because m_closeButton need not name a button.
    SetParamBracketed(m_resultParam, index);
    if (index >= 0 && index < 4 && m_actions[index])
        m_actions[index]->Execute();
}

// Open URL.

COpenURLAction::COpenURLAction(const Containers::IConstNamedAttributes& attributes)
    : m_url(attributes.GetAttribute("url"))
    , m_application(attributes.GetAttribute("application"))
    , m_urlStringId(attributes.GetAttribute("url_string_id"))
    , m_applicationStringId(attributes.GetAttribute("application_string_id"))
    , m_rootIndexParamId(attributes.GetAttribute("root_path_index_param_id"))
    , m_rootFolders(ReadRootFolders(attributes.GetAttribute("root_path"))) {}

// Succeeds even when an object is not found: the texts from the attributes then remain the target,
// and a missing index parameter means no preferred root.
bool COpenURLAction::Link(IAppModelConnect& model) {
    Core::IMessageLog* log = GetMessageLog();
    m_urlString =
        m_urlStringId.IsEmpty()
            ? nullptr
            : model.GetTypedObject<DataModel::IConstCaptureString>(m_urlStringId, log, "string");
    m_applicationString = m_applicationStringId.IsEmpty()
                              ? nullptr
                              : model.GetTypedObject<DataModel::IConstCaptureString>(
                                    m_applicationStringId, log, "string");
    m_rootIndexParam = m_rootIndexParamId.IsEmpty()
                           ? nullptr
                           : model.GetTypedObject<DataModel::IConstCaptureParam>(m_rootIndexParamId,
                                                                                 log, "parameter");
    return true;
}

void COpenURLAction::Unlink() {
    m_urlString = nullptr;
    m_applicationString = nullptr;
    m_rootIndexParam = nullptr;
}

void COpenURLAction::GetTarget(Core::CCharString& url, Core::CCharString& application) {
    // A linked string replaces the attribute's text in the member itself, so the last value read
    // stays in use after Unlink.
    if (m_urlString)
        m_url = m_urlString->GetValue();
    if (m_applicationString)
        m_application = m_applicationString->GetValue();
    url = m_url;
    application = NormalizeActionPath(m_application);
    // The url is normalised as a path only when there are root folders to resolve it in. Without
    // them it passes through unchanged, which keeps a web address intact. The application is a
    // path in either case.
    if (!url.IsEmpty() && !System::IsEmpty(m_rootFolders)) {
        url = NormalizeActionPath(url);
        System::ResolveInFolders(m_rootFolders, url, true, GetRootIndex(m_rootIndexParam));
    }
}

void COpenURLAction::Execute() {
    Core::CCharString url;
    Core::CCharString application;
    GetTarget(url, application);
    // Either part is enough: an application without a url is still opened.
    if (url.IsEmpty() && application.IsEmpty())
        return;
    // One argument, no shell: the target is never split or interpreted.
    System::ShellOpen(url, application.IsEmpty() ? nullptr : static_cast<const char*>(application));
}

// Factories.

ICustomAction*
CLaunchColorDialogActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes) {
    return new CLaunchColorDialogAction(attributes.GetAttribute("color_id"));
}

ICustomAction*
CLaunchFileDialogActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes) {
    // The derived factory decides between open and save; the remaining attributes are read here,
    // so both kinds treat them alike. A missing "file_types" becomes "*" in the constructor.
    CLaunchFileDialogAction* action = CreateDialogAction(
        attributes.GetAttribute("file_path_string_id"), attributes.GetAttribute("file_types"));
    action->ReadAttributes(attributes);
    return action;
}

CLaunchFileDialogAction*
CLaunchFileOpenDialogActionFactory::CreateDialogAction(const char* filePathStringId,
                                                       const char* fileTypes) {
    return new CLaunchFileOpenDialogAction(filePathStringId, fileTypes);
}

CLaunchFileDialogAction*
CLaunchFileSaveDialogActionFactory::CreateDialogAction(const char* filePathStringId,
                                                       const char* fileTypes) {
    return new CLaunchFileSaveDialogAction(filePathStringId, fileTypes);
}

ICustomAction* CLaunchFolderSelectDialogActionFactory::CreateAction(
    const Containers::IConstNamedAttributes& attributes) {
    return new CLaunchFolderSelectDialogAction(attributes.GetAttribute("file_path_string_id"),
                                               attributes.GetAttribute("root_path"));
}

ICustomAction*
CShowMessageBoxActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes) {
    return new CShowMessageBoxAction(attributes);
}

ICustomAction*
COpenURLActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes) {
    return new COpenURLAction(attributes);
}

} // namespace Tovik::AppEngine::GUIActions
