/*
 * Builds and shows the editor's preset popup menu and carries out the choices made in it.
 * ShowPresetsMenu calls BuildPresetsMenu, which has the presets manager feed the factory and user
 * trees to a reader, then appends the MIDI, navigation and preset file parts. A preset item loads
 * by combined index and name, an action item looks its action up again when it runs, and the MIDI
 * and cycle switches call a setter or toggle of the editor. Captions, check marks and enabled
 * states are fixed while the menu is built, so they are a snapshot, while the toggles read the
 * live state again.
 */
#include "appengine/actions/OpenDirectoryAction.h"
#include "audio/plugin/AudioPluginDefaultSettings.h"
#include "audio/plugin/MIDICCSetting.h"
#include "audio/plugin/MIDIController.h"
#include "audio/plugin/PresetsManager.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "datamodel/info/Action.h"
#include "gui/menus/Menu.h"
#include "gui/windows/WindowGeometry.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace Tovik::Audio::Plugin {

namespace {

// MIDI programs run from 0 to 127: a preset further down its bank has no program number.
constexpr int kPresetsMenuProgramCount = 128;

using PresetsMenuAction = DataModel::Objects::CAction;

// An item that runs its command (owned by its action, the action by the menu).
PresetsMenuAction& AddPresetsMenuCommand(GUI::IMenu& menu, const char* caption,
                                         Core::ICommand* command, int* position = nullptr) {
    // The action takes over the command, so callers pass a fresh object and keep no pointer to it.
    auto* action = new PresetsMenuAction(command, true);
    action->GetActionInfo().SetName(caption);
    // The position counts within this menu and is what SetItemChecked needs, so it must be used on
    // the same menu. The returned action serves for SetEnabled and belongs to the menu.
    const int added = menu.AddItem(action, true, nullptr);
    if (position != nullptr)
        *position = added;
    return *action;
}

// Stands in for an empty list or folder, so that its menu is not blank. AddTextItem runs first and
// gives the position that is then disabled.
void AddPresetsMenuNone(GUI::IMenu& menu) {
    menu.SetItemEnabled(menu.AddTextItem("(None)", nullptr), false);
}

// "%.3d" pads to three digits and prints larger numbers whole.
std::string PresetsMenuBankCaption(int bank, const char* name) {
    // An int prints as at most 11 characters, so with the dash, its spaces and the end mark the
    // prefix takes at most 15 of the 24. The name can have any length and is appended outside the
    // buffer. Bank 2 named Bass gives "002 - Bass".
    char prefix[24];
    std::snprintf(prefix, sizeof(prefix), "%.3d - ", bank);
    return std::string(prefix) + name;
}

std::string PresetsMenuProgramCaption(int bank, int program, const char* name) {
    // Two ints of up to 11 characters, the slash, the dash with its spaces and the end mark need
    // at most 27 of the 40. Bank 2, program 17 named Pad gives "002/017 - Pad".
    char prefix[40];
    std::snprintf(prefix, sizeof(prefix), "%.3d/%.3d - ", bank, program);
    return std::string(prefix) + name;
}

// An item loads its preset by combined index and name, never through the list's object: the
// lists may be rescanned on another thread while the menu is open, and a preset that moved
// meanwhile loads nothing.
class CListedPresetMenuCommand final : public Core::ICommand {
public:
    // The name is copied into a string of the command's own, because the pointer passed in belongs
    // to a preset that a later rescan may remove.
    CListedPresetMenuCommand(CAudioPluginSkinGUI& editor, int index, const char* name)
        : m_editor(editor)
        , m_index(index)
        , m_name(name) {}
    void Execute() override { m_editor.LoadListedPreset(m_index, m_name.c_str()); }

private:
    // A plain reference: the editor has to outlive the menu that owns this command.
    CAudioPluginSkinGUI& m_editor;
    int m_index;
    std::string m_name;
};

// A menu item's command over an action of the editor, found when it runs.
class CEditorActionMenuCommand final : public Core::ICommand {
public:
    // Takes a finder and a key instead of the action itself, so an action replaced while the menu
    // is open is not run through an old pointer.
    CEditorActionMenuCommand(std::weak_ptr<CAudioPluginSkinGUI*> editor,
                             CAudioPluginSkinGUI::ActionFinder find, int key)
        : m_editor(std::move(editor))
        , m_find(find)
        , m_key(key) {}
    void Execute() override {
        // The token is a shared pointer to a pointer to the editor, hence the double dereference
        // below. When the token has gone, the choice does nothing.
        const std::shared_ptr<CAudioPluginSkinGUI*> editor = m_editor.lock();
        if (!editor)
            return;
        // The finder may come back with null if the editor no longer has the action, and then
        // nothing runs.
        if (DataModel::Objects::IConstAction* action = m_find(**editor, m_key))
            action->Execute();
    }

private:
    std::weak_ptr<CAudioPluginSkinGUI*> m_editor;
    CAudioPluginSkinGUI::ActionFinder m_find;
    int m_key;
};

// The preset trees, built while the presets manager holds its lock.
class CPresetsMenuTreeReader final : public IPresetListsReader {
public:
    // The menu and the editor are kept by reference and must outlive the reader. With
    // factoryInline the factory tree goes straight into the menu, otherwise into a submenu named
    // after its folder.
    CPresetsMenuTreeReader(CAudioPluginSkinGUI& editor, GUI::IMenu& menu, bool numbering,
                           bool factoryInline)
        : m_editor(editor)
        , m_menu(menu)
        , m_numbering(numbering)
        , m_factoryInline(factoryInline) {}

