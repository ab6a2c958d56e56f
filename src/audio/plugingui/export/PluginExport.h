#pragma once

#include "appengine/skin/model/SkinModelInterface.h"

#include <string>

namespace Tovik::DataModel {
class IConstObjectInfo;
} // namespace Tovik::DataModel

namespace Tovik::Audio::Plugin {

struct PluginGUITable;

// The parameter type of the two-state objects the export makes (pause companions, switches).
constexpr int kExportSwitchType = 0;

// One run of the plug-in state export: the model, the name filter, the commands and the polling
// flag, with the steps that every exported object shares. Model's thread; lives for one call.
class CPluginExport {
public:
    using Filter = AppEngine::ISkinModelExposure;

    CPluginExport(AppEngine::ISkinModel& model, Filter* filter, Core::ICommand* changeCommand,
                  Core::ICommand* valueChangeCommand, bool polling)
        : model(model)
        , filter(filter)
        , changeCommand(changeCommand)
        , valueChangeCommand(valueChangeCommand)
        , polling(polling) {}

    // Whether the filter (none: every name) lets the identifier be made.
    bool Accepts(const std::string& id) const;
    // Keeps the command (none: nothing) running on the event until the model is cleared.
    void Connect(Core::IEventProvider& event, Core::ICommand* command);
    // A timer proxy the model refused (a taken name): paused, so that it neither costs its ticks
    // nor runs what a later connection would add. The model owns it anyway.
    template <class TProxy>
    TProxy* Registered(TProxy* proxy, bool accepted) {
        if (accepted)
            return proxy;
        proxy->SetPaused(true);
        return nullptr;
    }

    // Rates, counts, the I/O configuration, the DSP state, engine, transport and loads.
    void ExportProcessing(const PluginGUITable& table);
    // The eleven collections of the filter's objects, with their companions and commands.
    void ExportFilterObjects(const PluginGUITable& table);
    // The controller's metadata, the last control change and the MIDI assignments.
    void ExportMIDI(const PluginGUITable& table, Core::ICommand* midiInputCommand,
                    Core::ICommand* midiOutputCommand);

    AppEngine::ISkinModel& model;
    Filter* filter;
    Core::ICommand* changeCommand;
    Core::ICommand* valueChangeCommand;
    bool polling;
};

// "<prefix><index>".
std::string IndexedId(const char* prefix, int index);

} // namespace Tovik::Audio::Plugin
