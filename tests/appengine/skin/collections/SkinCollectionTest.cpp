/*
 * Checks how collections build, disconnect and delete their items when the count changes, by
 * comparing a journal string with the exact expected order of steps. Test factories, items and
 * event listeners all append to that one string, so the order between them is visible too. The
 * tests cover the plain collection, the one that follows the smallest of several sources, and the
 * slot storage that the test factory is built on. The journal is declared ahead of the objects
 * that write to it, because they still write while being destroyed.
 */
#include "appengine/skin/collections/SkinCollection.h"
#include "appengine/skin/collections/ForEachSkinCollection.h"
#include "appengine/skin/collections/SkinCollectionItemFactory.h"
#include "appengine/skin/loader/LoaderTestSupport.h"
#include "core/Command.h"
#include "core/text/NamedAttributes.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

using namespace Tovik;
using namespace Tovik::AppEngine;

namespace {

// Writes into a journal shared by every factory and item of a test: "+name" when built (with
// the variables), "-name" when disconnected, "~name" when deleted.
class CJournalItem : public DataModel::ICollectionItem {
public:
    // Keeps a reference to the journal, which must outlive the item since the destructor writes to
    // it.
    CJournalItem(std::string name, std::string& journal)
        : m_name(std::move(name))
        , m_journal(journal) {}
    ~CJournalItem() override { m_journal += "~" + m_name + " "; }
    void Disconnect() override { m_journal += "-" + m_name + " "; }
    Runtime::IDynamicObject* GetObject(const char*) override { return nullptr; }

private:
    std::string m_name;
    std::string& m_journal;
};

// Stores items in real slots and journals the calls that matter for order: begin, create and end,
// plus its own deletion. Adding, detaching and removing slots leave no trace. The optional
// variable names one item variable to print with each item built.
class CJournalFactory : public ISkinCollectionItemFactory {
public:
    CJournalFactory(std::string& journal, ISkinModel* parent = nullptr, std::string variable = "")
        : m_journal(journal)
        , m_parent(parent)
        , m_variable(std::move(variable)) {}
    ~CJournalFactory() override { m_journal += "~factory "; }

    // Counts slots, whether or not an item has been stored in them.
    int GetCount() const override { return m_slots.GetCount(); }
    void BeginUpdate() override { m_journal += "begin "; }
    void AddItemSlots(int count) override { m_slots.Add(count); }
    bool CreateItem(int index, const char* id,
                    const Containers::IConstNamedAttributes& variables) override {
        return Build(index, id, variables, "");
    }
    bool CreatePrototypeItem(int index, const char* id,
                             const Containers::IConstNamedAttributes& variables) override {
        return Build(index, id, variables, "proto:");
    }
    DataModel::ICollectionItem* DetachItem(int index) override { return m_slots.Detach(index); }
    DataModel::ICollectionItem* GetItem(int index) const override { return m_slots.Get(index); }
    // The delta is negative: the slots test below shows that a positive one removes nothing.
    void RemoveItemSlots(int delta) override { m_slots.Remove(delta); }
    void EndUpdate(bool refresh) override { m_journal += refresh ? "end " : "end(false) "; }
    ISkinModel* GetParentModel() override { return m_parent; }

private:
    bool Build(int index, const char* id, const Containers::IConstNamedAttributes& variables,
               const char* kind) {
        std::string name = id;
        // With the variable "rows_item_id", building each[3] gives "+each[3](rows[3])"; a variable
        // that was not passed prints as "?".
        if (!m_variable.empty()) {
            const char* value = variables.GetAttribute(m_variable.c_str());
            name += std::string("(") + (value ? value : "?") + ")";
        }
        m_journal += "+" + std::string(kind) + name + " ";
        // The item gets the bare id, so its later "-" and "~" entries carry neither the "proto:"
        // mark nor the variable.
        auto* item = new CJournalItem(id, m_journal);
        // Store refuses an index that is out of range or already taken. The item then still
        // belongs to this function and has to be deleted here.
        if (!m_slots.Store(index, item))
            delete item;
        return true;
    }

