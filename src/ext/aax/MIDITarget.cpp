/*
 * Copies each event into a packet of its own and posts it on the host's node; the batch call loops
 * over the single one.
 */
#include "ext/aax/MIDITarget.h"

#include "aax/Context.h"

#include <algorithm>
#include <cmath>

namespace TovikExt::AAXPlugin {

bool CAAXMIDITarget::SendEvent(const Tovik::Audio::MIDI::IConstMIDIEvent& event) {
    if (!m_node)
        return false;
    AAX_CMidiPacket packet;
    const double time = event.GetTime();
    // The timestamp is unsigned, so a negative, NaN or infinite time becomes 0; a fraction is cut
    // off, 12.7 giving 12.
    packet.timestamp = time > 0.0 && std::isfinite(time) ? static_cast<std::uint32_t>(time) : 0u;
    const int size = std::clamp(event.GetSize(), 0, static_cast<int>(sizeof packet.data));
    packet.length = static_cast<std::uint32_t>(size);
    const std::uint8_t* bytes = event.GetBytes();
    for (int i = 0; i < size; ++i)
        packet.data[i] = bytes[i];
    return m_node->PostMIDIPacket(packet) == AAX_SUCCESS;
}

bool CAAXMIDITarget::SendEvents(const Tovik::Audio::MIDI::IConstMIDIEvents& events) {
    bool all = true;
    // SendEvent stands left of the &&, so it still runs once all is false.
    for (int i = 0; i < events.GetCount(); ++i)
        all = SendEvent(*events.GetItem(i)) && all;
    return all;
}

} // namespace TovikExt::AAXPlugin
