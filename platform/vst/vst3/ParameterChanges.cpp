/*
 * Collects a block's parameter changes in storage made beforehand: ParameterChanges owns a row of
 * queues, and each queue owns a row of points. In both, m_count marks how many leading entries are
 * in use, so clearing only resets the count and old entries stay behind it until they are
 * overwritten. A caller gets a queue from addParameterData or appendParameterData, adds points to
 * it, and a reader walks both levels by index.
 */
#include "vst/vst3/ParameterChanges.h"

#include <algorithm>

namespace Steinberg::Vst {

ParameterValueQueue::ParameterValueQueue(ParamID id, int32 maxPoints)
    : m_id(id)
    , m_points(static_cast<std::size_t>(std::max(maxPoints, 0))) {}

tresult ParameterValueQueue::queryInterface(const TUID iid, void** obj) {
    if (obj == nullptr) {
        return kInvalidArgument;
    }
    if (UidEquals(iid, IParamValueQueue::iid) || UidEquals(iid, FUnknown::iid)) {
        *obj = static_cast<IParamValueQueue*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult ParameterValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value) {
    if (index < 0 || index >= m_count) {
        return kInvalidArgument;
    }
    const SPoint& point = m_points[static_cast<std::size_t>(index)];
    sampleOffset = point.sampleOffset;
    value = point.value;
    return kResultOk;
}

tresult ParameterValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index) {
    const auto begin = m_points.begin();
    const auto end = begin + m_count;
    // Finds the first point at or after sampleOffset among those in use. With offsets 0, 32 and
    // 64, adding 48 gives index 2; the point at 64 moves to index 3 and the count becomes 4.
    const auto at = std::lower_bound(begin, end, sampleOffset, [](const SPoint& p, int32 offset) {
        return p.sampleOffset < offset;
    });
    index = static_cast<int32>(at - begin);
    // This comes before the check for room, so a full queue still takes a new value at an offset
    // it already has.
    if (at != end && at->sampleOffset == sampleOffset) {
        at->value = value;
        return kResultOk;
    }
    if (m_count >= static_cast<int32>(m_points.size())) {
        index = -1;
        return kResultFalse;
    }
    // Copying from the back keeps each point from being overwritten before it has moved. Indices
    // handed out earlier for the moved points are now one too low.
    std::move_backward(at, end, end + 1);
    *at = {sampleOffset, value};
    ++m_count;
    return kResultOk;
}

void ParameterValueQueue::setParamID(ParamID id) noexcept {
    m_id = id;
    m_count = 0;
}

ParameterChanges::ParameterChanges(int32 maxParameters, int32 maxPointsPerQueue)
    : m_maxPoints(maxPointsPerQueue) {
    setMaxParameters(maxParameters);
}

IParamValueQueue* ParameterChanges::getParameterData(int32 index) {
    if (index < 0 || index >= m_count) {
        return nullptr;
    }
    return m_queues[static_cast<std::size_t>(index)].get();
}

IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32& index) {
    for (int32 i = 0; i < m_count; ++i) {
        if (m_queues[static_cast<std::size_t>(i)]->getParameterId() == id) {
            index = i;
            return m_queues[static_cast<std::size_t>(i)].get();
        }
    }
    return appendParameterData(id, index);
}

IParamValueQueue* ParameterChanges::appendParameterData(ParamID id, int32& index) noexcept {
    if (m_count >= static_cast<int32>(m_queues.size())) {
        index = -1;
        return nullptr;
    }
    index = m_count++;
    // The slot may still hold points from an earlier use; setParamID drops them along with the old
    // identifier.
    ParameterValueQueue* queue = m_queues[static_cast<std::size_t>(index)].get();
    queue->setParamID(id);
    return queue;
}

void ParameterChanges::setMaxParameters(int32 maxParameters) {
    m_count = 0;
    const auto count = static_cast<std::size_t>(std::max(maxParameters, 0));
    // Growing keeps the existing queues and leaves null slots for the loop to fill. Shrinking
    // destroys the queues past the new count, so pointers to those become invalid.
    m_queues.resize(count);
    for (auto& queue : m_queues) {
        if (!queue) {
            queue = std::make_unique<ParameterValueQueue>(0, m_maxPoints);
        }
    }
}

} // namespace Steinberg::Vst
