/*
 * Builds the widget part of a skin document while the reader walks through it. A process-wide
 * table of element functions is turned into reader commands; each begin opens a scope record, the
 * element's pushes are counted in it, and its end pops just those levels. What the stacks hold at
 * any moment tells a new widget its container, layout parent, style and open list, and an empty
 * stack answers from the state given to SetCurrentState. A build therefore calls SetCurrentState
 * before the parse and PostOpen after it, where the model is built, the queued commands run and
 * the root cells are displayed. Reset returns the stacks to empty between builds or after one that
 * was cut short.
 */
#include "appengine/skinui/handler/SkinUIElementsHandler.h"

#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/actions/GUIActionFactories.h"
#include "appengine/skinui/collections/CollectionElements.h"
#include "appengine/skinui/custom/CustomWidgetElements.h"
#include "appengine/skinui/handler/PreParsePass.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "appengine/skinui/widget/SkinWidgetOpenList.h"
#include "core/log/MessageLog.h"
#include "core/text/NumberToString.h"
#include "datamodel/capture/persistence/ModelState.h"
#include "layout/LayoutCellInterfaces.h"
#include "layout/TableLayoutCell.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace Tovik::AppEngine {

namespace {

// The end function may be empty; CElementEndCommand then only closes the scope.
struct CElementEntry {
    CSkinUIElementsHandler::ElementBegin begin;
    CSkinUIElementsHandler::ElementEnd end;
};

// The map is a function-local static, so it exists at the first call even when that call comes
// from the initialiser of a static object in another source file.
std::map<std::string, CElementEntry>& ElementRegistry() {
    static std::map<std::string, CElementEntry> registry;
    return registry;
}

// The reader's begin command of a registered element: opens the element's scope first, so all
// the element pushes, even when its begin fails part-way, is popped by its end.
class CElementBeginCommand
    : public Core::TIArgReturnCommand<bool, const Containers::IConstNamedAttributes&> {
public:
    CElementBeginCommand(CSkinUIElementsHandler& handler,
                         CSkinUIElementsHandler::ElementBegin begin)
        : m_handler(handler)
        , m_begin(std::move(begin)) {}
    bool Execute(const Containers::IConstNamedAttributes& attributes) override {
        m_handler.OpenScope();
        // A false result leaves the scope open on purpose: the element's end command still closes
        // it.
        return m_begin(m_handler, attributes);
    }

private:
    CSkinUIElementsHandler& m_handler;
    CSkinUIElementsHandler::ElementBegin m_begin;
};

class CElementEndCommand : public Core::TIReturnCommand<bool> {
public:
    CElementEndCommand(CSkinUIElementsHandler& handler, CSkinUIElementsHandler::ElementEnd end)
        : m_handler(handler)
        , m_end(std::move(end)) {}
    bool Execute() override {
        const bool result = m_end ? m_end(m_handler) : true;
        // EndElement stands on the left of the &&, so the scope is closed even when the element's
        // own end failed; swapped, a failing end would leave its levels on the stacks for the
        // elements that follow.
        return m_handler.EndElement() && result;
    }

private:
    CSkinUIElementsHandler& m_handler;
    CSkinUIElementsHandler::ElementEnd m_end;
};

// Popping an empty deque is undefined behaviour, so an unmatched pop is turned into no action.
template <class T>
void PopBack(std::deque<T>& stack) {
    if (!stack.empty())
        stack.pop_back();
}

// Returns a copy, so the answer stays valid when the stack changes afterwards. A null pointer on
// top of the stack is returned as it is; the fallback serves only an empty stack.
template <class T>
T TopOr(const std::deque<T>& stack, T fallback) {
    return stack.empty() ? fallback : stack.back();
}

// The root cell's automatic size and the table's current row, as the cells hold them now.
void ReadLayoutState(CSkinUIElementsHandler::CHandlerState& state) {
    // A null pointer or a cell of another kind fails the cast, and the fields of the state then
    // keep the values they had.
    if (auto* root = dynamic_cast<const Layout::CBaseGroupLayoutCell*>(state.rootLayoutParent)) {
        state.rootAutoWidth = root->IsAutoWidth();
        state.rootAutoHeight = root->IsAutoHeight();
    }
    if (auto* table = dynamic_cast<const Layout::CTableLayoutCell*>(state.table))
        state.tableRow = table->GetCurrentRow();
}

} // namespace

