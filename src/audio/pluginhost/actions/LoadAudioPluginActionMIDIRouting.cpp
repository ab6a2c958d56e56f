// The MIDI routing of the skin's named ports to and from the hosted plug-in: the "MIDI Input" and
// "MIDI Output" sub-menus of the hosted plug-in menu and the four changes behind their entries.
// The routing lives only in the property's table; each showing reads it anew, and each choice
// writes one changed copy, so that one choice is one undoable step.

#include "audio/dsp/midi/MIDIRoutingTable.h"
#include "audio/pluginhost/actions/LoadAudioPluginAction.h"
#include "core/Command.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/Action.h"
#include "gui/menus/Menu.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace Tovik::Audio::PluginHost {

namespace {

using MIDIRoute = MIDI::CMIDIRoutingTable::MIDIConnection;

// The endpoint types of the routes this action makes and reads.
constexpr int kMIDIRoutingPortType = 0;
// A route into the plug-in has type 0 at its source and 1 at its destination, and a route out of
// it has them swapped, so the pair of types gives the direction.
constexpr int kMIDIRoutingPluginType = 1;
// All channels, then channels 1 to 16.
constexpr int kMIDIRoutingChannelFlags = 17;

// The GUID asked for and the class cast to must name the same type, so change them together. Both
// users of the result test it for null.
const MIDI::CMIDIRoutingTable*
MIDIRoutingTableOf(const DataModel::ICaptureCustomProperty& property) {
    return static_cast<const MIDI::CMIDIRoutingTable*>(
        property.GetValue().GetConstInterface(MIDI::CMIDIRoutingTable::ClassGUID));
}

// Changes a copy of the property's table and, when change reports a difference, writes the copy
// back inside one capture bracket.
template <class TChange>
void ChangeMIDIRouting(DataModel::ICaptureCustomProperty* property, int mappingIndex,
                       TChange change) {
    // A route names the plug-in by its mapping index, so with -1 there is nothing a route could
    // refer to.
    if (property == nullptr || mappingIndex == -1)
        return;
    const MIDI::CMIDIRoutingTable* table = MIDIRoutingTableOf(*property);
    if (table == nullptr)
        return;
    // The change runs on a copy because the property hands out its table as const, and because a
    // change that comes to nothing can then be dropped without touching the property.
    MIDI::CMIDIRoutingTable copy(*table);
    // Choosing "All Inputs" when each of those routes already exists ends here, before the bracket
    // opens, so it leaves no empty undo step.
    if (!change(copy))
        return;
    // One bracket and one SetValue carry the whole changed copy, however many routes the choice
    // added or removed.
    property->BeginCapture();
    property->SetValue(copy);
    property->EndCapture();
}

// Port 2 to the plug-in at mapping index 5 on channel 3 becomes the route (0, 2, 1, 5, 3); channel
// 0 stands for all channels.
MIDIRoute MIDIInputRoute(int port, int mappingIndex, int channel) {
    return MIDIRoute(kMIDIRoutingPortType, port, kMIDIRoutingPluginType, mappingIndex, channel);
}

// The mirror of MIDIInputRoute: the plug-in at index 5 to port 2 becomes (1, 5, 0, 2, 0). Outputs
// have no choice of channel, so it is fixed at 0.
MIDIRoute MIDIOutputRoute(int port, int mappingIndex) {
    return MIDIRoute(kMIDIRoutingPluginType, mappingIndex, kMIDIRoutingPortType, port, 0);
}

// Adds the route of the port, or of every port index below portCount when port is -1; true
// when any was new.
template <class TRouteOfPort>
bool AddMIDIRoutes(MIDI::CMIDIRoutingTable& table, int port, int portCount,
                   TRouteOfPort routeOfPort) {
    // A single port is not compared with portCount; the menu passes positions taken from the
    // current port list.
    if (port != -1)
        return table.AddConnection(routeOfPort(port));
    bool changed = false;
    // AddConnection stands left of the || on purpose. With the operands swapped, the first new
    // route would short-circuit the rest, and of three unrouted ports only port 0 would be
    // connected.
    for (int each = 0; each < portCount; ++each)
        changed = table.AddConnection(routeOfPort(each)) || changed;
    return changed;
}

// What the table routes to and from one plug-in, for one showing of the menu.
struct SMIDIRoutingState {
    std::vector<bool> inputInUse;
    // One row per input port; flag 0 is the all-channels route and flags 1 to 16 are the single
    // channels, so a channel number is its own index.
    std::vector<std::array<bool, kMIDIRoutingChannelFlags>> inputChannels;
    std::vector<bool> outputInUse;
    // Set only by routes whose port lies within the current port count, so a route to a port that
    // is gone does not put a check mark on the menu.
    bool anyInput = false;
    bool anyOutput = false;
};

// The endpoint types are not looked at: a route from another plug-in whose index is a port's
// position marks that port too.
SMIDIRoutingState ReadMIDIRoutingState(const MIDI::CMIDIRoutingTable* table, int mappingIndex,
                                       int inputCount, int outputCount) {
    SMIDIRoutingState state;
    // The vectors get their full size before the null test below, so the menu can index them by
    // port even when the property holds no table; it then shows no port as routed.
    state.inputInUse.assign(static_cast<std::size_t>(inputCount), false);
    state.inputChannels.assign(static_cast<std::size_t>(inputCount), {});
    state.outputInUse.assign(static_cast<std::size_t>(outputCount), false);
    if (table == nullptr)
        return state;
    for (const MIDIRoute& route : table->GetConnections()) {
        if (route.destinationType == kMIDIRoutingPluginType &&
            route.destinationIndex == mappingIndex && route.sourceIndex >= 0 &&
            route.sourceIndex < inputCount) {
            const auto port = static_cast<std::size_t>(route.sourceIndex);
            state.inputInUse[port] = true;
            // A route with a channel outside 0 to 16 still marks its port as used but lights no
            // channel entry.
            if (route.channel >= 0 && route.channel < kMIDIRoutingChannelFlags)
                state.inputChannels[port][static_cast<std::size_t>(route.channel)] = true;
            state.anyInput = true;
        }
        // Tested on its own and not as an else, since a route from the plug-in back to itself can
        // meet both conditions.
        if (route.sourceType == kMIDIRoutingPluginType && route.sourceIndex == mappingIndex &&
            route.destinationIndex >= 0 && route.destinationIndex < outputCount) {
            state.outputInUse[static_cast<std::size_t>(route.destinationIndex)] = true;
            state.anyOutput = true;
        }
    }
    return state;
}

// An empty list would count as all in use, but the menus ask only when there is at least one port.
bool AllMIDIPortsInUse(const std::vector<bool>& inUse) {
    return std::all_of(inUse.begin(), inUse.end(), [](bool used) { return used; });
}

// Appends a generated entry that runs the action's operation with its argument; checked as given.
template <class A>
void AddMIDIRoutingEntry(GUI::IMenu& menu, const char* caption, CLoadAudioPluginAction* target,
                         void (CLoadAudioPluginAction::*operation)(A), A argument, bool checked) {
    using ArgCommand = Core::TArgCommandWrapper<Core::TArgCommand<CLoadAudioPluginAction, A>>;
    // The final true gives the command to the action. Target, operation and argument are bound
    // here, when the menu is built, and not when the entry is chosen.
    auto entry = std::make_unique<DataModel::Objects::CAction>(
        new ArgCommand(target, operation, argument), true);
    entry->GetActionInfo().SetName(caption);
    // From here the menu owns the entry, so the pointer is released in the same call. The check
    // mark needs the position that AddItem returns and therefore comes second.
    const int position = menu.AddItem(entry.release(), true, nullptr);
    menu.SetItemChecked(position, checked);
}

// The check mark on the sub-menu itself lets the user see that something inside is routed without
// opening it.
void AddMIDIRoutingSubMenu(GUI::IMenu& menu, std::unique_ptr<GUI::IMenu> subMenu, bool checked) {
    const int position = menu.AddSubMenu(subMenu.release(), true);
    menu.SetItemChecked(position, checked);
}

} // namespace

