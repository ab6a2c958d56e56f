#include "appengine/actions/LoadURLAction.h"

#include "appengine/skin/model/ScriptEngine.h"

#include "core/ScopedLock.h"
#include "core/log/MessageLog.h"
#include "core/text/NamedAttributes.h"
#include "core/threads/CancellableThreadInvoker.h"
#include "datamodel/capture/Capture.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/Action.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <type_traits>

namespace Tovik::AppEngine::ModelActions {

namespace {

// The longest connection timeout the client is given (a day): larger texts are clamped.
constexpr double kMaxTimeoutSeconds = 86400.0;
// The whole request's bound, in its timeouts: a download that keeps receiving may take longer
// than one timeout, and still ends.
constexpr double kTotalTimeouts = 10.0;
// The whole request's bound when the element gives no usable timeout.
constexpr double kDefaultTotalSeconds = 300.0;
// Replaces the response head's time bound (milliseconds) when it holds a positive number.
constexpr char kHeadTimeoutVariable[] = "TOVIK_LOADURL_HEAD_TIMEOUT_MS";

} // namespace

// One step of one request, queued for the model's thread; it does nothing once its request has
// ended (superseded or cut off), so the invoker may run it whenever it likes.
class CLoadURLAction::CStepCommand : public Core::ICommand {
public:
    CStepCommand(CLoadURLAction& action, EStep step, std::uint64_t request)
        : m_action(action)
        , m_step(step)
        , m_request(request) {}
    void Execute() override { m_action.RunStep(m_step, m_request); }

private:
    CLoadURLAction& m_action;
    EStep m_step;
    std::uint64_t m_request;
};

// The transfer's reports: published at once when not threaded, queued otherwise (body and
// progress coalesced to one waiting publication).
class CLoadURLAction::CTransferListener : public IRequestListener {
public:
    explicit CTransferListener(CLoadURLAction& action)
        : m_action(action) {}

