#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace Tovik::AngelScriptEngine {

// Values kept by an object's address, in one array probed linearly: every string a script makes
// or drops looks here, most often for an address that is not in it, and a skin's end drops
// hundreds of thousands of them at once, so a look costs one cache line and an entry no block of
// its own. The array grows at half full and shrinks at an eighth, so a large skin's entries give
// their room back once it is gone. Not locked: its owner locks.
template <typename TValue>
class CAddressTable {
public:
    struct SEntry {
        const void* address = nullptr;
        TValue value{};
    };

    // The entry of the address (never null), or null; valid until the next Add or Erase.
    SEntry* Find(const void* address) noexcept {
        if (!m_slots)
            return nullptr;
        for (std::size_t slot = HomeOf(address);; slot = (slot + 1) & m_mask) {
            SEntry& entry = m_slots[slot];
            if (entry.address == address)
                return &entry;
            if (!entry.address)
                return nullptr;
        }
    }

    // Adds an address that is not in the table (throws std::bad_alloc as growing fails).
    void Add(const void* address, const TValue& value) {
        if ((m_size + 1) * 2 > Capacity())
            Resize(Capacity() ? Capacity() * 2 : kLeastCapacity);
        Place(SEntry{address, value});
        ++m_size;
    }

    // Takes out an entry that Find gave. Later entries of its run move back into its place, so
    // no marker of a taken entry ever lengthens a look.
    void Erase(SEntry* entry) noexcept {
        std::size_t hole = static_cast<std::size_t>(entry - m_slots.get());
        for (std::size_t next = (hole + 1) & m_mask; m_slots[next].address;
             next = (next + 1) & m_mask) {
            // The entry at next may fill the hole when the hole lies between its home and it.
            const std::size_t home = HomeOf(m_slots[next].address);
            if (((next - home) & m_mask) >= ((next - hole) & m_mask)) {
                m_slots[hole] = m_slots[next];
                hole = next;
            }
        }
        m_slots[hole] = SEntry{};
        --m_size;
        if (m_size * 8 < Capacity() && Capacity() > kLeastCapacity) {
            try {
                Resize(Capacity() / 2);
            } catch (...) {
                // Kept at its size: a table too large is still a sound one.
            }
        }
    }

    std::size_t Size() const noexcept { return m_size; }
    std::size_t Capacity() const noexcept { return m_slots ? m_mask + 1 : 0; }

private:
    static constexpr std::size_t kLeastCapacity = 64;

    // Addresses of blocks differ in their middle bits: a Fibonacci product spreads them over the
    // top bits, which pick the slot.
    std::size_t HomeOf(const void* address) const noexcept {
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    void Place(const SEntry& entry) noexcept {
        std::size_t slot = HomeOf(entry.address);
        while (m_slots[slot].address)
            slot = (slot + 1) & m_mask;
        m_slots[slot] = entry;
    }

    void Resize(std::size_t capacity) {
        std::unique_ptr<SEntry[]> old =
            std::exchange(m_slots, std::make_unique<SEntry[]>(capacity));
        const std::size_t oldCapacity = old ? m_mask + 1 : 0;
        m_mask = capacity - 1;
        m_shift = 64;
        for (std::size_t c = capacity; c > 1; c >>= 1)
            --m_shift;
        for (std::size_t slot = 0; slot < oldCapacity; ++slot) {
            if (old[slot].address)
                Place(old[slot]);
        }
    }

    std::unique_ptr<SEntry[]> m_slots;
    std::size_t m_mask = 0;
    unsigned m_shift = 64;
    std::size_t m_size = 0;
};

} // namespace Tovik::AngelScriptEngine
