/*
 * Holds checks and embedded lists in order and asks those not yet found open: all of them in
 * Execute, only the first in CheckNext. A positive answer stays in the entry's flag until Reset.
 * Running a check can change the list, so both walks go by index.
 */
#include "appengine/skinui/widget/SkinWidgetOpenList.h"

#include <algorithm>

namespace Tovik::AppEngine {

CWidgetOpenList::~CWidgetOpenList() {
    Clear();
}

void CWidgetOpenList::AddCheck(Core::TIReturnCommand<bool>* check) {
    m_entries.push_back(SEntry{check, nullptr, nullptr, false});
}

void CWidgetOpenList::AddChildList(ISkinWidgetOpenList* child,
                                   Core::TIReturnCommand<bool>* completion) {
    SEntry entry{nullptr, child, completion, false};
    // In a disabled list the entry starts as not open and is asked by a later walk.
    if (m_enabled)
        entry.open = Ask(entry);
    m_entries.push_back(entry);
}

void CWidgetOpenList::RemoveChildList(ISkinWidgetOpenList* child) {
    auto found = std::find_if(m_entries.begin(), m_entries.end(),
                              [child](const SEntry& entry) { return entry.child == child; });
    if (found != m_entries.end())
        m_entries.erase(found);
}

void CWidgetOpenList::Reset() {
    for (SEntry& entry : m_entries) {
        entry.open = false;
        if (entry.child)
            entry.child->Reset();
    }
}

void CWidgetOpenList::SetEnabled(bool enabled) {
    m_enabled = enabled;
    for (SEntry& entry : m_entries) {
        if (entry.child)
            entry.child->SetEnabled(enabled);
    }
}

bool CWidgetOpenList::Ask(SEntry& entry) {
    if (entry.check)
        return entry.check->Execute();
    // A child list without a completion command never counts as open, so it holds back the whole
    // list.
    return entry.completion != nullptr && entry.completion->Execute();
}

bool CWidgetOpenList::AskPending(size_t index) {
    // Ask does not touch its entry after the command has run, so a check may add entries and make
    // the vector reallocate.
    const bool open = Ask(m_entries[index]);
    // A check may have cleared the list while it ran.
    if (index < m_entries.size())
        m_entries[index].open = open;
    return open;
}

bool CWidgetOpenList::Execute() {
    if (!m_enabled)
        return false;
    bool allOpen = true;
    // By index: a check may add entries to this list while it runs.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (!m_entries[i].open) {
            const bool open = AskPending(i);
            // The entry is asked before the results are combined, so one that is not open does not
            // keep the later ones from being asked.
            allOpen = allOpen && open;
        }
    }
    return allOpen;
}

bool CWidgetOpenList::CheckNext() {
    if (!m_enabled)
        return false;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (!m_entries[i].open) {
            const bool open = AskPending(i);
            return open;
        }
    }
    return true;
}

void CWidgetOpenList::Clear() {
    // The entries are moved out first, so a check whose deletion reaches this list finds it empty.
    std::vector<SEntry> entries;
    entries.swap(m_entries);
    for (SEntry& entry : entries)
        delete entry.check;
}

} // namespace Tovik::AppEngine
