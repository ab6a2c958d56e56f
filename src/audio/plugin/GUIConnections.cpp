#include "audio/plugin/GUIConnections.h"

#include <cstring>

namespace Tovik::Audio::Plugin {

void CGUIConnections::SetHostName(const char* name) {
    m_hostName[0] = '\0';
    if (!name)
        return;
    // Room for the terminator: a longer name is cut, never written past the buffer.
    const std::size_t length = strnlen(name, HostNameSize - 1);
    std::memcpy(m_hostName, name, length);
    m_hostName[length] = '\0';
}

void CGUIConnections::Assign(const IPluginGUIConnections* other) {
    if (other == this)
        return;
    if (!other) {
        m_table = PluginGUITable();
        m_hostName[0] = '\0';
        return;
    }
    m_table = other->GetTable();
    SetHostName(other->GetHostName());
}

} // namespace Tovik::Audio::Plugin
