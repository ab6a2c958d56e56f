#pragma once

#include "core/CharString.h"
#include "core/log/MessageLog.h"

#include <climits>
#include <vector>

namespace Tovik::CoreUtilities {

// A message log that keeps the messages in memory, in logging order, so that its owner can count
// the errors after a loading run (a skin loaded when there are none) and show or copy them.
// Messages above the maximum level (no limit at first) are dropped. No lock: one thread at a time.
// Allocates, so not for the audio thread.
class CMemMessageLog : public Core::IMessageLog {
public:
    struct Message {
        int type; // 0 error, 1 warning, 2 info, or any other the writer chose
        Core::CCharString text;
        unsigned level;
    };

    CMemMessageLog() = default;

    void LogMessage(int type, const char* text, unsigned level) override;

    // Removes the messages of one type; the others keep their order.
    virtual void ClearMessages(int type);
    virtual void Clear();
    // Kept messages of that type (or of every type) whose level is not above the maximum level.
    virtual unsigned GetMessagesCount(int type) const;
    virtual unsigned GetMessagesCount() const;

    unsigned GetMaxLevel() const { return m_maxLevel; }
    void SetMaxLevel(unsigned level) { m_maxLevel = level; }

    const std::vector<Message>& GetMessages() const { return m_messages; }

private:
    unsigned m_maxLevel = UINT_MAX;
    std::vector<Message> m_messages;
};

} // namespace Tovik::CoreUtilities
