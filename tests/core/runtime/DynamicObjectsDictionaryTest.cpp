/*
 * Tests a dictionary that maps names to dynamic objects and announces additions and removals to
 * listeners. The fixture owns the dictionary and attaches one recording listener to each of its
 * two events; these append to a shared list, which the tests compare with the expected sequence.
 * An addition is announced once the entry is in place, and a removal while it still answers,
 * before an owned object is deleted. Several tests attach further listeners that change the
 * dictionary in the middle of an announcement. Object lifetimes are followed through a live count,
 * relative to its value at the start of the test.
 */
#include "core/runtime/DynamicObjectsDictionary.h"

#include "core/Command.h"
#include "core/runtime/Iterator.h"
#include "core/text/ConstValueIterator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using Tovik::Core::TArgCommand;
using Tovik::Runtime::CDynamicObject;
using Tovik::Runtime::CDynamicObjectsDictionary;
using Tovik::Runtime::IDynamicObject;
using Entry = Tovik::Runtime::IConstDynamicObjectsDictionary::Entry;

namespace {

class CTracked : public CDynamicObject {
public:
    static inline int alive = 0;
    CTracked() { ++alive; }
    // Deletion through a base pointer reaches this destructor because it overrides a virtual one,
    // so the count follows objects that the dictionary deletes.
    ~CTracked() override { --alive; }
};

// What a listener saw: the event, the name, the object, and whether the dictionary answered the
// name with that object at that moment.
struct SSeen {
    std::string event;
    std::string name;
    IDynamicObject* object;
    bool found;
    bool operator==(const SSeen&) const = default;
};

// Shared setup for the tests below. seen holds the events in order of arrival, and a test clears
// it after its preparation so that only the calls under test remain.
class DynamicObjectsDictionaryTest : public testing::Test {
protected:
    DynamicObjectsDictionaryTest() {
        dictionary->GetObjectAddedEvent().AddListener(&added);
        dictionary->GetObjectRemovedEvent().AddListener(&removed);
    }
    ~DynamicObjectsDictionaryTest() override {
        // Null after DestroyDictionary. Otherwise the listeners come off first, so deleting the
        // dictionary here records nothing.
        if (dictionary) {
            dictionary->GetObjectAddedEvent().RemoveListener(&added);
            dictionary->GetObjectRemovedEvent().RemoveListener(&removed);
            delete dictionary;
        }
    }

    // Destroys the dictionary while the listeners stay attached.
    void DestroyDictionary() {
        // The pointer is reset only after the delete, because the destructor announces its
        // removals and Record looks names up through this same pointer.
        delete dictionary;
        dictionary = nullptr;
    }

    // Asks the dictionary during the callback itself, since the entry may be gone once the call
    // that caused the event returns. The name is copied into seen, while lastNamePointer keeps the
    // bare address to tell whose string the entry carried.
    void Record(const char* event, Entry& entry) {
        seen.push_back(
            {event, entry.name, entry.object, dictionary->GetObject(entry.name) == entry.object});
        lastNamePointer = entry.name;
    }
    void OnAdded(Entry& entry) { Record("added", entry); }
    void OnRemoved(Entry& entry) { Record("removed", entry); }

    CDynamicObjectsDictionary* dictionary = new CDynamicObjectsDictionary;
    TArgCommand<DynamicObjectsDictionaryTest, Entry&> added{this,
                                                            &DynamicObjectsDictionaryTest::OnAdded};
    TArgCommand<DynamicObjectsDictionaryTest, Entry&> removed{
        this, &DynamicObjectsDictionaryTest::OnRemoved};
    std::vector<SSeen> seen;
    const char* lastNamePointer = nullptr;
};

// A listener that runs a test's own code. Listeners are not re-entered, so a reaction that changes
// the dictionary is a listener of its own, after the recording one.
class CReaction : public Tovik::Core::TIArgCommand<Entry&> {
public:
    // The bodies capture by reference, so the tests detach each reaction before their locals go.
    explicit CReaction(std::function<void(Entry&)> body)
        : m_body(std::move(body)) {}
    void Execute(Entry& entry) override { m_body(entry); }

private:
    std::function<void(Entry&)> m_body;
};

} // namespace

TEST_F(DynamicObjectsDictionaryTest, AnnouncesAnAdditionWithTheEntryAlreadyInPlace) {
    const int before = CTracked::alive;
    IDynamicObject* object = new CTracked;
    std::string name = "knob";
    ASSERT_TRUE(dictionary->AddObject(name.c_str(), object, true));
    EXPECT_EQ(seen, (std::vector<SSeen>{{"added", "knob", object, true}}));
    EXPECT_NE(lastNamePointer, name.c_str()); // the dictionary's own copy of the name
    EXPECT_EQ(dictionary->GetObject("knob"), object);

    DestroyDictionary(); // the destructor notifies and deletes what it owns
    EXPECT_EQ(seen.back(), (SSeen{"removed", "knob", object, true}));
    EXPECT_EQ(CTracked::alive, before);
}

