#pragma once

#include "core/Command.h"

#include <cstddef>
#include <vector>

namespace Tovik::AppEngine {

// The checks that must all pass before a window or a skin counts as open (loaded): commands that
// answer whether their part is open, and the open lists of embedded skins. An entry found open
// stays open until Reset. While the list is disabled nothing counts as open.
//
// Ownership: the list owns its check commands; child lists and their completion commands are
// borrowed and must be removed before they go. Threads: the skin's GUI thread only.
class ISkinWidgetOpenList {
public:
    // Appends an entry not yet open for this owned check.
    virtual void AddCheck(Core::TIReturnCommand<bool>* check) = 0;
    // Appends an entry for a child list, checked through its completion command; while this list
    // is enabled the entry's open flag is taken from that check at once.
    virtual void AddChildList(ISkinWidgetOpenList* child,
                              Core::TIReturnCommand<bool>* completion) = 0;
    // Removes the first entry of that child list.
    virtual void RemoveChildList(ISkinWidgetOpenList* child) = 0;
    // Marks every entry not open, child lists included.
    virtual void Reset() = 0;
    virtual bool IsEnabled() const = 0;
    // Stores the flag and passes it to every child list.
    virtual void SetEnabled(bool enabled) = 0;
    virtual ~ISkinWidgetOpenList() = default;
};

// The open list. Its Execute is the completion check: false while disabled; else each entry not
// yet open is asked again (its check, or its child list's completion) and the answer kept; true
// when every entry is open.
class CWidgetOpenList : public virtual ISkinWidgetOpenList, public Core::TIReturnCommand<bool> {
public:
    CWidgetOpenList() = default;
    ~CWidgetOpenList() override;
    CWidgetOpenList(const CWidgetOpenList&) = delete;
    CWidgetOpenList& operator=(const CWidgetOpenList&) = delete;

    void AddCheck(Core::TIReturnCommand<bool>* check) override;
    void AddChildList(ISkinWidgetOpenList* child, Core::TIReturnCommand<bool>* completion) override;
    void RemoveChildList(ISkinWidgetOpenList* child) override;
    void Reset() override;
    bool IsEnabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override;

    bool Execute() override;
    // One step for the window controllers: false while disabled, true when every entry is open,
    // else the answer of the first entry not yet open (later entries are not asked).
    bool CheckNext();
    // Deletes every check and empties the list; child lists are only dropped.
    void Clear();

private:
    struct SEntry {
        Core::TIReturnCommand<bool>* check = nullptr; // owned
        ISkinWidgetOpenList* child = nullptr;
        Core::TIReturnCommand<bool>* completion = nullptr;
        bool open = false;
    };

    static bool Ask(SEntry& entry);
    bool AskPending(size_t index);

    std::vector<SEntry> m_entries;
    bool m_enabled = true;
};

} // namespace Tovik::AppEngine
