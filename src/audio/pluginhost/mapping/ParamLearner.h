#pragma once

#include "audio/pluginhost/mapping/ParameterListener.h"

namespace Tovik::Audio::PluginHost {

// What a learner asks of its owner when the user touches its parameter: assign it (or, when it
// is assigned already, free it, since assignment toggles), report a failure, and say whether it
// was assigned. The load-plugin action implements it inside its change bracket.
class IParamLearnerTarget {
public:
    virtual bool LearnParameter(int parameterIndex) = 0;
    virtual ~IParamLearnerTarget() = default;
};

// Assigns a touched hosted parameter while armed: the first touch (a gesture's edge or a value
// change) of its parameter asks the target, once for the events one follow-up merged, and the
// learner stays armed only when that failed.
// Events on a thread that must not wait are not touches (automation that the host replays on the
// audio thread) and are ignored.
//
// Threads: see CParameterListener. The owner disables and disarms a learner before it posts its
// deletion, so a touch queued before learn mode went off assigns nothing; the target is reached
// only while the learner is enabled.
class CParamLearner : public CParameterListener {
public:
    CParamLearner(System::IThreadInvoker* invoker, DataModel::ICaptureParam* parameter,
                  IParamLearnerTarget& target, int parameterIndex)
        : CParameterListener(invoker, parameter)
        , m_target(target)
        , m_parameterIndex(parameterIndex) {}

    void SetArmed(bool armed) { m_armed = armed; }
    bool IsArmed() const { return m_armed; }
    int GetParameterIndex() const { return m_parameterIndex; }

protected:
    // One attempt for whatever the follow-up merged: a failed one is not retried for each of its
    // events.
    void OnEvents(const SEvents&) override {
        if (m_armed)
            m_armed = !m_target.LearnParameter(m_parameterIndex);
    }

private:
    IParamLearnerTarget& m_target;
    int m_parameterIndex;
    bool m_armed = false;
};

} // namespace Tovik::Audio::PluginHost
