#pragma once

#include <mutex>

namespace Tovik::Host {

// Decoders that print their own notes on standard error (libmpg123's resync and Xing lines,
// which libsndfile leaves on) would mix them with the host's messages, which already say what a
// damaged input means for the run. While one of these lives, standard error goes nowhere; every
// line the host writes on standard error while another thread may decode takes
// StandardErrorLock(), which a silence holds throughout. Nested silences on one thread are not
// allowed.
class CSilencedStandardError {
public:
    CSilencedStandardError();
    ~CSilencedStandardError();

    CSilencedStandardError(const CSilencedStandardError&) = delete;
    CSilencedStandardError& operator=(const CSilencedStandardError&) = delete;

private:
    std::unique_lock<std::mutex> m_lock;
    int m_saved = -1;
};

std::mutex& StandardErrorLock();

// Opens /dev/null on each of the descriptors 0 to 2 that is closed, as a parent may start the
// program with one closed: else the first file the run opens takes that number, and what is
// written to that stream (a warning, the summary), or a silence of standard error, lands in the
// file. False when one stays closed (/dev/null cannot be opened): the run must not go on.
bool OpenClosedStandardStreams();

// Whether OpenClosedStandardStreams found the descriptor (0 to 2) closed: a "-" input or output
// there would read nothing or write nowhere.
bool StandardStreamWasClosed(int descriptor);

} // namespace Tovik::Host