TEST_F(DynamicObjectsDictionaryTest, KeepsTheFirstObjectUnderAName) {
    const int before = CTracked::alive;
    auto* first = new CTracked;
    ASSERT_TRUE(dictionary->AddObject("a", first, true));
    seen.clear();

    EXPECT_FALSE(dictionary->AddObject("a", new CTracked, true)); // deleted at once
    EXPECT_EQ(CTracked::alive, before + 1);

    CTracked borrowed;
    EXPECT_FALSE(dictionary->AddObject("a", &borrowed, false)); // left alone
    EXPECT_EQ(CTracked::alive, before + 2);

    EXPECT_EQ(dictionary->GetObject("a"), first);
    EXPECT_TRUE(seen.empty());

    // Offering the held object again under its own name must not delete it from under its entry.
    EXPECT_FALSE(dictionary->AddObject("a", first, true));
    // The two are first and borrowed. A refused owned offer is normally deleted, as above, so the
    // pointer already held has to be an exception.
    EXPECT_EQ(CTracked::alive, before + 2);
    EXPECT_EQ(dictionary->GetObject("a"), first);
    dictionary->RemoveObject("a"); // ASan reports a double deletion here
    EXPECT_EQ(CTracked::alive, before + 1);
}

TEST_F(DynamicObjectsDictionaryTest, RefusesNullAndEmptyNamesAndNullObjects) {
    const int before = CTracked::alive;
    EXPECT_FALSE(dictionary->AddObject(nullptr, new CTracked, true));
    EXPECT_FALSE(dictionary->AddObject("", new CTracked, true));
    EXPECT_FALSE(dictionary->AddObject("x", nullptr, true));
    // Both refused objects were passed as owned, so they are deleted even though no entry was ever
    // made.
    EXPECT_EQ(CTracked::alive, before);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(dictionary->GetObject(nullptr), nullptr);
    EXPECT_EQ(dictionary->GetObject("x"), nullptr);
}

TEST_F(DynamicObjectsDictionaryTest, NamesDifferingInLetterCaseAreDifferentEntries) {
    CTracked lower, upper;
    EXPECT_TRUE(dictionary->AddObject("gain", &lower, false));
    EXPECT_TRUE(dictionary->AddObject("Gain", &upper, false));
    EXPECT_EQ(dictionary->GetObject("gain"), &lower);
    EXPECT_EQ(dictionary->GetObject("Gain"), &upper);
    EXPECT_EQ(dictionary->GetObject("GAIN"), nullptr);
}

TEST_F(DynamicObjectsDictionaryTest, RemovalIsAnnouncedWhileTheEntryStillAnswers) {
    const int before = CTracked::alive;
    IDynamicObject* owned = new CTracked;
    CTracked borrowed;
    dictionary->AddObject("owned", owned, true);
    dictionary->AddObject("borrowed", &borrowed, false);
    seen.clear();

    std::string name = "owned";
    CReaction check([&](Entry& entry) {
        // Limited to the owned object because this listener also hears the removal of borrowed,
        // when the count is already down to before + 1. Here both objects still exist, hence
        // before + 2.
        if (entry.object == owned) {
            EXPECT_EQ(CTracked::alive, before + 2) << "deleted too early";
        }
    });
    dictionary->GetObjectRemovedEvent().AddListener(&check);
    dictionary->RemoveObject(name.c_str());
    // Unlike an addition, which carries the dictionary's copy, a removal passes on the string
    // given to RemoveObject. A listener that needs the name later has to copy it.
    EXPECT_EQ(lastNamePointer, name.c_str()); // the caller's name
    dictionary->RemoveObject("borrowed");
    EXPECT_EQ(seen, (std::vector<SSeen>{{"removed", "owned", owned, true},
                                        {"removed", "borrowed", &borrowed, true}}));
    EXPECT_EQ(CTracked::alive, before + 1); // only the owned one went
    EXPECT_EQ(dictionary->GetObject("owned"), nullptr);

    dictionary->GetObjectRemovedEvent().RemoveListener(&check);
    seen.clear();
    dictionary->RemoveObject("owned");
    dictionary->RemoveObject(nullptr);
    EXPECT_TRUE(seen.empty());
}

