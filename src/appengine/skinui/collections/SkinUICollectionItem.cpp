#include "appengine/skinui/collections/SkinUICollectionItem.h"

#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/model/ModelImport.h"

#include <string>

namespace Tovik::AppEngine {

namespace {

ISkinModel& ParentModel(ISkinUI* parent) {
    return parent->GetModel();
}

} // namespace

CSkinUICollectionItem::CSkinUICollectionItem(ISkinUI* parent, const char* id)
    : m_parent(parent)
    , m_skinData(ParentModel(parent).GetTimerProvider(), ParentModel(parent).GetThreadInvoker(),
                 ParentModel(parent).GetPropertyCreatedCommand(), nullptr, parent) {
    m_skinData.GetModel().SetName(id ? id : "");
    m_parent->AddCaptureSource(&m_skinData);
    m_registered = true;
}

CSkinUICollectionItem::~CSkinUICollectionItem() {
    Disconnect();
}

Runtime::IDynamicObject* CSkinUICollectionItem::GetObject(const char* name) {
    if (!name)
        return nullptr;
    const char* prefix = m_skinData.GetModel().GetName();
    std::string full = prefix && *prefix ? std::string(prefix) + "." + name : std::string(name);
    return m_skinData.GetModel().GetObjects().GetObject(full.c_str());
}

void CSkinUICollectionItem::Disconnect() {
    while (m_skinData.IsCapturing())
        m_skinData.EndCapture();
    // Only the first run reaches the parent: an item whose build was abandoned is deleted after
    // its skin went.
    if (!m_registered)
        return;
    m_parent->RemoveCaptureSource(&m_skinData);
    m_registered = false;
    // Before the item's objects go: whatever in the parent holds them hears of it first.
    RemoveModelObjects(m_parent->GetModel(), m_skinData.GetModel());
    m_skinData.Disconnect();
}

} // namespace Tovik::AppEngine