// The model loader is built from the host parameter, because m_host is declared after
// m_modelLoader and has no value yet at that point. The host and the parser must not be null; the
// log and the parent may be. RegisterBuildHandlers runs here with no custom widget factory added
// yet, so factories added later need another call to it.
CSkinUIElementsHandler::CSkinUIElementsHandler(Core::IMessageLog* log, CSkinParser* parser,
                                               ISkinUI* host, GUI::IResourcesManager* resources,
                                               ISkinUI* parent)
    : m_parser(parser)
    , m_log(log)
    , m_resources(resources)
    , m_modelLoader(log, parser, &host->GetModel(), nullptr)
    , m_host(host)
    , m_parent(parent) {
    if (parent)
        m_modelLoader.SetOuterModel(&parent->GetModel());
    m_modelLoader.SetUIHost(host);
    GUIActions::RegisterGUIActionFactories(m_modelLoader);
    // The end of the skin (post-open) runs the model's build sequence once for the document.
    m_modelLoader.SetBuildAtDocumentEnd(true);
    Reset();
    RegisterBuildHandlers();
}

// Deletes the post-open commands and cleans the model loader while the other members, the custom
// widget entries among them, still exist.
CSkinUIElementsHandler::~CSkinUIElementsHandler() {
    Reset();
}

// Reader commands hold their own copies of the functions, so registering or unregistering a tag
// has no effect on a handler until its next RegisterBuildHandlers.
void CSkinUIElementsHandler::RegisterElement(const char* tag, ElementBegin begin, ElementEnd end) {
    ElementRegistry()[tag] = CElementEntry{std::move(begin), std::move(end)};
}

void CSkinUIElementsHandler::UnregisterElement(const char* tag) {
    ElementRegistry().erase(tag);
}

// The result is a copy that outlives the registration. Test it before use: calling an empty
// std::function throws.
CSkinUIElementsHandler::ElementBegin CSkinUIElementsHandler::FindElementBegin(const char* tag) {
    const auto found = ElementRegistry().find(tag);
    return found == ElementRegistry().end() ? ElementBegin() : found->second.begin;
}

std::vector<std::string> CSkinUIElementsHandler::RegisteredElementTags() {
    std::vector<std::string> tags;
    for (const auto& entry : ElementRegistry())
        tags.push_back(entry.first);
    return tags;
}

void CSkinUIElementsHandler::RegisterBuildHandlers() {
    m_modelLoader.RegisterBuildHandlers();
    for (const auto& [tag, entry] : ElementRegistry()) {
        m_parser->RegisterBeginElementHandler(tag.c_str(),
                                              new CElementBeginCommand(*this, entry.begin));
        m_parser->RegisterEndElementHandler(tag.c_str(), new CElementEndCommand(*this, entry.end));
    }
    for (const auto& entry : m_customWidgetFactories) {
        // The commands capture the plain address of the entry. It is held by a unique_ptr, so it
        // does not move when the vector grows, but it dies with the handler, which must outlive
        // the use of these commands.
        const CCustomWidgetFactoryEntry* factory = entry.get();
        m_parser->RegisterBeginElementHandler(
            factory->GetTag(),
            new CElementBeginCommand(
                *this, [factory](CSkinUIElementsHandler&, const Attributes& attributes) {
                    return factory->OnCustomWidgetBuild(attributes);
                }));
        m_parser->RegisterEndElementHandler(factory->GetTag(),
                                            new CElementEndCommand(*this, nullptr));
    }
    // After the model loader's: its begins stay, the ends build widgets as well.
    RegisterCollectionEndHandlers(*m_parser, *this);
}

