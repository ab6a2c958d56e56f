// The MIDI routing sub-menus of the hosted plug-in menu: what they show of the routing table,
// and what choosing their entries leaves in it, one undoable step per changing choice.

#include "audio/dsp/midi/MIDIRoutingTable.h"
#include "audio/pluginhost/LoadAudioPluginTestSupport.h"
#include "audio/pluginhost/PropertyCaptureLog.h"
#include "gui/menus/Menu.h"
#include "win/ScriptedAgent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace LoadPluginMIDIRoutingTest {

using Route = Tovik::Audio::MIDI::CMIDIRoutingTable::MIDIConnection;
using Tovik::Audio::MIDI::CMIDIRoutingTable;

// The checked items of a menu tree, depth first, as paths of labels ("MIDI Input/In B/None").
void CollectCheckedRoutingItems(const std::vector<Win::SMenuItemView>& items,
                                const std::string& prefix, std::string& out) {
    // The walk goes into each item's sub-menu whether or not the item itself is checked, so "MIDI
    // Input/In A/None" is reported even when "MIDI Input" is not.
    for (const Win::SMenuItemView& item : items) {
        const std::string path = prefix + item.label;
        // One string is shared by the whole recursion, so the "; " goes between paths of different
        // levels as well as between siblings.
        if (item.checked)
            out += (out.empty() ? "" : "; ") + path;
        CollectCheckedRoutingItems(item.subMenu, path + "/", out);
    }
}

// The tree's labels: sub-menus in braces, separators as "-".
std::string RoutingMenuCaptions(const std::vector<Win::SMenuItemView>& items) {
    // Each level builds its own string, so the commas start afresh inside every pair of braces. No
    // items at all give "", which the last test expects when no menu may appear.
    std::string out;
    for (const Win::SMenuItemView& item : items) {
        out += out.empty() ? "" : ",";
        out += item.separator ? "-" : item.label;
        // The flag decides here, not the number of children: a sub-menu without items would still
        // show as "{}" and could not pass for a plain entry.
        if (item.hasSubMenu)
            out += "{" + RoutingMenuCaptions(item.subMenu) + "}";
    }
    return out;
}

// The positions of the items along a path of labels ("MIDI Input/In C/Channel 5").
std::vector<int> RoutingMenuPath(const std::vector<Win::SMenuItemView>& items,
                                 const std::string& labels) {
    std::vector<int> path;
    // The walk points into the caller's tree and copies nothing. In the full menu "MIDI Input/In
    // C/Channel 5" gives {0, 5, 7}: In C follows None, All Inputs, a separator, In A and In B, and
    // Channel 5 follows None, All Channels, a separator and four channels. Separators count as
    // positions.
    const std::vector<Win::SMenuItemView>* level = &items;
    std::size_t from = 0;
    while (level != nullptr && from <= labels.size()) {
        // After the last label find returns npos, which is clamped to the length. For the 25
        // characters of "MIDI Input/In C/Channel 5" the labels start at 0, 11 and 16, then from
        // becomes 26 and the loop ends.
        const std::size_t slash = std::min(labels.find('/', from), labels.size());
        const std::string label = labels.substr(from, slash - from);
        const std::vector<Win::SMenuItemView>* next = nullptr;
        for (std::size_t at = 0; at < level->size(); ++at) {
            if ((*level)[at].label == label) {
                path.push_back(static_cast<int>(at));
                // A leaf's sub-menu is an empty vector, not a null pointer, so next stays null
                // only when no label matched. The first match wins if a label occurs twice on one
                // level.
                next = &(*level)[at].subMenu;
                break;
            }
        }
        // One unknown label discards the positions found so far, so a caller never gets a path
        // that stops halfway at a parent menu.
        if (next == nullptr)
            return {};
        level = next;
        from = slash + 1;
    }
    return path;
}

