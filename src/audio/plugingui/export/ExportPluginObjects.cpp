/*
 * Starts one publishing run: a CPluginExport on the stack carries the model, filter, commands and
 * polling flag while its three steps read the connections' table. The MIDI commands concern the
 * last step alone and are passed straight to it.
 */
#include "audio/plugingui/export/ExportPluginObjects.h"

#include "audio/plugin/GUIConnections.h"
#include "audio/plugingui/export/PluginExport.h"

namespace Tovik::Audio::Plugin {

void ExportPluginObjects(const IPluginGUIConnections& connections, AppEngine::ISkinModel& model,
                         AppEngine::ISkinModelExposure* filter, Core::ICommand* changeCommand,
                         Core::ICommand* valueChangeCommand, Core::ICommand* midiInputCommand,
                         Core::ICommand* midiOutputCommand, bool polling) {
    const PluginGUITable& table = connections.GetTable();
    CPluginExport run(model, filter, changeCommand, valueChangeCommand, polling);
    run.ExportProcessing(table);
    run.ExportFilterObjects(table);
    run.ExportMIDI(table, midiInputCommand, midiOutputCommand);
}

} // namespace Tovik::Audio::Plugin
