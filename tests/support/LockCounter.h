#pragma once

#include <cstddef>

namespace Tovik::Testing {

// Counts the calls that may block the calling thread on another one (locking a mutex or a
// read-write lock; a wait on a condition variable needs a locked mutex first) that the calling
// thread makes
// while the counter is alive, whoever makes them: the executable or a library it loaded. Tests
// use it to prove that an audio-thread path never waits for another thread:
//
//     CLockCounter locks;
//     session.Process(inputs, outputs, frames);
//     EXPECT_EQ(locks.GetCount(), 0u);
//
// Trying a lock (try_lock) is not counted: it never waits. The executable that links this file
// stands in for the system's lock calls and hands each on, so it must export them to the libraries
// it loads (the link option --export-dynamic-symbol). Counters nest, like CAllocationCounter.
class CLockCounter {
public:
    CLockCounter() noexcept;
    ~CLockCounter();

    CLockCounter(const CLockCounter&) = delete;
    CLockCounter& operator=(const CLockCounter&) = delete;

    std::size_t GetCount() const noexcept;

private:
    std::size_t m_start;
};

} // namespace Tovik::Testing
