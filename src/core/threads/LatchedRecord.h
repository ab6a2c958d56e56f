#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <type_traits>

namespace Tovik::System {

// A small record that writer threads replace whole and any thread reads whole, without locks on
// the reading side: a reader always gets one record as some writer stored it, never fields of two.
//
// Two copies and a sequence counter: a writer first moves readers to the second copy, rewrites
// the first, moves readers back and then rewrites the second. A reader takes the copy the counter
// points at and tries again only when a writer moved on meanwhile, so a writer stalled half-way
// never holds a reader up. Every word is an atomic: there is no data race to report.
//
// Why a reader never mixes two records, on weakly ordered processors too:
// - Each counter step is a releasing store and the reader's first look acquires it, so a reader
//   that sees a step also sees every word the writer stored before that step: the copy the step
//   points at is complete (the first step publishes the second copy of the previous record, the
//   second step the first copy of the new one). A relaxed step would let a reader take a copy
//   whose words still come partly from an older record and find the counter unchanged.
// - Each word is a releasing store and is read acquiring, so a reader that sees a word that a
//   writer rewrote after a step also sees that step on its second look at the counter, and tries
//   again.
//
// Threads: Load from any thread, the audio thread included (no lock, no allocation). Store and
// Update from any thread but the audio thread (writers take turns on a mutex).
template <class T>
class TLatchedRecord {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    TLatchedRecord() { Write(T{}); }
    explicit TLatchedRecord(const T& value) { Write(value); }
    TLatchedRecord(const TLatchedRecord& other)
        : TLatchedRecord(other.Load()) {}
    TLatchedRecord& operator=(const TLatchedRecord& other) {
        Store(other.Load());
        return *this;
    }

    T Load() const {
        for (;;) {
            const std::uint32_t sequence = m_sequence.load(std::memory_order_acquire);
            // Acquiring reads: the second look at the counter cannot move before them.
            const T value = Read(m_copies[sequence & 1]);
            if (m_sequence.load(std::memory_order_relaxed) == sequence)
                return value;
        }
    }

    void Store(const T& value) {
        std::lock_guard lock(m_writers);
        Write(value);
    }

    // Applies the change to the current record and stores the result as one step among writers;
    // true when the record changed (compared with `same`).
    template <class Change, class Same>
    bool Update(Change&& change, Same&& same) {
        std::lock_guard lock(m_writers);
        const T before = Read(m_copies[0]);
        T after = before;
        change(after);
        if (same(before, after))
            return false;
        Write(after);
        return true;
    }

private:
    static constexpr std::size_t kWords = (sizeof(T) + sizeof(std::uint64_t) - 1) / 8;
    using Copy = std::array<std::atomic<std::uint64_t>, kWords>;

    static T Read(const Copy& copy) {
        std::uint64_t words[kWords];
        for (std::size_t i = 0; i < kWords; ++i)
            words[i] = copy[i].load(std::memory_order_acquire);
        T value;
        std::memcpy(&value, words, sizeof(T));
        return value;
    }
    static void Write(Copy& copy, const T& value) {
        std::uint64_t words[kWords] = {};
        std::memcpy(words, &value, sizeof(T));
        for (std::size_t i = 0; i < kWords; ++i)
            copy[i].store(words[i], std::memory_order_release);
    }
    // Writers hold m_writers (or own the object alone, while it is built).
    void Write(const T& value) {
        const std::uint32_t sequence = m_sequence.load(std::memory_order_relaxed);
        // Releasing stores (no fences, which the thread checker cannot follow): a reader that
        // sees a word of a copy being rewritten also sees the counter that moved it away.
        m_sequence.store(sequence + 1, std::memory_order_release); // readers take the second copy
        Write(m_copies[0], value);
        m_sequence.store(sequence + 2, std::memory_order_release); // and the first again
        Write(m_copies[1], value);
    }

    std::atomic<std::uint32_t> m_sequence{0};
    Copy m_copies[2] = {};
    std::mutex m_writers;
};

} // namespace Tovik::System
