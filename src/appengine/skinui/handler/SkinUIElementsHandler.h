#pragma once

#include "appengine/skin/loader/SkinModelFactory.h"
#include "core/Command.h"
#include "graphics/drawing/Font.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tovik::Core {
struct CColor;
} // namespace Tovik::Core

namespace Tovik::Graphics {
class CImageCatalog;
class CTextDrawer;
class I2DDrawer;
class I2DGraphics;
class I2DSize;
class ISharedImageResource;
} // namespace Tovik::Graphics

namespace Tovik::GUI {
class CCursor;
class CLightWidgetLayoutCell;
class IChildCreate;
class CWidgetLayoutCell;
class CGenericWindow;
class ILightWidget;
class IWidgetBase;
namespace OpenGL {
class I3DObject;
} // namespace OpenGL
namespace Widgets {
class CTextEditBoxBase;
class CTooltipBase;
} // namespace Widgets
class IResourcesManager;
class IWidget;
class IWindow;
} // namespace Tovik::GUI

namespace Tovik::Layout {
class CGroupLayoutCell;
class IGroupLayoutCell;
class ILayoutCell;
class ILayoutOptions;
class ITableLayoutRow;
} // namespace Tovik::Layout

namespace Tovik::DataModel::Controls {
class CActionControl;
class CCurveViewer;
class CParamControl;
class CParamTextControl;
class CParamTextViewer;
class CParamViewer;
class CParamViewerConfig;
class CStringControl;
class CStringViewer;
class CSurfaceViewer;
class IParamViewer;
class IParamViewerConfig;
class ICurveViewer;
class ISurfaceViewer;
} // namespace Tovik::DataModel::Controls

namespace Tovik::DataModel::GUIWidgets {
class CPushableWidgetState;
} // namespace Tovik::DataModel::GUIWidgets

namespace Tovik::AppEngine {

class CCustomWidgetFactoryEntry;
class CPropertyPublisher;
class ICustomWidgetFactory;
class ISkinUI;
class ISkinWidgetOpenList;

// The frame that every widget element of a skin document is built in: the registration of the
// element tags with the reader, the state a build starts from, the stacks that follow the
// nesting of the document, the embedded model loader that builds the model part of the same
// document, the post-open commands and the post-open step that ends a build.
//
// Scopes: the begin of every registered element opens one scope record and every push of the
// element counts in it; the element's end closes exactly that record. An element whose begin
// failed part-way therefore pops only what it pushed, never a level of its parent's.
//
// Ownership: the post-open commands are owned; the host, the parent, the reader, the log, the
// resources manager, the layout cells, containers and open lists are borrowed. Threads: the
// GUI thread that parses the skin; no lock; one parse at a time; never on the audio thread.
class CSkinUIElementsHandler {
public:
    using Attributes = Containers::IConstNamedAttributes;
    // An element's begin (false: the element failed; the parse goes on) and optional end.
    using ElementBegin = std::function<bool(CSkinUIElementsHandler&, const Attributes&)>;
    using ElementEnd = std::function<bool(CSkinUIElementsHandler&)>;
    using PostOpenCommand = Core::TIReturnCommand<bool>;
    // 24-bit RGB, red in the low byte.
    using Color = std::uint32_t;

    // The containers new widgets go into, and the last widgets created in one.
    struct CContainerRecord {
        GUI::IWindow* window = nullptr;
        GUI::IWidget* nativeWidget = nullptr;
        GUI::ILightWidget* lightParent = nullptr;
        GUI::Widgets::CTooltipBase* tooltip = nullptr;
    };

    // The font text starts from and how its size is meant: 1 character height, 0 cell height.
    struct CStyleRecord {
        // The system default font, weight 400, no underline.
        CStyleRecord();
        Graphics::CSharedFont font;
        int sizeMode = 1;
    };

    // The state a build starts from; every stack falls back to it when empty.
    struct CHandlerState {
        Layout::ILayoutCell* rootLayoutParent = nullptr;
        // Re-applied to the root layout parent whenever the state is made current.
        bool rootAutoWidth = false;
        bool rootAutoHeight = false;
        Layout::ILayoutCell* table = nullptr;
        // Re-applied as the table's current row whenever the state is made current.
        Layout::ITableLayoutRow* tableRow = nullptr;
        CContainerRecord containers;
        CContainerRecord lastCreated;
        void* parent3D = nullptr;
        void* lastClosed3D = nullptr;
        ISkinWidgetOpenList* openList = nullptr;
        CStyleRecord style;
        double fontEscapement = 0.0;
        Color textColor = GetSystemTextColor();
        bool lightMode = true;
    };

