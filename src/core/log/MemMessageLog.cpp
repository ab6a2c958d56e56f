/*
 * Stores messages up to a maximum level in logging order, and counts or erases them by scanning
 * the whole list.
 */
#include "core/log/MemMessageLog.h"

#include <algorithm>

namespace Tovik::CoreUtilities {

void CMemMessageLog::LogMessage(int type, const char* text, unsigned level) {
    if (level > m_maxLevel)
        return;
    m_messages.push_back(Message{type, Core::CCharString(text), level});
}

void CMemMessageLog::ClearMessages(int type) {
    std::erase_if(m_messages, [type](const Message& message) { return message.type == type; });
}

void CMemMessageLog::Clear() {
    m_messages.clear();
}

unsigned CMemMessageLog::GetMessagesCount(int type) const {
    return static_cast<unsigned>(
        std::count_if(m_messages.begin(), m_messages.end(), [this, type](const Message& message) {
            // The level is tested again because the maximum may have been lowered since logging: a
            // message of level 3 kept under a maximum of 5 stops counting at 2, yet stays stored.
            return message.type == type && message.level <= m_maxLevel;
        }));
}

unsigned CMemMessageLog::GetMessagesCount() const {
    return static_cast<unsigned>(
        std::count_if(m_messages.begin(), m_messages.end(),
                      [this](const Message& message) { return message.level <= m_maxLevel; }));
}

} // namespace Tovik::CoreUtilities
