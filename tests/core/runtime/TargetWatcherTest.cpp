/*
 * Checks a watcher that calls back when a watched dictionary entry is removed, detached, cleared
 * or lost with its dictionary. Watch ties a callback to the object currently under a name; the
 * removal runs it once, while the object is still in place. The fixture fills a dictionary with
 * three owned objects, and the callbacks append to a shared list that the tests inspect.
 * Disconnecting drops the callbacks without running them.
 */
#include "core/runtime/TargetWatcher.h"

#include "core/runtime/DynamicObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Tovik::Runtime::CDynamicObject;
using Tovik::Runtime::CDynamicObjectsDictionary;
using Tovik::Runtime::CTargetWatcher;
using Tovik::Runtime::IDynamicObject;

namespace {

// An object that knows whether it is alive, so a callback can prove it ran before the delete.
class CWatchedObject : public CDynamicObject {
public:
    ~CWatchedObject() override { alive = false; }
    bool alive = true;
};

class TargetWatcherTest : public testing::Test {
protected:
    TargetWatcherTest() {
        for (const char* name : {"a", "b", "c"}) {
            objects.push_back(new CWatchedObject());
            dictionary->AddObject(name, objects.back(), true);
        }
    }

    // A drop callback that records the end and checks the object is still in place and alive.
    CTargetWatcher::DropCallback Drop(const char* end, const char* name) {
        IDynamicObject* object = dictionary->GetObject(name);
        // Captures the raw dictionary pointer because unique_ptr::reset clears the member before
        // it deletes, so dictionary would be null when the destructor's removals reach this
        // callback. The object is looked up now, not at the time of the drop.
        return [this, end, name, object, objects = dictionary.get()] {
            const auto* tracked = dynamic_cast<const CWatchedObject*>(object);
            dropped.push_back(std::string(end) + (tracked && tracked->alive ? "" : " dead") +
                              (objects->GetObject(name) == object ? "" : " gone"));
        };
    }

    std::unique_ptr<CDynamicObjectsDictionary> dictionary =
        std::make_unique<CDynamicObjectsDictionary>();
    // The dictionary owns these objects, so a pointer dangles once its entry is removed;
    // objects[0] may be used only until "a" goes.
    std::vector<CWatchedObject*> objects;
    std::vector<std::string> dropped;
};

TEST_F(TargetWatcherTest, EachRemovalOfAWatchedObjectDropsItsEndsOnceWhileTheObjectIsAlive) {
    CTargetWatcher watcher(*dictionary);
    EXPECT_TRUE(watcher.Watch("a", Drop("source", "a")));
    EXPECT_TRUE(watcher.Watch("a", Drop("second source", "a")));
    EXPECT_TRUE(watcher.Watch("b", Drop("target", "b")));
    // Watch refuses a name with no entry, so "never" must not turn up in dropped.
    EXPECT_FALSE(watcher.Watch("missing", Drop("never", "a")));
    EXPECT_FALSE(watcher.Watch(nullptr, Drop("never", "a")));

    dictionary->RemoveObject("c");
    EXPECT_TRUE(dropped.empty());
    EXPECT_TRUE(watcher.IsWatching(*objects[0]));
    dictionary->RemoveObject("a");
    EXPECT_EQ(dropped, (std::vector<std::string>{"source", "second source"}));
    EXPECT_TRUE(watcher.IsWatchingAny());

    // The same object entered again is a new entry the watcher was never asked about.
    auto* again = new CWatchedObject();
    dictionary->AddObject("a", again, true);
    dictionary->RemoveObject("a");
    EXPECT_EQ(dropped.size(), 2u);

    bool owned = false;
    // A detach drops the end as a removal does, but the object now belongs to the test.
    std::unique_ptr<IDynamicObject> detached(dictionary->DetachObject("b", owned));
    EXPECT_EQ(dropped.back(), "target");
    EXPECT_FALSE(watcher.IsWatchingAny());
}

TEST_F(TargetWatcherTest, ClearingAndDestroyingTheDictionaryDropEveryEndAndLeaveTheWatcherFree) {
    auto watcher = std::make_unique<CTargetWatcher>(*dictionary);
    watcher->Watch("a", Drop("a", "a"));
    watcher->Watch("c", Drop("c", "c"));
    dictionary->Clear();
    EXPECT_EQ(dropped.size(), 2u);
    // Drop adds " dead" or " gone" after a space, so an end without a space was dropped with its
    // object intact. The order in which Clear reaches the entries is left open.
    for (const std::string& end : dropped)
        EXPECT_EQ(end.find(' '), std::string::npos) << end;

    // The watcher stays usable after a Clear and accepts new ends.
    dictionary->AddObject("d", new CWatchedObject(), true);
    watcher->Watch("d", Drop("d", "d"));
    dictionary.reset();
    EXPECT_EQ(dropped.back(), "d");
    EXPECT_FALSE(watcher->IsWatchingAny());
    // The watcher no longer listens to the freed dictionary (AddressSanitizer checks).
    watcher.reset();
}

TEST_F(TargetWatcherTest, DisconnectingForgetsEveryEndWithoutCallingBack) {
    {
        CTargetWatcher watcher(*dictionary);
        watcher.Watch("a", Drop("a", "a"));
        watcher.Disconnect();
        EXPECT_FALSE(watcher.IsWatchingAny());
        dictionary->RemoveObject("a");
        watcher.Watch("b", Drop("b", "b"));
    }
    // Destroyed while watching "b": the removal reaches nobody.
    dictionary->RemoveObject("b");
    EXPECT_TRUE(dropped.empty());
}

TEST_F(TargetWatcherTest, ACallbackMayRemoveOtherWatchedObjectsAndDisconnect) {
    CTargetWatcher watcher(*dictionary);
    watcher.Watch("a", [&] {
        dropped.push_back("a");
        dictionary->RemoveObject("b");
    });
    watcher.Watch("b", [&] {
        dropped.push_back("b");
        // Runs two callbacks deep: removing "a" calls the first one, which removes "b" and so
        // calls this one. Disconnecting here must not disturb either call, and it also forgets
        // "c".
        watcher.Disconnect();
    });
    watcher.Watch("c", Drop("c", "c"));
    dictionary->RemoveObject("a");
    EXPECT_EQ(dropped, (std::vector<std::string>{"a", "b"}));
    dictionary->RemoveObject("c");
    EXPECT_EQ(dropped.size(), 2u);
}

} // namespace
