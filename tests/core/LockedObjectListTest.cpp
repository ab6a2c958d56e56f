#include "core/LockedObjectList.h"

#include "core/ObjectAdapter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Tovik::GUI::IObjectAdapter;
using Tovik::System::CLockedObjectList;

namespace {

// Behaves like a window adapter: leaves the list when destroyed; logs its two clean-up steps.
class CAdapter : public IObjectAdapter {
public:
    CAdapter(char name, CLockedObjectList& list, std::string& log)
        : m_name(name)
        , m_list(list)
        , m_log(log) {
        m_list.AddObject(this);
    }
    ~CAdapter() override {
        m_list.RemoveObject(this);
        m_log += m_name;
        m_log += "~ ";
        delete m_child; // an adapter that owns another listed adapter
    }
    void Detach() override {
        m_log += m_name;
        m_log += "d ";
    }

    CAdapter* m_child = nullptr;

private:
    char m_name;
    CLockedObjectList& m_list;
    std::string& m_log;
};

} // namespace

TEST(LockedObjectList, ReleaseAllDetachesThenDeletesEachObjectInOrder) {
    std::string log;
    CLockedObjectList list;
    new CAdapter('A', list, log);
    new CAdapter('B', list, log);
    list.ReleaseAll();
    EXPECT_EQ(log, "Ad A~ Bd B~ ");
    log.clear();
    list.ReleaseAll(); // the list is empty now
    EXPECT_EQ(log, "");
}

TEST(LockedObjectList, RemoveObjectTakesEveryEntryWithoutDeleting) {
    std::string log;
    CLockedObjectList list;
    CAdapter kept('K', list, log);
    list.AddObject(&kept);
    list.RemoveObject(&kept);
    list.ReleaseAll();
    EXPECT_EQ(log, "");
}

// A's destructor deletes B, which is listed after it: B must not be released a second time.
TEST(LockedObjectList, ObjectDeletedByAnotherOnesCleanUpIsNotReleasedAgain) {
    std::string log;
    CLockedObjectList list;
    auto* a = new CAdapter('A', list, log);
    a->m_child = new CAdapter('B', list, log);
    new CAdapter('C', list, log);
    list.ReleaseAll();
    EXPECT_EQ(log, "Ad A~ B~ Cd C~ ");
}

// An object that does not leave the list by itself, listed twice: released once, not twice.
TEST(LockedObjectList, ObjectListedTwiceIsReleasedOnce) {
    class CStayingAdapter : public IObjectAdapter {
    public:
        explicit CStayingAdapter(std::string& log)
            : m_log(log) {}
        ~CStayingAdapter() override { m_log += "~ "; }
        void Detach() override { m_log += "d "; }

    private:
        std::string& m_log;
    };
    std::string log;
    CLockedObjectList list;
    auto* adapter = new CStayingAdapter(log);
    list.AddObject(adapter);
    list.AddObject(adapter);
    list.ReleaseAll(); // ASan reports a second release of the freed object
    EXPECT_EQ(log, "d ~ ");
}

TEST(LockedObjectList, DestructorReleasesWhatIsLeft) {
    std::string log;
    {
        CLockedObjectList list;
        new CAdapter('A', list, log);
    }
    EXPECT_EQ(log, "Ad A~ ");
}

// Each thread adds its own adapters and takes every other one off again while the others do the
// same; the final release must then detach and delete exactly the adapters that stayed, each
// once. A lost addition leaves an adapter unreleased, a lost removal releases one that left, and
// a doubled or corrupted entry shows up as a count other than one.
TEST(LockedObjectList, ThreadsJoinAndLeaveConcurrently) {
    // Records what the list did to it; does not leave the list by itself, so that only the
    // threads' own removals take adapters off.
    class CCountingAdapter : public IObjectAdapter {
    public:
        CCountingAdapter(std::atomic<int>& detached, std::atomic<int>& deleted)
            : m_detached(detached)
            , m_deleted(deleted) {}
        ~CCountingAdapter() override { ++m_deleted; }
        void Detach() override { ++m_detached; }

    private:
        std::atomic<int>& m_detached;
        std::atomic<int>& m_deleted;
    };

    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    constexpr int kTotal = kThreads * kPerThread;
    std::vector<std::atomic<int>> detached(kTotal);
    std::vector<std::atomic<int>> deleted(kTotal);
    // The adapters the threads took off again: still theirs to delete, after the release.
    std::vector<std::unique_ptr<IObjectAdapter>> removed(kTotal);

    CLockedObjectList list;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const int id = t * kPerThread + i;
                auto* adapter = new CCountingAdapter(detached[id], deleted[id]);
                list.AddObject(adapter);
                if (i % 2 == 1) {
                    list.RemoveObject(adapter);
                    removed[id].reset(adapter);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    list.ReleaseAll();

    int released = 0;
    for (int id = 0; id < kTotal; ++id) {
        const int expected = removed[id] ? 0 : 1;
        EXPECT_EQ(detached[id], expected) << "adapter " << id;
        EXPECT_EQ(deleted[id], expected) << "adapter " << id;
        released += detached[id];
    }
    EXPECT_EQ(released, kTotal / 2);
    list.ReleaseAll(); // the list ended empty: nothing is released twice
    for (int id = 0; id < kTotal; ++id)
        ASSERT_LE(detached[id], 1) << "adapter " << id;
}

// Adapters join the process-wide list through GetInstance wherever they are made; every caller
// reaches that same list, so the one release at unload finds them all.
TEST(LockedObjectList, ProcessWideListIsTheOneEveryCallerReaches) {
    std::string log;
    CLockedObjectList& list = CLockedObjectList::GetInstance();
    CAdapter* leaving = new CAdapter('A', CLockedObjectList::GetInstance(), log);
    new CAdapter('B', CLockedObjectList::GetInstance(), log);
    delete leaving; // leaves through its own reference to the list
    list.ReleaseAll();
    EXPECT_EQ(log, "A~ Bd B~ ");
}
