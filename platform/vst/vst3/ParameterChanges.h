#pragma once

#include "vst/vst3/FObject.h"
#include "vst/vst3/Processor.h"

#include <memory>
#include <vector>

namespace Steinberg::Vst {

// The points of one parameter in a block, kept in the order of their sample offsets (a point at
// an offset that already has one replaces its value). Room for a fixed number of points is made
// at construction; adding and clearing never allocate, and a point past the room is refused.
// It lives inside its ParameterChanges: counting references on it keeps nothing alive.
class ParameterValueQueue final : public IParamValueQueue {
public:
    static constexpr int32 kDefaultMaxPoints = 64;

    explicit ParameterValueQueue(ParamID id = 0, int32 maxPoints = kDefaultMaxPoints);

    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    ParamID getParameterId() override { return m_id; }
    int32 getPointCount() override { return m_count; }
    tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) override;
    tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) override;

    // Empties the queue and gives it to parameter id.
    void setParamID(ParamID id) noexcept;
    void clear() noexcept { m_count = 0; }

private:
    struct SPoint {
        int32 sampleOffset;
        ParamValue value;
    };
    ParamID m_id;
    std::vector<SPoint> m_points;
    int32 m_count = 0;
};

// The parameter changes of a block: one queue per parameter identifier, for at most the number
// of parameters given (every queue is made at construction, so adding a queue and clearing never
// allocate; a parameter past that number gets no queue).
class ParameterChanges : public FObjectWith<IParameterChanges> {
public:
    explicit ParameterChanges(int32 maxParameters = 0,
                              int32 maxPointsPerQueue = ParameterValueQueue::kDefaultMaxPoints);

    FClassID isA() const override { return "ParameterChanges"; }

    int32 getParameterCount() override { return m_count; }
    IParamValueQueue* getParameterData(int32 index) override;
    IParamValueQueue* addParameterData(const ParamID& id, int32& index) override;

    // A new queue for id without looking for one it already has: for a caller that adds each
    // parameter once after clearQueue (a look-up per parameter would make n parameters cost
    // n * n). Null when no queue is left.
    IParamValueQueue* appendParameterData(ParamID id, int32& index) noexcept;
    // Drops every queue in use (the queues stay for reuse).
    void clearQueue() noexcept { m_count = 0; }
    // Makes room for maxParameters queues (allocates; not while processing).
    void setMaxParameters(int32 maxParameters);

private:
    std::vector<std::unique_ptr<ParameterValueQueue>> m_queues;
    int32 m_maxPoints;
    int32 m_count = 0;
};

} // namespace Steinberg::Vst
