#pragma once

#include "core/EventProvider.h"
#include "graphics/drawing/Align.h"

namespace Tovik::Layout {

// The placement wishes a parent layout cell keeps for one child, changed through the copy the
// parent stores (AddCell hands back its interface). Every effective change notifies the changed
// event, which the parent listens to in order to lay itself out again.
class ILayoutOptions {
public:
    virtual void SetVAlign(int align) = 0;
    virtual void SetHAlign(int align) = 0;
    // A position, once given, stays in force: no operation clears it.
    virtual void SetHPosition(int position) = 0;
    virtual void SetVPosition(int position) = 0;
    // A fraction of the parent's inner width or height; negative means none, 0 is in force.
    virtual void SetWidthRatio(float ratio) = 0;
    virtual void SetHeightRatio(float ratio) = 0;
    // Weight in the sharing of the parent's spare (or missing) length; 0 keeps the child's size.
    virtual void SetFlex(float flex) = 0;
    virtual int GetVAlign() const = 0;
    virtual int GetHAlign() const = 0;
    // The stored value, whether in force or not.
    virtual int GetHPosition() const = 0;
    virtual int GetVPosition() const = 0;
    virtual float GetWidthRatio() const = 0;
    virtual float GetHeightRatio() const = 0;
    virtual float GetFlex() const = 0;
    virtual Core::IEventProvider& GetChangedEvent() = 0;

    virtual ~ILayoutOptions() = default;
};

// The options value: centred, no fixed position, no ratio, no flex. Copies take the values only;
// a copy starts with no listeners. Not copy-assignable, so that listeners never lose the object
// they watch to a silent overwrite. GUI thread only; setters allocate nothing.
class CLayoutOptions : public virtual ILayoutOptions {
public:
    CLayoutOptions() = default;
    CLayoutOptions(const CLayoutOptions& other);
    CLayoutOptions& operator=(const CLayoutOptions&) = delete;
    ~CLayoutOptions() override = default;

    void SetVAlign(int align) override;
    void SetHAlign(int align) override;
    void SetHPosition(int position) override;
    void SetVPosition(int position) override;
    void SetWidthRatio(float ratio) override;
    void SetHeightRatio(float ratio) override;
    void SetFlex(float flex) override;
    int GetVAlign() const override { return m_vAlign; }
    int GetHAlign() const override { return m_hAlign; }
    int GetHPosition() const override { return m_hPosition; }
    int GetVPosition() const override { return m_vPosition; }
    // Exact: the stored doubles were widened from floats.
    float GetWidthRatio() const override { return static_cast<float>(m_widthRatio); }
    float GetHeightRatio() const override { return static_cast<float>(m_heightRatio); }
    float GetFlex() const override { return static_cast<float>(m_flex); }
    Core::IEventProvider& GetChangedEvent() override { return m_changedEvent; }

    // Whether a position was given; parents read these beside the interface.
    bool IsHPositionSet() const { return m_hPositionSet; }
    bool IsVPositionSet() const { return m_vPositionSet; }

private:
    static void SetPosition(int& stored, bool& set, int position, Core::CEventProvider& event);
    static void SetRatio(double& stored, float value, Core::CEventProvider& event);

    int m_hAlign = Core::Align::kHCenter;
    int m_vAlign = Core::Align::kVCenter;
    int m_hPosition = 0;
    int m_vPosition = 0;
    bool m_hPositionSet = false;
    bool m_vPositionSet = false;
    double m_widthRatio = -1.0;
    double m_heightRatio = -1.0;
    double m_flex = 0.0;
    Core::CEventProvider m_changedEvent;
};

} // namespace Tovik::Layout
