#pragma once

#include "audio/pluginsettings/dialogs/SetupDialogBase.h"
#include "core/CharString.h"

namespace Tovik::Audio::Plugin {

// The modeless window that edits the MIDI trigger of one plug-in action ("Next Preset",
// "Previous Bank", "Tap Tempo"...) as the user types and ticks: MIDI on or off, channel (0 = any
// to 16), controller number (0 to 127) and "Learn", whose learning also makes the trigger a
// control change. Titled with the action's name in double quotes, then " - MIDI Control Settings".
// Opened, shown and kept as the control setup dialog is (CGUIControlSetupDialog).
//
// Ownership, threads: as TGUISetupDialogBase; the action's name is copied.
class CGUIActionTriggerSetupDialog : public TGUISetupDialogBase<IMIDIActionTriggerSetting> {
public:
    CGUIActionTriggerSetupDialog(IMIDIActionTriggerSetting& setting, IConstMIDICCMessage& source,
                                 const char* actionName, Core::ICapture& gestureTarget);
    ~CGUIActionTriggerSetupDialog() override;

protected:
    std::string GetTitleText() const override;
    std::vector<SHeaderCell> GetHeaderCells() const override;
    std::vector<SControlCell> GetControlCells() const override;

private:
    Core::CCharString m_actionName;
};

} // namespace Tovik::Audio::Plugin
