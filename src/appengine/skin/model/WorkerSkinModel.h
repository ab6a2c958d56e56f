#pragma once

#include "core/Disconnect.h"

namespace Tovik::System {
class CMessageLoop;
} // namespace Tovik::System

namespace Tovik::AppEngine {

class CSkinModel;
class ISkinModel;

// A skin model that runs on a message-loop thread of its own: its timers, invocations, links
// and scripts run there, and other threads reach its objects only through multi-thread proxies.
//
// The loader builds the model through the loop (GetMessageLoop, GetModel); afterwards other
// threads use only Disconnect, EnableAsync and the destructor. The model starts disabled.
//
// No deadlock between the worker and its owner's thread: Disconnect made while the worker
// thread waits on the caller does not wait, logs the fact and posts the disable instead (it then
// lands after Disconnect returns); the destructor's wait counts as waiting on the worker, so the
// worker's synchronous calls towards the destroying thread fail instead of waiting; and that
// wait is bounded: past the bound the worker's model and loop are left to the worker thread,
// which deletes them when its loop ends. Destroyed on the worker thread itself, it does not wait
// for itself and the loop is deleted by its thread as it ends. Not for the audio thread.
class CWorkerSkinModel : public virtual Core::IDisconnect {
public:
    // How long the destructor waits for the worker thread to end, by default.
    static constexpr int kDefaultStopBoundMs = 10000;

    CWorkerSkinModel();
    ~CWorkerSkinModel() override;

    CWorkerSkinModel(const CWorkerSkinModel&) = delete;
    CWorkerSkinModel& operator=(const CWorkerSkinModel&) = delete;

    System::CMessageLoop& GetMessageLoop();
    CSkinModel& GetModel();

    // Disables the model on the worker thread and waits for it (see the class comment).
    void Disconnect() override;
    // Posts the enabling of the model to the worker thread.
    void EnableAsync();

    // The model that owns the worker: what goes wrong between the threads is reported to the log
    // of its objects, as that log is at the time (null: reported nowhere).
    void SetOwnerModel(ISkinModel* owner) { m_owner = owner; }
    void SetStopBound(int boundMs) { m_stopBoundMs = boundMs; }

private:
    struct CParts;
    void Report(const char* text) const;

    CParts* m_parts;
    ISkinModel* m_owner = nullptr;
    int m_stopBoundMs = kDefaultStopBoundMs;
};

} // namespace Tovik::AppEngine
