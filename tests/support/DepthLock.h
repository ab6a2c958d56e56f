#pragma once

#include "core/Lock.h"

namespace Tovik::Testing {

// A lock that blocks nothing and records how deep the calling code holds it, so that a test can
// see whether guarded code takes the lock and releases every level it took. One thread.
class CDepthLock : public Core::ILock {
public:
    void Lock() override { ++m_depth; }
    void Unlock() override { --m_depth; }
    int GetDepth() const { return m_depth; }

private:
    int m_depth = 0;
};

} // namespace Tovik::Testing
