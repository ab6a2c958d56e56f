#pragma once

#include "appengine/skin/loader/CustomActionFactories.h"
#include "appengine/skin/reader/LoadBudget.h"
#include "appengine/skin/reader/SkinParser.h"
#include "appengine/skinui/SkinWidget.h"
#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "appengine/skinui/widget/GUISkinData.h"
#include "appengine/skinui/widget/InternalSkinLightWidget.h"
#include "appengine/skinui/widget/SkinLoadMessageLog.h"
#include "appengine/skinui/widget/SkinWidgetDescription.h"
#include "core/Command.h"
#include "core/EventProvider.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace Tovik::AppEngine {

class CModelState;

// A skin embedded in another skin: a light widget of the enclosing skin whose content is a skin
// of its own, read from a file or from skin text. The embedded skin has its own model, which
// imports the enclosing model's objects that it refers to (except "alive" and "window.loaded"),
// its own skin data chained to the enclosing one (it is alive when the enclosing skin is), and
// its own load report settings, but for whether warnings are shown: the element's setting, else
// the enclosing skin's (the document's own root setting counts only where it is the outermost
// skin). A load is told once per document in each load of the outermost skin (see
// CPageReportBook), and a load that failed is not tried again by the enclosing skin's open.
//
// Changing the source reloads the skin (keeping the model's values unless a state is given); while
// the enclosing skin is alive or its model enabled, reloads are posted to the GUI thread and run in
// order; while loading is disabled only the last request is kept. A changed source that fails falls
// back to the default file (always for a file, for a text only with fallback to default), unless
// the file that failed is the default itself: it is not loaded twice. A skin that embeds itself,
// directly or through others, is refused with an error naming the source.
//
// Ownership: owns its skin data, parser context, requests and content graphics; the enclosing
// skin UI and the resources manager are borrowed and outlive the widget until the enclosing
// model disconnects it (afterwards it never touches them). A request has exactly
// one owner: the queue (while posted) or the pending slot; the posted command only refers to it.
// Threads: the skin's GUI thread only.
class CGUISubSkinLightWidget : public CInternalSkinLightWidget,
                               public CSkinWidgetDescription,
                               public virtual Core::IDisconnect {
public:
    static constexpr int kSourceFile = 0;
    static constexpr int kSourceText = 1;
    // A sub-skin nested deeper than this is refused and stays empty; those above it load.
    static constexpr int kMaxNesting = 16;

    CGUISubSkinLightWidget(ISkinUI& parent, GUI::IResourcesManager* resources,
                           const CSkinUIElementsHandler::CHandlerState& declaring,
                           CSkinParser::CParserContext* parserContext);
    ~CGUISubSkinLightWidget() override;
    CGUISubSkinLightWidget(const CGUISubSkinLightWidget&) = delete;
    CGUISubSkinLightWidget& operator=(const CGUISubSkinLightWidget&) = delete;

    // Sets the source and reloads (see the class comment); the state (may be null) is restored
    // once the skin is loaded. The same source without a state does nothing.
    void SetSource(const char* text, int type, const CModelState* state);
    // Pre-parses the source into a fresh skin data, for the names it refers to. A source past the
    // nesting cut is not read: true with no names, its own load refuses it.
    bool PreParseSource(const char* text, int type, Core::IMessageLog* log);
    // The setters of the model strings "<id>.src" and "<id>.innerTIML".
    void SetFileSource(const char* path) { SetSource(path, kSourceFile, nullptr); }
    void SetTextSource(const char* text) { SetSource(text, kSourceText, nullptr); }
    void SetLoadEnabled(bool enabled);
    bool IsSkinAlive() const { return m_skinData.IsAlive(); }
    bool IsLoadEnabled() const { return m_loadEnabled; }
    // The file source only while the type is file, the text only while it is text; "" otherwise.
    const char* GetFileSource() const;
    const char* GetTextSource() const;
    const char* GetCurrentSource() const { return m_sources[m_sourceType].c_str(); }
    int GetSourceType() const { return m_sourceType; }
    // The element's source, before the enclosing skin opens: nothing loads yet.
    void SetInitialSource(const char* text, int type);
    void SetDefaultSource(const char* path) { m_defaultSource = path ? path : ""; }
    // Whether a source read back from a stored state (a preset, a host's saved state, written
    // anywhere) may be loaded: a file inside the folder relative sources are read from (the
    // declaring document's, or its "root_path") or the element's own file; a document text only
    // when it is the element's own. A stored text is a skin of its own, scripts included, and a
    // stored path could name any file: neither is trusted beyond what the skin declared.
    bool MayRestoreSource(const char* text, int type) const;
    const char* GetDefaultSource() const { return m_defaultSource.c_str(); }
    void SetFallbackToDefault(bool fallback) { m_fallbackToDefault = fallback; }
    // The element's "show_warnings", when it has one.
    void SetElementShowsWarnings(bool show) { m_skinData.SetShowsLoadWarnings(show); }
    // The page document's root setting: ignored (see the class comment).
    void SetShowWarnings(bool) override {}
    void SetRootPath(const char* path);
    void CaptureModelState(CModelState& state);
    void SetCustomActionFactories(const CCustomActionFactoriesMap& factories);
    // The enclosing skin's post-open step: loads the skin when it is not loaded yet, keeps a
    // request while loading is disabled. True either way: a page that fails to load stays empty
    // and its own report tells why, while the skin holding it loads.
    bool RunOpenCommand();
    bool IsLoaded() const { return m_lastLoadOk; }
    CGUISkinData& GetSkinData() { return m_skinData; }
    Core::IEventProvider& GetSourceFileEvent() { return m_sourceFileChanged; }
    Core::IEventProvider& GetSourceTextEvent() { return m_sourceTextChanged; }
    // How many reload requests are posted and not yet run.
    std::size_t GetQueuedCount() const { return m_queued.size(); }
    // The names the last successful PreParseSource found, the enclosing model's prefix removed.
    const std::vector<std::string>& GetPreParsedNames() const { return m_preParsedNames; }

    // IDisconnect
    void Disconnect() override;

    // ISkinWidget
    GUI::ICreatableWidget* GetWidget() override { return nullptr; }
    GUI::ILightWidget* GetLightWidget() override { return this; }
    const ISkinUI* GetSkinUI() const override { return &m_skinData; }
    ISkinUI* GetSkinUI() override { return &m_skinData; }
    void SetRefreshPriority(int priority) override { m_skinData.SetRefreshPriority(priority); }
    bool IsAlive() override { return m_skinData.IsAlive(); }
    Core::IEventProvider& GetAliveChangedEvent() override {
        return m_skinData.GetAliveChangedEvent();
    }
    void SetContentGraphics(Graphics::I2DGraphics* graphics) override;
    // The light widget's own opacity (and its opacity-changed event).
    void SetOpacity(double opacity) override;
    double GetOpacity() override { return CInternalSkinLightWidget::GetOpacity(); }
    void SetRightClickAction(Core::ICommand* action, bool owned) override {
        GetSkinMouseTarget().SetRightClickAction(action, owned);
    }
    void SetRightClickAction(Core::ICommand* action) override {
        SetRightClickAction(action, false);
    }
    Core::ICommand* GetRightClickAction() override {
        return GetSkinMouseTarget().GetRightClickAction();
    }

private:
    struct ReloadRequest;
    class CRequestCommand;

    // Loads the current source; fromWrite tells a load that a source written during the previous
    // load started.
    bool LoadNow(const CModelState* state, bool fromWrite = false);
    bool LoadOnce(const CModelState* state);
    // Step 4 of a source change: loads now, posts the request or keeps it pending.
    void Request(std::unique_ptr<ReloadRequest> request);
    bool Build(const std::string& source, int type, const CModelState* state, bool& report);
    // Tells the user what m_log holds of the document's load (key: the document, name: as
    // shown), unless the document was told in this load of the outermost skin.
    void TellLoad(const std::string& key, const std::string& name);
    void Unload();
    // Lets go of the enclosing skin's gestures and objects, then unloads the skin data.
    void ReleaseSkinData();
    // Queues and posts the request; when posting fails the request is handed back.
    std::unique_ptr<ReloadRequest> Post(std::unique_ptr<ReloadRequest> request);
    void RunRequest(const ReloadRequest* request);
    void OnParentEnabledChanged();
    // True (and an error logged) when loading the source would load a skin within itself: the
    // document that declares the sub-skin, a source being loaded around it, or nesting too deep.
    bool RefuseRecursion(int type, const std::string& source, Core::IMessageLog* log) const;
    // Whether the source is the declaring document or one being loaded around this widget.
    bool LoadsItself(int type, const std::string& source) const;
    // Whether the source, not one loading itself, would nest deeper than kMaxNesting.
    bool PastNestingCut(int type, const std::string& source) const;
    // The folder relative sources are read from.
    std::string ResolveBaseFolder(const char* current) const;
    std::string SourceFolder() const;
    std::string NormalizeSource(const std::string& path, const std::string& base) const;

    std::string m_defaultSource;
    // The element's own document text ("innerTIML"), the one stored text a restore may load.
    std::string m_declaredText;
    std::string m_sources[2];
    int m_sourceType = kSourceFile;
    bool m_loadEnabled = true;
    bool m_fallbackToDefault = false;
    ISkinUI& m_parent;
    GUI::IResourcesManager* m_resources;
    CSkinUIElementsHandler::CHandlerState m_declaring;
    std::unique_ptr<CSkinParser::CParserContext> m_parserContext;
    // Bounds what the skin's scripts report while they run, and empties itself for each load.
    CSkinLoadMessageLog m_log;
    CGUISkinData m_skinData;
    // The elements the loaded skin took from its load's budget, given back when it unloads (or
    // reloads): a page switcher never runs dry.
    CHeldElements m_heldElements;
    Core::TCommand<CGUISubSkinLightWidget> m_parentModelCommand;
    Core::CEventProvider m_sourceFileChanged;
    Core::CEventProvider m_sourceTextChanged;
    bool m_lastLoadOk = false;
    // A load of the current source ran (a stored state's restore during the enclosing build):
    // the enclosing skin's open does not try it again.
    bool m_loadTried = false;
    // False once disconnected: the enclosing skin is going (it may be destroyed before this
    // widget, when it is torn down during a script run), so nothing loads or reaches it again.
    // Shared with the loader of a load under way, whose scripts may be the ones tearing it down:
    // the load then stops at the step that ran them.
    std::shared_ptr<bool> m_mayLoad = std::make_shared<bool>(true);
    std::string m_rootPath;
    std::vector<std::string> m_preParsedNames;
    std::list<std::unique_ptr<ReloadRequest>> m_queued;
    std::unique_ptr<ReloadRequest> m_pending;
    // Set while a load runs: a source that the skin's own scripts write then (a global's
    // initialiser) waits in m_written until the load has ended, for the skin being built is the
    // one those scripts run in.
    bool m_loading = false;
    // Set while a load that such a write started runs: its own writes are refused, or skins that
    // name each other would reload without end.
    bool m_loadingWritten = false;
    std::unique_ptr<ReloadRequest> m_written;
    // Cleared at destruction: posted commands that run later then do nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    CCustomActionFactoriesMap m_customActions;
};

} // namespace Tovik::AppEngine
