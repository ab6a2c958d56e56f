#pragma once

#include "appengine/skin/actions/CustomAction.h"
#include "core/CharString.h"
#include "core/files/FolderPaths.h"
#include "datamodel/capture/Forward.h"
#include "gui/dialogs/FolderColorDialogs.h"

namespace Tovik::DataModel::Objects {
class IConstAction;
} // namespace Tovik::DataModel::Objects

namespace Tovik::GUI {
class IWidget;
} // namespace Tovik::GUI

namespace Tovik::GUI::Dialogs {
class CFileDialog;
} // namespace Tovik::GUI::Dialogs

// The actions that ask the user through a modal system dialog (colour, file, folder, message
// box) and write the answer into model objects, and the one that opens a URL or document with
// the desktop's program. Each completes within Execute; linked objects are borrowed from the
// model. The model's (window) thread only.
namespace Tovik::AppEngine::GUIActions {

// "DisplayColorDialog": edits the parameters "<color_id>.r", ".g" and ".b" (0..1) live while
// the dialog is open; a cancel puts the first colour back. The dialog belongs to the window of
// the skin's host widget ("tovikUI.widget") when the model has one.
class CLaunchColorDialogAction : public CBaseCustomAction {
public:
    explicit CLaunchColorDialogAction(const char* colorId);

    bool Link(IAppModelConnect& model) override;
    void Unlink() override;
    void Execute() override;

private:
    class CColorCallback : public GUI::Dialogs::IColorDialogCallback {
    public:
        void OnColorSelected(const unsigned char rgb[3]) override;
        DataModel::ICaptureParam* components[3] = {};
    };
    // The widget hosting the skin (the dialog's owner) and the model's gesture actions.
    struct CGUIContext {
        GUI::IWidget* widget = nullptr;
        DataModel::Objects::IConstAction* beginCapture = nullptr;
        DataModel::Objects::IConstAction* endCapture = nullptr;
    };

    CColorCallback m_callback;
    Core::CCharString m_colorId;
    CGUIContext m_context;
    bool m_open = false;
};

// The open and save dialogs: an initial file or folder from the linked path string and the
// root folders, then the chosen path (relative to the root folder holding it), its folder index,
// its name without extension and a result flag written back.
class CLaunchFileDialogAction : public CBaseCustomAction {
public:
    CLaunchFileDialogAction(const char* filePathStringId, const char* fileTypes);
    void ReadAttributes(const Containers::IConstNamedAttributes& attributes);

    bool Link(IAppModelConnect& model) override;
    void Unlink() override;
    void Execute() override;

protected:
    virtual void Prepare(GUI::Dialogs::CFileDialog& dialog) = 0;
    virtual bool IsSave() const = 0;
    virtual GUI::Dialogs::CFileDialog* MakeDialog() const = 0;
    const Core::CCharString& GetFileTypes() const { return m_fileTypes; }
    void SetFileMustExist(bool mustExist) { m_fileMustExist = mustExist; }
    bool GetFileMustExist() const { return m_fileMustExist; }

private:
    bool m_openBundles = true;
    Core::CCharString m_title;
    System::FolderList m_rootFolders;
    Core::CCharString m_defaultPath;
    Core::CCharString m_fileNameStringId;
    Core::CCharString m_resultParamId;
    Core::CCharString m_rootIndexParamId;
    DataModel::ICaptureString* m_filePathString = nullptr;
    DataModel::ICaptureString* m_fileNameString = nullptr;
    DataModel::ICaptureParam* m_resultParam = nullptr;
    DataModel::ICaptureParam* m_rootIndexParam = nullptr;
    Core::CCharString m_filePathStringId;
    Core::CCharString m_fileTypes;
    bool m_fileMustExist = false;
};

class CLaunchFileOpenDialogAction : public CLaunchFileDialogAction {
public:
    using CLaunchFileDialogAction::CLaunchFileDialogAction;

protected:
    void Prepare(GUI::Dialogs::CFileDialog& dialog) override;
    bool IsSave() const override { return false; }
    GUI::Dialogs::CFileDialog* MakeDialog() const override;
};

class CLaunchFileSaveDialogAction : public CLaunchFileDialogAction {
public:
    using CLaunchFileDialogAction::CLaunchFileDialogAction;
    bool Link(IAppModelConnect& model) override;

protected:
    void Prepare(GUI::Dialogs::CFileDialog& dialog) override;
    bool IsSave() const override { return true; }
    GUI::Dialogs::CFileDialog* MakeDialog() const override;

private:
    Core::CCharString m_defaultExtension;
};

// "DisplayFolderSelectDialog": the chosen folder, relative to the root folder holding it.
class CLaunchFolderSelectDialogAction : public CBaseCustomAction {
public:
    CLaunchFolderSelectDialogAction(const char* filePathStringId, const char* rootFolders);