// Only stores the entry; the parser learns the tag at the next RegisterBuildHandlers or
// RegisterPreParseHandlers.
bool CSkinUIElementsHandler::AddCustomWidgetFactory(const char* tag,
                                                    const ICustomWidgetFactory* factory,
                                                    bool owned) {
    m_customWidgetFactories.push_back(
        std::make_unique<CCustomWidgetFactoryEntry>(tag, factory, owned, *this));
    return true;
}

void CSkinUIElementsHandler::RegisterPreParseHandlers() {
    m_modelLoader.RegisterPreParseHandlers();
    RegisterWidgetPreParseHandlers(*m_parser, m_modelLoader, *this);
    for (const auto& entry : m_customWidgetFactories)
        RegisterCustomWidgetPreParse(*m_parser, m_modelLoader, *entry);
}

// The initial state, the custom widget entries and the cached scale text are kept. Until the next
// SetCurrentState the getters therefore answer from the old initial state.
void CSkinUIElementsHandler::Reset() {
    m_layoutParents.clear();
    m_tables.clear();
    m_parents3D.clear();
    m_containers.clear();
    m_lastCreated.clear();
    m_styles.clear();
    m_escapements.clear();
    m_textColors.clear();
    m_menus.clear();
    m_openLists.clear();
    m_scopes.clear();
    m_currentPopupMenu = nullptr;
    m_outerPopupMenus.clear();
    m_lastClosed3D = nullptr;
    m_rootLayoutCells.clear();
    ClearCommands(m_postOpenCommands);
    m_modelLoader.Clean();
}

// Does not empty the stacks, so a second call without a Reset between adds another last-created
// level.
void CSkinUIElementsHandler::SetCurrentState(const CHandlerState& state) {
    m_initialState = state;
    if (auto* root = dynamic_cast<Layout::CBaseGroupLayoutCell*>(state.rootLayoutParent)) {
        root->SetAutoWidth(state.rootAutoWidth);
        root->SetAutoHeight(state.rootAutoHeight);
    }
    if (auto* table = dynamic_cast<Layout::CTableLayoutCell*>(state.table))
        table->SetCurrentRow(state.tableRow);
    // This base record has no matching container, which keeps m_lastCreated one level deeper than
    // m_containers. PopContainer needs that extra level: when the outermost container closes, its
    // result is merged into this record.
    m_lastCreated.push_back(state.lastCreated);
    m_lastClosed3D = state.lastClosed3D;
}

CSkinUIElementsHandler::CHandlerState CSkinUIElementsHandler::CaptureCurrentState() const {
    CHandlerState state;
    state.rootLayoutParent = GetCurrentLayoutParent();
    state.table = GetCurrentTable();
    // Reads through the root parent and the table, so both must be set before this call.
    ReadLayoutState(state);
    // The tooltip is left null, so content built later does not join the tips of the container
    // captured here.
    state.containers = {GetCurrentWindow(), GetCurrentNativeWidget(), GetCurrentLightParent(),
                        nullptr};
    state.lastCreated = GetCurrentLastCreated();
    state.parent3D = GetCurrent3DParent();
    state.lastClosed3D = m_lastClosed3D;
    state.openList = m_modelLoader.IsPreCompileOnly() ? nullptr : GetCurrentOpenList();
    state.textColor = GetCurrentColor();
    state.style = GetCurrentStyle();
    // Light mode has no stack; it is the same for the whole build.
    state.lightMode = m_initialState.lightMode;
    return state;
}

void CSkinUIElementsHandler::GetCurrentState(CHandlerState& state) const {
    // Copied first, because ReadLayoutState below works on the root cell and table of the initial
    // state, not on the ones now on top of the stacks.
    state = m_initialState;
    state.lastCreated = GetCurrentLastCreated();
    state.lastClosed3D = m_lastClosed3D;
    ReadLayoutState(state);
}

