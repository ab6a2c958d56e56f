#pragma once

#include <cstddef>

namespace Tovik::Testing {

// Counts the heap allocations (global operator new, all forms) that the calling thread makes
// while the counter is alive. Tests use it to prove that audio-thread paths never allocate:
//
//     CAllocationCounter counter;
//     filter.Process(block);
//     EXPECT_EQ(counter.GetCount(), 0u);
//
// Counters nest; each sees the allocations made during its own life. Only the test executables
// link the replacement operators, so the product is unaffected.
class CAllocationCounter {
public:
    CAllocationCounter() noexcept;
    ~CAllocationCounter();

    CAllocationCounter(const CAllocationCounter&) = delete;
    CAllocationCounter& operator=(const CAllocationCounter&) = delete;

    std::size_t GetCount() const noexcept;

private:
    std::size_t m_start;
};

// Makes every heap allocation of the calling thread fail (operator new throws std::bad_alloc, the
// nothrow forms return null) while the object is alive, so that a test can show what a component
// does when memory runs out. Allocations that fail are still counted by live counters.
class CFailingAllocations {
public:
    CFailingAllocations() noexcept;
    ~CFailingAllocations();

    CFailingAllocations(const CFailingAllocations&) = delete;
    CFailingAllocations& operator=(const CFailingAllocations&) = delete;
};

// Makes only the next count heap allocations of the calling thread fail, as CFailingAllocations
// does: for code that must survive one failed allocation and go on allocating afterwards (a
// script run reporting it).
void FailNextAllocations(std::size_t count) noexcept;

} // namespace Tovik::Testing