    // Lays both lists out on one combined index range: factory presets first, user presets after
    // them. With 10 factory presets, entry 3 of the user list has the combined index 13, and
    // current is compared on that same scale.
    void ReadPresetLists(const IPresets& factory, const CPresetFolder& factoryFolder,
                         const IPresets& user, const CPresetFolder& userFolder,
                         int current) override {
        // Must be set before the first item is added, since AddPresetItems compares each index
        // with it.
        m_current = current;
        // Only the preset counts matter here: when both are 0, a single (None) item replaces the
        // whole tree and even existing user folders are not listed.
        if (factory.GetCount() == 0 && user.GetCount() == 0) {
            AddPresetsMenuNone(m_menu);
            return;
        }
        if (factory.GetCount() > 0) {
            // The whole factory tree is bank 0.
            int program = 0;
            const STree tree{factory, 0};
            if (m_factoryInline) {
                AddFolderItems(m_menu, factoryFolder, tree, 0, program);
            } else {
                // The submenu is filled before it is attached, because only then is it known
                // whether its own entry needs the check mark.
                auto subMenu = std::make_unique<GUI::CMenu>(factoryFolder.GetName());
                const bool holdsCurrent = AddFolderItems(*subMenu, factoryFolder, tree, 0, program);
                m_menu.SetItemChecked(m_menu.AddSubMenu(subMenu.release(), true), holdsCurrent);
            }
        }
        // Each top-level user folder is a bank of its own, the presets in the root the next one.
        const STree tree{user, factory.GetCount()};
        const int folders = userFolder.GetFolderCount();
        // With two top-level folders these are banks 1 and 2, and presets lying loose in the user
        // root form bank 3. The program counter starts again at 0 for each bank.
        for (int folder = 0; folder < folders; ++folder) {
            int program = 0;
            AddSubFolder(m_menu, userFolder.GetFolder(folder), tree, folder + 1, program);
        }
        int program = 0;
        AddPresetItems(m_menu, userFolder, tree, folders + 1, program);
    }

private:
    // Pairs a list with the offset that turns its own indices into combined ones. It only refers
    // to the list, so it must not be kept beyond the read.
    struct STree {
        const IPresets& presets;
        int firstIndex; // the combined index of the list's first preset
    };

    // Sub-folders first, then the folder's own presets, as the tree orders them. True when the
    // current preset is among them.
    bool AddFolderItems(GUI::IMenu& menu, const CPresetFolder& folder, const STree& tree, int bank,
                        int& program) {
        bool holdsCurrent = false;
        // The |= operator does not short-circuit, so every child is built even after the current
        // preset has been found. With || the later folders would be missing from the menu.
        for (int child = 0; child < folder.GetFolderCount(); ++child)
            holdsCurrent |= AddSubFolder(menu, folder.GetFolder(child), tree, bank, program);
        holdsCurrent |= AddPresetItems(menu, folder, tree, bank, program);
        return holdsCurrent;
    }

