#pragma once

#include "core/CriticalSection.h"
#include "core/EventProvider.h"
#include "core/threads/RefreshTimer.h"
#include "datamodel/capture/CaptureObjectProxyInterfaces.h"
#include "datamodel/info/ParamInfo.h"

#include <atomic>

namespace Tovik::DataModel::Objects {

// A parameter that another thread changes (the audio thread, typically) shown on the thread of a
// timer provider (the editor's GUI thread) without the changing thread ever waiting for it. The
// source's listeners only set flags; every refresh period (50 ms at first) the timer compares,
// copies and notifies the proxy's own listeners, at most one begin-capture, one value change and
// one end-capture per update, in that order. Without polling, every change announced since the
// last update gives one value notification (even when the value came back); with polling the
// source is read at each update and only a real difference is notified, so sources that never
// notify are followed too. A gesture that began and ended between two updates is not reported.
//
// Ownership: the source and the timer provider are borrowed and outlive the proxy.
// Threads: construct, destroy, read and update on the timer's thread; GetInfo and GetValueAsText
// reach into the source from there. The source may change on any thread, a real-time one
// included: its listeners store one atomic flag each, without lock or allocation.
class CConstCaptureParamTimerProxy
    : public virtual TIConstCaptureObjectTimerProxy<IConstCaptureParam> {
public:
    // Reports the source's value and gesture state at once, and notifies nothing until the
    // first update.
    CConstCaptureParamTimerProxy(const IConstCaptureParam* source, System::ITimerProvider* timers);
    ~CConstCaptureParamTimerProxy() override;

    CConstCaptureParamTimerProxy(const CConstCaptureParamTimerProxy&) = delete;
    CConstCaptureParamTimerProxy& operator=(const CConstCaptureParamTimerProxy&) = delete;

    // The timer's step: UpdateValue unless paused.
    virtual void OnTimer();

    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChanged; }
    // The copy, without asking the source.
    double GetValue() const override { return m_value.load(); }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCapture; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCapture; }
    bool IsCapturing() const override { return m_capturing.load(); }
    const IConstParamInfo& GetInfo() const override { return m_source->GetInfo(); }
    const IConstParamInfo& GetInfo() override { return m_source->GetInfo(); }
    // The text of the source's current value, which may be newer than the copy.
    char* GetValueAsText() const override { return m_source->GetValueAsText(); }

    // Listeners run after the proxy's lock is released: the lock is never held while anything
    // else is called, so a skin model may take it under its proxy list lock.
    void UpdateValue() override;
    // While off, updates change nothing, so the first one after switching on delivers what has
    // accumulated. Waits for an update deciding what to deliver, not for its listeners.
    void SetUpdateEnabled(bool enabled) override;
    // Stops the timer and detaches from the source; the copy keeps the last value.
    void DisconnectSource() override;

    // Replaces the timer, paused or not, even with the same period. A period of 0 or below is
    // refused: the proxy keeps its timer and period.
    void SetRefreshTime(int ms) override { m_timer.SetPeriod(ms); }
    int GetRefreshTime() const override { return m_timer.GetPeriod(); }

    // A paused proxy ignores its timer; direct UpdateValue calls still update.
    bool IsPaused() const { return m_timer.IsPaused(); }
    // Returns the new running state.
    bool SetPaused(bool paused) { return m_timer.SetPaused(paused); }
    void SetPolling(bool polling) { m_polling.store(polling); }

protected:
    // Reads the source into the copy; true when the copy changed.
    bool CopySource();

    mutable Core::CEventProvider m_valueChanged;
    mutable Core::CEventProvider m_beginCapture;
    mutable Core::CEventProvider m_endCapture;
    std::atomic<bool> m_capturing{false};
    std::atomic<bool> m_sourceCapturing{false};
    std::atomic<bool> m_sourceChanged{false};
    std::atomic<double> m_value{0.0};
    const IConstCaptureParam* m_source;
    // Set by DisconnectSource: the source is not reached any more.
    bool m_sourceGone = false;

private:
    // The changing thread's listeners.
    void OnSourceValueChanged() { m_sourceChanged.store(true, std::memory_order_release); }
    void OnSourceBeginCapture() { m_sourceCapturing.store(true, std::memory_order_release); }
    void OnSourceEndCapture() { m_sourceCapturing.store(false, std::memory_order_release); }

    Core::ICommand* m_valueListener = nullptr;
    Core::ICommand* m_beginListener = nullptr;
    Core::ICommand* m_endListener = nullptr;
    System::CCriticalSection m_lock;
    std::atomic<bool> m_updatesEnabled{true};
    std::atomic<bool> m_polling{false};
    // Last: the first member to go, so no tick reaches the others while they do.
    System::TRefreshTimer<CConstCaptureParamTimerProxy> m_timer;
};

// The writable timer proxy: writes and gestures go straight to the source on the calling thread
// (the timer's), and the proxy's listeners hear of them at once. After a write the copy holds
// what the source stored (a value the source limited shows as limited).
class CCaptureParamTimerProxy
    : public CConstCaptureParamTimerProxy,
      public virtual TICaptureObjectTimerProxy<IConstCaptureParam, ICaptureParam> {
public:
    CCaptureParamTimerProxy(ICaptureParam* source, System::ITimerProvider* timers);

    double GetValue() const override { return CConstCaptureParamTimerProxy::GetValue(); }

    // Notifies the proxy's value listeners when the copy changed or a change of the source was
    // still unreported.
    void SetValue(double value) override;
    void BeginCapture() override;
    void EndCapture() override;
    // The source converts the text; a running proxy shows the result at once.
    void SetValueFromText(const char* text) override;

private:
    ICaptureParam* m_writable;
};

} // namespace Tovik::DataModel::Objects