// The routes of the property's table ("source type:index>destination type:index@channel"), "-"
// when its value is no table.
std::string RoutingTableText(const Objects::CCaptureCustomProperty& property) {
    const auto* table = static_cast<const CMIDIRoutingTable*>(
        property.GetValue().GetConstInterface(CMIDIRoutingTable::ClassGUID));
    // "-" keeps a value without a table apart from an empty table, which gives "".
    if (table == nullptr)
        return "-";
    std::string out;
    for (const Route& route : table->GetConnections()) {
        out += out.empty() ? "" : " ";
        // A route {0, 2, 1, 3, 5} reads "0:2>1:3@5". In these tests type 0 is a port of the host
        // and type 1 a plug-in, 3 is the hosted plug-in's mapping index, and channel 0 stands for
        // all channels.
        out += std::to_string(route.sourceType) + ":" + std::to_string(route.sourceIndex) + ">" +
               std::to_string(route.destinationType) + ":" +
               std::to_string(route.destinationIndex) + "@" + std::to_string(route.channel);
    }
    return out;
}

// A loaded plug-in at mapping index 3 with three input ports and two output ports, and a MIDI
// routing property.
class LoadAudioPluginMIDIRouting : public LoadAudioPluginActionTest {
protected:
    LoadAudioPluginMIDIRouting() {
        // The fixture keeps the pointer so that tests can set and read the table directly, while
        // the action reaches the same property through the id "midi". It is registered here so
        // that the id exists before a test links the action.
        routing = new Objects::CCaptureCustomProperty;
        model.objects.AddObject("midi", model.factory.CreateCustomPropertyObject(routing, true),
                                true);
    }

    static CNamedAttributes RoutingAttributes() {
        CNamedAttributes attributes = LinkedAttributes();
        attributes.SetAttribute("midi_routing_property_id", "midi");
        // The ports are split at the semicolons and numbered from 0 in this order, so In C is
        // source index 2 and Out Y is destination index 1 in the routes below.
        attributes.SetAttribute("midi_input_ports", "In A;In B;In C");
        attributes.SetAttribute("midi_output_ports", "Out X;Out Y");
        return attributes;
    }
    void SetRoutes(const std::vector<Route>& routes) {
        // The routes go into a fresh table that replaces the property's value, so nothing is left
        // from an earlier case. An empty list still stores a table.
        CMIDIRoutingTable table;
        for (const Route& route : routes)
            table.AddConnection(route);
        routing->SetValue(table);
    }

    // Builds the sub-menus into a pop-up menu and shows it; the tree the user saw. A chosen
    // path of labels is run, else the menu is dismissed.
    std::vector<Win::SMenuItemView> ShowRoutingMenu(const std::vector<int>& choice = {}) {
        Tovik::GUI::CPopupMenu menu;
        action->AddMIDIRoutingMenus(menu);
        // The answer has to be queued before TrackAt, because the scripted agent takes it while
        // the menu is being tracked. An empty choice means dismissal, so a failed label lookup
        // must not be passed on as a choice.
        if (choice.empty())
            driver.Agent().QueueMenuDismiss();
        else
            driver.Agent().QueueMenuPath(choice);
        menu.TrackAt(top, {10, 10});
        const std::vector<Win::SAgentRequest> requests = driver.Agent().TakeRequests();
        // Without a recorded request no menu was shown, and the empty list stands for that.
        return requests.empty() ? std::vector<Win::SMenuItemView>{} : requests.back().menu.Items();
    }
    std::string CheckedItems() {
        std::string checked;
        // The menu is built anew and dismissed on each call, so the result reflects the table as
        // it is now and not the state at an earlier showing.
        CollectCheckedRoutingItems(ShowRoutingMenu(), "", checked);
        return checked;
    }

    Objects::CCaptureCustomProperty* routing = nullptr;
};

TEST_F(LoadAudioPluginMIDIRouting, TheSubMenusListThePortsAndTheChannelsInOrder) {
    Linked(RoutingAttributes());
    Load();
    SetRoutes({});
    std::string channels;
    // Each channel brings its own leading comma, so the list can be appended directly to the
    // separator's "-" in the port string.
    for (int channel = 1; channel <= 16; ++channel)
        channels += ",Channel " + std::to_string(channel);
    const std::string port = "{None,All Channels,-" + channels + "}";
    // Only inputs have channel sub-menus; an output is a plain entry that is switched on or off.
    EXPECT_EQ(RoutingMenuCaptions(ShowRoutingMenu()),
              "MIDI Input{None,All Inputs,-,In A" + port + ",In B" + port + ",In C" + port +
                  "},MIDI Output{None,All Outputs,-,Out X,Out Y}");
}