    // The system's window-text colour.
    static Color GetSystemTextColor();

    CSkinUIElementsHandler(Core::IMessageLog* log, CSkinParser* parser, ISkinUI* host,
                           GUI::IResourcesManager* resources, ISkinUI* parent);
    ~CSkinUIElementsHandler();
    CSkinUIElementsHandler(const CSkinUIElementsHandler&) = delete;
    CSkinUIElementsHandler& operator=(const CSkinUIElementsHandler&) = delete;

    // Element registry: the element tags built so far register here; a later registration of a
    // tag replaces the earlier one. Without an end the common end closes the element's scope.
    static void RegisterElement(const char* tag, ElementBegin begin, ElementEnd end = nullptr);
    static void UnregisterElement(const char* tag);
    // The begin of a registered tag, for elements that build another element as their content
    // (empty when the tag is not registered).
    static ElementBegin FindElementBegin(const char* tag);
    // The registered tags, in name order (for tests that walk every element kind).
    static std::vector<std::string> RegisteredElementTags();

    void RegisterBuildHandlers();
    void RegisterPreParseHandlers();
    // Embedding code's widgets: every element of the tag gets a widget of the factory, in both
    // passes of the next loads (owned: deleted with the handler). A tag may be registered more
    // than once; always true.
    bool AddCustomWidgetFactory(const char* tag, const ICustomWidgetFactory* factory, bool owned);
    // Empties every stack, clears the current popup menu and the last closed 3D object, deletes
    // the post-open commands and resets the model loader: a build cut short leaves no pointer
    // into the skin it was building.
    void Reset();
    void SetCurrentState(const CHandlerState& state);
    // The current values of every stack as one state (the open list null inside a collection
    // instance), for content built later from where an element stands.
    CHandlerState CaptureCurrentState() const;
    // The state a build that follows this one starts from: the state this build started from,
    // continued after its last widget (the last-created record and the last closed 3D object
    // are the current ones; the root cell's automatic size and the table's current row are read
    // again).
    void GetCurrentState(CHandlerState& state) const;
    const CHandlerState& GetInitialState() const { return m_initialState; }
    void SetShowOnOpen(bool show) { m_showOnOpen = show; }

    // The element's effective scale: its own scaling times that of the layout parent (the
    // host's zoom when there is none).
    double GetScale() const;
    // Defines the parser variable "PIXEL_SCALE_FACTOR" as GetScale ("C" locale, up to 20
    // significant digits).
    void DefineScaleVariable();
    // Begins an element: "scaling", "PIXEL_SCALE_FACTOR", style, text colour and escapement
    // levels. rootDefaults: the style starts from the system font scaled by the element's scale
    // and the system text colour.
    bool PushElementStyle(const Attributes& attributes, bool rootDefaults);
    // The element's font attributes applied to the record (face, size mode, size, weight, style,
    // decoration, quality).
    void ApplyFontAttributes(CStyleRecord& record, const Attributes& attributes);
    const CStyleRecord& GetCurrentStyle() const;
    // The font tooltips start from: the system's tooltip font, asked once and kept.
    const Graphics::IFont& GetDefaultTooltipFont();

    // "cursor": a system cursor ("system::" and a name) or a cursor file; a new cursor the
    // caller owns, or null (the widget keeps its default; unknown names and unreadable files are
    // reported as warnings).
    GUI::CCursor* GetCursorAttribute(const Attributes& attributes);
    // The image named by the parts (a base attribute and state suffixes) with its mask and
    // mouse mask, found beside the base image when not named, at the element's scale times
    // "image_scaling". Both outputs are owned by the caller; either may be null.
    void LoadImageAttribute(const Attributes& attributes, const CSkinParser::NameParts& parts,
                            Graphics::ISharedImageResource*& image,
                            Graphics::I2DDrawer*& mouseMask);