    void OnStatusAndHeaders() override {
        if (!m_action.m_onWorker)
            m_action.PublishStatusAndHeaders();
        else
            m_action.Post(EStep::StatusAndHeaders);
    }
    void OnBodyOrProgress() override {
        if (!m_action.m_body && !m_action.m_progress && !m_action.m_maxProgress)
            return;
        if (!m_action.m_onWorker) {
            m_action.PublishBodyAndProgress(false);
            return;
        }
        CRequestState& state = *m_action.m_state;
        bool permitted;
        {
            System::CScopedLock guard(state.lock);
            permitted = state.publishPermitted;
            state.publishPermitted = false;
        }
        if (permitted)
            m_action.Post(EStep::BodyAndProgress);
    }

private:
    CLoadURLAction& m_action;
};

CLoadURLAction::CLoadURLAction(CSettings settings)
    : m_settings(std::move(settings))
    , m_state(std::make_unique<CRequestState>())
    , m_listener(std::make_unique<CTransferListener>(*this))
    , m_runRequest(this, &CLoadURLAction::RunRequest)
    , m_onCancel(this, &CLoadURLAction::OnCancel)
    , m_worker(&m_runRequest, 0, false) {}

CLoadURLAction::~CLoadURLAction() {
    // The model may be gone already: no completion step runs, only the worker is stopped.
    m_activeRequest = 0;
    StopAndJoinWorker();
    if (m_invoker) {
        m_invoker->SetAccepting(false);
        m_invoker->FlushPending();
    }
    if (m_cancelEvent)
        m_cancelEvent->RemoveListener(&m_onCancel);
}

CClientSettings CLoadURLAction::GetClientSettings() const {
    CClientSettings client;
    client.followRedirects = m_settings.followRedirects;
    double timeout = m_settings.timeoutSeconds;
    if (!(timeout >= 0.0))
        timeout = 0.0;
    // Read in single precision: the milliseconds are rounded ("2.9" is 2900, not 2901).
    timeout = std::min(timeout, kMaxTimeoutSeconds);
    client.connectTimeoutSeconds = static_cast<long>(timeout);
    if (timeout > 0.0)
        client.readTimeoutMilliseconds = std::max(std::lround(timeout * 1000.0), 1L);
    // A request within Execute must end for Execute to return, and one on the worker would
    // otherwise run as long as the editor is open against a body without end.
    const double total = timeout > 0.0 ? std::min(timeout * kTotalTimeouts, kMaxTimeoutSeconds)
                                       : kDefaultTotalSeconds;
    client.totalTimeoutMilliseconds = std::max(std::lround(total * 1000.0), 1L);
    client.maxFileBytes = m_settings.maxFileBytes;
    if (const char* text = std::getenv(kHeadTimeoutVariable); text != nullptr && *text != '\0') {
        char* end = nullptr;
        const long long ms = std::strtoll(text, &end, 10);
        if (end != nullptr && *end == '\0' && ms > 0 && ms <= kMaxTimeoutSeconds * 1000.0)
            client.headTimeoutMilliseconds = static_cast<long>(ms);
    }
    return client;
}

namespace {

void BoundByRunTime(CClientSettings& client, long long runMs) {
    // 0 would mean no bound at all.
    const long ms = static_cast<long>(std::clamp(runMs, 1ll, static_cast<long long>(LONG_MAX)));
    client.totalTimeoutMilliseconds =
        client.totalTimeoutMilliseconds > 0 ? std::min(client.totalTimeoutMilliseconds, ms) : ms;
    client.headTimeoutMilliseconds = std::min(client.headTimeoutMilliseconds, ms);
    client.connectTimeoutSeconds = std::min(client.connectTimeoutSeconds, ms / 1000 + 1);
}

} // namespace

bool CLoadURLAction::Link(IAppModelConnect& model) {
    Unlink();
    if (m_settings.trackUndo) {
        m_beginCapture =
            model.GetTypedObject<DataModel::Objects::IConstAction>("gui.BeginCapture", nullptr);
        m_endCapture =
            model.GetTypedObject<DataModel::Objects::IConstAction>("gui.EndCapture", nullptr);
    }
    if (m_settings.threaded) {
        if (System::IThreadInvoker* invoker = model.GetThreadInvoker())
            m_invoker = std::make_unique<System::CCancellableThreadInvoker>(invoker);
    }

    Core::IMessageLog* log = GetMessageLog();
    // The log is given for the link only; a request's warnings come later, up to the unlink.
    m_requestLog = log;
    const auto find = [&](auto*& link, const Core::CCharString& id, const char* kind) {
        using Interface = std::remove_pointer_t<std::remove_reference_t<decltype(link)>>;
        if (!id.IsEmpty())
            link = model.GetTypedObject<Interface>(id, log, kind);
    };
    find(m_url, m_settings.urlId, "string");
    find(m_body, m_settings.bodyId, "string");
    find(m_headers, m_settings.headersId, "string");
    find(m_responseUrl, m_settings.responseUrlId, "string");
    find(m_status, m_settings.statusId, "param");
    find(m_cancelEvent, m_settings.cancelEventId, "event");
    if (m_cancelEvent)
        m_cancelEvent->AppendListener(&m_onCancel);
    find(m_outputPath, m_settings.outputPathId, "string");
    find(m_progress, m_settings.progressId, "param");
    find(m_maxProgress, m_settings.maxProgressId, "param");
    return m_url != nullptr;
}

void CLoadURLAction::Unlink() {
    EndRunningRequest();
    if (m_invoker) {
        // Whatever the ended request still had queued is stale: running it now does nothing,
        // and its delivery later will not run it again.
        m_invoker->SetAccepting(false);
        m_invoker->FlushPending();
        m_invoker.reset();
    }
    ForgetLinks();
}

void CLoadURLAction::ForgetLinks() {
    m_url = m_outputPath = nullptr;
    m_body = m_headers = m_responseUrl = nullptr;
    m_status = m_progress = m_maxProgress = nullptr;
    m_beginCapture = m_endCapture = nullptr;
    m_requestLog = nullptr;
    if (m_cancelEvent)
        m_cancelEvent->RemoveListener(&m_onCancel);
    m_cancelEvent = nullptr;
}

Core::IEventProvider* CLoadURLAction::GetCompletionEvent() {
    if (!m_settings.threaded)
        return nullptr;
    Core::IEventProvider& event = m_completed;
    return &event;
}

void CLoadURLAction::Execute() {
    EndRunningRequest();
    // The wrapper counts this execution as running until the completion event: one that starts
    // nothing completes at once.
    if (!StartRequest() && m_settings.threaded)
        m_completed.Notify();
}

bool CLoadURLAction::StartRequest() {
    if (!m_url)
        return false;
    const char* text = m_url->GetValue();
    if (!text || !*text)
        return false;
    CRequestUrl url;
    if (!ParseRequestUrl(text, url))
        return false;

    if (m_beginCapture)
        m_beginCapture->Execute();
    BeginCaptures();
    const char* output = m_outputPath ? m_outputPath->GetValue() : nullptr;
    m_bodyText.Clear();
    CClientSettings client = GetClientSettings();
    // A request made within Execute holds the thread of the script run that executed it, if any:
    // it ends with that run's time.
    if (const long long runMs = AppEngine::GetRunningScriptTimeLeftMs(); !m_invoker && runMs >= 0)
        BoundByRunTime(client, runMs);
    m_state->Begin(url, output ? output : "", client, m_body != nullptr, m_headers != nullptr);
    const std::uint64_t request = m_activeRequest = m_transferRequest = ++m_requestCount;

    // Results cross to the model's thread through its invoker; a model without one gets them
    // from a request run within Execute.
    m_onWorker = m_invoker != nullptr;
    if (m_onWorker) {
        m_workerStarted = m_worker.Start(-1.0f);
        if (m_workerStarted)
            return true;
        // No thread: the request ends at once, without a response.
        {
            System::CScopedLock guard(m_state->lock);
            m_state->status = 1;
        }
    } else {
        m_state->Perform(*m_listener);
    }
    OnRequestDone(request);
    return true;
}

void CLoadURLAction::RunRequest() {
    m_state->Perform(*m_listener);
    Post(EStep::Done);
}

void CLoadURLAction::Post(EStep step) {
    auto* command = new CStepCommand(*this, step, m_transferRequest);
    if (!m_invoker || !m_invoker->InvokeAsync(command, true))
        delete command;
}

void CLoadURLAction::StopAndJoinWorker() {
    m_state->Stop();
    if (m_workerStarted) {
        m_worker.Wait(-1);
        m_workerStarted = false;
    }
}

void CLoadURLAction::EndRunningRequest() {
    // A listener of the completion event may start another request from inside it: that one is
    // ended too.
    while (m_activeRequest != 0) {
        StopAndJoinWorker();
        // Its queued steps are stale from here on.
        OnRequestDone(m_activeRequest);
    }
}

void CLoadURLAction::OnCancel() {
    if (m_cancelEvent)
        m_state->Stop();
}

void CLoadURLAction::RunStep(EStep step, std::uint64_t request) {
    if (request == 0 || request != m_activeRequest)
        return;
    switch (step) {
    case EStep::StatusAndHeaders:
        PublishStatusAndHeaders();
        break;
    case EStep::BodyAndProgress:
        PublishBodyAndProgress(false);
        break;
    case EStep::Done:
        // The worker posts this as its last act: it has ended or is about to.
        StopAndJoinWorker();
        OnRequestDone(request);
        break;
    }
}

void CLoadURLAction::PublishStatusAndHeaders() {
    int status;
    std::string headers;
    {
        System::CScopedLock guard(m_state->lock);
        status = m_state->status;
        if (m_headers)
            headers = m_state->headers;
    }
    if (m_status)
        m_status->SetValue(static_cast<double>(status));
    if (m_headers)
        m_headers->SetValue(headers.c_str());
}

void CLoadURLAction::PublishBodyAndProgress(bool final) {
    std::string bytes;
    double received, expected;
    {
        System::CScopedLock guard(m_state->lock);
        m_state->publishPermitted = true;
        // Only the bytes that came since the last publication cross over.
        bytes.swap(m_state->unreadBody);
        received = static_cast<double>(m_state->received);
        expected = static_cast<double>(m_state->expected);
    }
    if (m_body) {
        m_bodyText.Append(bytes);
        if (final)
            m_bodyText.Finish();
        if (m_bodyText.IsWorthPublishing(final)) {
            m_body->SetValue(m_bodyText.GetText().c_str());
            m_bodyText.MarkPublished();
        }
    }
    if (m_maxProgress)
        m_maxProgress->SetValue(std::max(expected, received));
    if (m_progress)
        m_progress->SetValue(received);
}

void CLoadURLAction::OnRequestDone(std::uint64_t request) {
    if (request == 0 || request != m_activeRequest)
        return;
    int status;
    bool cut;
    std::string responseUrl;
    std::string problem;
    {
        System::CScopedLock guard(m_state->lock);
        status = m_state->status;
        cut = m_state->bodyCut;
        responseUrl = m_state->responseUrl.empty() ? m_state->url.url : m_state->responseUrl;
        problem = m_state->problem;
    }
    if (status == 1)
        PublishStatusAndHeaders();
    PublishBodyAndProgress(true);
    m_state->Stop();
    m_activeRequest = 0;
    if (m_responseUrl)
        m_responseUrl->SetValue(responseUrl.c_str());
    Core::IMessageLog* log = GetMessageLog() ? GetMessageLog() : m_requestLog;
    if (!problem.empty() && log) {
        const std::string text = "LoadURL: " + m_state->url.url + ": " + problem;
        log->LogMessage(0, text.c_str(), 0);
    }
    if (cut && log) {
        const std::string text = "LoadURL: " + m_state->url.url +
                                 ": the response body was cut to its first " +
                                 std::to_string(kMaxBodyBytes) + " bytes.";
        log->LogMessage(1, text.c_str(), 0);
    }
    EndCaptures();
    if (m_settings.threaded)
        m_completed.Notify();
    if (m_endCapture)
        m_endCapture->Execute();
}

void CLoadURLAction::BeginCaptures() {
    Core::ICapture* results[6] = {m_body,   m_responseUrl, m_headers,
                                  m_status, m_progress,    m_maxProgress};
    for (int i = 0; i < 6; ++i) {
        m_begunCaptures[i] = nullptr;
        if (results[i] && !results[i]->IsCapturing()) {
            results[i]->BeginCapture();
            m_begunCaptures[i] = results[i];
        }
    }
}

void CLoadURLAction::EndCaptures() {
    for (Core::ICapture*& capture : m_begunCaptures) {
        if (capture)
            capture->EndCapture();
        capture = nullptr;
    }
}

// ---- factory ------------------------------------------------------------------------------

namespace {

// False only for "false" and "0"; anything else, and no attribute, is true.
bool ReadFlag(const Containers::IConstNamedAttributes& attributes, const char* name) {
    return !attributes.IsAttributeFalse(name);
}

Core::CCharString ReadId(const Containers::IConstNamedAttributes& attributes, const char* name) {
    const char* value = attributes.GetAttribute(name);
    return Core::CCharString(value ? value : "");
}

} // namespace

ICustomAction*
CLoadURLActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes) {
    return DoCreateAction(attributes);
}