// With m_scale 1.5 and a layout parent scaling of 2 the result is 3. The host's zoom is used only
// without a layout parent, not multiplied in as well.
double CSkinUIElementsHandler::GetScale() const {
    if (const Layout::ILayoutCell* parent = GetCurrentLayoutParent())
        return m_scale * parent->GetEffectiveScaling();
    return m_scale * m_host->GetZoom();
}

void CSkinUIElementsHandler::DefineScaleVariable() {
    // Every element sets the variable, and nearly all of them at the scale of the one before:
    // writing a double takes a stream and its locale, so the text is written once per scale. The
    // variable itself is set each time, as the skin may have given it a value of its own since.
    const double scale = GetScale();
    // Comparing the bytes instead of the values makes a repeated NaN count as unchanged and gives
    // 0.0 and -0.0 a text each. The empty test covers the first call, when m_scaleTextFor is 0.0
    // without any text behind it.
    if (m_scaleText.empty() || std::memcmp(&scale, &m_scaleTextFor, sizeof scale) != 0) {
        Core::CCharString text;
        Core::ToString<double>(scale, text);
        m_scaleText = static_cast<const char*>(text);
        m_scaleTextFor = scale;
    }
    m_parser->SetVariable("PIXEL_SCALE_FACTOR", m_scaleText.c_str());
}

// For an element that gives up its style and layout parent before its end. The counts are lowered
// with the stacks, as CloseScope would otherwise pop the same levels again from the enclosing
// element.
void CSkinUIElementsHandler::PopElementStyle() {
    PopStyleLevel();
    PopBack(m_layoutParents);
    if (CScope* scope = CurrentScope()) {
        if (scope->styles > 0)
            --scope->styles;
        if (scope->layoutParents > 0)
            --scope->layoutParents;
    }
}

// The merge tells the parent level what now comes last in it, for placing the next widget. Say the
// parent is window W with native widget N, and a light container L in the same W and N closes
// after a native widget N2 was created in it. N equals the parent's native widget, so the parent's
// last native widget becomes N2; L differs from the parent's light parent, so it becomes the last
// light widget. Had the closed level brought a native widget of its own, that one would be
// recorded and N2 dropped, being inside it.
void CSkinUIElementsHandler::PopContainer() {
    if (m_containers.empty())
        return;
    // Lowering the count here keeps a direct call and the loop in CloseScope consistent: a level
    // popped early is not popped twice.
    if (CScope* scope = CurrentScope(); scope && scope->containers > 0)
        --scope->containers;
    const CContainerRecord closed = m_containers.back();
    m_containers.pop_back();
    if (m_lastCreated.empty())
        return;
    const CContainerRecord done = m_lastCreated.back();
    m_lastCreated.pop_back();
    if (m_lastCreated.empty())
        return;
    // Read after the pop, so that it is the enclosing container, or the initial one when the
    // outermost level closed.
    const CContainerRecord parent = TopOr(m_containers, m_initialState.containers);
    CContainerRecord top = m_lastCreated.back();
    if (closed.nativeWidget) {
        if (closed.nativeWidget != parent.nativeWidget)
            top.nativeWidget = closed.nativeWidget;
        else if (done.nativeWidget)
            top.nativeWidget = done.nativeWidget;
        if (closed.lightParent) {
            if (closed.lightParent != parent.lightParent)
                top.lightParent = closed.lightParent;
            // Containers that share one native widget also share its tooltip, so the tips that
            // follow in the parent join the one made inside. Without an enclosing level there is
            // no record to write to, and the tooltip is not passed on.
            if (!m_containers.empty() && closed.tooltip &&
                parent.nativeWidget == closed.nativeWidget)
                m_containers.back().tooltip = closed.tooltip;
        }
    }
    // The same rule as for native widgets: a window of the level's own wins over the last window
    // created inside it.
    if (closed.window) {
        if (closed.window != parent.window)
            top.window = closed.window;
        else if (done.window)
            top.window = done.window;
    }
    m_lastCreated.back() = top;
}

