/*
 * Exercises the key events manager, which hands out one event provider per filter and passes a key
 * event to the listeners of the providers whose filter accepts it. The tests register listeners
 * through GetKeyEvent, feed stub events to Accepts or Notify, then compare the keys each listener
 * recorded and the number of providers left. The later tests change the manager from inside a
 * notification: a listener adds filters, removes itself or destroys the manager while Notify is
 * still running.
 */
#include "gui/widgets/KeyEventsManager.h"

#include "core/Command.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace Tovik::GUI;
using Tovik::Core::TIArgCommand;

class CKey : public IKeyEvent {
public:
    explicit CKey(Keys::EVirtualKey key)
        : m_key(key) {}
    const INativeEvent* GetNativeEvent() const override { return nullptr; }
    Keys::EVirtualKey GetKey() const override { return m_key; }
    char GetChar() const override { return 0; }
    const char* GetText() const override { return nullptr; }
    bool IsModifierKeyDown(int) const override { return false; }
    unsigned short GetRepeatCount() const override { return 1; }

private:
    Keys::EVirtualKey m_key;
};

class CKeyFilter : public IKeyEventFilter {
public:
    explicit CKeyFilter(Keys::EVirtualKey key)
        : m_key(key) {}
    bool Accepts(const IKeyEvent& event) override { return event.GetKey() == m_key; }

private:
    Keys::EVirtualKey m_key;
};

// Records the keys it receives and runs an optional action inside the notification.
class CListener : public TIArgCommand<const IKeyEvent&> {
public:
    void Execute(const IKeyEvent& event) override {
        // The key is recorded before the action runs, so it counts even when the action removes
        // this listener or destroys the manager.
        keys.push_back(event.GetKey());
        if (action)
            action();
    }
    std::vector<Keys::EVirtualKey> keys;
    std::function<void()> action;
};

const CKey kEnter(Keys::kEnter);
const CKey kEscape(Keys::kEscape);

TEST(CKeyEventsManager, FiltersShareProvidersAndNullPassesEveryKey) {
    CKeyEventsManager manager;
    CKeyFilter enter(Keys::kEnter);
    CListener first;
    CListener second;
    CListener all;
    auto* shared = manager.GetKeyEvent(&enter);
    shared->AddListener(&first);
    // Asking again with the same filter pointer gives the same provider, so both Enter listeners
    // end up on one.
    EXPECT_EQ(manager.GetKeyEvent(&enter), shared);
    manager.GetKeyEvent(&enter)->AddListener(&second);
    manager.GetKeyEvent(nullptr)->AddListener(&all);

    EXPECT_TRUE(manager.Accepts(kEscape)); // the null filter takes it
    manager.Notify(kEnter);
    manager.Notify(kEscape);
    EXPECT_EQ(first.keys, std::vector<Keys::EVirtualKey>{Keys::kEnter});
    EXPECT_EQ(second.keys, std::vector<Keys::EVirtualKey>{Keys::kEnter});
    EXPECT_EQ(all.keys, (std::vector<Keys::EVirtualKey>{Keys::kEnter, Keys::kEscape}));

    // Takes away the null filter's only listener. Escape then has no taker, because the remaining
    // filter matches Enter alone.
    manager.GetKeyEvent(nullptr)->RemoveListener(&all);
    EXPECT_FALSE(manager.Accepts(kEscape));
    EXPECT_TRUE(manager.Accepts(kEnter));
}

TEST(CKeyEventsManager, AProviderWithoutListenerIsDiscardedByTheNextKeyEvent) {
    CKeyEventsManager manager;
    CKeyFilter enter(Keys::kEnter);
    auto* unused = manager.GetKeyEvent(&enter);
    EXPECT_EQ(manager.GetKeyEvent(&enter), unused); // no key event in between
    EXPECT_EQ(manager.GetProviderCount(), 1);
    // The filter would match Enter, but no listener is attached, so the answer is false and the
    // same call drops the provider. The pointer in unused must not be used from here on.
    EXPECT_FALSE(manager.Accepts(kEnter));
    EXPECT_EQ(manager.GetProviderCount(), 0);
    auto* fresh = manager.GetKeyEvent(&enter);
    EXPECT_EQ(manager.GetProviderCount(), 1);
    CListener listener;
    fresh->AddListener(&listener);
    manager.Notify(kEnter);
    EXPECT_EQ(listener.keys.size(), 1u);
}

TEST(CKeyEventsManager, ListenersMayAddFiltersAndLeaveDuringANotification) {
    CKeyEventsManager manager;
    CKeyFilter enter(Keys::kEnter);
    CKeyFilter escape(Keys::kEscape);
    CListener late;
    CListener leaving;
    CListener adding;
    Tovik::Core::TIArgEventProvider<const IKeyEvent&>* handedOut = nullptr;
    adding.action = [&] {
        if (handedOut == nullptr) {
            // Registers further filters while the walk runs; the listener comes after the event.
            handedOut = manager.GetKeyEvent(&escape);
            // These addresses, 0x1000 up to 0x1270, belong to no object. The test relies on the
            // manager not calling Accepts on a filter whose provider has no listener.
            for (int i = 0; i < 40; ++i)
                manager.GetKeyEvent(reinterpret_cast<const IKeyEventFilter*>(0x1000 + 16 * i));
        }
    };
    leaving.action = [&] {
        manager.GetKeyEvent(nullptr)->RemoveListener(&leaving);
    };
    manager.GetKeyEvent(nullptr)->AddListener(&adding);
    manager.GetKeyEvent(nullptr)->AddListener(&leaving);
    manager.GetKeyEvent(&enter)->AddListener(&adding);

    manager.Notify(kEnter);
    ASSERT_NE(handedOut, nullptr);
    handedOut->AddListener(&late); // still valid after the event it was handed out in
    manager.Notify(kEscape);
    EXPECT_EQ(late.keys, std::vector<Keys::EVirtualKey>{Keys::kEscape});
    // Left are the null, Enter and Escape filters, which have a listener each; the forty made-up
    // ones never got any.
    EXPECT_EQ(manager.GetProviderCount(), 3); // the unused ones went after the second event
    EXPECT_EQ(leaving.keys.size(), 1u);
    // Enter arrives twice, through the null filter and the Enter filter, and Escape once through
    // the null filter: 2 + 1 = 3.
    EXPECT_EQ(adding.keys.size(), 3u);
}

TEST(CKeyEventsManager, AListenerMayDestroyTheManager) {
    auto manager = std::make_unique<CKeyEventsManager>();
    CListener destroying;
    CListener other;
    destroying.action = [&] {
        // Notify is still on the stack when the manager dies here, so it must not touch the
        // manager's members once this listener returns.
        manager.reset();
    };
    manager->GetKeyEvent(nullptr)->AddListener(&destroying);
    CKeyFilter enter(Keys::kEnter);
    manager->GetKeyEvent(&enter)->AddListener(&other);
    manager->Notify(kEnter);
    EXPECT_EQ(manager, nullptr);
    EXPECT_EQ(destroying.keys.size(), 1u);
}

} // namespace
