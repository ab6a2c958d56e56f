/*
 * Arithmetic and slot bookkeeping for item factories: whether a recording can build anything, how
 * many more items a load budget allows, and a vector of borrowed item pointers. Slots are added
 * empty, filled through Store, emptied through Detach and cut from the end by Remove. Nothing here
 * deletes an item, so items must be detached and deleted before their slots go.
 */
#include "appengine/skin/collections/SkinCollectionItemFactory.h"

#include "appengine/skin/reader/TemplateNode.h"

#include <algorithm>
#include <cstddef>

namespace Tovik::AppEngine {

bool HasItemContent(const IParsedTemplate* recorded) {
    // Character data alone (the white space between the tags) builds nothing.
    const auto* root = dynamic_cast<const CTemplateRootNode*>(recorded);
    // A null recording ends here too, since dynamic_cast of null gives null.
    if (!root)
        return false;
    for (int i = 0; i < root->GetChildrenCount(); ++i)
        if (!root->GetChild(i).IsText())
            return true;
    return false;
}

int CountItemsWithinBudget(const IParsedTemplate* content, const LoadBudget& budget, int count) {
    const auto* root = dynamic_cast<const CTemplateNode*>(content);
    if (!budget || !root || count <= 0)
        return count;
    const long long left = budget->GetElementsLeft();
    // With 10 elements left and 4 replayed per item, 10 / 4 allows 2 items even when count is 5.
    // The floor of 1 keeps the division defined for content that replays nothing.
    const long long each = std::max(1LL, CountReplayedElements(*root, left));
    return static_cast<int>(std::min<long long>(count, left / each));
}

void CCollectionItemSlots::Add(int count) {
    if (count < 1)
        return;
    m_items.resize(m_items.size() + static_cast<std::size_t>(count), nullptr);
}

void CCollectionItemSlots::Remove(int delta) {
    if (delta >= 0)
        return;
    // -delta without overflow: INT_MIN removes everything as well.
    const std::size_t remove = static_cast<std::size_t>(-static_cast<long long>(delta));
    // With 5 slots, delta -2 keeps 3 and delta -9 keeps none; the comparison comes first because
    // the unsigned subtraction would wrap.
    m_items.resize(remove >= m_items.size() ? 0 : m_items.size() - remove);
}

DataModel::ICollectionItem* CCollectionItemSlots::Get(int index) const {
    return IsValid(index) ? m_items[static_cast<std::size_t>(index)] : nullptr;
}

DataModel::ICollectionItem* CCollectionItemSlots::Detach(int index) {
    if (!IsValid(index))
        return nullptr;
    DataModel::ICollectionItem* item = m_items[static_cast<std::size_t>(index)];
    m_items[static_cast<std::size_t>(index)] = nullptr;
    return item;
}

bool CCollectionItemSlots::Store(int index, DataModel::ICollectionItem* item) {
    if (!IsValid(index) || m_items[static_cast<std::size_t>(index)])
        return false;
    m_items[static_cast<std::size_t>(index)] = item;
    return true;
}

} // namespace Tovik::AppEngine
