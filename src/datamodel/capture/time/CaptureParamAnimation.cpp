#include "datamodel/capture/time/CaptureParamAnimation.h"

#include "datamodel/capture/CaptureKinds.h"

namespace Tovik::DataModel::Objects {

CCaptureParamAnimation::CCaptureParamAnimation(System::ITimerProvider* timers,
                                               ICaptureParam* target)
    : m_info(2, 0.0, 0.0, 0.0)
    , m_link(timers, nullptr, nullptr)
    , m_followTargetCommand(this, &CCaptureParamAnimation::FollowTarget)
    , m_copyInfoCommand(this, &CCaptureParamAnimation::CopyTargetInfo) {
    m_link.SetEnabled(true);
    if (target)
        Connect(target);
}

CCaptureParamAnimation::~CCaptureParamAnimation() {
    Disconnect();
}

void CCaptureParamAnimation::Connect(ICaptureParam* target) {
    LeaveTarget();
    if (!target)
        return;
    m_target = target;
    CopyTargetInfo();
    m_link.SetTarget(target);
    // The link does not listen yet, so taking the target's value starts no glide.
    SetValue(target->GetValue());
    m_link.SetSource(this);
    target->GetValueChangedEvent().AddListener(&m_followTargetCommand);
    target->GetInfo().GetInfoChangedEvent().AddListener(&m_copyInfoCommand);
}

void CCaptureParamAnimation::LeaveTarget() {
    if (m_target) {
        m_target->GetValueChangedEvent().RemoveListener(&m_followTargetCommand);
        m_target->GetInfo().GetInfoChangedEvent().RemoveListener(&m_copyInfoCommand);
        m_target = nullptr;
    }
    m_link.SetTarget(nullptr);
    m_link.SetSource(nullptr);
}

void CCaptureParamAnimation::Disconnect() {
    LeaveTarget();
    // The link's timers go with it: the animation is not connected again.
    m_link.Disconnect();
}

void CCaptureParamAnimation::SetValue(double value) {
    m_settingValue = true;
    if (value < m_value || value > m_value) {
        m_value = value;
        m_valueChangedEvent.Notify(); // the link starts the target's glide from here
    }
    m_settingValue = false;
}

char* CCaptureParamAnimation::GetValueAsText() const {
    return TCaptureKind<IConstParamInfo>::ValueToText(m_value, m_info);
}

void CCaptureParamAnimation::SetValueFromText(const char* text) {
    TCaptureKind<IConstParamInfo>::SetValueFromText(*this, text);
}

void CCaptureParamAnimation::SetEnabled(bool on) {
    if (on == m_animationOn)
        return;
    m_animationOn = on;
    m_link.SetDuration(on ? m_duration : 0);
    m_enabledChangedEvent.Notify();
}

void CCaptureParamAnimation::SetDuration(int ms) {
    m_duration = ms;
    if (m_animationOn)
        m_link.SetDuration(ms);
}

void CCaptureParamAnimation::CopyTargetInfo() {
    if (!m_target)
        return;
    m_info.CopyParamProperties(m_target->GetInfo());
    if (static_cast<unsigned>(m_typeOverride) <= 3)
        m_info.SetType(m_typeOverride);
}

// Somebody else changed the target: the animator takes that value, so the link finds nothing
// left to move (a running glide stops there and a held-back end of gesture is released).
void CCaptureParamAnimation::FollowTarget() {
    if (!m_target || m_settingValue || m_link.IsInStep())
        return;
    SetValue(m_target->GetValue());
}

} // namespace Tovik::DataModel::Objects
