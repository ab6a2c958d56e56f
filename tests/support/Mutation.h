#pragma once

#include <chrono>
#include <cstdint>
#include <random>
#include <string>

namespace Tovik::Testing {

// Mutations for fuzz-style tests of readers of stored records and documents. The generator has a
// fixed seed, so every run meets the same inputs and a failure replays.
//
// Byte mutations work on any text: a byte flipped, a byte inserted, a run deleted, the end cut
// off. Structural mutations work on an XML text (a stored record in an XML data object, a skin
// document): an element (an object) or an attribute (an entry) dropped, duplicated or moved to
// another element. A text that is no XML document gets a byte mutation instead.
//
//     CMutator mutator;
//     for (CFuzzBudget budget; budget.Next();)
//         ReadRecord(mutator.Mutate(stored));
class CMutator {
public:
    enum class Kind {
        kFlipByte,
        kInsertByte,
        kDeleteBytes,
        kTruncate,
        kDropElement,
        kDuplicateElement,
        kMoveElement,
        kDropEntry,
        kDuplicateEntry,
        kMoveEntry,
    };
    static constexpr int kKindCount = 10;
    static constexpr std::uint32_t kSeed = 0x7A11C0DE;

    explicit CMutator(std::uint32_t seed = kSeed);

    // One mutation of a kind chosen at random.
    std::string Mutate(const std::string& text);
    // Up to count mutations in a row, each of a random kind.
    std::string MutateRepeatedly(const std::string& text, int count);
    std::string Mutate(const std::string& text, Kind kind);

    std::mt19937& GetRandom() { return m_random; }

private:
    int Pick(int count); // 0 .. count - 1; 0 for an empty range
    std::string MutateBytes(std::string text, Kind kind);
    bool MutateXml(const std::string& text, Kind kind, std::string& result);

    std::mt19937 m_random;
};

// The budget of one fuzz harness, in cases and in time; whichever ends first ends the loop, though
// the time never ends it before kMinCases. The defaults keep a harness within 3 s on a 2-core
// machine under the sanitizers.
class CFuzzBudget {
public:
    static constexpr int kMaxCases = 3000;
    static constexpr std::chrono::milliseconds kMaxTime{2500};
    // Cases run even when the time is out.
    static constexpr int kMinCases = 8;

    explicit CFuzzBudget(int maxCases = kMaxCases, std::chrono::milliseconds maxTime = kMaxTime);

    // True while another case fits; counts it.
    bool Next();
    int GetCount() const { return m_count; }

private:
    int m_maxCases;
    std::chrono::steady_clock::time_point m_end;
    int m_count = 0;
};

} // namespace Tovik::Testing