// Outside any scope the level is pushed but not counted, so no element end removes it. The other
// push methods count in the same way.
void CSkinUIElementsHandler::PushLayoutParent(Layout::ILayoutCell* cell) {
    m_layoutParents.push_back(cell);
    if (CScope* scope = CurrentScope())
        ++scope->layoutParents;
}

void CSkinUIElementsHandler::PushTable(Layout::ILayoutCell* table) {
    m_tables.push_back(table);
    if (CScope* scope = CurrentScope())
        ++scope->tables;
}

void CSkinUIElementsHandler::Push3DParent(void* object) {
    m_parents3D.push_back(object);
    if (CScope* scope = CurrentScope())
        ++scope->parents3D;
}

// Both stacks grow together under one count, since PopContainer takes one level from each.
void CSkinUIElementsHandler::PushContainer(const CContainerRecord& container,
                                           const CContainerRecord& lastCreated) {
    m_containers.push_back(container);
    m_lastCreated.push_back(lastCreated);
    if (CScope* scope = CurrentScope())
        ++scope->containers;
}

void CSkinUIElementsHandler::PushMenu(void* menu) {
    m_menus.push_back(menu);
    if (CScope* scope = CurrentScope())
        ++scope->menus;
}

void CSkinUIElementsHandler::PushOpenList(ISkinWidgetOpenList* list) {
    m_openLists.push_back(list);
    if (CScope* scope = CurrentScope())
        ++scope->openLists;
}

void CSkinUIElementsHandler::OpenScope() {
    m_scopes.push_back(CScope{});
}

void CSkinUIElementsHandler::CloseScope() {
    if (m_scopes.empty())
        return;
    // Containers first: their merge reads the enclosing levels, which must still be in place.
    while (CurrentScope()->containers > 0)
        PopContainer();
    // Copied only now, when the container count has reached zero; the copy keeps the other counts
    // usable after the record is popped.
    const CScope scope = m_scopes.back();
    m_scopes.pop_back();
    for (int i = 0; i < scope.menus; ++i)
        PopBack(m_menus);
    // Levels go from the innermost outwards, so after an element that pushed A and then B the last
    // closed object is A. An element without 3D parents leaves m_lastClosed3D alone.
    for (int i = 0; i < scope.parents3D; ++i) {
        if (!m_parents3D.empty())
            m_lastClosed3D = m_parents3D.back();
        PopBack(m_parents3D);
    }
    for (int i = 0; i < scope.tables; ++i)
        PopBack(m_tables);
    for (int i = 0; i < scope.openLists; ++i)
        PopBack(m_openLists);
    for (int i = 0; i < scope.styles; ++i)
        PopStyleLevel();
    for (int i = 0; i < scope.layoutParents; ++i)
        PopBack(m_layoutParents);
}

bool CSkinUIElementsHandler::EndElement() {
    CloseScope();
    return true;
}

Layout::ILayoutCell* CSkinUIElementsHandler::GetCurrentLayoutParent() const {
    return TopOr(m_layoutParents, m_initialState.rootLayoutParent);
}

Layout::ILayoutCell* CSkinUIElementsHandler::GetCurrentTable() const {
    return TopOr(m_tables, m_initialState.table);
}

void* CSkinUIElementsHandler::GetCurrent3DParent() const {
    return TopOr(m_parents3D, m_initialState.parent3D);
}

void* CSkinUIElementsHandler::GetCurrentMenu() const {
    // The type is spelled out because nullptr alone would make the deduction of T ambiguous.
    return TopOr<void*>(m_menus, nullptr);
}

GUI::IWindow* CSkinUIElementsHandler::GetCurrentWindow() const {
    return TopOr(m_containers, m_initialState.containers).window;
}

GUI::IWidget* CSkinUIElementsHandler::GetCurrentNativeWidget() const {
    return TopOr(m_containers, m_initialState.containers).nativeWidget;
}