    // The attributes every widget takes (WidgetAttributes.cpp); each publishes the widget's
    // properties the skin refers to and answers false when a publication failed.
    // Buffering and blend mode, then the common attributes.
    bool ApplyLightWidgetAttributes(GUI::ILightWidget& widget, const Attributes& attributes,
                                    bool mouseSensitive);
    // Off-screen buffering and deferred updates, then the common attributes.
    bool ApplyNativeWidgetAttributes(GUI::IWidget& widget, const Attributes& attributes,
                                     bool mouseSensitive);
    // Cursor, visibility, focus, mouse sensitivity, enabled state and opacity; then
    // ".mouse_over", ".focus" and ".opacity".
    bool ApplyCommonWidgetAttributes(GUI::IWidgetBase& widget, const Attributes& attributes,
                                     bool mouseSensitive, Graphics::I2DGraphics* dragImage);
    // "width" and "height" in skin units; a missing side keeps the graphics' own.
    bool ApplyGraphicsSize(Graphics::I2DSize& graphics, const Attributes& attributes);
    // As ApplyGraphicsSize, but a missing side takes the widget's own size, scaled as well.
    bool ApplySystemWidgetSize(Graphics::I2DSize& widget, const Attributes& attributes);
    // "image" and its "_disabled", "_hover", "_focus" and "_pushed" states into the catalog
    // (normal 1, disabled 0, focus 2, hover 3, pushed 4); states without an image stay as they
    // were.
    void ApplyStateImages(Graphics::CImageCatalog& catalog, const Attributes& attributes);
    // Opacity, visibility and position of an object of a 3D view; ".opacity" and ".visible".
    bool Apply3DObjectAttributes(GUI::OpenGL::I3DObject& object, const Attributes& attributes);

    // Text attributes (TextAttributes.cpp).
    // Font, colours, transform, fitting and format of a text drawer; publishes its font and
    // colours. publishFont false: the owner of the drawer publishes the font over itself.
    bool ApplyTextDrawerAttributes(Graphics::CTextDrawer& drawer, const Attributes& attributes,
                                   bool publishFont = true);
    // The text box size: "width" and "height" in skin units, the text's own extent otherwise
    // (a text without a width never wraps).
    bool ApplyTextSizeAttributes(Graphics::CTextDrawer& drawer, const Attributes& attributes,
                                 bool& widthGiven, bool& heightGiven);
    // Colours, edges, font and typing mode of a system edit box, then its widget attributes,
    // size and insertion.
    bool ApplySystemTextBoxAttributes(GUI::Widgets::CTextEditBoxBase& box,
                                      const Attributes& attributes);
    // Show-on-click and the font: the system tooltip font with the element's font attributes.
    void ApplyTooltipAttributes(GUI::Widgets::CTooltipBase& tooltip, const Attributes& attributes);
    // The device scale of the first container with a system window, else the screen's.
    double GetContainerScaleFactor() const;
    void PopElementStyle();
    // Pops one container level and merges its last-created record into its parent's.
    void PopContainer();

    // Pushes, each counted in the open element's scope.
    void PushLayoutParent(Layout::ILayoutCell* cell);
    void PushTable(Layout::ILayoutCell* table);
    void Push3DParent(void* object);
    void PushContainer(const CContainerRecord& container, const CContainerRecord& lastCreated);
    void PushMenu(void* menu);
    void PushOpenList(ISkinWidgetOpenList* list);
    void SetCurrentPopupMenu(void* menu) { m_currentPopupMenu = menu; }
    void* GetCurrentPopupMenu() const { return m_currentPopupMenu; }
    void* GetLastClosed3D() const { return m_lastClosed3D; }