TEST_F(LoadAudioPluginMIDIRouting, ChoicesShowAndChangeTheRoutingOneStepEach) {
    // The rows show the rules of a choice. A checked channel or output is toggled off: channels 3
    // and 7 with 3 chosen leave "0:2>1:3@7". All Channels replaces single channels by one route on
    // channel 0, and a single channel replaces that route. None removes only routes between host
    // ports and this plug-in, so "0:2>1:4@0" of plug-in 4 stays.
    const struct {
        const char* situation;
        std::optional<std::vector<Route>> routes; // none: the property holds no table
        // The marks follow the port index of routes into this plug-in, whatever their source type:
        // {1, 1, 1, 3, 0} checks In B although plug-in 1 is the source. A port index beyond the
        // listed ports marks nothing.
        const char* checked;
        const char* choice;
        // "[V]" is one write inside one capture bracket, hence one undo step even when several
        // routes change. "" means that a choice without effect must not open a bracket at all.
        const char* steps; // what reached the property
        const char* table; // after the choice
        const char* checkedAfter;
    } cases[] = {
        {"no table", std::nullopt,
         "MIDI Input/None; MIDI Input/In A/None; MIDI Input/In B/None; MIDI Input/In C/None; "
         "MIDI Output/None",
         "MIDI Input/All Inputs", "", "-",
         "MIDI Input/None; MIDI Input/In A/None; MIDI Input/In B/None; MIDI Input/In C/None; "
         "MIDI Output/None"},
        {"port 2 on all channels, then channel 5", std::vector<Route>{{0, 2, 1, 3, 0}},
         "MIDI Input; MIDI Input/In A/None; MIDI Input/In B/None; MIDI Input/In C; "
         "MIDI Input/In C/All Channels; MIDI Output/None",
         "MIDI Input/In C/Channel 5", "[V]", "0:2>1:3@5",
         "MIDI Input; MIDI Input/In A/None; MIDI Input/In B/None; MIDI Input/In C; "
         "MIDI Input/In C/Channel 5; MIDI Output/None"},
        {"port 2 on all channels chosen again", std::vector<Route>{{0, 2, 1, 3, 0}},
         "MIDI Input; MIDI Input/In A/None; MIDI Input/In B/None; MIDI Input/In C; "
         "MIDI Input/In C/All Channels; MIDI Output/None",
         "MIDI Input/In C/All Channels", "", "0:2>1:3@0",
         "MIDI Input; MIDI Input/In A/None; MIDI Input/In B/None; MIDI Input/In C; "
         "MIDI Input/In C/All Channels; MIDI Output/None"},
        {"channels 3 and 7, channel 3 chosen", std::vector<Route>{{0, 2, 1, 3, 3}, {0, 2, 1, 3, 7}},
         "MIDI Input; MIDI Input/In A/None; MIDI Input/In B/None; MIDI Input/In C; "
         "MIDI Input/In C/Channel 3; MIDI Input/In C/Channel 7; MIDI Output/None",
         "MIDI Input/In C/Channel 3", "[V]", "0:2>1:3@7",
         "MIDI Input; MIDI Input/In A/None; MIDI Input/In B/None; MIDI Input/In C; "
         "MIDI Input/In C/Channel 7; MIDI Output/None"},
        {"channels 3 and 7, all channels chosen",
         std::vector<Route>{{0, 2, 1, 3, 3}, {0, 2, 1, 3, 7}},
         "MIDI Input; MIDI Input/In A/None; MIDI Input/In B/None; MIDI Input/In C; "
         "MIDI Input/In C/Channel 3; MIDI Input/In C/Channel 7; MIDI Output/None",
         "MIDI Input/In C/All Channels", "[V]", "0:2>1:3@0",
         "MIDI Input; MIDI Input/In A/None; MIDI Input/In B/None; MIDI Input/In C; "
         "MIDI Input/In C/All Channels; MIDI Output/None"},
        {"all inputs over three ports", std::vector<Route>{},
         "MIDI Input/None; MIDI Input/In A/None; MIDI Input/In B/None; MIDI Input/In C/None; "
         "MIDI Output/None",
         "MIDI Input/All Inputs", "[V]", "0:0>1:3@0 0:1>1:3@0 0:2>1:3@0",
         "MIDI Input; MIDI Input/All Inputs; MIDI Input/In A; MIDI Input/In A/All Channels; "
         "MIDI Input/In B; MIDI Input/In B/All Channels; MIDI Input/In C; "
         "MIDI Input/In C/All Channels; MIDI Output/None"},
        {"port index 5 of three ports", std::vector<Route>{{0, 5, 1, 3, 0}, {1, 3, 0, 5, 0}},
         "MIDI Input/None; MIDI Input/In A/None; MIDI Input/In B/None; MIDI Input/In C/None; "
         "MIDI Output/None",
         "MIDI Input/In A/None", "", "0:5>1:3@0 1:3>0:5@0",
         "MIDI Input/None; MIDI Input/In A/None; MIDI Input/In B/None; MIDI Input/In C/None; "
         "MIDI Output/None"},
        {"none removes every route to the plug-in",
         std::vector<Route>{
             {0, 0, 1, 3, 0}, {0, 1, 1, 3, 4}, {0, 1, 1, 3, 9}, {0, 2, 1, 4, 0}, {1, 3, 0, 1, 0}},
         "MIDI Input; MIDI Input/In A; MIDI Input/In A/All Channels; MIDI Input/In B; "
         "MIDI Input/In B/Channel 4; MIDI Input/In B/Channel 9; MIDI Input/In C/None; "
         "MIDI Output; MIDI Output/Out Y",
         "MIDI Input/None", "[V]", "0:2>1:4@0 1:3>0:1@0",
         "MIDI Input/None; MIDI Input/In A/None; MIDI Input/In B/None; MIDI Input/In C/None; "
         "MIDI Output; MIDI Output/Out Y"},
        {"a port's none removes its routes on every channel",
         std::vector<Route>{{0, 0, 1, 3, 0}, {0, 1, 1, 3, 4}, {0, 1, 1, 3, 9}},
         "MIDI Input; MIDI Input/In A; MIDI Input/In A/All Channels; MIDI Input/In B; "
         "MIDI Input/In B/Channel 4; MIDI Input/In B/Channel 9; MIDI Input/In C/None; "
         "MIDI Output/None",
         "MIDI Input/In B/None", "[V]", "0:0>1:3@0",
         "MIDI Input; MIDI Input/In A; MIDI Input/In A/All Channels; MIDI Input/In B/None; "
         "MIDI Input/In C/None; MIDI Output/None"},
        {"a route from another plug-in marks its index as a port",
         std::vector<Route>{{1, 1, 1, 3, 0}},
         "MIDI Input; MIDI Input/In A/None; MIDI Input/In B; MIDI Input/In B/All Channels; "
         "MIDI Input/In C/None; MIDI Output/None",
         "MIDI Input/None", "", "1:1>1:3@0",
         "MIDI Input; MIDI Input/In A/None; MIDI Input/In B; MIDI Input/In B/All Channels; "
         "MIDI Input/In C/None; MIDI Output/None"},
        {"all outputs", std::vector<Route>{{1, 3, 0, 1, 0}},
         "MIDI Input/None; MIDI Input/In A/None; MIDI Input/In B/None; MIDI Input/In C/None; "
         "MIDI Output; MIDI Output/Out Y",
         "MIDI Output/All Outputs", "[V]", "1:3>0:0@0 1:3>0:1@0",
         "MIDI Input/None; MIDI Input/In A/None; MIDI Input/In B/None; MIDI Input/In C/None; "
         "MIDI Output; MIDI Output/All Outputs; MIDI Output/Out X; MIDI Output/Out Y"},
        {"a routed output chosen", std::vector<Route>{{1, 3, 0, 0, 0}, {1, 3, 0, 1, 0}},
         "MIDI Input/None; MIDI Input/In A/None; MIDI Input/In B/None; MIDI Input/In C/None; "
         "MIDI Output; MIDI Output/All Outputs; MIDI Output/Out X; MIDI Output/Out Y",
         "MIDI Output/Out X", "[V]", "1:3>0:1@0",
         "MIDI Input/None; MIDI Input/In A/None; MIDI Input/In B/None; MIDI Input/In C/None; "
         "MIDI Output; MIDI Output/Out Y"},
        {"output none", std::vector<Route>{{1, 3, 0, 0, 0}, {1, 3, 0, 1, 0}, {1, 4, 0, 0, 0}},
         "MIDI Input/None; MIDI Input/In A/None; MIDI Input/In B/None; MIDI Input/In C/None; "
         "MIDI Output; MIDI Output/All Outputs; MIDI Output/Out X; MIDI Output/Out Y",
         "MIDI Output/None", "[V]", "1:4>0:0@0",
         "MIDI Input/None; MIDI Input/In A/None; MIDI Input/In B/None; MIDI Input/In C/None; "
         "MIDI Output/None"},
    };
    // The action is linked and loaded once for the whole table. Each case sets the routing value
    // itself, so the rows do not depend on their order.
    Linked(RoutingAttributes());
    Load();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        if (c.routes)
            SetRoutes(*c.routes);
        else
            routing->SetValue(routing->GetInfo().GetDefault());
        const std::vector<Win::SMenuItemView> shown = ShowRoutingMenu();
        std::string checked;
        CollectCheckedRoutingItems(shown, "", checked);
        EXPECT_EQ(checked, c.checked);
        const std::vector<int> path = RoutingMenuPath(shown, c.choice);
        // This must stop the test: with an empty path the next showing would be dismissed, and
        // cases expecting no change would pass without any choice made.
        ASSERT_FALSE(path.empty()) << c.choice;

        // The log starts only after the case's own SetValue, so that the calls it holds come from
        // the chosen entry alone.
        PluginHostTest::CPropertyCaptureLog log(*routing);
        ShowRoutingMenu(path);
        EXPECT_EQ(log.calls, c.steps);
        EXPECT_EQ(RoutingTableText(*routing), c.table);
        EXPECT_EQ(CheckedItems(), c.checkedAfter);
    }
}

