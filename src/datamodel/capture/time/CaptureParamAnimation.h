#pragma once

#include "core/Connect.h"
#include "core/Enable.h"
#include "core/RefreshTime.h"
#include "datamodel/capture/Capture.h"
#include "datamodel/capture/CaptureObjectWrapper.h"
#include "datamodel/capture/time/CaptureObjectTimeLink.h"
#include "datamodel/info/ParamInfo.h"

namespace Tovik::DataModel::Objects {

// A real-valued parameter that stands in front of another one, its target (skin element
// "PARAM_ANIMATOR"): what is written to the animator takes effect at once in the animator and
// makes the target glide there through a time link whose source is the animator. The animator
// takes over the target's description (with an optional forced type), follows the target when
// somebody else changes it (which stops a running glide where the target is), and forwards its
// gestures to the target, the end only once the glide is over. With the animation switched off
// the target jumps. Unconnected, it is a plain parameter.
//
// Ownership: the animator owns its description, events and link; it borrows the target and the
// timer provider (the target's owner disconnects the animator first).
// Threads: no lock; the animator, its target and the timer run on one thread. Not for the audio
// thread.
class CCaptureParamAnimation : public virtual TICaptureObjectWrapper<double, IConstParamInfo>,
                               public virtual Core::TIConnect<ICaptureParam>,
                               public virtual Core::IEnable,
                               public virtual IDisconnectAndPause,
                               public virtual Core::IRefreshTime,
                               public Core::CCapture {
public:
    CCaptureParamAnimation(System::ITimerProvider* timers, ICaptureParam* target = nullptr);
    ~CCaptureParamAnimation() override;

    CCaptureParamAnimation(const CCaptureParamAnimation&) = delete;
    CCaptureParamAnimation& operator=(const CCaptureParamAnimation&) = delete;

    // Takes on the target's description and value, then glides it on every change; null
    // disconnects.
    void Connect(ICaptureParam* target) override;
    // Leaves the target and lets go of the timers for good (the skin cuts it as it goes).
    void Disconnect() override;

    double GetValue() const override { return m_value; }
    void SetValue(double value) override;
    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChangedEvent; }
    const IConstParamInfo& GetInfo() const override { return m_info; }
    const IConstParamInfo& GetInfo() override { return m_info; }
    char* GetValueAsText() const override;
    // Typed values glide like any other.
    void SetValueFromText(const char* text) override;

    // The animation switch: off, the target takes every value at once.
    bool IsEnabled() const override { return m_animationOn; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChangedEvent; }
    void SetEnabled(bool on) override;

    // Paused, the target is left alone (the link ignores the animator).
    void SetPaused(bool paused) override { m_link.SetPaused(paused); }
    void SetRefreshTime(int ms) override { m_link.SetRefreshTime(ms); }
    int GetRefreshTime() const override { return m_link.GetRefreshTime(); }

    // The glide's duration in milliseconds (250 at first), in effect while the animation is on.
    void SetDuration(int ms);
    int GetDuration() const { return m_duration; }

    // The description, for the creator to name and comment before the first connection.
    CParamInfo& GetEditableInfo() { return m_info; }

    // 0 to 3 forces that parameter type onto the description copied from the target; any other
    // value (-1 at first) keeps the target's. Read at the next connection or description change.
    int m_typeOverride = -1;

private:
    // Leaves the target, the link kept on its timers for the next one.
    void LeaveTarget();
    void CopyTargetInfo();
    void FollowTarget();

    CParamInfo m_info;
    double m_value = 0.0;
    bool m_animationOn = true;
    int m_duration = 250;
    mutable Core::CEventProvider m_valueChangedEvent;
    mutable Core::CEventProvider m_enabledChangedEvent;
    ICaptureParam* m_target = nullptr;
    CCaptureParamTimeLink m_link;
    Core::TCommand<CCaptureParamAnimation> m_followTargetCommand;
    Core::TCommand<CCaptureParamAnimation> m_copyInfoCommand;
    bool m_settingValue = false;
};

} // namespace Tovik::DataModel::Objects