    CCollectionItemSlots m_slots;
    std::string& m_journal;
    ISkinModel* m_parent;
    std::string m_variable;
};

// Journals both events of a collection: "changing(n)" and "changed".
struct CEventJournal {
    // Registers the addresses of its own members as listeners, so it must stay in place for as
    // long as the collection can notify. Either the collection is destroyed first or Detach is
    // called before this object goes.
    CEventJournal(DataModel::IConstCollection& collection, std::string& journal)
        : m_collection(collection)
        , m_journal(journal) {
        collection.GetCountChangingEvent().AddListener(&m_changing);
        collection.GetChangedEvent().AddListener(&m_changed);
    }
    // Only for a collection that outlives the journal.
    void Detach() {
        m_collection.GetCountChangingEvent().RemoveListener(&m_changing);
        m_collection.GetChangedEvent().RemoveListener(&m_changed);
    }
    void OnChanging(int count) { m_journal += "changing(" + std::to_string(count) + ") "; }
    void OnChanged() { m_journal += "changed "; }

    DataModel::IConstCollection& m_collection;
    std::string& m_journal;
    Core::TArgCommand<CEventJournal, int> m_changing{this, &CEventJournal::OnChanging};
    Core::TCommand<CEventJournal> m_changed{this, &CEventJournal::OnChanged};
};

} // namespace

TEST(SkinCollection, CountChangesTouchOnlyTheItemsBeyondTheSmallerCount) {
    std::string journal;
    auto collection = std::make_unique<CSkinCollection>("list");
    collection->SetItemFactory(new CJournalFactory(journal));
    // These first three items are built before the listeners are attached, and their entries are
    // cleared, so the journal starts with the next change.
    collection->SetCount(3);
    CEventJournal events(*collection, journal);
    journal.clear();

    collection->SetCount(5);
    // The new count is announced before the factory is touched, and "changed" follows only when
    // the update has ended. Items 0 to 2 do not appear because they are kept.
    EXPECT_EQ(journal, "changing(5) begin +list[3] +list[4] end changed ");
    journal.clear();
    collection->SetCount(2);
    // Every removed item is disconnected before the first is deleted, ascending.
    EXPECT_EQ(journal, "changing(2) begin -list[2] -list[3] -list[4] ~list[2] ~list[3] ~list[4] "
                       "end changed ");
    journal.clear();
    collection->SetCount(2);
    // Asking for the count already held does nothing at all, not even an event.
    EXPECT_EQ(journal, "");
    // With two items the valid indexes are 0 and 1; the index just past the end and a negative one
    // give null.
    EXPECT_NE(collection->GetItem(1), nullptr);
    EXPECT_EQ(collection->GetItem(2), nullptr);
    EXPECT_EQ(collection->GetItem(-1), nullptr);

    // Destroyed with items: both events with count 0, then the factory goes.
    collection.reset();
    EXPECT_EQ(journal, "changing(0) begin -list[0] -list[1] ~list[0] ~list[1] end changed "
                       "~factory ");
}

TEST(SkinCollection, CountsStayWithinTheRangeZeroAndTheCeiling) {
    struct Case {
        int minimum, maximum, asked, stored;
    };
    // Each row is minimum, maximum, asked and stored, where -1 as a limit means none. With a
    // minimum of 1, asking for 0 stores 1; with a maximum of 4, asking for 10 stores 4. Without
    // limits the result still stays between 0 and kMaxItems, even for INT_MIN and INT_MAX.
    const Case cases[] = {
        {1, -1, 0, 1},        {0, 4, 10, 4},
        {0, -1, -3, 0},       {-1, -1, -1, 0}, // no minimum is still no negative count
        {5, 3, 4, 3},                          // a minimum above the maximum: the maximum
        {-1, -1, INT_MIN, 0}, {-1, -1, INT_MAX, CSkinCollectionBase::kMaxItems},
    };
    for (const Case& c : cases) {
        std::string journal;
        CSkinCollection collection("c");
        collection.SetItemFactory(new CJournalFactory(journal));
        collection.SetCountRange(c.minimum, c.maximum);
        collection.SetCount(c.asked);
        EXPECT_EQ(collection.GetCount(), c.stored) << c.asked;
        // The factory must hold as many slots as the collection reports, also after the asked
        // number was adjusted.
        EXPECT_EQ(collection.GetItemFactory()->GetCount(), c.stored);
    }
}