TEST_F(LoadAudioPluginMIDIRouting, NothingIsShownOrChangedWithoutPluginPropertyOrMappingIndex) {
    // The same property object gets a second id, so the plug-in can still be loaded through it
    // when the "no mapping index" case links the action to "myPlugin".
    model.objects.AddObject("myPlugin", model.factory.CreateCustomPropertyObject(property, false),
                            true);
    CNamedAttributes unlinked = RoutingAttributes();
    unlinked.SetAttribute("midi_routing_property_id", "");
    CNamedAttributes noIndex = RoutingAttributes();
    noIndex.SetAttribute("plugin_property_id", "myPlugin");
    CNamedAttributes noInputs = RoutingAttributes();
    noInputs.SetAttribute("midi_input_ports", "");
    const struct {
        const char* situation;
        CNamedAttributes attributes;
        bool loaded;
        const char* captions;
        // Both calls run in every case, also where the menu offers no such entry. Routes are made
        // without a loaded plug-in and without listed input ports, but not without the routing
        // property or the mapping index.
        const char* table; // after connecting input 0 and output 0
    } cases[] = {
        {"no plug-in loaded", RoutingAttributes(), false, "", "0:0>1:3@0 1:3>0:0@0"},
        {"routing property unlinked", unlinked, true, "", ""},
        {"no mapping index", noIndex, true, "", ""},
        {"no input ports", noInputs, true, "MIDI Output{None,All Outputs,-,Out X,Out Y}",
         "0:0>1:3@0 1:3>0:0@0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        Linked(c.attributes);
        if (c.loaded)
            Load();
        else
            SetEmpty();
        // An empty table is stored before each case, so "" in the table column means that nothing
        // was connected, not that the table is absent.
        SetRoutes({});
        EXPECT_EQ(RoutingMenuCaptions(ShowRoutingMenu()), c.captions);
        // The action is called directly, past the menu. Port 0 on channel 0 becomes "0:0>1:3@0",
        // and output 0 below becomes "1:3>0:0@0".
        action->ConnectMIDIInput({0, 0});
        action->ConnectMIDIOutput(0);
        EXPECT_EQ(RoutingTableText(*routing), c.table);
    }
}

} // namespace LoadPluginMIDIRoutingTest
