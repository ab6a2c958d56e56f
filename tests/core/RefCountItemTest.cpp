/*
 * Checks that a reference-counted item starts at one reference, frees what it holds when the last
 * reference goes, and gives access to the held value in several ways. CSquare counts destructions
 * through a reference to a test's atomic, so a leak shows as a count too low and a double deletion
 * as one too high. The plain and the MT item go through the same lifetime test; the threaded tests
 * use the MT item alone.
 */
#include "core/RefCountItem.h"

#include "core/CharString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using Tovik::Core::CCharString;
using Tovik::Core::IRefCountItem;
using Tovik::Core::MTRefCountItem;
using Tovik::Core::OwnedPtr;
using Tovik::Core::RefCountItem;

namespace {

class IShape {
public:
    virtual int GetSides() const = 0;
    virtual ~IShape() = default;
};

// Counts its destructions so that tests see the owned object freed exactly once.
class CSquare : public IShape {
public:
    // The counter must outlive the square, since the destructor writes to it.
    explicit CSquare(std::atomic<int>& destroyed)
        : m_destroyed(destroyed) {}
    ~CSquare() override { m_destroyed.fetch_add(1); }
    int GetSides() const override { return 4; }

private:
    std::atomic<int>& m_destroyed;
};

// The typed suite runs its test once for each item kind, with TypeParam standing for that kind.
template <class Item>
class RefCountItemLifetime : public ::testing::Test {};

using ItemKinds = ::testing::Types<RefCountItem<const IShape&, OwnedPtr<IShape>>,
                                   MTRefCountItem<const IShape&, OwnedPtr<IShape>>>;
TYPED_TEST_SUITE(RefCountItemLifetime, ItemKinds);

} // namespace

// Created with count 1, kept by two holders (3), released by the creator (2): the object lives
// until both holders let go, then is deleted once.
TYPED_TEST(RefCountItemLifetime, LivesUntilTheLastHolderReleases) {
    std::atomic<int> destroyed{0};
    IRefCountItem<const IShape&>* item = new TypeParam(new CSquare(destroyed));
    EXPECT_EQ(item->GetRefCount(), 1);
    item->AddRef();
    item->AddRef();
    EXPECT_EQ(item->GetRefCount(), 3);
    item->Release();
    EXPECT_EQ(item->GetRefCount(), 2);
    EXPECT_EQ(item->Get().GetSides(), 4);
    item->Release();
    // Two of the three references are gone, so the creator's count of 1 has dropped from 3 to 1
    // and the square still lives.
    EXPECT_EQ(destroyed, 0);
    item->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST(RefCountItem, AccessorsAllGiveTheHeldValue) {
    std::atomic<int> destroyed{0};
    auto* square = new CSquare(destroyed);
    auto* item = new RefCountItem<const IShape&, OwnedPtr<IShape>>(square);
    const IShape& byConversion = *item;
    EXPECT_EQ(&item->Get(), square);
    // The first star reaches the item through the raw pointer, the second is the item's own
    // operator and gives the shape.
    EXPECT_EQ(&**item, square);
    EXPECT_EQ(&byConversion, square);
    EXPECT_EQ((*item)->GetSides(), 4);
    item->Release();

    auto* pointerItem = new MTRefCountItem<IShape*, OwnedPtr<IShape>>(new CSquare(destroyed));
    // Here the held value is itself a pointer, so two stars yield an IShape pointer for the arrow
    // to follow.
    EXPECT_EQ((**pointerItem)->GetSides(), 4);
    pointerItem->Release();
    EXPECT_EQ(destroyed, 2);
}

TEST(RefCountItem, TextItemKeepsItsOwnCopy) {
    char text[] = "gain";
    IRefCountItem<const char*>* item = new RefCountItem<const char*, CCharString>(text);
    // Changing the caller's buffer would turn the text into "rain" if the item had kept the
    // pointer instead of a copy.
    text[0] = 'r';
    EXPECT_STREQ(item->Get(), "gain");
    EXPECT_STREQ(static_cast<const char*>(*item), "gain");
    item->Release();

    // The cast gives the null a character pointer type; null text reads back as an empty string.
    auto* empty = new MTRefCountItem<const char*, CCharString>(static_cast<const char*>(nullptr));
    EXPECT_STREQ(empty->Get(), "");
    empty->Release();
}

TEST(MTRefCountItem, TwoThreadsAddingAndReleasingLeaveTheCountUnchanged) {
    std::atomic<int> destroyed{0};
    auto* item = new MTRefCountItem<const IShape&, OwnedPtr<IShape>>(new CSquare(destroyed));
    // Each AddRef is paired with a Release while the creator keeps its reference, so the count
    // moves between 1 and 3 and never reaches zero. A lost update would leave it off 1 at the end.
    auto churn = [item] {
        for (int i = 0; i < 1'000'000; ++i) {
            item->AddRef();
            item->Release();
        }
    };
    std::thread first(churn), second(churn);
    first.join();
    second.join();
    EXPECT_EQ(item->GetRefCount(), 1);
    EXPECT_EQ(destroyed, 0);
    item->Release();
    EXPECT_EQ(destroyed, 1);
}

TEST(MTRefCountItem, WhicheverThreadReleasesLastDeletesOnce) {
    constexpr int threadCount = 4;
    std::atomic<int> destroyed{0};
    auto* item = new MTRefCountItem<const IShape&, OwnedPtr<IShape>>(new CSquare(destroyed));
    // Taken before any thread starts: the count is 5, and the creator's release leaves 4, so the
    // item cannot die before the threads use it.
    for (int t = 0; t < threadCount; ++t)
        item->AddRef(); // one reference for each thread
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            // Holds the threads back so that their releases overlap.
            while (!go.load())
                std::this_thread::yield();
            EXPECT_EQ(item->Get().GetSides(), 4);
            item->Release();
        });
    }
    item->Release(); // the creator lets go first
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(destroyed, 1);
}
