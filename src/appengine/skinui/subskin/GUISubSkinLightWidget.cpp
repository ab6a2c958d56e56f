#include "appengine/skinui/subskin/GUISubSkinLightWidget.h"

#include "appengine/skin/model/ModelImport.h"
#include "appengine/skin/model/ScriptEngine.h"
#include "appengine/skin/model/SkinModelExposure.h"
#include "appengine/skinui/SkinUIFactory.h"
#include "appengine/skinui/widget/PageReportBook.h"
#include "core/threads/InvokeOwned.h"
#include "datamodel/capture/persistence/ModelState.h"
#include "datamodel/capture/persistence/NestedStateScope.h"
#include "graphics/drawing/Graphics2D.h"
#include "gui/lightwidgets/InputManager.h"
#include "layout/LayoutCellInterfaces.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Tovik::AppEngine {

namespace {

// The sources being loaded on this thread, outermost first: a file by its normalised path, a
// text by its content. A sub-skin whose source is among them (or is the document that declares
// it) would load itself without end.
thread_local std::vector<std::string> t_loading;

std::string FileKey(const std::string& path) {
    return "file:" + path;
}

std::string TextKey(const std::string& text) {
    return "text:" + text;
}

// Enters one source into the chain for the duration of a parse.
class CChainEntry {
public:
    explicit CChainEntry(std::string key) { t_loading.push_back(std::move(key)); }
    ~CChainEntry() { t_loading.pop_back(); }
    CChainEntry(const CChainEntry&) = delete;
    CChainEntry& operator=(const CChainEntry&) = delete;
};

} // namespace

struct CGUISubSkinLightWidget::ReloadRequest {
    std::unique_ptr<CModelState> state;
    // Written by the skin's scripts during a load.
    bool fromWrite = false;
};

// The posted part of a request: it names the request and owns nothing, so a request is deleted
// once, by the queue. After the widget is gone it does nothing.
class CGUISubSkinLightWidget::CRequestCommand : public Core::ICommand {
public:
    CRequestCommand(CGUISubSkinLightWidget& widget, const ReloadRequest* request)
        : m_alive(widget.m_alive)
        , m_widget(widget)
        , m_request(request) {}
    void Execute() override {
        if (*m_alive)
            m_widget.RunRequest(m_request);
    }

private:
    std::shared_ptr<bool> m_alive;
    CGUISubSkinLightWidget& m_widget;
    const ReloadRequest* m_request;
};

CGUISubSkinLightWidget::CGUISubSkinLightWidget(
    ISkinUI& parent, GUI::IResourcesManager* resources,
    const CSkinUIElementsHandler::CHandlerState& declaring,
    CSkinParser::CParserContext* parserContext)
    : m_parent(parent)
    , m_resources(resources)
    , m_declaring(declaring)
    , m_parserContext(parserContext)
    , m_skinData(parent.GetModel().GetTimerProvider(), parent.GetThreadInvoker(),
                 parent.GetModel().GetPropertyCreatedCommand(), &m_log, &parent)
    , m_parentModelCommand(this, &CGUISubSkinLightWidget::OnParentEnabledChanged) {
    parent.GetModel().GetEnabledChangedEvent().AddListener(&m_parentModelCommand);
    SetContentGraphics(new Graphics::C2DEmptyGraphics(true, true));
    m_skinData.SetZoom(parent.GetZoom());
    m_skinData.SetScreenScaleFactor(parent.GetScreenScaleFactor());
}

CGUISubSkinLightWidget::~CGUISubSkinLightWidget() {
    *m_alive = false;
    m_queued.clear();
    m_pending.reset();
    m_written.reset();
    Disconnect();
    Unload();
    delete GetGraphicsWrapper().SetContent(nullptr);
}

void CGUISubSkinLightWidget::SetContentGraphics(Graphics::I2DGraphics* graphics) {
    Graphics::I2DGraphics* previous = GetGraphicsWrapper().SetContent(graphics);
    if (previous != graphics)
        delete previous;
}