    // Model-bound widget: a child of the current light-widget parent, after the last light
    // widget created in it; in a native adapter (with an open command) when there is no light
    // parent, light mode is off or "system_widget" is "true". mouseSensitive: the widget's
    // default sensitivity. The three cell flags go to the widget's layout cell (automatic size
    // where "width" or "height" is not given; requested width or height taken from the
    // widget). takeOver: the widget is new and its owner is the tree (or the adapter) and the
    // host.
    bool InsertWidget(GUI::ILightWidget* widget, const Attributes& attributes, bool mouseSensitive,
                      bool autoSize, bool widthFromWidget, bool heightFromWidget, bool takeOver);
    // A native widget in the current container; createNow queues its open command when it has
    // no system object yet; cellFlag: its layout cell moves the widget (off for a widget that
    // its own host places).
    bool InsertNativeWidget(GUI::IWidget* widget, GUI::ILightWidget* lightParent,
                            const Attributes& attributes, bool autoSize, bool widthFromWidget,
                            bool heightFromWidget, bool createNow, bool cellFlag);
    // A native control: as InsertNativeWidget, also handed to the host when queued, and its
    // container has no light parent.
    bool InsertSystemWidget(GUI::IWidget* widget, const Attributes& attributes, bool autoSize,
                            bool widthFromWidget, bool heightFromWidget, bool createNow,
                            bool cellFlag);
    // The layout cell of a widget element, inserted into the current layout parent (which it
    // becomes) and its "<id>.visible" published when referred: "layout_type", the margins and
    // "spacing" make it; autoSize sizes a side automatically where "width" or "height" is not
    // given; widthFromWidget and heightFromWidget take the requested side from the widget's
    // current size in skin units; "enable_resize" lets the widget's own size changes fix the
    // cell's. Null when the cell's attributes or its publication failed (the cell then stays
    // with its parent).
    GUI::CLightWidgetLayoutCell* CreateLightWidgetCell(GUI::ILightWidget* widget,
                                                       const Attributes& attributes, bool autoSize,
                                                       bool widthFromWidget, bool heightFromWidget);
    GUI::CWidgetLayoutCell* CreateWidgetCell(GUI::IWidget* widget, const Attributes& attributes,
                                             bool autoSize, bool widthFromWidget,
                                             bool heightFromWidget);
    // The open commands, in the current open list, for the current container (the light
    // parent, else the native widget, else the window; none: nothing queued).
    void AddOpenWidgetCommand(GUI::IWidget* widget);
    void AddOpenWindowCommand(GUI::IWindow* window);
    // The same for any object that is created in (or learns) its container when it opens.
    void AddOpenChildCommand(GUI::IChildCreate* object);

    // The common end: closes the innermost element scope (containers first, with their merge).
    bool EndElement();

    Layout::ILayoutCell* GetCurrentLayoutParent() const;
    Layout::ILayoutCell* GetCurrentTable() const;
    void* GetCurrent3DParent() const;
    void* GetCurrentMenu() const;
    GUI::IWindow* GetCurrentWindow() const;
    GUI::IWidget* GetCurrentNativeWidget() const;
    GUI::ILightWidget* GetCurrentLightParent() const;
    GUI::Widgets::CTooltipBase* GetCurrentTooltip() const;
    // The tooltip the following tips of the innermost container join (nothing without one).
    void SetCurrentTooltip(GUI::Widgets::CTooltipBase* tooltip);
    CContainerRecord GetCurrentLastCreated() const;
    Color GetCurrentColor() const;
    double GetCurrentEscapement() const;
    ISkinWidgetOpenList* GetCurrentOpenList() const;
    std::size_t GetScopeDepth() const { return m_scopes.size(); }
    std::size_t GetContainerDepth() const { return m_containers.size(); }
    std::size_t GetLayoutParentDepth() const { return m_layoutParents.size(); }

    // Layout cells (LayoutCellAttributes.cpp). Each applies every attribute it reads, then
    // publishes the cell's properties the skin refers to under "<id>.<property>", stopping at the
    // first refused one; false when a reading or a publication failed.
    // The cell's own attributes: internal alignment, display, offsets, scaling, size limits.
    bool ApplyGroupCellAttributes(Layout::IGroupLayoutCell& cell, const Attributes& attributes);
    // ApplyGroupCellAttributes, then reflow, flip and spacing flex of a group.
    bool ApplyGroupLayoutAttributes(Layout::CGroupLayoutCell& cell, const Attributes& attributes);
    // The child's placement in its parent, written into the options the parent keeps for it;
    // null options give true at once.
    bool ApplyCellOptions(Layout::ILayoutOptions* options, const Attributes& attributes);
    // Inserts the cell (may be null) into the current layout parent, or hands it to the host as a
    // top-level cell, and makes it the layout parent of the element's children.
    bool InsertLayoutCell(Layout::ILayoutCell* cell, const Attributes& attributes);
    // Marks the current place in the current layout parent (a row, a column or a layer stack)
    // with a hidden cell of no size that takes no part in the layout, so that cells made later
    // (a collection's items) can go there; null when the parent is no such group. Owned as the
    // element cells at this place are.
    Layout::ILayoutCell* InsertAnchorCell();
    // Reads "scaling" (a number or a formula) for the element being begun: read once per
    // element, so an invalid formula is reported once; a negative or not finite value is refused
    // with a warning and 1 kept. False only for an invalid formula.
    bool ReadElementScaling(const Attributes& attributes, double& scaling);

