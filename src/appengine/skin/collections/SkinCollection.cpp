#include "appengine/skin/collections/SkinCollection.h"

#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/collections/SkinCollectionItemFactory.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "core/log/MessageLog.h"
#include "core/text/NamedAttributes.h"

#include <string>

namespace Tovik::AppEngine {

CSkinCollectionBase::CSkinCollectionBase(const char* id)
    : m_id(id ? id : "") {}

CSkinCollectionBase::~CSkinCollectionBase() {
    *m_alive = false;
    if (m_factory)
        m_factory->AbandonBuild();
    // An update under way (whose item build tore the skin down) ends at that item: the items
    // are deleted here.
    m_inUpdateItems = false;
    m_count = 0;
    UpdateItems();
}

void CSkinCollectionBase::SetCountRange(int minimum, int maximum) {
    m_minCount = minimum;
    m_maxCount = maximum;
}

void CSkinCollectionBase::SetItemFactory(ISkinCollectionItemFactory* factory) {
    if (m_factory.get() == factory) {
        UpdateItems();
        return;
    }
    // A factory replaced by another takes no item with it: its items go first.
    if (m_factory) {
        const int count = m_count;
        m_count = 0;
        UpdateItems();
        m_count = count;
        m_preCompiled = false;
        m_prototypeSlot = -1;
    }
    m_factory.reset(factory);
    UpdateItems();
}

std::string CSkinCollectionBase::CeilingMessage(const char* id, long long count) {
    return std::string(id ? id : "") + ": " + std::to_string(count) +
           " items asked, a collection holds at most " + std::to_string(kMaxItems) + ".";
}

void CSkinCollectionBase::LogRefusedItems(int count) const {
    ISkinModel* model = m_factory ? m_factory->GetParentModel() : nullptr;
    if (Core::IMessageLog* log = model ? model->GetObjects().GetMessageLog() : nullptr)
        log->LogMessage(1,
                        (std::string(m_id) + ": " + std::to_string(count) +
                         " more items would pass the elements left to the skin, refused")
                            .c_str(),
                        0);
}

int CSkinCollectionBase::ClampCount(long long count) const {
    if (m_minCount >= 0 && count < m_minCount)
        count = m_minCount;
    if (m_maxCount >= 0 && count > m_maxCount)
        count = m_maxCount;
    // A negative minimum lets any count through: items are indexed from 0.
    if (count < 0)
        count = 0;
    if (count > kMaxItems) {
        ISkinModel* model = m_factory ? m_factory->GetParentModel() : nullptr;
        if (Core::IMessageLog* log = model ? model->GetObjects().GetMessageLog() : nullptr)
            log->LogMessage(1, CeilingMessage(m_id, count).c_str(), 0);
        count = kMaxItems;
    }
    return static_cast<int>(count);
}

bool CSkinCollectionBase::ApplyCount(int count) {
    const int previous = m_count;
    m_count = count;
    if (m_factory)
        return UpdateItems();
    if (count != previous) {
        // No items to change, but whoever follows the count (its ".count" parameter, a FOREACH
        // over this collection) must still learn of it.
        m_countChanging.Notify(count);
        m_changed.Notify();
    }
    return true;
}

void CSkinCollectionBase::MakeItemVariables(Containers::CNamedAttributes& variables, int index) {
    const std::string itemName(m_itemName);
    const std::string suffix = index < 0 ? "[]" : "[" + std::to_string(index) + "]";
    variables.SetAttribute((itemName + "_id").c_str(), (std::string(m_id) + suffix).c_str());
    variables.SetAttribute((itemName + "_index").c_str(),
                           std::to_string(index < 0 ? 0 : index).c_str());
    AddItemVariables(variables, index);
}

void CSkinCollectionBase::AddItemVariables(Containers::CNamedAttributes&, int) {}

bool CSkinCollectionBase::OpenUpdate() {
    if (m_updating)
        return false;
    m_updating = true;
    m_factory->BeginUpdate();
    return true;
}

void CSkinCollectionBase::CloseUpdate(bool refresh) {
    m_factory->EndUpdate(refresh);
    m_updating = false;
}

bool CSkinCollectionBase::UpdateItems() {
    // A count set from inside an update (by a listener or an item) is taken up by the loop of
    // the update under way, once its own change is complete.
    if (m_inUpdateItems)
        return true;
    m_inUpdateItems = true;
    const std::shared_ptr<const bool> alive = m_alive;
    while (m_factory && m_factory->GetCount() != m_count) {
        const int current = m_factory->GetCount();
        const int target = m_count;
        if (target > current && m_factory->CountItemsThatFit(target - current) < target - current) {
            // Refused before any item is built: the items would pass the load's element budget.
            LogRefusedItems(target - current);
            m_count = current;
            m_changed.Notify();
            break;
        }
        m_countChanging.Notify(target);
        if (!m_factory)
            break;
        const bool opened = OpenUpdate();
        m_factory->AddItemSlots(target - current);
        if (current < target) {
            for (int index = current; index < target; ++index) {
                Containers::CNamedAttributes variables;
                MakeItemVariables(variables, index);
                const std::string id = std::string(m_id) + "[" + std::to_string(index) + "]";
                // A failed item keeps its slot; the factory reports what it can.
                m_factory->CreateItem(index, id.c_str(), variables);
                if (!*alive)
                    return false;
                // Disconnected by the item's build: the skin is going, the other items are not
                // built (their slots stay empty).
                if (m_abandonUpdate)
                    break;
            }
        } else {
            DisconnectItems(target, current);
            for (int index = target; index < current; ++index)
                delete m_factory->DetachItem(index);
        }
        m_factory->RemoveItemSlots(target - current);
        if (opened)
            CloseUpdate(true);
        m_changed.Notify();
    }
    m_inUpdateItems = false;
    m_abandonUpdate = false;
    return true;
}

void CSkinCollectionBase::DisconnectItems(int first, int end) {
    if (!m_factory)
        return;
    if (first < 0)
        first = 0;
    if (end > m_factory->GetCount())
        end = m_factory->GetCount();
    for (int index = first; index < end; ++index) {
        if (DataModel::ICollectionItem* item = m_factory->GetItem(index))
            item->Disconnect();
    }
}

void CSkinCollectionBase::Disconnect() {
    m_abandonUpdate = m_inUpdateItems;
    if (m_factory) {
        m_factory->AbandonBuild();
        const bool opened = OpenUpdate();
        DisconnectItems(0, m_factory->GetCount());
        if (opened)
            CloseUpdate(true);
    }
    m_countParam = nullptr;
}

DataModel::ICollectionItem* CSkinCollectionBase::GetItem(int index) const {
    if (!m_factory || index < 0 || index >= m_factory->GetCount())
        return nullptr;
    return m_factory->GetItem(index);
}

bool CSkinCollectionBase::PreCompile() {
    if (m_preCompiled)
        return true;
    m_preCompiled = true;
    bool result = PreCompileSources();
    if (!m_factory)
        return result;
    Containers::CNamedAttributes variables;
    MakeItemVariables(variables, -1);
    const std::string id = std::string(m_id) + "[]";
    // The prototype takes a slot of its own after any item already there (none in a build).
    m_prototypeSlot = m_factory->GetCount();
    m_factory->BeginUpdate();
    m_factory->AddItemSlots(1);
    result = m_factory->CreatePrototypeItem(m_prototypeSlot, id.c_str(), variables) && result;
    m_factory->EndUpdate(false);
    return result;
}

void CSkinCollectionBase::DisconnectPrototype() {
    if (!m_preCompiled || !m_factory)
        return;
    if (DataModel::ICollectionItem* prototype = m_factory->GetItem(m_prototypeSlot))
        prototype->Disconnect();
}

void CSkinCollectionBase::DiscardPrototype() {
    // Only a prototype still in the last slot is removed: a count change since the
    // pre-compilation has already deleted it with the slots it dropped.
    if (m_preCompiled && m_factory && m_prototypeSlot >= 0 &&
        m_prototypeSlot == m_factory->GetCount() - 1 && m_prototypeSlot >= m_count) {
        m_factory->BeginUpdate();
        m_factory->AddItemSlots(-1);
        delete m_factory->DetachItem(m_prototypeSlot);
        m_factory->RemoveItemSlots(-1);
        m_factory->EndUpdate(true);
    }
    m_preCompiled = false;
    m_prototypeSlot = -1;
}

int CSkinCollection::SetCount(int count) {
    const int clamped = ClampCount(count);
    return ApplyCount(clamped) ? GetCount() : clamped;
}

} // namespace Tovik::AppEngine