// A port of -1 connects each current input port, and a channel of 0 means all channels. The port
// count is taken when the entry runs, not when the menu was built.
void CLoadAudioPluginAction::ConnectMIDIInput(MIDIInSpec spec) {
    const int inputCount = static_cast<int>(m_midiInputPorts.size());
    ChangeMIDIRouting(m_midiRoutingProperty, m_mappingIndex, [&](MIDI::CMIDIRoutingTable& table) {
        return AddMIDIRoutes(table, spec.port, inputCount, [&](int port) {
            return MIDIInputRoute(port, m_mappingIndex, spec.channel);
        });
    });
}

// Unlike connecting, a port of -1 is not expanded into a loop here: the "None" entry of the whole
// menu passes the table one route with port -1 and channel 0, and RemoveConnections decides what
// that matches.
void CLoadAudioPluginAction::DisconnectMIDIInput(MIDIInSpec spec) {
    ChangeMIDIRouting(m_midiRoutingProperty, m_mappingIndex, [&](MIDI::CMIDIRoutingTable& table) {
        return table.RemoveConnections(MIDIInputRoute(spec.port, m_mappingIndex, spec.channel));
    });
}

// As for inputs, -1 stands for each port below the current count, and all those routes go into the
// one copy.
void CLoadAudioPluginAction::ConnectMIDIOutput(int port) {
    const int outputCount = static_cast<int>(m_midiOutputPorts.size());
    ChangeMIDIRouting(m_midiRoutingProperty, m_mappingIndex, [&](MIDI::CMIDIRoutingTable& table) {
        return AddMIDIRoutes(table, port, outputCount,
                             [&](int each) { return MIDIOutputRoute(each, m_mappingIndex); });
    });
}

