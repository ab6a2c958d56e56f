/*
 * Describes the dialog in which the MIDI trigger of one action is edited: a switch, a channel and
 * a controller number, plus a learn button. The constructor binds the setting's getters and
 * setters to named model objects, and the control cells refer to those objects by the same names.
 * Title, header texts and cells are only returned as data; the base class is handed the setting,
 * the message source and the gesture target.
 */
#include "audio/pluginsettings/dialogs/ActionTriggerSetupDialog.h"

#include "audio/pluginsettings/dialogs/SetupDialogObjects.h"

namespace Tovik::Audio::Plugin {

CGUIActionTriggerSetupDialog::CGUIActionTriggerSetupDialog(IMIDIActionTriggerSetting& setting,
                                                           IConstMIDICCMessage& source,
                                                           const char* actionName,
                                                           Core::ICapture& gestureTarget)
    : TGUISetupDialogBase(setting, source, gestureTarget)
    , m_actionName(actionName) {
    using namespace SetupDialogObjects;
    using DataModel::Objects::CParamInfo;
    using S = IMIDIActionTriggerSetting;
    // One event serves all three objects, because switching or learning can replace several fields
    // of the setting's record in a single step.
    Core::IEventProvider* changed = GetRecordChangedEvent();
    AddModelObject("midiEnabled",
                   NewSettingObject<CTriggerSwitch>(setting, &S::IsMIDIEnabled, &S::SetMIDIEnabled,
                                                    changed, CParamInfo(0, 0, 1, 0)));
    AddModelObject("channel",
                   NewSettingObject<CTriggerInteger>(setting, &S::GetChannel, &S::SetChannel,
                                                     changed, CParamInfo(1, 0, 16, 0)));
    // The name must match the one in GetControlCells, and the limits 0 and 127 match the range
    // shown in the header.
    AddModelObject("number",
                   NewSettingObject<CTriggerInteger>(setting, &S::GetNumber, &S::SetNumber, changed,
                                                     CParamInfo(1, 0, 127, 65)));
    AddLearnObject();
}

CGUIActionTriggerSetupDialog::~CGUIActionTriggerSetupDialog() = default;

std::string CGUIActionTriggerSetupDialog::GetTitleText() const {
    // An action named Next gives "Next" - MIDI Control Settings, with the quotes around the name
    // only.
    return std::string("\"") + static_cast<const char*>(m_actionName) +
           "\" - MIDI Control Settings";
}

std::vector<CGUIActionTriggerSetupDialog::SHeaderCell>
CGUIActionTriggerSetupDialog::GetHeaderCells() const {
    return {{"Enable", "MIDI", true},
            {"Channel", "(0-16)", false},
            {"CC", "(0-127)", false},
            {nullptr, nullptr, false}};
}

std::vector<CGUIActionTriggerSetupDialog::SControlCell>
CGUIActionTriggerSetupDialog::GetControlCells() const {
    // The first four cells follow the order of the header cells, so a control moved here needs its
    // header moved too.
    return {{EControl::kCheckBox, "midiEnabled", 20, 20},
            {EControl::kEditBox, "channel", 30, 20},
            {EControl::kEditBox, "number", 30, 20},
            {EControl::kLearnButton, "learn", 60, 25},
            {EControl::kEmpty, nullptr, 0, 0},
            {EControl::kEmpty, nullptr, 0, 0}};
}

} // namespace Tovik::Audio::Plugin
