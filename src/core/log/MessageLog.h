#pragma once

// The channel through which loaders, actions and dictionaries report problems instead of failing
// loudly. Whoever starts a loading run supplies the log; the writers only borrow it.

namespace Tovik::Core {

// A sink for messages. Message types: 0 error, 1 warning, 2 info; the level is the writer's own
// grading. Implementations decide what they keep. Not thread-safe by contract: a log is written by
// one thread at a time (the thread running the load or action). Not for the audio thread (logging
// may allocate or do I/O).
class IMessageLog {
public:
    virtual void LogMessage(int type, const char* text, unsigned level) = 0;
    virtual ~IMessageLog() = default;
};

} // namespace Tovik::Core