TEST(SkinCollection, TheCeilingIsLoggedToTheParentModel) {
    AppEngine::Testing::CLoaderFixture f;
    std::string journal;
    CSkinCollection collection("big");
    // The collection itself is given no model; the message finds its way to the log through the
    // parent model of the factory.
    collection.SetItemFactory(new CJournalFactory(journal, &f.model));
    collection.SetCount(CSkinCollectionBase::kMaxItems);
    // Exactly the ceiling is allowed and silent. One more is cut back to 4096 and logged with the
    // number asked for, 4097.
    EXPECT_TRUE(f.log.messages.empty());
    collection.SetCount(CSkinCollectionBase::kMaxItems + 1);
    EXPECT_EQ(collection.GetCount(), CSkinCollectionBase::kMaxItems);
    EXPECT_EQ(f.log.messages, std::vector<std::string>{
                                  "1:big: 4097 items asked, a collection holds at most 4096."});
}

TEST(SkinCollection, WithoutFactoryTheCountIsStoredAndAnnounced) {
    std::string journal;
    CSkinCollection collection("c");
    CEventJournal events(collection, journal);
    collection.SetCount(3);
    // The repeated count and the disconnection add nothing to the journal, and the count remains 3
    // after both.
    collection.SetCount(3);
    collection.Disconnect();
    EXPECT_EQ(collection.GetCount(), 3);
    EXPECT_EQ(collection.GetItem(0), nullptr);
    // With no factory there is no prototype to build, and that counts as success.
    EXPECT_TRUE(collection.PreCompile());
    // The change is still announced, once, for whoever follows the count.
    EXPECT_EQ(journal, "changing(3) changed ");
    journal.clear();
    // The factory attached later builds the count at once.
    collection.SetItemFactory(new CJournalFactory(journal));
    EXPECT_EQ(journal, "changing(3) begin +c[0] +c[1] +c[2] end changed ");
    // Another factory: the first one's items go before it does.
    journal.clear();
    // Brings the collection down to one item to keep the expected journal short.
    collection.SetCount(1);
    journal.clear();
    collection.SetItemFactory(new CJournalFactory(journal));
    // The exchange runs as two full changes, from 1 to 0 with the old factory and from 0 to 1 with
    // the new one. The old factory is deleted in between, after its last item.
    EXPECT_EQ(journal, "changing(0) begin -c[0] ~c[0] end changed ~factory "
                       "changing(1) begin +c[0] end changed ");
    // The listeners are destroyed before the collection, whose destructor announces the removal of
    // its items, so they have to be taken off first.
    events.Detach();
}

TEST(SkinCollection, ThePrototypeIsBuiltOnceAndDiscarded) {
    std::string journal;
    CSkinCollection collection("list");
    // The item name gives the variable its name: "row" becomes "row_id".
    collection.SetItemName("row");
    collection.SetItemFactory(new CJournalFactory(journal, nullptr, "row_id"));
    EXPECT_TRUE(collection.PreCompile());
    EXPECT_TRUE(collection.PreCompile());
    // The second call builds nothing. The prototype has an empty index in its id, "list[]", and
    // its update ends without a refresh.
    EXPECT_EQ(journal, "begin +proto:list[](list[]) end(false) ");
    // The prototype takes up a slot in the factory, although the collection was never given a
    // count.
    EXPECT_EQ(collection.GetItemFactory()->GetCount(), 1);
    journal.clear();
    // Disconnecting leaves the item in place; only the discard deletes it and gives its slot back,
    // inside an update of its own.
    collection.DisconnectPrototype();
    collection.DiscardPrototype();
    EXPECT_EQ(journal, "-list[] begin ~list[] end ");
    EXPECT_EQ(collection.GetItemFactory()->GetCount(), 0);
    // A second discard finds nothing to remove; real items start at index 0.
    journal.clear();
    collection.DiscardPrototype();
    collection.SetCount(1);
    // The real item lands at index 0, which it could not do if the prototype's slot were still
    // there.
    EXPECT_EQ(journal, "begin +list[0](list[0]) end ");
}

