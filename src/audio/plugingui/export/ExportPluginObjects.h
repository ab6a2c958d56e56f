#pragma once

namespace Tovik::Core {
class ICommand;
} // namespace Tovik::Core

namespace Tovik::AppEngine {
class ISkinModel;
class ISkinModelExposure;
} // namespace Tovik::AppEngine

namespace Tovik::Audio::Plugin {

class IPluginGUIConnections;

// Publishes the running plug-in into a skin model under identifiers beginning with "dsp." and
// "midi.": its rates, counts, I/O configuration, DSP state, engine, transport and loads, every
// input and output object of its filter (each with a ".paused" companion that stops its
// refresh), the MIDI controller's metadata, the last control change and every parameter's MIDI
// assignment. Values the audio thread changes reach the model through timer proxies on the
// model's timer provider; what the plug-in's objects hold as plain members is wrapped first.
//
// filter (may be null) decides which identifiers are made at all and is handed to every
// registration. The four commands (each may be null) run on the model's thread: the change
// command after every change of what the plug-in saves (inputs whose description is persistent,
// the I/O configuration, the MIDI assignments) and of the metadata every input's description
// carries, the value-change command likewise but not for parameters of type 3, the MIDI-input
// and MIDI-output commands after a change of an input or an output assignment. polling makes the
// parameter proxies also read their sources on every tick (for sources that do not notify
// every change).
//
// Everything made here belongs to the model, which deletes it when it is cleared; the sources
// (the connections' objects) must outlive that. A name the model already holds is refused and
// its object, handed over anyway, stays paused and connected to nothing. Model's thread only.
void ExportPluginObjects(const IPluginGUIConnections& connections, AppEngine::ISkinModel& model,
                         AppEngine::ISkinModelExposure* filter, Core::ICommand* changeCommand,
                         Core::ICommand* valueChangeCommand, Core::ICommand* midiInputCommand,
                         Core::ICommand* midiOutputCommand, bool polling);

} // namespace Tovik::Audio::Plugin
