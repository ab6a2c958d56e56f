/*
 * Checks that an aggregate of named-object factories passes creation, deletion, name listing and
 * cloning on to its members in the order they were appended. Fake members write each create or
 * destroy call into a journal owned by the test, so a test can compare the exact list of members
 * asked. The same journal counts live items and live member factories, which shows who deletes
 * what. Members, their clones and the items keep a reference to the journal, so it has to be
 * declared before the aggregate and outlive it.
 */
#include "datamodel/info/NamedObjectsFactoryAggregate.h"

#include "core/text/StringUtils.h"

#include "NameList.h"

#include <gtest/gtest.h>

#include <memory>

using Tovik::DataModel::Objects::CNamedObjectsFactoryAggregate;
using Tovik::DataModel::Testing::CNameList;
using Tovik::DataModel::Testing::Walk;
using Tovik::Runtime::IClonableNamedObjectsFactory;
using Names = std::vector<std::string>;

namespace {

// The one interface the fakes answer for; with another GUID they return null or false.
constexpr const char* ItemGUID = "{6E1A7F51-3C0B-4C55-9E0A-5A0C1D2B3E4F}";

// What the member factories of one test saw and did, shared by their clones.
struct Journal {
    std::vector<std::string> asked; // "<tag>:<operation>"
    int objectsAlive = 0;
    int factoriesAlive = 0;
};

// The object the fakes create. Its origin is the tag of the factory that made it, which tells a
// test which member answered.
struct CItem {
    explicit CItem(Journal& journal, std::string origin)
        : journal(journal)
        , origin(std::move(origin)) {
        ++journal.objectsAlive;
    }
    ~CItem() { --journal.objectsAlive; }
    Journal& journal;
    std::string origin;
};

// Knows a few names for ItemGUID and, when `knowsInterface` is false, no interface at all.
// `listsNames` false makes it return no names iterator, as factories that do not list are allowed.
class CFakeFactory : public IClonableNamedObjectsFactory {
public:
    CFakeFactory(Journal& journal, std::string tag, Names names, bool knowsInterface = true,
                 bool listsNames = true)
        : m_journal(journal)
        , m_tag(std::move(tag))
        , m_names(std::move(names))
        , m_knowsInterface(knowsInterface)
        , m_listsNames(listsNames) {
        ++m_journal.factoriesAlive;
    }
    ~CFakeFactory() override { --m_journal.factoriesAlive; }

    // The call is logged before the checks, so refusals appear in the journal too. The name must
    // not be null, because it is compared with a std::string; the aggregate is expected to refuse
    // null names earlier.
    void* CreateObject(const char* name, const char* interfaceGUID) override {
        m_journal.asked.push_back(m_tag + ":create");
        if (!m_knowsInterface || !Tovik::Core::StringUtils::AreEqual(interfaceGUID, ItemGUID))
            return nullptr;
        for (const std::string& known : m_names) {
            if (known == name)
                return new CItem(m_journal, m_tag);
        }
        return nullptr;
    }

    // Decides by the interface alone and does not check which factory made the object, so a member
    // may delete an item made by another one. The pointer is cast only after the GUID matches.
    bool DestroyObject(void* object, const char* interfaceGUID) override {
        m_journal.asked.push_back(m_tag + ":destroy");
        if (!m_knowsInterface || !Tovik::Core::StringUtils::AreEqual(interfaceGUID, ItemGUID))
            return false;
        delete static_cast<CItem*>(object);
        return true;
    }

    Tovik::Containers::IConstValueIterator<const char*>* CreateNamesIterator() override {
        return m_listsNames ? new CNameList(m_names) : nullptr;
    }

    // The clone writes to the same journal and adds an apostrophe to its tag: a clone of "b" logs
    // as "b'", so its calls can be told from those of the source.
    IClonableNamedObjectsFactory* Clone() const override {
        return new CFakeFactory(m_journal, m_tag + "'", m_names, m_knowsInterface, m_listsNames);
    }

private:
    Journal& m_journal;
    std::string m_tag;
    Names m_names;
    bool m_knowsInterface;
    bool m_listsNames;
};

// The caller owns the iterator, hence the unique_ptr. EXPECT is used because ASSERT returns
// without a value and does not compile in a function that returns one.
Names AllNames(Tovik::Runtime::INamedObjectsFactory& factory) {
    std::unique_ptr<Tovik::Containers::IConstValueIterator<const char*>> names(
        factory.CreateNamesIterator());
    EXPECT_NE(names, nullptr);
    return names ? Walk(*names) : Names{};
}

} // namespace

TEST(NamedObjectsFactoryAggregate, WithoutMembersCreatesAndDeletesNothing) {
    CNamedObjectsFactoryAggregate factory;
    EXPECT_EQ(factory.CreateObject("locked", ItemGUID), nullptr);
    int unknown = 0;
    EXPECT_FALSE(factory.DestroyObject(&unknown, ItemGUID));
    std::unique_ptr<Tovik::Containers::IConstValueIterator<const char*>> names(
        factory.CreateNamesIterator());
    ASSERT_NE(names, nullptr);
    names->First();
    EXPECT_TRUE(names->IsEnd());
}