CLoadURLAction*
CLoadURLActionFactory::DoCreateAction(const Containers::IConstNamedAttributes& attributes) {
    CLoadURLAction::CSettings settings;
    settings.urlId = ReadId(attributes, "url_string_id");
    if (settings.urlId.IsEmpty()) {
        if (Core::IMessageLog* log = GetMessageLog())
            log->LogMessage(0, "cannot create LoadURL action: url_string_id attribute is empty.",
                            0);
        return nullptr;
    }
    settings.bodyId = ReadId(attributes, "response_body_string_id");
    settings.threaded = ReadFlag(attributes, "threaded");
    settings.trackUndo = ReadFlag(attributes, "track_undo");
    settings.followRedirects = ReadFlag(attributes, "follow_redirects");
    settings.timeoutSeconds = attributes.GetFloatAttribute("timeout_seconds", 300.0f);
    // Megabytes of 2^20 bytes; a value that is no positive size keeps the default.
    const double megabytes = attributes.GetFloatAttribute(
        "max_file_size_mb", static_cast<float>(kDefaultMaxFileBytes >> 20));
    if (megabytes > 0.0 && megabytes < 1e12)
        settings.maxFileBytes = static_cast<std::uint64_t>(megabytes * double(1 << 20));
    settings.headersId = ReadId(attributes, "response_headers_string_id");
    settings.statusId = ReadId(attributes, "response_status_param_id");
    settings.responseUrlId = ReadId(attributes, "response_url_string_id");
    settings.outputPathId = ReadId(attributes, "response_file_path_id");
    settings.cancelEventId = ReadId(attributes, "cancel_event_id");
    settings.progressId = ReadId(attributes, "progress_param_id");
    settings.maxProgressId = ReadId(attributes, "max_progress_param_id");
    return new CLoadURLAction(std::move(settings));
}

} // namespace Tovik::AppEngine::ModelActions