void CGUISubSkinLightWidget::SetOpacity(double opacity) {
    // A value that is no number is refused (it would make every drawn pixel undefined); the
    // others are clamped before narrowing, which a value beyond the float range cannot survive.
    if (std::isnan(opacity))
        return;
    CInternalSkinLightWidget::SetOpacity(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
}

const char* CGUISubSkinLightWidget::GetFileSource() const {
    return m_sourceType == kSourceFile ? m_sources[kSourceFile].c_str() : "";
}

const char* CGUISubSkinLightWidget::GetTextSource() const {
    return m_sourceType == kSourceText ? m_sources[kSourceText].c_str() : "";
}

void CGUISubSkinLightWidget::SetInitialSource(const char* text, int type) {
    if (type != kSourceFile && type != kSourceText)
        return;
    m_sourceType = type;
    m_sources[type] = text ? text : "";
    if (type == kSourceText)
        m_declaredText = m_sources[type];
}

bool CGUISubSkinLightWidget::MayRestoreSource(const char* text, int type) const {
    const std::string source = text ? text : "";
    if (type == kSourceText)
        return source.empty() || source == m_declaredText;
    if (type != kSourceFile)
        return false;
    if (source.empty())
        return true;
    const std::string base = SourceFolder();
    const std::string path = NormalizeSource(source, base);
    if (!m_defaultSource.empty() && path == NormalizeSource(m_defaultSource, base))
        return true;
    if (base.empty())
        return false;
    std::string folder = NormalizeSource(base, "");
    if (folder.back() != '/')
        folder += '/';
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0;
}

void CGUISubSkinLightWidget::SetRootPath(const char* path) {
    m_rootPath = path && *path ? std::filesystem::path(path).lexically_normal().string() : "";
}

void CGUISubSkinLightWidget::SetCustomActionFactories(const CCustomActionFactoriesMap& factories) {
    m_customActions.AddClones(factories);
}

void CGUISubSkinLightWidget::CaptureModelState(CModelState& state) {
    // The state is stored inside its parent's, as the value of a property: five levels of the
    // document (the property list, its entry, the value, its content, the state) where a group
    // takes three. Its groups, and those of the sub-skins inside it, get that much less room.
    constexpr int kStateGroupLevels = 2;
    const CNestedStateScope nested(kStateGroupLevels);
    m_skinData.GetModel().GetState(state, nullptr, false);
}

std::string CGUISubSkinLightWidget::SourceFolder() const {
    return ResolveBaseFolder(
        m_parserContext ? static_cast<const char*>(m_parserContext->currentDirectory) : nullptr);
}

std::string CGUISubSkinLightWidget::ResolveBaseFolder(const char* current) const {
    std::string base = current ? current : "";
    if (m_rootPath.empty())
        return base;
    std::filesystem::path root(m_rootPath);
    if (root.is_relative() && !base.empty())
        root = std::filesystem::path(base) / root;
    std::string folder = root.lexically_normal().string();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string CGUISubSkinLightWidget::NormalizeSource(const std::string& path,
                                                    const std::string& base) const {
    std::filesystem::path file(path);
    if (file.is_relative() && !base.empty())
        file = std::filesystem::path(base) / file;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return (error ? file : absolute).lexically_normal().string();
}

void CGUISubSkinLightWidget::SetSource(const char* text, int type, const CModelState* state) {
    if (!*m_mayLoad || (type != kSourceFile && type != kSourceText))
        return;
    const std::string source = text ? text : "";
    const bool typeChanged = type != m_sourceType;
    if (!typeChanged) {
        const std::string& current = m_sources[type];
        const std::string base = SourceFolder();
        const bool same = type == kSourceFile
                              ? NormalizeSource(current, base) == NormalizeSource(source, base)
                              : current == source;
        if (same && !state)
            return;
        if (same && m_lastLoadOk) {
            m_skinData.GetModel().SetState(*state);
            return;
        }
    }
    if (m_loading && m_loadingWritten) {
        const std::string message =
            "A sub-skin's source written while it loads, by the skin that such a write loaded, "
            "is ignored: " +
            (type == kSourceFile ? source : std::string("innerTIML")) + LocateRunningScript();
        m_log.LogMessage(0, message.c_str(), 0);
        return;
    }
    m_sourceType = type;
    m_sources[type] = source;
    m_lastLoadOk = false;
    m_loadTried = false;

    auto request = std::make_unique<ReloadRequest>();
    request->state = state ? std::make_unique<CModelState>(*state) : nullptr;
    if (m_loading) {
        // The last write wins; it loads once the load under way has ended.
        request->fromWrite = true;
        m_written = std::move(request);
    } else {
        Request(std::move(request));
    }
    if (typeChanged || type == kSourceFile)
        m_sourceFileChanged.Notify();
    if (typeChanged || type == kSourceText)
        m_sourceTextChanged.Notify();
}

void CGUISubSkinLightWidget::Request(std::unique_ptr<ReloadRequest> request) {
    if (!m_skinData.IsAlive() && !m_parent.GetModel().IsEnabled() && m_loadEnabled) {
        LoadNow(request->state.get(), request->fromWrite);
    } else if (m_loadEnabled) {
        // A post that fails keeps the load: it runs now.
        if (auto refused = Post(std::move(request)))
            LoadNow(refused->state.get(), refused->fromWrite);
    } else {
        m_pending = std::move(request);
    }
}

std::unique_ptr<CGUISubSkinLightWidget::ReloadRequest>
CGUISubSkinLightWidget::Post(std::unique_ptr<ReloadRequest> request) {
    System::IThreadInvoker* invoker = m_skinData.GetThreadInvoker();
    const ReloadRequest* posted = request.get();
    m_queued.push_back(std::move(request));
    if (invoker &&
        System::InvokeAsyncOwned(*invoker, std::make_unique<CRequestCommand>(*this, posted)))
        return nullptr;
    std::unique_ptr<ReloadRequest> refused = std::move(m_queued.back());
    m_queued.pop_back();
    return refused;
}

void CGUISubSkinLightWidget::RunRequest(const ReloadRequest* request) {
    // Dispatched by a modal loop inside a script run (a box that a script opened): the run may
    // return into this skin, so the load waits until the thread's last run has ended.
    System::IThreadInvoker* invoker = m_skinData.GetThreadInvoker();
    if (CScriptRunCount::OnThisThread() > 0 && invoker) {
        RunWhenNoScriptRuns(std::make_unique<CRequestCommand>(*this, request), *invoker);
        return;
    }
    auto found = std::find_if(m_queued.begin(), m_queued.end(),
                              [request](const auto& queued) { return queued.get() == request; });
    if (found == m_queued.end())
        return;
    // The request leaves the queue before the load, which may queue others.
    std::unique_ptr<ReloadRequest> owned = std::move(*found);
    m_queued.erase(found);
    if (*m_mayLoad)
        LoadNow(owned->state.get(), owned->fromWrite);
}

void CGUISubSkinLightWidget::SetLoadEnabled(bool enabled) {
    if (enabled == m_loadEnabled || !*m_mayLoad)
        return;
    m_loadEnabled = enabled;
    if (!enabled || !m_pending)
        return;
    std::unique_ptr<ReloadRequest> request = std::move(m_pending);
    if (!m_skinData.IsAlive() && !m_parent.GetModel().IsEnabled()) {
        LoadNow(request->state.get(), request->fromWrite);
        return;
    }
    // A post that fails keeps the load: it runs now, as SetSource does.
    if (auto refused = Post(std::move(request)))
        LoadNow(refused->state.get(), refused->fromWrite);
}

bool CGUISubSkinLightWidget::RunOpenCommand() {
    // A load that failed during the enclosing build was told: once is enough.
    if (m_lastLoadOk || m_loadTried || !*m_mayLoad)
        return true;
    if (m_loadEnabled) {
        std::unique_ptr<ReloadRequest> request = std::move(m_pending);
        LoadNow(request ? request->state.get() : nullptr, request && request->fromWrite);
        return true;
    }
    if (!m_pending)
        m_pending = std::make_unique<ReloadRequest>();
    return true;
}

namespace {

// Keeps a container's automatic layout off while its content is replaced, so that the unload and
// the build lay it out once, at the end of the build (or here, when the build never got there).
// A container of an enclosing skin that went meanwhile is not touched again.
class CLayoutPause {
public:
    CLayoutPause(Layout::ILayoutCell* container, const bool& connected)
        : m_container(container && container->IsLayoutEnabled() ? container : nullptr)
        , m_connected(connected) {
        if (m_container)
            m_container->SetLayoutEnabled(false, false);
    }
    ~CLayoutPause() {
        if (m_container && m_connected && !m_container->IsLayoutEnabled())
            m_container->SetLayoutEnabled(true, true);
    }
    CLayoutPause(const CLayoutPause&) = delete;
    CLayoutPause& operator=(const CLayoutPause&) = delete;

private:
    Layout::ILayoutCell* m_container;
    const bool& m_connected;
};

} // namespace

bool CGUISubSkinLightWidget::LoadNow(const CModelState* state, bool fromWrite) {
    // Loads do not nest: a source written during this one waits for its end (SetSource).
    const bool outerLoading = std::exchange(m_loading, true);
    const bool outerWritten = std::exchange(m_loadingWritten, fromWrite);
    const bool result = LoadOnce(state);
    m_loading = outerLoading;
    m_loadingWritten = outerWritten;
    if (!m_loading && m_written && *m_mayLoad)
        Request(std::move(m_written));
    return result;
}

bool CGUISubSkinLightWidget::LoadOnce(const CModelState* state) {
    const CLayoutPause pause(m_declaring.rootLayoutParent, *m_mayLoad);
    std::unique_ptr<CModelState> kept;
    if (!state && m_skinData.IsLoaded()) {
        kept = std::make_unique<CModelState>(m_skinData.GetModel().GetPropertyCreatedCommand());
        CaptureModelState(*kept);
        state = kept.get();
    }
    Unload();
    m_loadTried = true;
    // The skin's scripts may write another source while it builds: this load keeps its own.
    const int type = m_sourceType;
    const std::string source = m_sources[type];
    if (source.empty()) {
        m_lastLoadOk = true;
        return true;
    }
    const std::string reportName =
        type == kSourceFile ? NormalizeSource(source, SourceFolder()) : std::string("innerTIML");
    const std::string reportKey = type == kSourceFile ? FileKey(reportName) : TextKey(source);
    m_log.BeginLoad();
    m_parent.AddCaptureSource(&m_skinData);
    bool report = false;
    bool result = Build(source, type, state, report);
    if (!*m_mayLoad) {
        // A script of the skin tore the enclosing skin down: there is nothing left to load into
        // or to report to.
        m_log.Clear();
        m_log.EndLoad();
        Unload();
        return false;
    }
    const bool failed = !result || m_log.GetMessagesCount(0) != 0;
    // Warnings of a load that succeeded reach the user as the enclosing skin's do.
    if (report && (failed || m_log.GetMessagesCount(1) != 0))
        TellLoad(reportKey, reportName);
    m_log.Clear();

    // The default is tried only when it is another document: the same file fails the same way,
    // and at every level of a chain of pages that fail, twice the time per level.
    if (!result && (type == kSourceFile || m_fallbackToDefault) && !m_defaultSource.empty() &&
        !(type == kSourceFile && reportName == NormalizeSource(m_defaultSource, SourceFolder()))) {
        Unload();
        m_parent.AddCaptureSource(&m_skinData);
        bool fallbackReport = false;
        result = Build(m_defaultSource, kSourceFile, state, fallbackReport);
        if (!report && fallbackReport &&
            (!result || m_log.GetMessagesCount(0) != 0 || m_log.GetMessagesCount(1) != 0))
            TellLoad(FileKey(NormalizeSource(m_defaultSource, SourceFolder())), m_defaultSource);
        m_log.Clear();
    }
    m_log.EndLoad();
    if (!result)
        Unload();
    m_lastLoadOk = result;
    return result;
}

void CGUISubSkinLightWidget::TellLoad(const std::string& key, const std::string& name) {
    const bool showsWarnings = m_skinData.ShowsLoadWarnings();
    // Warnings nobody is shown claim nothing: another page of the document may show them.
    if (m_log.GetMessagesCount(0) == 0 && !showsWarnings)
        return;
    const std::shared_ptr<CPageReportBook> book = m_skinData.GetPageReportBook();
    if (!book->Claim(key))
        return;
    CSkinWidgetDescription::SetShowWarnings(showsWarnings);
    ReportLoad(m_log, nullptr, name.c_str(), !book->AreBoxesHeld());
}

bool CGUISubSkinLightWidget::Build(const std::string& source, int type, const CModelState* state,
                                   bool& report) {
    report = true;
    CSkinParser parser(&m_log);
    if (m_parserContext)
        parser.SetContext(*m_parserContext);
    const std::string base = ResolveBaseFolder(parser.GetCurrentDirectory());
    const std::string path = type == kSourceFile ? NormalizeSource(source, base) : source;
    if (RefuseRecursion(type, path, &m_log))
        return false;
    const std::string key = type == kSourceFile ? FileKey(path) : TextKey(source);
    CChainEntry entry(key);

    CSkinUIFactory loader(&m_log, &parser, this, m_resources, nullptr);
    CSkinUIElementsHandler& handler = loader.GetElementsHandler();
    CSkinModelFactory& modelLoader = handler.GetModelLoader();
    modelLoader.SetAliveFlag(m_mayLoad);
    m_customActions.RegisterInto(modelLoader);
    handler.SetCurrentState(m_declaring);
    parser.SetCurrentDirectory(base.c_str());

    // The pre-parse and the load are one load for the scripts.
    const CScriptLoadScope scripts;
    const bool preParsed = type == kSourceFile ? loader.PreParseFile(path.c_str())
                                               : loader.PreParseString(path.c_str());
    if (!preParsed) {
        // A missing file is not reported.
        if (type == kSourceFile)
            report = std::filesystem::is_regular_file(path);
        return false;
    }
    CSkinModelExposure excluded(false);
    for (const char* name : {"window.loaded", "window.loaded.*", "alive", "alive.*"})
        excluded.Expose(name);
    bool result = ImportAllModelObjects(m_skinData.GetModel(), m_parent.GetModel(),
                                        &modelLoader.GetRequiredObjects(), &excluded);
    if (result) {
        if (m_parserContext)
            parser.SetContext(*m_parserContext);
        parser.SetCurrentDirectory(base.c_str());
        // The loader borrows the state for the parse only.
        auto* lent = const_cast<CModelState*>(state);
        result = type == kSourceFile ? loader.LoadFromFile(path.c_str(), lent)
                                     : loader.LoadFromString(path.c_str(), lent);
        if (result && *m_mayLoad) {
            m_skinData.SetRefreshPriority(m_parent.GetRefreshPriority());
            m_skinData.SetLoaded(true);
        }
    }
    parser.ResetElementHandlers();
    loader.ResetState();
    // Whatever the build made stays until the skin unloads, built in full or not.
    m_heldElements.Hold(parser.GetContext().budget, parser.GetBudgetElementsTaken());
    return result;
}

bool CGUISubSkinLightWidget::LoadsItself(int type, const std::string& source) const {
    const std::string key = type == kSourceFile ? FileKey(source) : TextKey(source);
    const char* declaring =
        m_parserContext ? static_cast<const char*>(m_parserContext->currentFile) : nullptr;
    const bool declaringItself = type == kSourceFile && declaring && *declaring &&
                                 FileKey(NormalizeSource(declaring, "")) == key;
    return declaringItself || std::find(t_loading.begin(), t_loading.end(), key) != t_loading.end();
}

bool CGUISubSkinLightWidget::PastNestingCut(int type, const std::string& source) const {
    return t_loading.size() >= kMaxNesting && !LoadsItself(type, source);
}

bool CGUISubSkinLightWidget::RefuseRecursion(int type, const std::string& source,
                                             Core::IMessageLog* log) const {
    const bool itself = LoadsItself(type, source);
    if (!itself && t_loading.size() < kMaxNesting)
        return false;
    if (log) {
        const std::string name = type == kSourceFile ? source : "innerTIML";
        const std::string message = itself
                                        ? "A sub-skin may not embed itself: " + name
                                        : "Sub-skins nest at most " + std::to_string(kMaxNesting) +
                                              " levels deep, refused: " + name;
        log->LogMessage(0, (message + LocateRunningScript()).c_str(), 0);
    }
    return true;
}

bool CGUISubSkinLightWidget::PreParseSource(const char* text, int type, Core::IMessageLog* log) {
    Unload();
    if (type != kSourceFile && type != kSourceText)
        return false;
    m_sourceType = type;
    m_sources[type] = text ? text : "";
    const std::string& source = m_sources[type];
    if (source.empty())
        return true;
    CSkinParser parser(log);
    if (m_parserContext)
        parser.SetContext(*m_parserContext);
    const std::string base = ResolveBaseFolder(parser.GetCurrentDirectory());
    const std::string path = type == kSourceFile ? NormalizeSource(source, base) : source;
    m_preParsedNames.clear();
    // A page past the nesting cut is left to its own load, which refuses it and tells the user
    // once: refused here, it would fail every page above it and the enclosing skin with them.
    if (PastNestingCut(type, path))
        return true;
    if (RefuseRecursion(type, path, log))
        return false;
    const std::string key = type == kSourceFile ? FileKey(path) : TextKey(source);
    CChainEntry entry(key);
    parser.SetCurrentDirectory(base.c_str());
    CSkinUIFactory loader(log, &parser, this, m_resources, nullptr);
    m_customActions.RegisterInto(loader.GetElementsHandler().GetModelLoader());
    loader.GetElementsHandler().SetCurrentState(m_declaring);
    const bool result = type == kSourceFile ? loader.PreParseFile(path.c_str())
                                            : loader.PreParseString(path.c_str());
    if (result) {
        struct CCollect : Core::TIArgCommand<const char*> {
            std::vector<std::string>& names;
            explicit CCollect(std::vector<std::string>& list)
                : names(list) {}
            void Execute(const char* name) override { names.emplace_back(name ? name : ""); }
        } collect(m_preParsedNames);
        const char* prefix = m_parent.GetModel().GetName();
        loader.GetElementsHandler().GetModelLoader().GetRequiredObjects().ListExposedNames(
            collect, prefix && *prefix ? prefix : nullptr, nullptr);
    }
    parser.ResetElementHandlers();
    return result;
}

void CGUISubSkinLightWidget::ReleaseSkinData() {
    // A disconnected widget gave everything back when it was disconnected.
    if (!*m_mayLoad)
        return;
    m_parent.RemoveCaptureSource(&m_skinData);
    // The imported objects stay the enclosing model's: they leave before the model is cleared.
    RemoveModelObjects(m_skinData.GetModel(), m_parent.GetModel());
    m_skinData.Unload();
    m_heldElements.Release();
}

void CGUISubSkinLightWidget::Unload() {
    ReleaseSkinData();
    // The skin's root placed this widget in its container: the next build places it again.
    if (GetParent()) {
        if (GUI::IInputManager* host = GetLightWidgetHost())
            host->ForgetWidget(this);
        SetParent(nullptr, false, nullptr);
    }
    SetContentGraphics(new Graphics::C2DEmptyGraphics(true, true));
    m_lastLoadOk = false;
}

void CGUISubSkinLightWidget::OnParentEnabledChanged() {
    m_skinData.GetModel().SetEnabled(m_parent.GetModel().IsEnabled());
}

void CGUISubSkinLightWidget::Disconnect() {
    if (!*m_mayLoad)
        return;
    ReleaseSkinData();
    *m_mayLoad = false;
    m_parent.GetModel().GetEnabledChangedEvent().RemoveListener(&m_parentModelCommand);
    m_skinData.DetachFromParent();
}

} // namespace Tovik::AppEngine