    // The bank passes down unchanged, so a nested folder shows the number of the bank it lies in.
    // The program counter is shared by reference and runs on across folders: if a sub-folder takes
    // 000 to 004, its parent's own presets go on at 005.
    bool AddSubFolder(GUI::IMenu& menu, const CPresetFolder& folder, const STree& tree, int bank,
                      int& program) {
        const std::string caption = m_numbering ? PresetsMenuBankCaption(bank, folder.GetName())
                                                : std::string(folder.GetName());
        auto subMenu = std::make_unique<GUI::CMenu>(caption.c_str());
        bool holdsCurrent = false;
        // Only this level is tested: a folder that holds nothing but empty sub-folders is still
        // walked, and each of those gets its own (None).
        if (folder.GetFolderCount() == 0 && folder.GetItemCount() == 0)
            AddPresetsMenuNone(*subMenu);
        else
            holdsCurrent = AddFolderItems(*subMenu, folder, tree, bank, program);
        // A folder is checked when the current preset lies anywhere below it, so the check marks
        // trace the path down to that preset.
        menu.SetItemChecked(menu.AddSubMenu(subMenu.release(), true), holdsCurrent);
        return holdsCurrent;
    }

    bool AddPresetItems(GUI::IMenu& menu, const CPresetFolder& folder, const STree& tree, int bank,
                        int& program) {
        bool holdsCurrent = false;
        for (int item = 0; item < folder.GetItemCount(); ++item) {
            const int listIndex = folder.GetItem(item);
            // An index outside the list is skipped before the counter moves, so it leaves no gap
            // in the program numbers.
            if (listIndex < 0 || listIndex >= tree.presets.GetCount())
                continue;
            const IPreset* preset = tree.presets.GetItem(listIndex);
            const char* name = preset->GetName();
            // Program 127 still gets its number, and from 128 on the caption is the bare name.
            // Such a preset can still be chosen, because its command uses the combined index and
            // not the program.
            const std::string caption = m_numbering && program < kPresetsMenuProgramCount
                                            ? PresetsMenuProgramCaption(bank, program, name)
                                            : std::string(name);
            ++program;
            const int index = tree.firstIndex + listIndex;
            int position = 0;
            AddPresetsMenuCommand(menu, caption.c_str(),
                                  new CListedPresetMenuCommand(m_editor, index, name), &position);
            const bool isCurrent = index == m_current;
            menu.SetItemChecked(position, isCurrent);
            holdsCurrent |= isCurrent;
        }
        return holdsCurrent;
    }

    CAudioPluginSkinGUI& m_editor;
    GUI::IMenu& m_menu;
    bool m_numbering;
    bool m_factoryInline;
    // Combined indices start at 0, so -1 matches no item and leaves the whole tree unchecked.
    int m_current = -1;
};

} // namespace

// Copies the name and the enabled state from the shown action now, but gives the command only the
// finder and the key. The returned position lets the caller set a check mark.
int CAudioPluginSkinGUI::AddActionItem(GUI::IMenu& menu,
                                       const DataModel::Objects::IConstAction& shown,
                                       ActionFinder find, int key) {
    int position = 0;
    AddPresetsMenuCommand(menu, shown.GetInfo().GetName(),
                          new CEditorActionMenuCommand(m_token, find, key), &position)
        .SetEnabled(shown.IsEnabled());
    return position;
}

// Wraps ShowPresetsMenu in an asynchronous action that works through the widget's thread invoker.
// A second call replaces the earlier action.
void CAudioPluginSkinGUI::CreatePresetsMenuAction(AppEngine::CGUISkinWidget& widget) {
    m_presetsMenuAction = std::make_unique<CPresetAsyncAction>(
        &widget.GetThreadInvoker(), this, &CAudioPluginSkinGUI::ShowPresetsMenu, nullptr, nullptr,
        widget.GetSkinUI());
    m_presetsMenuAction->GetEditableInfo().SetName("Presets");
}

void CAudioPluginSkinGUI::ShowPresetsMenu() {
    // Declared before the menu so that it ends after it: locals are destroyed in reverse order,
    // and the commands that refer to the editor are gone by then.
    const CCommandScope scope(*this);
    GUI::CPopupMenu menu;
    BuildPresetsMenu(menu);
    menu.TrackAt(GetWindowHandle(), GUI::GetMouseScreenPosition());
}

void CAudioPluginSkinGUI::BuildPresetsMenu(GUI::IMenu& menu) {
    const PluginGUITable& table = m_connections.GetTable();
    if (IPresetsManager* manager = table.presetsManager) {
        // A channel of -1 means disabled and leaves bare names in the tree. All channels (0) or a
        // single one (1 to 16) puts bank and program numbers into the captions.
        const bool numbering = table.midiProgramChangeChannel != nullptr &&
                               table.midiProgramChangeChannel->GetValue() >= 0;
        // Has to come before the read, or the tree would show the user presets as they were before
        // the reload.
        manager->ReloadUserPresets();
        CPresetsMenuTreeReader reader(*this, menu, numbering,
                                      table.guiSettings.defaultPresetMode != 0);
        manager->ReadPresetLists(reader);
    }
    menu.AddSeparator();
    // The two helpers set this flag and never clear it, so one separator follows whether one or
    // both added a submenu, and none follows if neither did.
    bool added = false;
    AddProgramChangeMenu(menu, added);
    AddNavigationMenu(menu, added);
    if (added)
        menu.AddSeparator();
    if (table.pluginState != nullptr)
        AddPresetFileItems(menu);
}