TEST(NamedObjectsFactoryAggregate, TheFirstMemberThatKnowsTheNameCreatesIt) {
    Journal journal;
    CNamedObjectsFactoryAggregate factory;
    factory.Append(new CFakeFactory(journal, "a", {"persistent"}));
    // The null sits between two real members to show that it does not stop the search from
    // reaching "b" and "c".
    factory.Append(nullptr);
    factory.Append(new CFakeFactory(journal, "b", {"locked"}));
    factory.Append(new CFakeFactory(journal, "c", {"locked"}));

    auto* item = static_cast<CItem*>(factory.CreateObject("locked", ItemGUID));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->origin, "b");
    EXPECT_EQ(journal.asked, (Names{"a:create", "b:create"}));
    // Here "a" does the deleting although "b" made the item: "a" is asked first and knows the
    // interface.
    EXPECT_TRUE(factory.DestroyObject(item, ItemGUID));
    EXPECT_EQ(journal.objectsAlive, 0);

    journal.asked.clear();
    EXPECT_EQ(factory.CreateObject("read_only", ItemGUID), nullptr);
    // A null result means "ask the next one", so an unknown name reaches all three members.
    EXPECT_EQ(journal.asked, (Names{"a:create", "b:create", "c:create"}));

    // A null name or GUID is refused before any member is asked.
    journal.asked.clear();
    EXPECT_EQ(factory.CreateObject(nullptr, ItemGUID), nullptr);
    EXPECT_EQ(factory.CreateObject("locked", nullptr), nullptr);
    EXPECT_FALSE(factory.DestroyObject(nullptr, nullptr));
    EXPECT_TRUE(journal.asked.empty());
}

TEST(NamedObjectsFactoryAggregate, DeletionStopsAtTheFirstMemberThatKnowsTheInterface) {
    Journal journal;
    CNamedObjectsFactoryAggregate factory;
    factory.Append(new CFakeFactory(journal, "a", {}, false));
    factory.Append(new CFakeFactory(journal, "b", {"locked"}));
    factory.Append(new CFakeFactory(journal, "c", {"locked"}));

    void* item = factory.CreateObject("locked", ItemGUID);
    // Drops the entries left by the creation, so that only the deletion is compared below.
    journal.asked.clear();
    EXPECT_TRUE(factory.DestroyObject(item, ItemGUID));
    EXPECT_EQ(journal.asked, (Names{"a:destroy", "b:destroy"}));
    EXPECT_EQ(journal.objectsAlive, 0);

    int other = 0;
    // The address of an int will do here, since no member gets past the GUID comparison to the
    // cast.
    EXPECT_FALSE(factory.DestroyObject(&other, "{00000000-0000-0000-0000-000000000000}"));
}

// "a" gives an empty iterator and "c" gives none at all. Neither may end the walk early, so the
// names of "d" still follow those of "b", and "hidden" does not appear.
TEST(NamedObjectsFactoryAggregate, ListsTheMembersNamesInOrder) {
    Journal journal;
    CNamedObjectsFactoryAggregate factory;
    factory.Append(new CFakeFactory(journal, "a", {}));
    factory.Append(new CFakeFactory(journal, "b", {"locked", "persistent"}));
    factory.Append(new CFakeFactory(journal, "c", {"hidden"}, true, false));
    factory.Append(new CFakeFactory(journal, "d", {"read_only"}));
    EXPECT_EQ(AllNames(factory), (Names{"locked", "persistent", "read_only"}));
}

TEST(NamedObjectsFactoryAggregate, ACloneHoldsClonesOfTheMembersInOrderAndOutlivesTheSource) {
    Journal journal;
    auto source = std::make_unique<CNamedObjectsFactoryAggregate>();
    source->Append(new CFakeFactory(journal, "a", {"locked"}));
    source->Append(new CFakeFactory(journal, "b", {"locked", "persistent"}));
    std::unique_ptr<IClonableNamedObjectsFactory> clone(source->Clone());
    // Two members in the source and two clones. Deleting the source then leaves the two clones.
    EXPECT_EQ(journal.factoriesAlive, 4);

    source.reset();
    EXPECT_EQ(journal.factoriesAlive, 2);

    auto* item = static_cast<CItem*>(clone->CreateObject("persistent", ItemGUID));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->origin, "b'");
    EXPECT_EQ(journal.asked, (Names{"a':create", "b':create"}));
    EXPECT_TRUE(clone->DestroyObject(item, ItemGUID));
    // Names are not merged: "locked" is known to both clones and is listed twice.
    EXPECT_EQ(AllNames(*clone), (Names{"locked", "locked", "persistent"}));

    clone.reset();
    EXPECT_EQ(journal.factoriesAlive, 0);
}