    bool Link(IAppModelConnect& model) override;
    void Unlink() override { m_filePathString = nullptr; }
    void Execute() override;

private:
    System::FolderList m_rootFolders;
    Core::CCharString m_filePathStringId;
    DataModel::ICaptureString* m_filePathString = nullptr;
};

// "DisplayMessageBox": up to four labelled buttons (the consecutive "button0".. labels), an
// optional time-out; the pressed button's index (or "close_button"'s when closed without one)
// goes to the result parameter and runs that button's action.
class CShowMessageBoxAction : public CBaseCustomAction {
public:
    explicit CShowMessageBoxAction(const Containers::IConstNamedAttributes& attributes);

    bool Link(IAppModelConnect& model) override;
    void Unlink() override;
    void Execute() override;

private:
    Core::CCharString m_labels[4];
    int m_buttonCount = 0;
    int m_closeButton = -1;
    int m_style = 1;
    int m_timeout = -1;
    Core::CCharString m_actionIds[4];
    Core::CCharString m_resultParamId;
    DataModel::Objects::IConstAction* m_actions[4] = {};
    DataModel::ICaptureParam* m_resultParam = nullptr;
    Core::CCharString m_title;
    Core::CCharString m_message;
};

// "OpenUrl": opens the URL (or the linked string's) with the desktop's program, or starts the
// application with it as its one argument. With root folders the URL is a file path found below
// them.
class COpenURLAction : public CBaseCustomAction {
public:
    explicit COpenURLAction(const Containers::IConstNamedAttributes& attributes);

    bool Link(IAppModelConnect& model) override;
    void Unlink() override;
    void Execute() override;
    // What Execute opens now: the target and the application ("" for none).
    void GetTarget(Core::CCharString& url, Core::CCharString& application);

private:
    Core::CCharString m_url;
    Core::CCharString m_application;
    Core::CCharString m_urlStringId;
    Core::CCharString m_applicationStringId;
    Core::CCharString m_rootIndexParamId;
    System::FolderList m_rootFolders;
    const DataModel::IConstCaptureString* m_urlString = nullptr;
    const DataModel::IConstCaptureString* m_applicationString = nullptr;
    const DataModel::IConstCaptureParam* m_rootIndexParam = nullptr;
};

// The factories never fail and log nothing.
class CLaunchColorDialogActionFactory : public CBaseCustomActionFactory {
public:
    ICustomActionFactory* Clone() const override { return new CLaunchColorDialogActionFactory(); }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

// Reads the attributes both file dialogs share; the derived factory picks the dialog.
class CLaunchFileDialogActionFactory : public CBaseCustomActionFactory {
public:
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;

protected:
    virtual CLaunchFileDialogAction* CreateDialogAction(const char* filePathStringId,
                                                        const char* fileTypes) = 0;
};

class CLaunchFileOpenDialogActionFactory : public CLaunchFileDialogActionFactory {
public:
    ICustomActionFactory* Clone() const override {
        return new CLaunchFileOpenDialogActionFactory();
    }

protected:
    CLaunchFileDialogAction* CreateDialogAction(const char* filePathStringId,
                                                const char* fileTypes) override;
};

class CLaunchFileSaveDialogActionFactory : public CLaunchFileDialogActionFactory {
public:
    ICustomActionFactory* Clone() const override {
        return new CLaunchFileSaveDialogActionFactory();
    }

protected:
    CLaunchFileDialogAction* CreateDialogAction(const char* filePathStringId,
                                                const char* fileTypes) override;
};

class CLaunchFolderSelectDialogActionFactory : public CBaseCustomActionFactory {
public:
    ICustomActionFactory* Clone() const override {
        return new CLaunchFolderSelectDialogActionFactory();
    }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

class CShowMessageBoxActionFactory : public CBaseCustomActionFactory {
public:
    ICustomActionFactory* Clone() const override { return new CShowMessageBoxActionFactory(); }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

class COpenURLActionFactory : public CBaseCustomActionFactory {
public:
    ICustomActionFactory* Clone() const override { return new COpenURLActionFactory(); }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Tovik::AppEngine::GUIActions