    // The layout elements (LayoutElements.cpp): COLUMN, ROW, LAYER_STACK and CELL, TABLE and
    // TABLE_ROW.
    bool CreateGroupLayout(const Attributes& attributes, int layoutType);
    bool CreateTable(const Attributes& attributes);
    bool AddTableRow(const Attributes& attributes);

    // The menu elements (MenuElements.cpp): POPUP_MENU, MENU_ITEM, MENU_SEPARATOR and
    // FILE_SELECT_MENU. The items are added at the model's link step by CMenuItemConnect
    // commands, whose open ones form the menu stack (PushMenu, GetCurrentMenu).
    class CMenuItemConnect;
    bool StartPopupMenu(const Attributes& attributes);
    bool EndPopupMenu();
    bool AddMenuItem(const Attributes& attributes, bool separator);
    bool StartFileSelectMenu(const Attributes& attributes);

    // A root layout cell: opened and shown at post-open.
    void AddRootLayoutCell(Layout::ILayoutCell* cell) { m_rootLayoutCells.push_back(cell); }
    void AddPostOpenCommand(PostOpenCommand* command);
    // Connections to the model objects an element names (ConnectCommands.cpp). Each queues one
    // command with the model loader, run at its link step: the attribute prefix + suffix (prefix
    // may be null) names the object, looked up then with the control's kind word; a missing
    // attribute looks up "" and fails with the unknown-identifier message. The suffix
    // "action_id" reads "action" first. The control is disconnected when the skin lets go.
    void ConnectParamControl(const char* suffix, DataModel::Controls::CParamControl& control,
                             const Attributes& attributes, const char* prefix);
    void ConnectParamTextControl(const char* suffix,
                                 DataModel::Controls::CParamTextControl& control,
                                 const Attributes& attributes, const char* prefix);
    void ConnectStringControl(const char* suffix, DataModel::Controls::CStringControl& control,
                              const Attributes& attributes, const char* prefix);
    void ConnectSurfaceViewer(const char* suffix, DataModel::Controls::CSurfaceViewer& viewer,
                              const Attributes& attributes, const char* prefix);
    void ConnectCurveViewer(const char* suffix, DataModel::Controls::CCurveViewer& viewer,
                            const Attributes& attributes, const char* prefix);
    void ConnectParamTextViewer(const char* suffix, DataModel::Controls::CParamTextViewer& viewer,
                                const Attributes& attributes, const char* prefix);
    void ConnectParamViewer(const char* suffix, DataModel::Controls::CParamViewer& viewer,
                            const Attributes& attributes, const char* prefix);
    void ConnectStringViewer(const char* suffix, DataModel::Controls::CStringViewer& viewer,
                             const Attributes& attributes, const char* prefix);
    void ConnectActionControl(const char* suffix, DataModel::Controls::CActionControl& control,
                              const Attributes& attributes, const char* prefix);
    // The configuration follows the parameter information named by prefix + "param_info_id".
    void ConnectParamViewerConfig(DataModel::Controls::CParamViewerConfig& config,
                                  const Attributes& attributes, const char* prefix);

