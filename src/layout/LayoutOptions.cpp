/*
 * Holds the placement wishes of one child and tells listeners about effective changes. Each setter
 * compares with the stored value, stores the new one and only then notifies, so a listener that
 * reads the options back finds the new value. Positions and ratios go through one static helper
 * each, which gets the field and the event by reference.
 */
#include "layout/LayoutOptions.h"

namespace Tovik::Layout {

CLayoutOptions::CLayoutOptions(const CLayoutOptions& other)
    : ILayoutOptions()
    , m_hAlign(other.m_hAlign)
    , m_vAlign(other.m_vAlign)
    , m_hPosition(other.m_hPosition)
    , m_vPosition(other.m_vPosition)
    , m_hPositionSet(other.m_hPositionSet)
    , m_vPositionSet(other.m_vPositionSet)
    , m_widthRatio(other.m_widthRatio)
    , m_heightRatio(other.m_heightRatio)
    , m_flex(other.m_flex) {}

void CLayoutOptions::SetVAlign(int align) {
    if (align == m_vAlign)
        return;
    m_vAlign = align;
    m_changedEvent.Notify();
}

void CLayoutOptions::SetHAlign(int align) {
    if (align == m_hAlign)
        return;
    m_hAlign = align;
    m_changedEvent.Notify();
}

void CLayoutOptions::SetPosition(int& stored, bool& set, int position,
                                 Core::CEventProvider& event) {
    // The flag counts too: a first SetHPosition(0) finds 0 already stored but must still notify,
    // because it puts the position in force.
    if (set && position == stored)
        return;
    stored = position;
    set = true;
    event.Notify();
}

void CLayoutOptions::SetHPosition(int position) {
    SetPosition(m_hPosition, m_hPositionSet, position, m_changedEvent);
}

void CLayoutOptions::SetVPosition(int position) {
    SetPosition(m_vPosition, m_vPositionSet, position, m_changedEvent);
}

void CLayoutOptions::SetRatio(double& stored, float value, Core::CEventProvider& event) {
    const double widened = value;
    // Both sides are widened floats, so giving 0.1f twice compares equal and stays silent.
    if (widened == stored)
        return;
    stored = widened;
    event.Notify();
}

void CLayoutOptions::SetWidthRatio(float ratio) {
    SetRatio(m_widthRatio, ratio, m_changedEvent);
}

void CLayoutOptions::SetHeightRatio(float ratio) {
    SetRatio(m_heightRatio, ratio, m_changedEvent);
}

void CLayoutOptions::SetFlex(float flex) {
    SetRatio(m_flex, flex, m_changedEvent);
}

} // namespace Tovik::Layout