TEST_F(DynamicObjectsDictionaryTest, DetachHandsTheObjectOverAlive) {
    const int before = CTracked::alive;
    IDynamicObject* owned = new CTracked;
    CTracked borrowed;
    dictionary->AddObject("owned", owned, true);
    dictionary->AddObject("borrowed", &borrowed, false);
    seen.clear();

    bool flag = false;
    // Detaching returns the object and reports through flag whether the dictionary owned it. With
    // true, deletion falls to the caller, here to the unique_ptr; borrowed comes back with false
    // and stays with its scope.
    std::unique_ptr<IDynamicObject> detached(dictionary->DetachObject("owned", flag));
    EXPECT_EQ(detached.get(), owned);
    EXPECT_TRUE(flag);
    EXPECT_EQ(CTracked::alive, before + 2);
    EXPECT_EQ(dictionary->DetachObject("borrowed", flag), &borrowed);
    EXPECT_FALSE(flag);
    EXPECT_EQ(seen, (std::vector<SSeen>{{"removed", "owned", owned, true},
                                        {"removed", "borrowed", &borrowed, true}}));

    flag = true;
    EXPECT_EQ(dictionary->DetachObject("owned", flag), nullptr);
    EXPECT_EQ(dictionary->DetachObject(nullptr, flag), nullptr);
}

TEST_F(DynamicObjectsDictionaryTest, ClearAnnouncesEveryEntryOnceAndDeletesWhatItOwns) {
    const int before = CTracked::alive;
    for (const char* name : {"a", "b", "c", "d"})
        dictionary->AddObject(name, new CTracked, true);
    seen.clear();

    // A listener that removes another entry and adds a new one meanwhile: the removed entry is
    // announced once, and the added one is cleared too.
    bool reacted = false;
    CReaction meddle([&](Entry& entry) {
        if (reacted)
            return;
        // Set before the changes below, so that the reaction happens once even if they lead to
        // another call of this body.
        reacted = true;
        // Which entry Clear reaches first is not assumed, so the reaction picks a name other than
        // the current one: for "a" it removes "b", and for "b", "c" or "d" it removes "a".
        dictionary->RemoveObject(std::string(entry.name) == "a" ? "b" : "a");
        dictionary->RemoveObject(entry.name); // already being removed: nothing
        dictionary->AddObject("late", new CTracked, true);
    });
    dictionary->GetObjectRemovedEvent().AddListener(&meddle);
    dictionary->Clear();
    dictionary->GetObjectRemovedEvent().RemoveListener(&meddle);

    // A multiset ignores the order of removal but keeps duplicates, so an entry announced twice
    // would fail the comparison.
    std::multiset<std::string> removedNames;
    // seen can also hold the addition of "late", which is why other events are skipped.
    for (const auto& s : seen)
        if (s.event == "removed") {
            removedNames.insert(s.name);
            EXPECT_TRUE(s.found) << s.name;
        }
    EXPECT_EQ(removedNames, (std::multiset<std::string>{"a", "b", "c", "d", "late"}));
    EXPECT_EQ(CTracked::alive, before);
    // The iterator belongs to the caller and is positioned with First before it is read; over an
    // empty dictionary that lands on the end at once.
    auto names = std::unique_ptr<Tovik::Containers::IConstValueIterator<const char*>>(
        dictionary->CreateNamesIterator());
    names->First();
    EXPECT_TRUE(names->IsEnd());
}

TEST_F(DynamicObjectsDictionaryTest, DestroyingAnnouncesEachRemainingEntryOnce) {
    const int before = CTracked::alive;
    CTracked borrowed;
    dictionary->AddObject("one", new CTracked, true);
    dictionary->AddObject("two", &borrowed, false);
    seen.clear();
    DestroyDictionary();
    std::multiset<std::string> removedNames;
    for (const auto& s : seen)
        removedNames.insert(s.event + ":" + s.name);
    EXPECT_EQ(removedNames, (std::multiset<std::string>{"removed:one", "removed:two"}));
    // The one left is borrowed, which the dictionary announces but does not delete.
    EXPECT_EQ(CTracked::alive, before + 1);
}