TEST(ForEachSkinCollection, FollowsTheSmallestSourceAndCutsItemsBeforeTheSourceDeletesTheirs) {
    std::string journal;
    CSkinCollection list("list");
    CSkinCollection rows("rows");
    list.SetItemFactory(new CJournalFactory(journal));
    rows.SetItemFactory(new CJournalFactory(journal));
    list.SetCount(3);
    rows.SetCount(5);
    CForEachSkinCollection each("each");
    // The variable is the source's name followed by "_item_id", and its value is the id of the
    // source item with the same index.
    each.SetItemFactory(new CJournalFactory(journal, nullptr, "rows_item_id"));
    EXPECT_EQ(each.GetCount(), 0); // no source yet
    each.AddCollection("list", &list);
    each.AddCollection("rows", &rows);
    // The smaller of 3 and 5.
    EXPECT_EQ(each.GetCount(), 3);
    EXPECT_NE(each.GetItem(2), nullptr);

    journal.clear();
    // The smallest source is now rows with 5, so list gains four items but this collection only
    // two, built after list has finished its own update.
    list.SetCount(7);
    EXPECT_EQ(each.GetCount(), 5);
    EXPECT_EQ(journal, "begin +list[3] +list[4] +list[5] +list[6] end "
                       "begin +each[3](rows[3]) +each[4](rows[4]) end ");

    journal.clear();
    // The smallest count falls from 5 to 2. The items are cut off when rows announces the change
    // and removed once rows has finished, so they never refer to deleted source items while
    // connected. Each is disconnected twice on the way, which an item must tolerate.
    rows.SetCount(2);
    EXPECT_EQ(each.GetCount(), 2);
    // each[2..4] are cut off before rows deletes rows[2..4], and deleted after.
    EXPECT_EQ(journal, "begin -each[2] -each[3] -each[4] end(false) "
                       "begin -rows[2] -rows[3] -rows[4] ~rows[2] ~rows[3] ~rows[4] end "
                       "begin -each[2] -each[3] -each[4] ~each[2] ~each[3] ~each[4] end ");

    // Disconnected: the sources are forgotten and no longer followed.
    each.Disconnect();
    journal.clear();
    list.SetCount(0);
    // The items built so far stay, although list is now empty.
    EXPECT_EQ(each.GetCount(), 2);
    EXPECT_EQ(journal, "begin -list[0] -list[1] -list[2] -list[3] -list[4] -list[5] -list[6] "
                       "~list[0] ~list[1] ~list[2] ~list[3] ~list[4] ~list[5] ~list[6] end ");
}

TEST(ForEachSkinCollection, ItemVariablesNameEverySource) {
    std::string journal;
    CSkinCollection list("list");
    CForEachSkinCollection rows("rows");
    // The source has no factory in this test: its item ids come from its name and the index, so no
    // source items need to exist.
    rows.SetItemFactory(new CJournalFactory(journal, nullptr, "list_item_id"));
    rows.AddCollection("list", &list);
    EXPECT_TRUE(rows.PreCompile());
    // Discarded without being disconnected first, so the journal shows only the deletion.
    rows.DiscardPrototype();
    list.SetCount(4);
    // The source writes nothing itself, having no factory, so all entries come from rows.
    EXPECT_EQ(journal, "begin +proto:rows[](list[]) end(false) begin ~rows[] end "
                       "begin +rows[0](list[0]) +rows[1](list[1]) +rows[2](list[2]) "
                       "+rows[3](list[3]) end ");
}

TEST(CollectionItemSlots, EveryIndexIsCheckedAgainstBothBounds) {
    std::string journal;
    CCollectionItemSlots slots;
    slots.Add(0);
    // Adding zero or a negative number leaves the slots as they are.
    slots.Add(-4);
    EXPECT_EQ(slots.GetCount(), 0);
    slots.Add(2);
    // Lives on the stack, so it has to be detached again before the test ends and must not be left
    // in a slot.
    CJournalItem item("a", journal);
    EXPECT_FALSE(slots.Store(2, &item));
    EXPECT_FALSE(slots.Store(-1, &item));
    EXPECT_TRUE(slots.Store(1, &item));
    // A taken slot refuses even the same item, so a stored pointer is never silently replaced.
    EXPECT_FALSE(slots.Store(1, &item)); // taken
    for (int index : {-1, 2, INT_MIN, INT_MAX})
        EXPECT_EQ(slots.Detach(index), nullptr) << index;
    EXPECT_EQ(slots.Get(1), &item);
    // Detaching returns the item and empties its slot but keeps the slot, so the count is still 2
    // below.
    EXPECT_EQ(slots.Detach(1), &item);
    EXPECT_EQ(slots.Get(1), nullptr);
    // A positive delta is ignored.
    slots.Remove(1);
    EXPECT_EQ(slots.GetCount(), 2);
    // Removing more than there is stops at zero. INT_MIN is the hard case, since its negation does
    // not fit in an int.
    slots.Remove(INT_MIN);
    EXPECT_EQ(slots.GetCount(), 0);
}
