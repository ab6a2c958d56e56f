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

} // namespace Tovik::Host