TEST_F(DynamicObjectsDictionaryTest, IteratorsVisitEveryEntryOnce) {
    std::vector<std::unique_ptr<CTracked>> objects;
    std::set<std::string> expectedNames;
    std::set<const IDynamicObject*> expectedObjects;
    for (int i = 0; i < 30; ++i) { // enough to make the map grow
        objects.push_back(std::make_unique<CTracked>());
        std::string name = "object" + std::to_string(i);
        dictionary->AddObject(name.c_str(), objects.back().get(), false);
        expectedNames.insert(name);
        expectedObjects.insert(objects.back().get());
    }

    std::set<std::string> names;
    std::unique_ptr<Tovik::Containers::IConstValueIterator<const char*>> nameWalk(
        dictionary->CreateNamesIterator());
    // insert reports false for a value already present, so a repeated visit fails in the loop, and
    // the set comparison afterwards catches a missed or foreign entry.
    for (nameWalk->First(); !nameWalk->IsEnd(); nameWalk->Next())
        EXPECT_TRUE(names.insert(nameWalk->GetValue()).second);
    EXPECT_EQ(names, expectedNames);

    std::set<const IDynamicObject*> visited, constVisited;
    std::unique_ptr<Tovik::Containers::IIterator<IDynamicObject>> walk(
        dictionary->CreateIterator());
    for (walk->First(); !walk->IsEnd(); walk->Next())
        EXPECT_TRUE(visited.insert(walk->GetCurrent()).second);
    std::unique_ptr<Tovik::Containers::IConstIterator<IDynamicObject>> constWalk(
        static_cast<const CDynamicObjectsDictionary&>(*dictionary).CreateConstIterator());
    for (constWalk->First(); !constWalk->IsEnd(); constWalk->Next())
        EXPECT_TRUE(constVisited.insert(constWalk->GetCurrent()).second);
    EXPECT_EQ(visited, expectedObjects);
    EXPECT_EQ(constVisited, expectedObjects);

    walk->First();
    walk->GoToEnd();
    EXPECT_TRUE(walk->IsEnd());
    EXPECT_EQ(walk->GetCurrent(), nullptr);
    // objects is a local and dies before the fixture's dictionary, so the borrowed entries are
    // dropped first.
    dictionary->Clear();
}

TEST_F(DynamicObjectsDictionaryTest, RemovingAnEntryFromItsOwnAdditionWaitsForTheAnnouncement) {
    const int before = CTracked::alive;
    // Runs after the recording listener and before late, so late would find the entry missing if
    // the removal took effect at once.
    CReaction remove([&](Entry& entry) { dictionary->RemoveObject(entry.name); });
    CReaction late([&](Entry& entry) { Record("late", entry); });
    dictionary->GetObjectAddedEvent().AppendListener(&remove);
    dictionary->GetObjectAddedEvent().AppendListener(&late);

    IDynamicObject* object = new CTracked;
    // Returns true although the entry is gone again by then. After this call object is only
    // compared, not used, because it has been deleted.
    ASSERT_TRUE(dictionary->AddObject("x", object, true));
    // Every listener of the addition saw a live entry; the removal followed it, once.
    EXPECT_EQ(seen, (std::vector<SSeen>{{"added", "x", object, true},
                                        {"late", "x", object, true},
                                        {"removed", "x", object, true}}));
    EXPECT_EQ(dictionary->GetObject("x"), nullptr);
    EXPECT_EQ(CTracked::alive, before);

    dictionary->GetObjectAddedEvent().RemoveListener(&remove);
    dictionary->GetObjectAddedEvent().RemoveListener(&late);
}

TEST_F(DynamicObjectsDictionaryTest, DetachingOrClearingFromAnAdditionLeavesTheAnnouncementIntact) {
    const int before = CTracked::alive;
    IDynamicObject* detached = nullptr;
    bool wasOwned = false;
    // Takes one of two paths by name: "d" is detached and anything else clears the dictionary.
    // Both happen while the addition is still being announced, with late yet to run.
    CReaction detach([&](Entry& entry) {
        if (std::string(entry.name) == "d") {
            detached = dictionary->DetachObject(entry.name, wasOwned);
            bool again = false;
            // The first call already handed over the object, so a second caller must not receive
            // it too.
            EXPECT_EQ(dictionary->DetachObject(entry.name, again), nullptr); // once only
        } else {
            dictionary->Clear();
        }
    });
    CReaction late([&](Entry& entry) { Record("late", entry); });
    dictionary->GetObjectAddedEvent().AppendListener(&detach);
    dictionary->GetObjectAddedEvent().AppendListener(&late);

    IDynamicObject* object = new CTracked;
    ASSERT_TRUE(dictionary->AddObject("d", object, true));
    EXPECT_EQ(detached, object);
    EXPECT_TRUE(wasOwned);
    EXPECT_EQ(dictionary->GetObject("d"), nullptr);
    EXPECT_EQ(CTracked::alive, before + 1); // the caller took it over
    delete detached;

    seen.clear();
    IDynamicObject* cleared = new CTracked;
    ASSERT_TRUE(dictionary->AddObject("c", cleared, true));
    // Clear was called before late ran, yet late still found the entry, and the removal came last
    // and once.
    EXPECT_EQ(seen, (std::vector<SSeen>{{"added", "c", cleared, true},
                                        {"late", "c", cleared, true},
                                        {"removed", "c", cleared, true}}));
    EXPECT_EQ(CTracked::alive, before);

    dictionary->GetObjectAddedEvent().RemoveListener(&detach);
    dictionary->GetObjectAddedEvent().RemoveListener(&late);
}