    // Parameter control and viewer attributes (ParamControlAttributes.cpp). Every attribute and
    // published name is the prefix (null: none) followed by the plain name; minPositions is the
    // least positions count the widget needs (0: none). Each answers false when a publication
    // failed; the settings are applied in any case.
    bool ApplyParamViewerConfigAttributes(DataModel::Controls::IParamViewerConfig& config,
                                          const Attributes& attributes, const char* prefix,
                                          int minPositions);
    // The attributes, then "<id>.<prefix>positions_count", "zoom" and "offset" when referred.
    bool ApplyParamViewerConfig(DataModel::Controls::IParamViewerConfig& config,
                                const Attributes& attributes, const char* prefix, int minPositions);
    // The configuration, "fine_ratio", and the control's gestures made the skin's around the
    // publication of its state.
    bool ApplyParamControlAttributes(DataModel::Controls::CParamControl& control,
                                     const Attributes& attributes, const char* prefix,
                                     int minPositions);
    // "<id>.<prefix>value" (settable) and "<id>.<prefix>capturing" (read-only) when referred.
    bool PublishParamControlState(DataModel::Controls::CParamControl& control,
                                  const Attributes& attributes, const char* prefix);
    // The configuration without prefix, then "<id>.value" (read-only) when referred.
    bool ApplyParamViewerAttributes(DataModel::Controls::IParamViewer& viewer,
                                    const Attributes& attributes);
    // "<id>.pushed" when referred: reading gives the widget's pushed flag, writing pushes or
    // releases it.
    bool ExposePushedState(DataModel::GUIWidgets::CPushableWidgetState& state,
                           const Attributes& attributes);
    // The viewer configuration of each axis of a surface viewer, with the prefix followed by
    // "x_", "y_" and "z_" (ViewerAxesAttributes.cpp).
    bool ApplyXYZViewerConfigs(DataModel::Controls::ISurfaceViewer& viewer,
                               const Attributes& attributes, const char* prefix);
    // The two axis configurations of a curve viewer (prefix followed by "x_" and "y_"), its
    // "orientation" (read without prefix) and "<id>.<prefix>orientation" when referred.
    bool ApplyCurveViewerAttributes(DataModel::Controls::ICurveViewer& viewer,
                                    const Attributes& attributes, const char* prefix);

    // Window attributes (WindowElements.cpp). The frame flags of the window (cleared first);
    // always true.
    bool ApplyWindowStyleFlags(GUI::CGenericWindow& window, const Attributes& attributes);
    // The window's controller (owned by the skin model), its visibility, modality, enabled
    // state, opacity, title and position, its open command in the current open list, its own
    // open list pushed (outside collection instances), and "<id>.focus", ".opacity", ".visible",
    // ".modal", ".title", ".h_position" and ".v_position" published; false when a publication
    // failed.
    bool ApplyWindowAttributes(GUI::IWindow& window, const Attributes& attributes);

    // The end of a build: model build sequence, root cells opened, post-open commands run and
    // deleted, root cells shown, the root's open-list level popped, the state's open list handed
    // to the host. The AND of the model build and every post-open command. Once the model
    // loader's alive flag has fallen (after the build sequence or a post-open command), the
    // handler is reset and nothing of the state is touched again: false.
    bool PostOpen();
    // The automatic-layout switch that the end of a build (outside a collection instance)
    // leaves on the state's root layout parent, laying it out when on. On by default; a
    // collection item leaves it off so that its collection lays the container out once.
    void SetEndOfBuildLayoutState(bool enabled) { m_endOfBuildLayoutState = enabled; }

    // The root of a collection item's content (CollectionItemRoot.cpp): begins it as the skin
    // root would, without a skin widget (model options with the prototype flag, the host's open
    // list, the root style); the end closes it and runs the end of the build.
    bool StartItemRoot(const Attributes& attributes, bool prototype);
    bool EndItemRoot();

    // The skin widget's own native widget, as the model's "tovikUI.widget" shows it: set by the
    // root element, cleared at post-open.
    void SetSkinWidgetHolder(GUI::IWidget* widget) { m_skinWidgetHolder = widget; }
    GUI::IWidget* GetSkinWidgetHolder() const { return m_skinWidgetHolder; }

    CSkinModelFactory& GetModelLoader() { return m_modelLoader; }
    CSkinParser& GetParser() const { return *m_parser; }
    Core::IMessageLog* GetMessageLog() const { return m_log; }
    GUI::IResourcesManager* GetResourcesManager() const { return m_resources; }
    ISkinUI& GetHost() const { return *m_host; }
    ISkinUI* GetParent() const { return m_parent; }
    bool IsTopLevelRoot() const { return m_topLevelRoot; }
    void SetTopLevelRoot(bool topLevel) { m_topLevelRoot = topLevel; }