// The port goes to the table as given, -1 included, as in DisconnectMIDIInput.
void CLoadAudioPluginAction::DisconnectMIDIOutput(int port) {
    ChangeMIDIRouting(m_midiRoutingProperty, m_mappingIndex, [&](MIDI::CMIDIRoutingTable& table) {
        return table.RemoveConnections(MIDIOutputRoute(port, m_mappingIndex));
    });
}

void CLoadAudioPluginAction::AddMIDIRoutingMenus(GUI::IMenu& menu) {
    if (!IsPluginLoaded() || m_midiRoutingProperty == nullptr || m_mappingIndex == -1)
        return;
    const int inputCount = static_cast<int>(m_midiInputPorts.size());
    const int outputCount = static_cast<int>(m_midiOutputPorts.size());
    // The table is read once, before any entry is built, so all check marks of this showing
    // describe the same moment.
    const SMIDIRoutingState state = ReadMIDIRoutingState(MIDIRoutingTableOf(*m_midiRoutingProperty),
                                                         m_mappingIndex, inputCount, outputCount);

    if (inputCount != 0) {
        auto inputs = std::make_unique<GUI::CMenu>("MIDI Input");
        AddMIDIRoutingEntry(*inputs, "None", this, &CLoadAudioPluginAction::DisconnectMIDIInput,
                            MIDIInSpec{-1, 0}, !state.anyInput);
        // The check mark asks only whether each port has some route: two ports routed on channel 3
        // alone show it as checked, although choosing it adds routes for all channels.
        AddMIDIRoutingEntry(*inputs, "All Inputs", this, &CLoadAudioPluginAction::ConnectMIDIInput,
                            MIDIInSpec{-1, 0}, AllMIDIPortsInUse(state.inputInUse));
        inputs->AddSeparator();
        for (int port = 0; port < inputCount; ++port) {
            const auto at = static_cast<std::size_t>(port);
            const auto& channels = state.inputChannels[at];
            auto portMenu = std::make_unique<GUI::CMenu>(m_midiInputPorts[at]);
            AddMIDIRoutingEntry(*portMenu, "None", this,
                                &CLoadAudioPluginAction::DisconnectMIDIInput, MIDIInSpec{port, 0},
                                !state.inputInUse[at]);
            // Checked by the all-channels route only; sixteen single-channel routes do not check
            // it.
            AddMIDIRoutingEntry(*portMenu, "All Channels", this,
                                &CLoadAudioPluginAction::ConnectMIDIInput, MIDIInSpec{port, 0},
                                channels[0]);
            portMenu->AddSeparator();
            // Starts at 1 because flag 0 belongs to the "All Channels" entry above. The longest
            // caption, "Channel 16", needs 11 bytes with its terminator and fits the buffer.
            for (int channel = 1; channel < kMIDIRoutingChannelFlags; ++channel) {
                char caption[16];
                std::snprintf(caption, sizeof caption, "Channel %d", channel);
                const bool routed = channels[static_cast<std::size_t>(channel)];
                // The entry is a toggle settled at build time: a routed channel gets the
                // disconnecting operation, an unrouted one the connecting operation, both with the
                // same port and channel.
                AddMIDIRoutingEntry(*portMenu, caption, this,
                                    routed ? &CLoadAudioPluginAction::DisconnectMIDIInput
                                           : &CLoadAudioPluginAction::ConnectMIDIInput,
                                    MIDIInSpec{port, channel}, routed);
            }
            AddMIDIRoutingSubMenu(*inputs, std::move(portMenu), state.inputInUse[at]);
        }
        AddMIDIRoutingSubMenu(menu, std::move(inputs), state.anyInput);
    }

    // Outputs have no channel level, so each port is a plain toggle entry here and not a sub-menu
    // of its own.
    if (outputCount != 0) {
        auto outputs = std::make_unique<GUI::CMenu>("MIDI Output");
        AddMIDIRoutingEntry(*outputs, "None", this, &CLoadAudioPluginAction::DisconnectMIDIOutput,
                            -1, !state.anyOutput);
        // The argument -1 is what makes ConnectMIDIOutput loop over the ports; a real position
        // would connect just that one.
        AddMIDIRoutingEntry(*outputs, "All Outputs", this,
                            &CLoadAudioPluginAction::ConnectMIDIOutput, -1,
                            AllMIDIPortsInUse(state.outputInUse));
        outputs->AddSeparator();
        for (int port = 0; port < outputCount; ++port) {
            const bool routed = state.outputInUse[static_cast<std::size_t>(port)];
            AddMIDIRoutingEntry(*outputs, m_midiOutputPorts[static_cast<std::size_t>(port)], this,
                                routed ? &CLoadAudioPluginAction::DisconnectMIDIOutput
                                       : &CLoadAudioPluginAction::ConnectMIDIOutput,
                                port, routed);
        }
        AddMIDIRoutingSubMenu(menu, std::move(outputs), state.anyOutput);
    }
}

} // namespace Tovik::Audio::PluginHost
