/*
 * Builds the editor's main popup menu afresh at each opening and runs it. OpenMenu only checks
 * that the skin widget exists and posts a job; RunMainMenu, run later as that job, reads the
 * connections table and adds the entries the connected objects and files on disk allow. Skins come
 * from a scan of the factory and user folders, and choosing one runs a command that calls back
 * into the editor. Undo, Redo and the other actions the editor already holds are looked up by item
 * number instead. CreateMainMenuActions must have run before the menu can open.
 */
#include "audio/dsp/FilterProductInfo.h"
#include "audio/plugin/AudioPluginDataPath.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "audio/plugingui/editor/SkinFolder.h"
#include "core/ScopedLock.h"
#include "core/files/Files.h"
#include "datamodel/info/Action.h"
#include "gui/menus/Menu.h"
#include "gui/windows/WindowGeometry.h"

#include <cstring>
#include <memory>
#include <utility>

namespace Tovik::Audio::Plugin {

namespace {

// The product whose menu offers "Check for Updates": the maker's own.
constexpr const char* kMainMenuMakerVendor = "Orvalis Audio";

// A skin item's command: the editor selects the skin's file.
class CSelectSkinCommand : public Core::ICommand {
public:
    CSelectSkinCommand(CAudioPluginSkinGUI& editor, const char* path)
        : m_editor(editor)
        , m_path(path) {}
    void Execute() override { m_editor.SelectSkinFile(m_path); }

private:
    CAudioPluginSkinGUI& m_editor;
    // Held by the command as a string: the folder tree the path is read from is a local of
    // AddSkinSubMenu, gone before the menu is shown.
    Core::CCharString m_path;
};

// A local action of the menu over one of the editor's commands, owned by the menu.
DataModel::Objects::CAction* NewMainMenuAction(CAudioPluginSkinGUI& editor, const char* caption,
                                               void (CAudioPluginSkinGUI::*run)(),
                                               bool enabled = true) {
    auto action = std::make_unique<DataModel::Objects::CAction>(
        new Core::TCommand<CAudioPluginSkinGUI>(&editor, run));
    action->GetActionInfo().SetName(caption);
    action->SetEnabled(enabled);
    // The caller takes over a bare pointer and must pass it straight to AddItem. Until here the
    // unique_ptr frees the action if naming or enabling it throws.
    return action.release();
}

} // namespace

// Both actions are tied to this widget's thread invoker and skin interface, so they have to be
// made from the widget that will run them. RunMainMenu dereferences m_aboutAction without a null
// test, unlike Undo and Redo.
void CAudioPluginSkinGUI::CreateMainMenuActions(AppEngine::CGUISkinWidget& widget) {
    m_openMenuAction = std::make_unique<CPresetAsyncAction>(&widget.GetThreadInvoker(), this,
                                                            &CAudioPluginSkinGUI::OpenMenu, nullptr,
                                                            nullptr, widget.GetSkinUI());
    m_aboutAction = std::make_unique<CPresetAsyncAction>(&widget.GetThreadInvoker(), this,
                                                         &CAudioPluginSkinGUI::DisplayAbout,
                                                         nullptr, nullptr, widget.GetSkinUI());
    m_aboutAction->GetEditableInfo().SetName("About");
}

void CAudioPluginSkinGUI::OpenMenu() {
    // The lock covers the widget test and the posting, not the menu, whose message loop would
    // otherwise run with the lock held.
    System::CScopedLock lock(m_lock);
    if (m_skinWidget && m_skinWidget->IsCreated())
        PostEditorJob(&CAudioPluginSkinGUI::RunMainMenu);
}

// Lists subfolders first, each as a submenu filled by recursion, then the folder's own files. The
// result counts skin files in the whole tree and not submenus: two files beside a subfolder of
// three give 5, while a tree of empty subfolders gives 0 though its submenus are added.
int CAudioPluginSkinGUI::AddSkinsToMenu(GUI::IMenu& menu,
                                        const Containers::IFolder<Containers::SkinFile>& folder) {
    int added = 0;
    for (int i = 0; i < folder.GetFolderCount(); ++i) {
        const Containers::IFolder<Containers::SkinFile>& sub = folder.GetFolder(i);
        auto subMenu = std::make_unique<GUI::CMenu>(sub.GetName());
        added += AddSkinsToMenu(*subMenu, sub);
        menu.AddSubMenu(subMenu.release(), true);
    }
    const Containers::IConstVector<Containers::SkinFile>& files = folder.GetFiles();
    for (int i = 0; i < files.GetCount(); ++i) {
        const Containers::SkinFile& file = *files.GetItem(i);
        auto action =
            std::make_unique<DataModel::Objects::CAction>(new CSelectSkinCommand(*this, file.path));
        action->GetActionInfo().SetName(file.title);
        menu.AddItem(action.release(), true, nullptr);
        ++added;
    }
    return added;
}

void CAudioPluginSkinGUI::AddPresetsSubMenu(GUI::IMenu& menu) {
    auto presets = std::make_unique<GUI::CMenu>("Presets");
    // Filled while the unique_ptr still owns it, so an exception here frees the half-built
    // submenu.
    BuildPresetsMenu(*presets);
    menu.AddSubMenu(presets.release(), true);
    menu.AddSeparator();
}

void CAudioPluginSkinGUI::AddSkinSubMenu(GUI::IMenu& menu) {
    const PluginGUITable table = GetConnectionsTable();
    auto skins = std::make_unique<GUI::CMenu>("Preset Skin");
    // Without data paths the skin lists are left out, but the fixed items below are still added.
    if (const IAudioPluginDataPath* paths = table.dataPaths) {
        SkinFolder factory;
        SkinFolder user;
        const int found = ScanSkinFolder(paths->GetFactorySkinsFolder(), factory, false) +
                          ScanSkinFolder(paths->GetUserSkinsFolder(), user, true);
        // The sum of both scans decides: when neither folder holds a skin, no submenus for empty
        // folders appear.
        if (found > 0) {
            // The separator depends on the count for this list alone: with no factory skins and
            // three user skins, just the user list is followed by one.
            if (AddSkinsToMenu(*skins, factory) > 0)
                skins->AddSeparator();
            if (AddSkinsToMenu(*skins, user) > 0)
                skins->AddSeparator();
        }
    }
    // Following the global skin, there is nothing to switch to or to store as the global skin.
    const bool ownSkin = !IsUsingGlobalSkin();
    const int useGlobal = skins->AddItem(
        NewMainMenuAction(*this, "Use Global Skin", &CAudioPluginSkinGUI::UseGlobalSkin, ownSkin),
        true, nullptr);
    // While the global skin is followed, ownSkin is false: this item is checked and disabled, and
    // so is the save item disabled, but "Load..." stays enabled through the default argument.
    skins->SetItemChecked(useGlobal, !ownSkin);
    skins->AddItem(NewMainMenuAction(*this, "Load...", &CAudioPluginSkinGUI::LoadSkinFromDialog),
                   true, nullptr);
    skins->AddSeparator();
    skins->AddItem(NewMainMenuAction(*this, "Save As Global Skin",
                                     &CAudioPluginSkinGUI::SaveAsGlobalSkin, ownSkin),
                   true, nullptr);
    menu.AddSubMenu(skins.release(), true);
    menu.AddSeparator();
}

void CAudioPluginSkinGUI::RunMainMenu() {
    // Tested again because the window may have gone between the posting in OpenMenu and this run.
    if (!HasWindowOnThisThread())
        return;
    // A reload that comes due while the menu is open waits for it. The menu runs as a message of
    // the skin widget: a skin chosen in it is loaded after that message has ended, as the window
    // thread's own work (a skin command defers itself until then).
    CCommandScope scope(*this);
    // Held by value, so the tests below all read one set of connections.
    const PluginGUITable table = GetConnectionsTable();
    GUI::CPopupMenu menu;
    // Each of the two submenu helpers adds its own trailing separator, so a skipped submenu leaves
    // no stray line at the top.
    if (table.presetsManager != nullptr)
        AddPresetsSubMenu(menu);
    if (table.guiSettings.editorOption1)
        AddSkinSubMenu(menu);
    // The menu's own copies of the editor's actions: a reconnect while the menu is open replaces
    // Undo and Redo, and the editor may go with every action it has.
    enum EItem {
        kUndo,
        kRedo,
        kPresetSettings,
        kGlobalSettings,
        kManual,
        kWebsite,
        kLegal,
        kAbout
    };
    // Captures nothing and takes the editor as an argument, so it keeps no pointer to the editor
    // or to an action that a reconnect may replace. The result is null for Undo or Redo when the
    // editor has none.
    const ActionFinder find = [](CAudioPluginSkinGUI& editor,
                                 int item) -> DataModel::Objects::IConstAction* {
        switch (item) {
        case kUndo:
            return editor.m_undoAction.get();
        case kRedo:
            return editor.m_redoAction.get();
        case kPresetSettings:
            return &editor.m_presetSettingsAction;
        case kGlobalSettings:
            return &editor.m_globalSettingsAction;
        case kManual:
            return &editor.m_manualAction;
        case kWebsite:
            return &editor.m_websiteAction;
        case kLegal:
            return &editor.m_legalAction;
        default:
            return editor.m_aboutAction.get();
        }
    };
    // Dereferences what the finder returns, hence the null tests before Undo and Redo are added.
    // The settings, manual, website and legal actions are direct members, whose addresses cannot
    // be null.
    const auto add = [&](int item) {
        AddActionItem(menu, *find(*this, item), find, item);
    };
    if (m_undoAction)
        add(kUndo);
    if (m_redoAction)
        add(kRedo);
    menu.AddSeparator();
    add(kPresetSettings);
    add(kGlobalSettings);
    menu.AddSeparator();
    const IAudioPluginDataPath* paths = table.dataPaths;
    // The file is looked for at each opening, so a manual that is not installed gives no dead
    // entry.
    if (paths != nullptr && System::FileExists(paths->GetManualFilePath()))
        add(kManual);
    // An exact, case-sensitive match of the vendor. The separator belongs to this entry, so other
    // products get neither.
    if (table.productInfo != nullptr &&
        std::strcmp(table.productInfo->GetVendor(), kMainMenuMakerVendor) == 0) {
        add(kWebsite);
        menu.AddSeparator();
    }
    if (paths != nullptr && System::IsFolder(paths->GetLegalFolder()))
        add(kLegal);
    add(kAbout);
    // Kept last: the editor may be gone by the time tracking returns, so no statement after it may
    // use a member.
    menu.TrackAt(m_skinWidget->GetHandle(), GUI::GetMouseScreenPosition());
}

} // namespace Tovik::Audio::Plugin
