#include "appengine/skinui/SkinUIFactory.h"

#include "appengine/skinui/SkinWidget.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "appengine/skinui/widget/SkinWidgetOpenList.h"
#include "core/log/MessageLog.h"
#include "datamodel/capture/persistence/ModelState.h"

#include <memory>

namespace Tovik::AppEngine {

namespace {

constexpr const char* kRootTag = "SKIN";

// The pre-parse reads what the build pass reads again: only the build pass spends the load's
// element budget. The pre-parse still weighs its REPEATs against what is left of it, so that one
// the build pass refuses is not replayed for the model first.
class CBudgetPause {
public:
    explicit CBudgetPause(CSkinParser& parser)
        : m_parser(parser)
        , m_budget(std::move(parser.GetContext().budget)) {
        if (m_budget)
            m_parser.SetWeighedElementsLeft(m_budget->GetElementsLeft());
    }
    ~CBudgetPause() {
        m_parser.SetWeighedElementsLeft(-1);
        m_parser.GetContext().budget = std::move(m_budget);
    }
    CBudgetPause(const CBudgetPause&) = delete;
    CBudgetPause& operator=(const CBudgetPause&) = delete;

private:
    CSkinParser& m_parser;
    LoadBudget m_budget;
};

} // namespace

CSkinUIFactory::CSkinUIFactory(Core::IMessageLog* log, CSkinParser* parser, ISkinWidget* skinWidget,
                               GUI::IResourcesManager* resources, ISkinUI* parent)
    : m_log(log)
    , m_parser(parser)
    , m_skinWidget(skinWidget)
    , m_handler(log, parser, skinWidget->GetSkinUI(), resources, parent) {
    m_handler.GetModelLoader().SetVariable("_blend_mode_requires_buffering_", "false");
    ResetState();
}

CSkinUIFactory::~CSkinUIFactory() {
    ResetState();
}

void CSkinUIFactory::Log(int type, const char* text) const {
    if (m_log)
        m_log->LogMessage(type, text, 0);
}

void CSkinUIFactory::ResetState() {
    m_handler.SetCurrentState(CSkinUIElementsHandler::CHandlerState{});
    m_handler.Reset();
}

void CSkinUIFactory::PreparePreParse() {
    m_parser->ResetElementHandlers();
    m_parser->SetRootElement(kRootTag);
}

bool CSkinUIFactory::PreParseRoot(const Containers::IConstNamedAttributes& attributes) {
    m_handler.DefineScaleVariable();
    CSkinModelFactory& loader = m_handler.GetModelLoader();
    // The right-click action is linked by id: the model must build it even when no other
    // element refers to it.
    if (const char* action = attributes.GetAttribute("right_click_action"); action && *action)
        loader.RequireAttributeObject(attributes, "right_click_action");
    return loader.PreParseRoot(attributes);
}

bool CSkinUIFactory::PreParseFile(const char* path) {
    m_preParsed = true;
    PreparePreParse();
    Log(2, "Pre-Parsing the model...");
    RegisterTagHandler(*m_parser, kRootTag, this, &CSkinUIFactory::PreParseRoot);
    m_handler.RegisterPreParseHandlers();
    m_handler.GetModelLoader().ApplyVariablesToReader();
    const CBudgetPause pause(*m_parser);
    m_preParsed = m_parser->ParseFile(path);
    return m_preParsed;
}

bool CSkinUIFactory::PreParseString(const char* text) {
    PreparePreParse();
    Log(2, "Pre-Parsing the skin...");
    RegisterTagHandler(*m_parser, kRootTag, this, &CSkinUIFactory::PreParseRoot);
    m_handler.RegisterPreParseHandlers();
    m_handler.GetModelLoader().ApplyVariablesToReader();
    const CBudgetPause pause(*m_parser);
    m_preParsed = m_parser->ParseText(text);
    return m_preParsed;
}

bool CSkinUIFactory::LoadFromFile(const char* path, CModelState* state) {
    return Load(path, true, state);
}

bool CSkinUIFactory::LoadFromString(const char* text, CModelState* state) {
    return Load(text, false, state);
}

bool CSkinUIFactory::Load(const char* source, bool isFile, CModelState* state) {
    bool result = m_preParsed || (isFile ? PreParseFile(source) : PreParseString(source));
    if (result) {
        Log(2, isFile ? "Parsing the skin..." : "Parsing the string...");
        m_parser->ResetElementHandlers();
        m_parser->SetRootElement(kRootTag);
        RegisterTagHandler(*m_parser, kRootTag, this, &CSkinUIFactory::StartSkin);
        RegisterTagHandler(*m_parser, kRootTag, this, &CSkinUIFactory::EndSkin);
        m_handler.RegisterBuildHandlers();
        CSkinModelFactory& loader = m_handler.GetModelLoader();
        loader.ApplyVariablesToReader();
        // The pre-parse of this load found the built-in folders; the build pass reads the same.
        m_parser->ContinueLoad();
        // The state is only lent to the loader for this parse, taken back however it ends: kept,
        // the loader would delete the caller's state.
        struct SLent {
            CSkinModelFactory& loader;
            ~SLent() { (void)loader.ReleaseInitialModelState().release(); }
        } lent{loader};
        loader.SetInitialModelState(std::unique_ptr<CModelState>(state));
        result = isFile ? m_parser->ParseFile(source) : m_parser->ParseText(source);
    }
    if (!result)
        Log(0, "Fatal error: skin loading failed");
    m_preParsed = false;
    return result;
}

bool CSkinUIFactory::EndSkin() {
    m_handler.CloseScope();
    return m_handler.PostOpen();
}

} // namespace Tovik::AppEngine
