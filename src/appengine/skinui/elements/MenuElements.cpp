#include "appengine/skin/loader/ConnectCommands.h"
#include "appengine/skin/loader/LoaderAdapters.h"
#include "appengine/skin/model/SkinModelExposure.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "appengine/skinui/menus/DirectoryMenuBuilder.h"
#include "appengine/skinui/menus/PopupMenuWidget.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "core/log/MessageLog.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/info/Action.h"

#include <cstring>

// The context menus of a skin: POPUP_MENU (a menu shown by its published "<id>.Popup" action),
// MENU_ITEM (a text, an action or, with children, a sub-menu), MENU_SEPARATOR and
// FILE_SELECT_MENU (a menu or sub-menu filled with the files of folders). The elements build the
// structure while the document is read; the items are added at the model's link step, when the
// actions and parameters they name exist, in document order.
//
// Everything that listens (the popup menus' items, the check marks, the directory builders) is
// given to the skin model as disconnectable, so it lets go of the widgets and model objects it
// watches when the model is unlinked, before anything is deleted.

namespace Tovik::AppEngine {

using GUI::IMenu;
using Attributes = CSkinUIElementsHandler::Attributes;

// One item of a menu, added at the link step: into the sub-menu of its enclosing item, else into
// its popup menu. An item with children becomes a sub-menu titled with its name.
class CSkinUIElementsHandler::CMenuItemConnect : public Core::TIReturnCommand<bool> {
public:
    CMenuItemConnect(IMenu* popupMenu, CMenuItemConnect* parent, CSkinModelFactory& loader)
        : m_popupMenu(popupMenu)
        , m_parent(parent)
        , m_loader(loader) {}
    ~CMenuItemConnect() override {
        if (m_subMenuOwned && !m_subMenuGiven)
            delete m_subMenu;
    }
    CMenuItemConnect(const CMenuItemConnect&) = delete;
    CMenuItemConnect& operator=(const CMenuItemConnect&) = delete;

    void ReadAttributes(const Attributes& attributes) {
        m_name = attributes.GetAttribute("name");
        m_actionId = attributes.GetAttribute("action_id");
        m_checkedParamId = attributes.GetAttribute("checked_param_id");
    }
    void SetSeparator() { m_separator = true; }
    void SetHasChildren() { m_hasChildren = true; }
    // The menu the children go into, made before the link step (owned: deleted unless added).
    void SetSubMenu(IMenu* subMenu, bool owned) {
        m_subMenu = subMenu;
        m_subMenuOwned = owned;
        m_hasChildren = true;
    }

