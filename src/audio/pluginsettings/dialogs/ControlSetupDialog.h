#pragma once

#include "audio/pluginsettings/dialogs/SetupDialogBase.h"

#include <string>

namespace Tovik::Audio::Plugin {

// The modeless window that edits the MIDI and automation assignment of one plug-in parameter as
// the user types, ticks and drags: automation output on or off (output parameters only), MIDI on
// or off, channel (input: 0 = any to 16; output: 1 to 16), controller number (0 to 127),
// "Learn", response curve (13 items; an output's list reads "Slow 5" first, and item k always
// stores curve k) and the parameter values at the two ends of the controller's range, shown and
// dragged through the parameter's own description.
//
// The editor constructs it once per parameter menu command, appends its listener to the
// edit-started event, and then, each time the user asks for it, creates the window if it does not
// exist (owned by the editor's window), makes it top-most, moves and shows it. Titled with the
// parameter's name in double quotes, then " - MIDI & Automation Input Settings" or
// " - MIDI & Automation Output Settings".
//
// Ownership, threads: as TGUISetupDialogBase; the parameter's description is borrowed and
// outlives the dialog.
class CGUIControlSetupDialog : public TGUISetupDialogBase<IMIDICCSetting> {
public:
    CGUIControlSetupDialog(IMIDICCSetting& setting, IConstMIDICCMessage& source,
                           const DataModel::Objects::IConstParamInfo& paramInfo,
                           Core::ICapture& gestureTarget, bool output);
    ~CGUIControlSetupDialog() override;

    bool IsOutput() const { return m_output; }

protected:
    std::string GetTitleText() const override;
    std::vector<SHeaderCell> GetHeaderCells() const override;
    std::vector<SControlCell> GetControlCells() const override;
    const char* GetResponseItem(int index) const override;

private:
    const DataModel::Objects::IConstParamInfo& m_paramInfo;
    const bool m_output;
};

} // namespace Tovik::Audio::Plugin
