#pragma once

#include "appengine/actions/BodyText.h"
#include "appengine/actions/LoadURLRequest.h"
#include "appengine/skin/actions/CustomAction.h"
#include "core/CharString.h"
#include "core/EventProvider.h"
#include "core/threads/Thread.h"
#include "datamodel/capture/Forward.h"

#include <cstdint>
#include <memory>

namespace Tovik::Core {
class ICapture;
} // namespace Tovik::Core

namespace Tovik::System {
class CCancellableThreadInvoker;
} // namespace Tovik::System

namespace Tovik::AppEngine::ModelActions {

// The "LoadURL" model action: one HTTP or HTTPS GET of the URL held in a model string, whose
// status, headers, body (as UTF-8 text), final URL and progress it publishes into model objects
// and whose body it may also write to a file. Each request is one undoable gesture: it runs
// "gui.BeginCapture" and captures its result objects when it starts, and ends exactly those
// captures and runs "gui.EndCapture" when it ends, however it ends (done, cancelled by the
// cancel event, superseded by a new Execute, cut off by Unlink).
//
// Threads: Link, Unlink, Execute and every publication run on the model's thread. Threaded (the
// default), the transfer runs on the action's worker thread and its results reach the model
// through a cancellable invoker of the model's thread, at most one body publication waiting at
// a time; the completion event is notified once per Execute, when its request has ended (at
// once when it starts none). Stopping a transfer (a new Execute, Unlink, the destructor) shuts
// its socket down before waiting for the worker, so the model's thread never waits for a
// connection timeout. Not threaded, Execute returns after the whole request and has no
// completion event.
class CLoadURLAction : public CBaseCustomAction {
public:
    // What the skin element says; identifiers may be empty (not used).
    struct CSettings {
        Core::CCharString urlId, bodyId, headersId, statusId, responseUrlId, outputPathId,
            cancelEventId, progressId, maxProgressId;
        double timeoutSeconds = 300.0;
        // What a download writes to its file at most ("max_file_size_mb").
        std::uint64_t maxFileBytes = kDefaultMaxFileBytes;
        bool followRedirects = true;
        bool threaded = true;
        bool trackUndo = true;
    };

    explicit CLoadURLAction(CSettings settings);
    ~CLoadURLAction() override;

    CLoadURLAction(const CLoadURLAction&) = delete;
    CLoadURLAction& operator=(const CLoadURLAction&) = delete;

    bool Link(IAppModelConnect& model) override;
    void Unlink() override;
    void Execute() override;
    Core::IEventProvider* GetCompletionEvent() override;

    // How the HTTP client is set up for each request of this action; the response head's time
    // bound is the default one, or TOVIK_LOADURL_HEAD_TIMEOUT_MS (milliseconds, read at every
    // request) when that holds a positive number. Every request, within Execute or on the
    // worker, is bound as a whole by the timeout (300 s when that is none): its lookups,
    // connects, redirects and reads all end by then.
    CClientSettings GetClientSettings() const;

private:
    enum class EStep { StatusAndHeaders, BodyAndProgress, Done };
    class CStepCommand;
    class CTransferListener;

    bool StartRequest();
    // Stops the running request, waits for its worker and runs its completion steps.
    void EndRunningRequest();
    void StopAndJoinWorker();
    void RunRequest();
    void OnCancel();
    void Post(EStep step);
    // The steps of request number; nothing for a request that is no longer the running one.
    void RunStep(EStep step, std::uint64_t request);
    void PublishStatusAndHeaders();
    void PublishBodyAndProgress(bool final);
    void OnRequestDone(std::uint64_t request);
    void BeginCaptures();
    void EndCaptures();
    void ForgetLinks();

    CSettings m_settings;

    // Linked objects: null until Link finds them.
    DataModel::IConstCaptureString* m_url = nullptr;
    DataModel::IConstCaptureString* m_outputPath = nullptr;
    DataModel::ICaptureString* m_body = nullptr;
    DataModel::ICaptureString* m_headers = nullptr;
    DataModel::ICaptureString* m_responseUrl = nullptr;
    DataModel::ICaptureParam* m_status = nullptr;
    DataModel::ICaptureParam* m_progress = nullptr;
    DataModel::ICaptureParam* m_maxProgress = nullptr;
    Core::IEventProvider* m_cancelEvent = nullptr;
    DataModel::Objects::IConstAction* m_beginCapture = nullptr;
    DataModel::Objects::IConstAction* m_endCapture = nullptr;
    // The model's log as given to Link, kept until Unlink for the requests' warnings.
    Core::IMessageLog* m_requestLog = nullptr;

    std::unique_ptr<CRequestState> m_state;
    std::unique_ptr<CTransferListener> m_listener;
    Core::TCommand<CLoadURLAction> m_runRequest;
    Core::TCommand<CLoadURLAction> m_onCancel;
    System::CCommandThread m_worker;
    bool m_workerStarted = false;
    bool m_onWorker = false; // the running request's transfer runs on the worker
    std::unique_ptr<System::CCancellableThreadInvoker> m_invoker;

    // Requests are numbered: the running one's (0: none), and the one the transfer reports
    // for (set before the worker starts, read by it).
    std::uint64_t m_requestCount = 0;
    std::uint64_t m_activeRequest = 0;
    std::uint64_t m_transferRequest = 0;
    // The result objects whose capture the running request began, in publication order.
    Core::ICapture* m_begunCaptures[6] = {};
    CBodyText m_bodyText;
    Core::CEventProvider m_completed;
};

// Makes CLoadURLAction from an element's attributes; refuses an element without
// "url_string_id" (reported to its log).
class CLoadURLActionFactory : public CBaseCustomActionFactory {
public:
    ICustomActionFactory* Clone() const override { return new CLoadURLActionFactory; }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
    // The action, adjusted to the custom action interface by CreateAction.
    CLoadURLAction* DoCreateAction(const Containers::IConstNamedAttributes& attributes);
};

} // namespace Tovik::AppEngine::ModelActions
