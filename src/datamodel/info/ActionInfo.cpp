#include "datamodel/info/ActionInfo.h"

#include <atomic>
#include <cassert>

namespace Tovik::DataModel::Objects {

namespace {

std::atomic<ActionIconDeleter> s_iconDeleter{nullptr};

void DeleteIcon(const Graphics::I2DGraphics* icon) {
    ActionIconDeleter deleter = s_iconDeleter.load(std::memory_order_acquire);
    assert(deleter && "an owned action icon exists, so the graphics layer must be loaded");
    if (deleter)
        deleter(icon);
}

} // namespace

ActionIconDeleter SetActionIconDeleter(ActionIconDeleter deleter) {
    return s_iconDeleter.exchange(deleter, std::memory_order_acq_rel);
}

CActionInfo::CActionInfo(const char* name, const char* comment, const Graphics::I2DGraphics* icon,
                         bool owned)
    : CObjectInfo(name, comment)
    , m_icon(icon)
    , m_iconOwned(owned) {}

CActionInfo::~CActionInfo() {
    SetIcon(nullptr, false);
}

void CActionInfo::SetIcon(const Graphics::I2DGraphics* icon, bool owned) {
    if (m_iconOwned && m_icon && m_icon != icon)
        DeleteIcon(m_icon);
    m_icon = icon;
    m_iconOwned = owned;
}

} // namespace Tovik::DataModel::Objects