    bool Execute() override {
        IMenu* target = m_parent ? m_parent->m_subMenu : m_popupMenu;
        if (!target)
            return true;
        int position = -1;
        bool result = true;
        const IConstAppObjectsDictionary& objects = m_loader.GetObjects();
        if (m_hasChildren) {
            if (!m_subMenu) {
                m_subMenu = new GUI::CMenu(m_name);
                m_subMenuOwned = true;
            }
            position = target->AddSubMenu(m_subMenu, m_subMenuOwned);
            m_subMenuGiven = position >= 0;
        } else if (!m_actionId.IsEmpty()) {
            auto* action =
                objects.GetTypedObject<DataModel::Objects::IConstAction>(m_actionId, true);
            if (action) {
                position = target->AddItem(action, false, nullptr);
                // The item stays, disabled, when its action leaves the model.
                if (auto* menu = dynamic_cast<GUI::CMenuBase*>(target); menu && position >= 0)
                    m_loader.GetTargetWatcher()->Watch(
                        m_actionId, [menu, position] { menu->DropItemAction(position); });
            } else {
                position = target->AddTextItem("Action Not Found", nullptr);
                result = false;
            }
        } else if (m_separator) {
            position = target->AddSeparator();
        } else {
            position = target->AddTextItem(m_name, nullptr);
        }
        if (m_checkedParamId.IsEmpty())
            return result;
        const auto* parameter =
            objects.GetTypedObject<DataModel::IConstCaptureParam>(m_checkedParamId, true);
        if (!parameter || position < 0)
            return false;
        auto* check = new CMenuItemCheckConnect(*parameter, *target, position);
        m_loader.GetTargetModel().AddDisconnectableObject(check, true);
        m_loader.GetTargetWatcher()->Watch(m_checkedParamId, [check] { check->Disconnect(); });
        return result;
    }

private:
    Core::CCharString m_name;
    Core::CCharString m_actionId;
    Core::CCharString m_checkedParamId;
    bool m_separator = false;
    IMenu* m_popupMenu;
    CMenuItemConnect* m_parent;
    CSkinModelFactory& m_loader;
    IMenu* m_subMenu = nullptr;
    bool m_subMenuOwned = false;
    bool m_subMenuGiven = false;
    bool m_hasChildren = false;
};

namespace {

IMenu* AsMenu(void* menu) {
    return static_cast<IMenu*>(menu);
}

// A new popup widget, kept by the skin model and told its owner when its container opens.
CPopupMenuWidget* NewPopupWidget(CSkinUIElementsHandler& handler) {
    auto* widget = new CPopupMenuWidget(&handler.GetHost());
    handler.GetModelLoader().GetTargetModel().AddDisconnectableObject(widget, true);
    handler.AddOpenChildCommand(widget);
    return widget;
}

// "<id>.Popup": the action that shows the widget's menu, named after "name".
bool PublishShowAction(CPropertyPublisher& publisher, CPopupMenuWidget& widget) {
    const char* name = publisher.GetExposedName("Popup");
    if (!name)
        return true;
    auto* action = new DataModel::Objects::CAction(
        new Core::TCommand<CPopupMenuWidget>(&widget, &CPopupMenuWidget::Show), true);
    action->GetActionInfo().SetName(publisher.GetAttributes().GetAttribute("name"));
    CSkinModelFactory& loader = publisher.GetLoader();
    return publisher.GetModel().AddAction(name, action, &loader.GetRequiredObjects(), true);
}

// "<id>.item_selected": the menu's own event, which the menu keeps and deletes.
bool PublishItemSelected(CPropertyPublisher& publisher, IMenu& menu) {
    const char* name = publisher.GetExposedName("item_selected");
    if (!name)
        return true;
    CSkinModelFactory& loader = publisher.GetLoader();
    return publisher.GetModel().AddEvent(name, &menu.GetItemCommandEvent(),
                                         &loader.GetRequiredObjects(), false);
}

// The first scan of a file menu, once the whole skin is linked (its own items included).
class CBuilderRefreshWrap : public Core::TIReturnCommand<bool> {
public:
    explicit CBuilderRefreshWrap(CDirectoryMenuBuilder& builder)
        : m_builder(builder) {}
    bool Execute() override {
        m_builder.Rebuild();
        return true;
    }

private:
    CDirectoryMenuBuilder& m_builder;
};

bool IsText(const char* text, const char* expected) {
    return text && std::strcmp(text, expected) == 0;
}

struct CMenuElementsRegistration {
    CMenuElementsRegistration() {
        CSkinUIElementsHandler::RegisterElement(
            "POPUP_MENU",
            [](CSkinUIElementsHandler& handler, const Attributes& attributes) {
                return handler.StartPopupMenu(attributes);
            },
            [](CSkinUIElementsHandler& handler) { return handler.EndPopupMenu(); });
        CSkinUIElementsHandler::RegisterElement(
            "MENU_ITEM", [](CSkinUIElementsHandler& handler, const Attributes& attributes) {
                return handler.AddMenuItem(attributes, false);
            });
        CSkinUIElementsHandler::RegisterElement(
            "MENU_SEPARATOR", [](CSkinUIElementsHandler& handler, const Attributes& attributes) {
                return handler.AddMenuItem(attributes, true);
            });
        CSkinUIElementsHandler::RegisterElement(
            "FILE_SELECT_MENU", [](CSkinUIElementsHandler& handler, const Attributes& attributes) {
                return handler.StartFileSelectMenu(attributes);
            });
    }
};
const CMenuElementsRegistration g_menuElementsRegistration;

} // namespace

bool CSkinUIElementsHandler::StartPopupMenu(const Attributes& attributes) {
    // The end gives back what was current before, so a refused nested menu leaves the outer one
    // current, and its own items, with no menu to go into, are refused too.
    m_outerPopupMenus.push_back(m_currentPopupMenu);
    if (m_currentPopupMenu) {
        if (m_log)
            m_log->LogMessage(0, "Cannot instantiate a popup menu within another", 0);
        m_currentPopupMenu = nullptr;
        return false;
    }
    CPopupMenuWidget* widget = NewPopupWidget(*this);
    IMenu* menu = &widget->GetMenu();
    m_currentPopupMenu = menu;
    CPropertyPublisher publisher(m_modelLoader, attributes);
    const bool shown = PublishShowAction(publisher, *widget);
    return PublishItemSelected(publisher, *menu) && shown;
}

bool CSkinUIElementsHandler::EndPopupMenu() {
    if (m_outerPopupMenus.empty()) {
        m_currentPopupMenu = nullptr;
        return true;
    }
    m_currentPopupMenu = m_outerPopupMenus.back();
    m_outerPopupMenus.pop_back();
    return true;
}

bool CSkinUIElementsHandler::AddMenuItem(const Attributes& attributes, bool separator) {
    IMenu* popup = AsMenu(m_currentPopupMenu);
    auto* parent = static_cast<CMenuItemConnect*>(GetCurrentMenu());
    if (!popup && !parent) {
        if (m_log)
            m_log->LogMessage(0, "Cannot instantiate a menu item outside of a menu", 0);
        return false;
    }
    if (parent) {
        parent->SetHasChildren();
        popup = nullptr;
    }
    auto* item = new CMenuItemConnect(popup, parent, m_modelLoader);
    if (separator)
        item->SetSeparator();
    else
        item->ReadAttributes(attributes);
    m_modelLoader.AddLinkCommand(item);
    if (!separator)
        PushMenu(item);
    return true;
}

bool CSkinUIElementsHandler::StartFileSelectMenu(const Attributes& attributes) {
    IMenu* popup = AsMenu(m_currentPopupMenu);
    auto* top = static_cast<CMenuItemConnect*>(GetCurrentMenu());
    ISkinModel& model = m_modelLoader.GetTargetModel();
    CPropertyPublisher publisher(m_modelLoader, attributes);
    bool result = true;
    IMenu* filled = nullptr;
    if (popup || top) {
        // The model keeps the sub-menu, from before the builder that fills it until after it;
        // the enclosing menu borrows it.
        auto* subMenu = new GUI::CMenu(attributes.GetAttribute("name"));
        filled = subMenu;
        AddOwnedObject(model, filled);
        if (top)
            top->SetHasChildren();
        auto* item = new CMenuItemConnect(top ? nullptr : popup, top, m_modelLoader);
        item->ReadAttributes(attributes);
        item->SetSubMenu(filled, false);
        m_modelLoader.AddLinkCommand(item);
    } else {
        CPopupMenuWidget* widget = NewPopupWidget(*this);
        filled = &widget->GetMenu();
        result = PublishShowAction(publisher, *widget);
    }

    auto* builder = new CDirectoryMenuBuilder(filled);
    builder->Configure(attributes);
    builder->SetFixedItemsFirst(IsText(attributes.GetAttribute("show_subitems_before"), "true"));
    model.AddDisconnectableObject(builder, true);

    const IConstAppObjectsDictionary& objects = m_modelLoader.GetObjects();
    const auto connect = [&](const char* attribute, auto* source, auto method) {
        const char* id = attributes.GetAttribute(attribute);
        if (id && *id)
            m_modelLoader.AddLinkCommand(NewConnectCommand<std::remove_pointer_t<decltype(source)>>(
                objects, builder, method, id, m_modelLoader.GetTargetWatcher()));
    };
    connect("file_path_string_id", static_cast<DataModel::ICaptureString*>(nullptr),
            &CDirectoryMenuBuilder::SetFilePathString);
    connect("file_name_string_id", static_cast<DataModel::ICaptureString*>(nullptr),
            &CDirectoryMenuBuilder::SetFileNameString);
    connect("root_path_index_param_id", static_cast<DataModel::ICaptureParam*>(nullptr),
            &CDirectoryMenuBuilder::SetRootIndexParameter);

    if (const char* name = publisher.GetExposedName("Refresh")) {
        auto* action = new DataModel::Objects::CAction(
            new Core::TCommand<CDirectoryMenuBuilder>(builder, &CDirectoryMenuBuilder::Rebuild),
            true);
        action->GetActionInfo().SetName("Refresh");
        result = model.AddAction(name, action, &m_modelLoader.GetRequiredObjects(), true) && result;
    }
    if (const char* name = publisher.GetExposedName("selected_file_index")) {
        auto* selection = new DataModel::Objects::CCaptureParam();
        selection->m_info.SetName("Selection");
        selection->m_info.SetType(1);
        selection->m_info.SetMin(-1);
        selection->m_info.SetMax(-1);
        selection->m_info.SetDefault(-1);
        // An index past the last file selects nothing rather than the last file.
        selection->m_clipValue = false;
        selection->ForceValue(-1);
        builder->SetSelectedIndexParameter(selection);
        result =
            model.AddParam(name, selection, &m_modelLoader.GetRequiredObjects(), true) && result;
    }
    result = PublishItemSelected(publisher, *filled) && result;

    // The element's own items go to the builder, which places them before or after the files.
    auto* collector = new CMenuItemConnect(nullptr, nullptr, m_modelLoader);
    collector->SetSubMenu(&builder->GetFixedItems(), false);
    m_modelLoader.AddLinkCommand(collector);
    PushMenu(collector);

    const char* scan = attributes.GetAttribute("scan_on_load");
    if (!IsText(scan, "false") && !IsText(scan, "0"))
        m_modelLoader.AddPostBuildCommand(new CBuilderRefreshWrap(*builder));
    return result;
}

} // namespace Tovik::AppEngine