GUI::ILightWidget* CSkinUIElementsHandler::GetCurrentLightParent() const {
    return TopOr(m_containers, m_initialState.containers).lightParent;
}

GUI::Widgets::CTooltipBase* CSkinUIElementsHandler::GetCurrentTooltip() const {
    return TopOr(m_containers, m_initialState.containers).tooltip;
}

void CSkinUIElementsHandler::SetCurrentTooltip(GUI::Widgets::CTooltipBase* tooltip) {
    // Without a container level the call is ignored; the initial state is not changed.
    if (!m_containers.empty())
        m_containers.back().tooltip = tooltip;
}

CSkinUIElementsHandler::CContainerRecord CSkinUIElementsHandler::GetCurrentLastCreated() const {
    return TopOr(m_lastCreated, m_initialState.lastCreated);
}

CSkinUIElementsHandler::Color CSkinUIElementsHandler::GetCurrentColor() const {
    return TopOr(m_textColors, m_initialState.textColor);
}

double CSkinUIElementsHandler::GetCurrentEscapement() const {
    return TopOr(m_escapements, m_initialState.fontEscapement);
}

// Unlike the other getters, a null on top of the stack also leads to a fallback: the host's own
// list, without looking at the levels below. The result is never null.
ISkinWidgetOpenList* CSkinUIElementsHandler::GetCurrentOpenList() const {
    if (ISkinWidgetOpenList* list = TopOr(m_openLists, m_initialState.openList))
        return list;
    return &m_host->GetWidgetOpenList();
}

// Takes ownership of the command; null is ignored. Commands still waiting when Reset is called are
// deleted without being run.
void CSkinUIElementsHandler::AddPostOpenCommand(PostOpenCommand* command) {
    if (command)
        m_postOpenCommands.emplace_back(command);
}

// A failed model build does not stop the later steps; it only makes the result false. Only an
// abandoned build returns early.
bool CSkinUIElementsHandler::PostOpen() {
    m_skinWidgetHolder = nullptr;
    bool result = m_modelLoader.RunBuildSequence();
    // A script of the build tore down the skin that encloses this one: the state's layout parent
    // and open list went with it, so nothing more of this build runs.
    if (m_modelLoader.IsAbandoned()) {
        Reset();
        return false;
    }
    const bool collection = m_modelLoader.IsPreCompileOnly();
    Layout::ILayoutCell* root = m_initialState.rootLayoutParent;
    // The layout is switched on before the post-open commands and the display after them, so the
    // commands have finished before the root cells are displayed. In a collection instance both
    // steps are left out.
    if (!collection) {
        if (root)
            root->SetLayoutEnabled(m_endOfBuildLayoutState, true);
        for (Layout::ILayoutCell* cell : m_rootLayoutCells)
            cell->SetLayoutEnabled(true, true);
    }
    if (m_log)
        m_log->LogMessage(2, "Executing Post Open Commands", 0);
    // RunCommands stands on the left of the &&, so the commands run even when the model build
    // failed.
    result = RunCommands(m_postOpenCommands, m_modelLoader.GetAliveFlag()) && result;
    // Asked a second time because a post-open command can abandon the build too; the root cell
    // must not be touched after that.
    if (m_modelLoader.IsAbandoned()) {
        Reset();
        return false;
    }
    if (!collection) {
        if (root)
            root->SetDisplay(m_showOnOpen);
        for (Layout::ILayoutCell* cell : m_rootLayoutCells)
            cell->SetDisplay(true);
        m_rootLayoutCells.clear();
        // Takes off the open-list level of the root, so that GetCurrentOpenList no longer answers
        // with it.
        PopBack(m_openLists);
    }
    if (m_log)
        m_log->LogMessage(2, "Building widgets...", 0);
    if (!collection)
        m_host->SetParentOpenList(m_initialState.openList);
    return result;
}

} // namespace Tovik::AppEngine