void CAudioPluginSkinGUI::AddProgramChangeMenu(GUI::IMenu& menu, bool& added) {
    const PluginGUITable& table = m_connections.GetTable();
    if (table.midiProgramChangeChannel == nullptr)
        return;
    // Read once, so that the checked channel and the state of the switches below agree with each
    // other.
    const int channel = table.midiProgramChangeChannel->GetValue();
    using ChannelCommand = Core::TArgCommandWrapper<Core::TArgCommand<CAudioPluginSkinGUI, int>>;
    auto subMenu = std::make_unique<GUI::CMenu>("MIDI Program Change");
    // The loop value itself goes to SetProgramChangeChannel: -1 is disabled, 0 all channels, 1 to
    // 16 a single one. The setter rejects values outside this range, so the two limits must change
    // together.
    for (int item = -1; item <= 16; ++item) {
        char caption[24] = "Disabled";
        if (item == 0)
            std::snprintf(caption, sizeof(caption), "All Channels");
        else if (item > 0)
            std::snprintf(caption, sizeof(caption), "Channel %d", item);
        int position = 0;
        AddPresetsMenuCommand(
            *subMenu, caption,
            new ChannelCommand(this, &CAudioPluginSkinGUI::SetProgramChangeChannel, item),
            &position);
        subMenu->SetItemChecked(position, item == channel);
    }
    if (IMIDIController* controller = table.midiController) {
        subMenu->AddSeparator();
        // Both switches share the loop below. The on state is read here for the check mark, while
        // the toggle asks the controller again when it runs.
        const struct {
            const char* caption;
            void (CAudioPluginSkinGUI::*toggle)();
            bool on;
        } switches[] = {
            {"Send Bank Select Events", &CAudioPluginSkinGUI::ToggleSendBankSelectEvents,
             controller->IsMIDIOutForBankSelectEnabled()},
            {"Send Program Change Events", &CAudioPluginSkinGUI::ToggleSendProgramChangeEvents,
             controller->IsMIDIOutForProgramChangeEnabled()},
        };
        for (const auto& item : switches) {
            int position = 0;
            AddPresetsMenuCommand(*subMenu, item.caption,
                                  new Core::TCommand<CAudioPluginSkinGUI>(this, item.toggle),
                                  &position)
                .SetEnabled(channel >= 0);
            // While the channel is -1 both switches are disabled and unchecked, even if the
            // controller has them on. Its stored state is not touched.
            subMenu->SetItemChecked(position, item.on && channel >= 0);
        }
    }
    menu.AddSubMenu(subMenu.release(), true);
    added = true;
}

// The first loop only probes for actions, so that no empty submenu is made when there is neither a
// cycle switch nor a trigger action.
void CAudioPluginSkinGUI::AddNavigationMenu(GUI::IMenu& menu, bool& added) {
    const PluginGUITable& table = m_connections.GetTable();
    const EMIDITrigger triggers[] = {EMIDITrigger::kNextPreset, EMIDITrigger::kPreviousPreset,
                                     EMIDITrigger::kNextBank, EMIDITrigger::kPreviousBank};
    bool anyTrigger = false;
    for (const EMIDITrigger trigger : triggers)
        anyTrigger |= GetMIDITriggerSettingsAction(trigger) != nullptr;
    if (table.cycleNextPrevPresetInBank == nullptr && !anyTrigger)
        return;
    auto subMenu = std::make_unique<GUI::CMenu>("Next/Previous Navigation");
    if (table.cycleNextPrevPresetInBank != nullptr) {
        int position = 0;
        AddPresetsMenuCommand(
            *subMenu, "Next/Prev Preset Cycle In Current Bank",
            new Core::TCommand<CAudioPluginSkinGUI>(this, &CAudioPluginSkinGUI::ToggleCycleInBank),
            &position);
        subMenu->SetItemChecked(position, table.cycleNextPrevPresetInBank->GetValue());
    }
    IMIDIController* controller = table.midiController;
    for (const EMIDITrigger trigger : triggers) {
        DataModel::Objects::CAction* action = GetMIDITriggerSettingsAction(trigger);
        if (action == nullptr)
            continue;
        // The trigger travels as an int key and is cast back when the item runs. The lambda spells
        // out its return type, as it would otherwise return the pointer type of the trigger
        // action.
        const int position = AddActionItem(
            *subMenu, *action,
            [](CAudioPluginSkinGUI& editor, int key) -> DataModel::Objects::IConstAction* {
                return editor.GetMIDITriggerSettingsAction(static_cast<EMIDITrigger>(key));
            },
            static_cast<int>(trigger));
        // Without a controller there is no MIDI state to show: the item stays in the menu, but
        // unchecked.
        if (controller == nullptr)
            continue;
        // Stays null for a trigger that has no case below, so one added to the list alone would
        // never be checked.
        const IMIDIActionTriggerSetting* setting = nullptr;
        switch (trigger) {
        case EMIDITrigger::kNextPreset:
            setting = &controller->GetNextPresetSetting();
            break;
        case EMIDITrigger::kPreviousPreset:
            setting = &controller->GetPrevPresetSetting();
            break;
        case EMIDITrigger::kNextBank:
            setting = &controller->GetNextBankSetting();
            break;
        case EMIDITrigger::kPreviousBank:
            setting = &controller->GetPrevBankSetting();
            break;
        }
        subMenu->SetItemChecked(position, setting != nullptr && setting->IsMIDIEnabled());
    }
    menu.AddSubMenu(subMenu.release(), true);
    added = true;
}

