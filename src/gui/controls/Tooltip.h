#pragma once

#include "core/Command.h"
#include "core/Holder.h"
#include "core/Ownership.h"
#include "datamodel/capture/CaptureText.h"
#include "datamodel/capture/ValueInterfaces.h"
#include "gui/controls/NativeControlFont.h"
#include "gui/input/ForwardingTargets.h"
#include "gui/widgets/Widget.h"

#include <vector>

namespace Tovik::GUI::Widgets {

// A native tooltip for one or more widgets. One tool is registered, the window the tooltip was
// created for; its text follows the mouse over the attached widgets (areas), each with its own
// live text or the tooltip's default text. Every area's mouse input is relayed to the control; a
// button pressed over an area hides the tip unless the tooltip shows on click. Areas live as long
// as the tooltip and are connected only while its window exists. Texts given as owned are
// deleted with their area. The window's thread only.
class CTooltipBase : public CWidget {
public:
    // One attached widget with its text (null: the tooltip's default text).
    struct TTArea {
        TTArea(CTooltipBase& tooltip, IWidgetBase* widget, IWidgetBase* mouseOverSource,
               Core::TIConstValue<const char*>* text, bool ownsText);
        ~TTArea();
        TTArea(const TTArea&) = delete;
        TTArea& operator=(const TTArea&) = delete;

        void Connect();
        void Disconnect(bool releaseText);
        void OnMouseOverChanged();
        void OnTextChanged();
        const char* CurrentText() const;

        Core::TCommand<TTArea> command{this, &TTArea::OnTextChanged};
        Core::TOwnership<Core::TIConstValue<const char*>> text;
        IWidgetBase* widget;
        IWidgetBase* mouseOverSource;
        CTooltipBase* tooltip;
        Core::TIArgCommand<const IEvent&>* inputListener = nullptr;
        Core::ICommand* mouseOverListener = nullptr;
        bool mouseOver = false;
    };

    enum EStyle : int { kStandard = 0, kBalloon = 1 };

    CTooltipBase(Core::TIConstValue<const char*>* defaultText, int style, bool ownsDefaultText);
    ~CTooltipBase() override;
    CTooltipBase(const CTooltipBase&) = delete;
    CTooltipBase& operator=(const CTooltipBase&) = delete;

    bool CreateSystemObject(IWidget& parent) override;
    bool CreateInWidget(IWidget& parent) override;
    IWidgetEventsTarget& GetEventsHandler() override { return m_eventsTarget; }

    // Attaches a widget; it becomes mouse-sensitive. Answers true.
    bool AddTool(IWidgetBase& widget, Core::TIConstValue<const char*>* text, bool ownsText);
    void RemoveAllAreas(bool deleteAreas);
    void SetShowOnClick(bool showOnClick) { m_showOnClick = showOnClick; }
    void SetFont(const Graphics::IFont& font);
    Graphics::IFont* GetFont();
    void SetTipText(const char* text);
    int GetStyle() const { return m_style; }
    std::size_t GetAreasCount() const { return m_areas.size(); }

private:
    class CEventsTarget : public CWidgetEventsTarget {
    public:
        CEventsTarget(CTooltipBase& tooltip, IWidgetEventsTarget& next)
            : CWidgetEventsTarget(next)
            , m_tooltip(&tooltip) {}
        void OnDestroy(const IEvent& event) override;

    private:
        CTooltipBase* m_tooltip;
    };

    bool HasAreaFor(const IWidgetBase* widget) const;
    bool CreateTooltipWindow(IWidget& parent);
    void Relay(const IEvent& event);
    void Activate(bool active);
    void RelayMouseMove();

    Platform::Win::HWND m_toolWindow = nullptr;
    int m_style;
    bool m_showOnClick = false;
    CNativeControlFont m_font;
    bool m_fontSet = false;
    Core::TOwnership<Core::TIConstValue<const char*>> m_defaultText;
    std::vector<TTArea*> m_areas;
    CEventsTarget m_eventsTarget;
};

// The tooltip that owns its default text, a text capture object starting as "".
class CTooltip : public Core::THolder<DataModel::CCaptureText, 0>, public CTooltipBase {
public:
    explicit CTooltip(int style);
    DataModel::CCaptureText& GetDefaultText() { return GetHeld(); }
};

} // namespace Tovik::GUI::Widgets
