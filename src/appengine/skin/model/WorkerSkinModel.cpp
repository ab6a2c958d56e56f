#include "appengine/skin/model/WorkerSkinModel.h"

#include "appengine/skin/model/SkinModel.h"
#include "core/Command.h"
#include "core/log/MessageLog.h"
#include "core/threads/MessageLoop.h"

#include <memory>

namespace Tovik::AppEngine {

// What may outlive the worker object: the loop, the model and the commands posted to the loop.
// As the loop's exit command it deletes itself, on the worker thread, once the loop has ended.
struct CWorkerSkinModel::CParts : public Core::ICommand {
    CParts()
        : model(std::make_unique<CSkinModel>(&loop, &loop, nullptr, nullptr)) {}

    void Execute() override { delete this; }
    void Enable() { model->SetEnabled(true); }
    void Disable() { model->SetEnabled(false); }

    System::CMessageLoop loop;
    std::unique_ptr<CSkinModel> model;
    Core::TCommand<CParts> enable{this, &CParts::Enable};
    Core::TCommand<CParts> disable{this, &CParts::Disable};
};

CWorkerSkinModel::CWorkerSkinModel()
    : m_parts(new CParts) {}

CWorkerSkinModel::~CWorkerSkinModel() {
    System::CMessageLoop& loop = m_parts->loop;
    if (loop.IsInvokerThread()) {
        // The loop ends after the command in progress (this one); its thread deletes it then.
        loop.Stop();
        m_parts->model.reset();
        loop.SetExitCommand(m_parts);
        return;
    }
    if (loop.StopWithin(m_stopBoundMs)) {
        delete m_parts;
        return;
    }
    Report("worker model: its thread did not end in time; it is left to end on its own");
    // The thread may have ended since the wait gave up: then nobody else would delete the parts.
    if (!loop.SetExitCommand(m_parts)) {
        loop.StopWithin(-1);
        delete m_parts;
    }
}

System::CMessageLoop& CWorkerSkinModel::GetMessageLoop() {
    return m_parts->loop;
}

CSkinModel& CWorkerSkinModel::GetModel() {
    return *m_parts->model;
}

void CWorkerSkinModel::Disconnect() {
    if (m_parts->loop.InvokeSync(&m_parts->disable, false))
        return;
    Report("worker model: its thread waits on this one; the model is disabled asynchronously");
    m_parts->loop.InvokeAsync(&m_parts->disable, false);
}

void CWorkerSkinModel::EnableAsync() {
    m_parts->loop.InvokeAsync(&m_parts->enable, false);
}

void CWorkerSkinModel::Report(const char* text) const {
    Core::IMessageLog* log = m_owner ? m_owner->GetObjects().GetMessageLog() : nullptr;
    if (log)
        log->LogMessage(0, text, 0);
}

} // namespace Tovik::AppEngine
