#pragma once

#include "LightWidgetTestSupport.h"

#include "gui/lightwidgets/LightWidgetInputManager.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// A light-widget tree hosted the way a native adapter hosts one: a host widget that keeps a
// native focus (telling the tree's keyboard target as the window would, the loss while it still
// holds the focus), the mouse-over and capture flags and the registered drag sources and drop
// targets, with the real input manager and host targets in between.
namespace LightWidgetTest {

class CTestHostWidget : public CFakeHostWidget {
public:
    void SetFocus(bool focus) override {
        ++focusRequests;
        if (focus == nativeFocus || keys == nullptr)
            return;
        if (focus) {
            nativeFocus = true;
            keys->OnFocusGained(m_event);
        } else {
            LoseNativeFocus();
        }
    }
    bool HasFocus() const override { return nativeFocus; }
    // Another window takes the focus: the window hears it before the focus moves.
    void LoseNativeFocus() {
        keys->OnFocusLost(m_event);
        nativeFocus = false;
    }
    bool IsMouseOver() const override { return mouseOver; }
    bool AddDragSource(GUI::IDragDropSource* source) override {
        sources.push_back(source);
        return true;
    }
    bool RemoveDragSource(GUI::IDragDropSource* source) override { return Erase(sources, source); }
    bool AddDropTarget(GUI::IDragDropTarget* target) override {
        targets.push_back(target);
        ++targetRegistrations;
        return true;
    }
    bool RemoveDropTarget(GUI::IDragDropTarget* target) override { return Erase(targets, target); }

    GUI::IKeyboardTarget* keys = nullptr;
    bool nativeFocus = false;
    bool mouseOver = false;
    int focusRequests = 0;
    int targetRegistrations = 0;
    std::vector<GUI::IDragDropSource*> sources;
    std::vector<GUI::IDragDropTarget*> targets;

private:
    template <class T>
    static bool Erase(std::vector<T*>& list, T* item) {
        auto found = std::find(list.begin(), list.end(), item);
        if (found == list.end())
            return false;
        list.erase(found);
        return true;
    }
    CPlainEvent m_event;
};

// A mouse event with buttons held.
class CButtonsEvent : public CMouseEvent {
public:
    CButtonsEvent(C2DPoint position, bool anyDown)
        : CMouseEvent(position)
        , m_anyDown(anyDown) {}
    bool IsAnyButtonDown() const override { return m_anyDown; }

private:
    bool m_anyDown;
};

// Writes what reaches a widget's chains into a shared log, as "name:Operation(x,y)" in the
// widget's coordinates, "name:Focus+" and "name:Focus-".
class CLoggingWidget : public CTestLightWidget {
public:
    class CMouseLog : public GUI::CMouseTarget {
    public:
        explicit CMouseLog(CLoggingWidget& owner)
            : m_owner(owner) {}
        void OnLeftButtonDown(const GUI::IMouseEvent& e) override { Log("LeftDown", e); }
        void OnLeftButtonUp(const GUI::IMouseEvent& e) override { Log("LeftUp", e); }
        void OnLeftClick(const GUI::IMouseEvent& e) override { Log("LeftClick", e); }
        void OnLeftDoubleClick(const GUI::IMouseEvent& e) override { Log("LeftDouble", e); }
        void OnRightButtonDown(const GUI::IMouseEvent& e) override { Log("RightDown", e); }
        void OnRightButtonUp(const GUI::IMouseEvent& e) override { Log("RightUp", e); }
        void OnRightClick(const GUI::IMouseEvent& e) override { Log("RightClick", e); }
        void OnMouseEnter(const GUI::IMouseEvent& e) override { Log("Enter", e); }
        void OnMouseMove(const GUI::IMouseEvent& e) override { Log("Move", e); }
        void OnMouseHover(const GUI::IMouseEvent& e) override { Log("Hover", e); }
        void OnMouseLeave(const GUI::IEvent&) override { m_owner.Write("Leave"); }
        bool OnMouseDrag(const GUI::IMouseEvent& e) override {
            Log("Drag", e);
            return m_owner.handlesDrag;
        }
        void OnMouseWheel(const GUI::IMouseWheelEvent&) override { m_owner.Write("Wheel"); }

    private:
        void Log(const char* what, const GUI::IMouseEvent& e) {
            const C2DPoint p = e.GetPosition();
            m_owner.Write(std::string(what) + "(" + std::to_string(p.x) + "," +
                          std::to_string(p.y) + ")");
        }
        CLoggingWidget& m_owner;
    };
    class CKeyLog : public GUI::CKeyboardTarget {
    public:
        explicit CKeyLog(CLoggingWidget& owner)
            : m_owner(owner) {}
        void OnFocusGained(const GUI::IEvent&) override { m_owner.Write("Focus+"); }
        void OnFocusLost(const GUI::IEvent&) override { m_owner.Write("Focus-"); }
        void OnKeyDown(const GUI::IKeyEvent&) override { m_owner.Write("Key"); }

    private:
        CLoggingWidget& m_owner;
    };

    CLoggingWidget(std::string name, std::vector<std::string>& log, C2DRectangle rect)
        : CTestLightWidget({rect.width, rect.height})
        , m_name(std::move(name))
        , m_log(log) {
        SetPosition({rect.x, rect.y});
    }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_mouse; }
    GUI::CKeyboardTarget& GetKeyboardTargetChain() override { return m_keys; }
    void Write(const std::string& entry) {
        m_log.push_back(m_name + ":" + entry);
        if (onEntry)
            onEntry(entry);
    }

    // Whether the widget takes mouse drags itself (else a drag and drop may start).
    bool handlesDrag = true;
    // Runs after each entry of this widget is written.
    std::function<void(const std::string&)> onEntry;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    CMouseLog m_mouse{*this};
    CKeyLog m_keys{*this};
};

// The root (100 x 100, logging as "root") with its host and the real input manager between them.
struct CHostedTree {
    CHostedTree() {
        hostWidget.keys = &keys;
        root.SetHost(&hostWidget, &manager);
    }
    ~CHostedTree() { root.SetHost(nullptr, nullptr); }
    CHostedTree(const CHostedTree&) = delete;
    CHostedTree& operator=(const CHostedTree&) = delete;

    std::vector<std::string> log;
    CTestHostWidget hostWidget;
    CLoggingWidget root{"root", log, {0, 0, 100, 100}};
    GUI::CLightWidgetInputManager manager{hostWidget, root};
    GUI::CLightWidgetHostMouseTarget mouse{root, manager};
    GUI::CLightWidgetHostKeyboardTarget keys{manager};
};

} // namespace LightWidgetTest