    // Opens and closes the scope record of one element (the registered elements do it
    // themselves; the root element of the factory uses them too).
    void OpenScope();
    void CloseScope();

private:
    // The drag-and-drop roles of a widget: created now, bound at the model's link step.
    bool ApplyDragSource(GUI::IWidgetBase& widget, const Attributes& attributes,
                         CPropertyPublisher& publisher, Graphics::I2DGraphics* dragImage,
                         const char* ids);
    bool ApplyDropTarget(GUI::IWidgetBase& widget, const Attributes& attributes,
                         CPropertyPublisher& publisher);

    // What one element pushed, so its end pops exactly that.
    struct CScope {
        int layoutParents = 0;
        int tables = 0;
        int parents3D = 0;
        int containers = 0;
        int menus = 0;
        int openLists = 0;
        int styles = 0;
        // The element's "scaling", once read.
        bool scalingRead = false;
        bool scalingValid = true;
        double scaling = 1.0;
    };
    CScope* CurrentScope() { return m_scopes.empty() ? nullptr : &m_scopes.back(); }
    void PopStyleLevel();
    void LogWarning(const char* text) const;
    // What inserting a native widget and a system widget share; toHost: the host also receives
    // a widget whose open command is queued.
    bool PlaceNativeWidget(GUI::IWidget* widget, GUI::ILightWidget* lightParent,
                           const Attributes& attributes, bool autoSize, bool widthFromWidget,
                           bool heightFromWidget, bool createNow, bool cellFlag, bool toHost);

    bool m_topLevelRoot = false;
    double m_scale = 1.0;
    // The scale last written as PIXEL_SCALE_FACTOR's text, and that text (none at first).
    double m_scaleTextFor = 0.0;
    std::string m_scaleText;
    CSkinParser* m_parser;
    std::deque<Layout::ILayoutCell*> m_layoutParents;
    std::deque<Layout::ILayoutCell*> m_tables;
    std::deque<void*> m_parents3D;
    std::deque<CContainerRecord> m_containers;
    std::deque<CContainerRecord> m_lastCreated;
    void* m_lastClosed3D = nullptr;
    std::deque<CStyleRecord> m_styles;
    std::deque<double> m_escapements;
    std::deque<Color> m_textColors;
    void* m_currentPopupMenu = nullptr;
    // The current popup menu before each open POPUP_MENU, given back at its end.
    std::vector<void*> m_outerPopupMenus;
    std::deque<void*> m_menus;
    std::deque<ISkinWidgetOpenList*> m_openLists;
    std::deque<CScope> m_scopes;
    Core::IMessageLog* m_log;
    GUI::IResourcesManager* m_resources;
    std::unique_ptr<Graphics::IFont> m_tooltipFont;
    CSkinModelFactory m_modelLoader;
    ISkinUI* m_host;
    ISkinUI* m_parent;
    bool m_showOnOpen = true;
    bool m_endOfBuildLayoutState = true;
    GUI::IWidget* m_skinWidgetHolder = nullptr;
    CHandlerState m_initialState;
    TCommandList<PostOpenCommand> m_postOpenCommands;
    std::vector<Layout::ILayoutCell*> m_rootLayoutCells;
    std::vector<std::unique_ptr<CCustomWidgetFactoryEntry>> m_customWidgetFactories;
};

// A handler colour (red in the low byte) as a drawing colour, and back.
Core::CColor ToDrawColor(CSkinUIElementsHandler::Color color);
CSkinUIElementsHandler::Color ToColorRef(const Core::CColor& color);

// The largest length in pixels a skin attribute gives: far beyond any screen, and small enough
// that the layout's sums of many such lengths stay within the integers.
inline constexpr int kMaxSkinLength = 1 << 20;

// A length in skin units times the scale, rounded half away from zero and kept within
// -kMaxSkinLength..kMaxSkinLength (NaN gives 0).
int ScaleSkinLength(double length, double scale);
// A size attribute ("width", "height"): a strict number, truncated; -1 when it is missing, not
// a number or beyond the integers.
int ReadSkinSize(const Containers::IConstNamedAttributes& attributes, const char* name);
// A "drag_operations" text: ';'-separated words in any letter case, "copy" 1, "move" 2, "link"
// 4; other words add nothing.
int ReadDragOperations(const char* text);

} // namespace Tovik::AppEngine