void CAudioPluginSkinGUI::AddPresetFileItems(GUI::IMenu& menu) {
    if (!m_presetFile.IsEmpty()) {
        AddPresetsMenuCommand(menu, "Reveal In File Explorer",
                              new AppEngine::GUIActions::COpenDirectoryAction(m_presetFile));
    }
    // The array order is the menu order. The separators split it into loading and saving, copy and
    // paste, and the user default.
    const EPresetAction actions[] = {EPresetAction::kLoad,
                                     EPresetAction::kRevert,
                                     EPresetAction::kSave,
                                     EPresetAction::kSaveAs,
                                     EPresetAction::kCopy,
                                     EPresetAction::kPaste,
                                     EPresetAction::kSaveAsUserDefault,
                                     EPresetAction::kClearUserDefault};
    for (const EPresetAction action : actions) {
        if (action == EPresetAction::kCopy || action == EPresetAction::kSaveAsUserDefault)
            menu.AddSeparator();
        // An action the editor does not have gets no item.
        if (DataModel::Objects::IConstAction* command = GetPresetAction(action))
            AddActionItem(
                menu, *command,
                [](CAudioPluginSkinGUI& editor, int key) {
                    return editor.GetPresetAction(static_cast<EPresetAction>(key));
                },
                static_cast<int>(action));
    }
}

// A value outside -1 to 16 returns before anything is touched, so 17 changes neither the live
// value nor the defaults.
void CAudioPluginSkinGUI::SetProgramChangeChannel(int channel) {
    if (channel < -1 || channel > 16)
        return;
    const PluginGUITable& table = m_connections.GetTable();
    if (table.midiProgramChangeChannel != nullptr)
        table.midiProgramChangeChannel->SetValue(channel);
    // Only when the host name is exactly "App" does the choice also become the stored default,
    // saved at once. Under another host just the connected value changes.
    if (std::strcmp(m_connections.GetHostName(), "App") == 0 && table.defaultSettings != nullptr) {
        table.defaultSettings->SetProgramChangeChannel(channel);
        table.defaultSettings->Save();
    }
}

// Looks the value up when the command runs and does nothing if the connections no longer have it.
void CAudioPluginSkinGUI::ToggleCycleInBank() {
    if (Core::TIValue<bool>* cycle = m_connections.GetTable().cycleNextPrevPresetInBank)
        cycle->SetValue(!cycle->GetValue());
}

// Flips the state the controller has now, not the one shown when the menu was built.
void CAudioPluginSkinGUI::ToggleSendBankSelectEvents() {
    if (IMIDIController* controller = m_connections.GetTable().midiController)
        controller->SetMIDIOutForBankSelectEnabled(!controller->IsMIDIOutForBankSelectEnabled());
}

// Independent of the bank select switch: either can be on without the other.
void CAudioPluginSkinGUI::ToggleSendProgramChangeEvents() {
    if (IMIDIController* controller = m_connections.GetTable().midiController)
        controller->SetMIDIOutForProgramChangeEnabled(
            !controller->IsMIDIOutForProgramChangeEnabled());
}

} // namespace Tovik::Audio::Plugin
