#include "core/LockedObjectList.h"

#include "core/ObjectAdapter.h"

#include <gtest/gtest.h>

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

TEST(LockedObjectList, ThreadsJoinAndLeaveConcurrently) {
    std::string log; // written only by the final release, on this thread
    CLockedObjectList list;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                std::string own;
                CAdapter adapter('x', list, own);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    list.ReleaseAll();
    EXPECT_EQ(log, "");
}

TEST(LockedObjectList, ProcessWideInstanceIsOne) {
    EXPECT_EQ(&CLockedObjectList::GetInstance(), &CLockedObjectList::GetInstance());
}
