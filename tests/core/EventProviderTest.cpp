/*
 * Exercises event providers whose listeners may change the list, or destroy the provider, while a
 * notification is running. Probes append their letter to a shared log and then run an optional
 * action, so a string such as ABC tells who ran and in what order. The table-driven tests compare
 * two successive notifications: the first log shows the effect on the running pass, the second the
 * list that remains. Providers that pass an argument get similar scenarios, with different results
 * in places, and the last tests cover a wrapper that forwards a replaceable source.
 */
#include "core/EventProvider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using Tovik::Core::CEventProvider;
using Tovik::Core::CEventProviderWrapper;
using Tovik::Core::ICommand;
using Tovik::Core::TArgEventProvider;
using Tovik::Core::TIArgCommand;

namespace {

// A listener that writes its name into a shared log and then runs an optional action.
class CProbe : public ICommand {
public:
    CProbe(char name, std::string& log)
        : m_name(name)
        , m_log(log) {}
    // Reports the deletion through a flag owned by the test, which must outlive the probe. With no
    // flag set, nothing is reported.
    ~CProbe() override {
        if (m_deleted)
            *m_deleted = true;
    }

    // The letter is written before the action, so a listener shows in the log even if its action
    // removes it or throws. Nothing may follow the action, because it may have deleted this probe.
    void Execute() override {
        m_log += m_name;
        if (m_action)
            m_action();
    }

    std::function<void()> m_action;
    bool* m_deleted = nullptr;

private:
    char m_name;
    std::string& m_log;
};

// Listeners A, B, C (and a spare D, not listed) on one provider; Run notifies and returns the
// log of that notification.
struct EventFixture {
    EventFixture() {
        for (char name : {'A', 'B', 'C', 'D'})
            probes.push_back(std::make_unique<CProbe>(name, log));
        for (int i = 0; i < 3; ++i)
            provider.AddListener(probes[i].get());
    }

    // Maps 'A' to index 0 and so on up to 'D'; other names would index outside the vector.
    CProbe& operator[](char name) { return *probes[name - 'A']; }

    // The round is advanced before notifying, so actions see 1 during the first call. Clearing the
    // log keeps the result to this notification alone.
    std::string Run() {
        ++round;
        log.clear();
        provider.Notify();
        return log;
    }

    int round = 0; // actions below act in the first notification only
    // Declared before the probes, which hold a reference to it. Members are destroyed in reverse
    // order, so the provider goes first, while its listeners still exist.
    std::string log;
    std::vector<std::unique_ptr<CProbe>> probes;
    CEventProvider provider;
};

} // namespace

TEST(EventProvider, DisabledNotificationsAreDroppedNotDeferred) {
    EventFixture f;
    f.provider.EnableNotifications(false);
    EXPECT_EQ(f.Run(), "");
    f.provider.EnableNotifications(true);
    // ABC once: a provider that had saved up the dropped notification would give ABCABC.
    EXPECT_EQ(f.Run(), "ABC");
}

// What listeners do from inside Execute, and the logs of that notification and the next one.
TEST(EventProvider, ListenersChangingTheListDuringANotification) {
    struct Case {
        const char* what;
        std::function<void(EventFixture&)> arrange;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"B removes itself",
         [](EventFixture& f) {
             // C moves into B's place while B runs. A loop that simply stepped to the next
             // position would pass over C.
             f['B'].m_action = [&f] {
                 f.provider.RemoveListener(&f['B']);
             };
         },
         "ABC", "AC"},
        {"A removes B, not yet notified",
         [](EventFixture& f) {
             f['A'].m_action = [&f] {
                 f.provider.RemoveListener(&f['B']);
             };
         },
         "AC", "AC"},
        {"C removes A, already notified",
         [](EventFixture& f) {
             // Removing an entry that has already been passed shifts the ones behind it, yet
             // nobody may run twice or be left out.
             f['C'].m_action = [&f] {
                 f.provider.RemoveListener(&f['A']);
             };
         },
         "ABC", "BC"},
        {"A removes C, the last",
         [](EventFixture& f) {
             // The list ends earlier than it did when the notification began, so the pass must not
             // go on to the old last entry.
             f['A'].m_action = [&f] {
                 f.provider.RemoveListener(&f['C']);
             };
         },
         "AB", "AB"},
        {"A appends D",
         [](EventFixture& f) {
             f['A'].m_action = [&f] {
                 // Limits the append to round 1, so D is not appended again by the second
                 // notification.
                 if (f.round == 1)
                     f.provider.AppendListener(&f['D']);
             };
         },
         "ABCD", "ABCD"},
        {"C, the last, appends D",
         [](EventFixture& f) {
             // Unlike the append by A above, this one comes while the last entry is running. The
             // pass no longer picks it up, and D first runs in round 2.
             f['C'].m_action = [&f] {
                 if (f.round == 1)
                     f.provider.AppendListener(&f['D']);
             };
         },
         "ABC", "ABCD"},
        {"B notifies again",
         [](EventFixture& f) {
             // The nested call starts over with A but does not enter B again, since B is still
             // running. C runs once in total, not once for each of the two notifications.
             f['B'].m_action = [&f] {
                 if (f.round == 1)
                     f.provider.Notify();
             };
         },
         "ABAC", "ABC"},
        {"B notifies again, and A removes B inside that nested notification",
         [](EventFixture& f) {
             // A gets its action just before the nested call and loses it right after, so A
             // removes B only while B is running. No round check is needed, as B is gone by the
             // second notification.
             f['B'].m_action = [&f] {
                 f['A'].m_action = [&f] {
                     f.provider.RemoveListener(&f['B']);
                 };
                 f.provider.Notify();
                 f['A'].m_action = nullptr;
             };
         },
         "ABAC", "AC"},
        {"A, listed again after C, removes itself: the running entry is the one that goes",
         [](EventFixture& f) {
             // The list is now A B C A. The action is limited to the first A by the log, and
             // removing the running entry leaves the later one in place: ABCA, then BCA.
             f.provider.AddListener(&f['A']);
             f['A'].m_action = [&f] {
                 if (f.round == 1 && f.log == "A")
                     f.provider.RemoveListener(&f['A']);
             };
         },
         "ABCA", "BCA"},
        {"B disables notifications",
         [](EventFixture& f) {
             // The switch is read when a notification starts, not between listeners: C still runs,
             // and only the next notification is dropped.
             f['B'].m_action = [&f] {
                 f.provider.EnableNotifications(false);
             };
         },
         "ABC", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, so that list changes and actions do not carry over. The
        // actions capture it by reference and live inside its probes.
        EventFixture f;
        c.arrange(f);
        EXPECT_EQ(f.Run(), c.first);
        EXPECT_EQ(f.Run(), c.second);
    }
}

TEST(EventProvider, ListenerMayDetachAndDeleteItselfWhileRunning) {
    EventFixture f;
    bool deleted = false;
    // A separate pointer of the interface type, because DetachListener sets the caller's variable
    // to null. The action reads it by reference when it runs, which allows it to be assigned after
    // the lambda is created.
    ICommand* self = nullptr;
    auto* once = new CProbe('X', f.log);
    once->m_deleted = &deleted;
    once->m_action = [&] {
        // The probe is destroyed while its own Execute is still on the call stack, so the provider
        // must not touch this listener once the call returns.
        f.provider.DetachListener(self, true);
    };
    self = once;
    // C is taken out and added again behind X, so the pass has something left to reach after X has
    // deleted itself.
    f.provider.RemoveListener(&f['C']);
    f.provider.AddListener(once);
    f.provider.AddListener(&f['C']);

    EXPECT_EQ(f.Run(), "ABXC");
    EXPECT_TRUE(deleted);
    EXPECT_EQ(self, nullptr);
    EXPECT_EQ(f.Run(), "ABC");
}

TEST(EventProvider, ListenerMayDestroyTheProviderWhileRunning) {
    std::string log;
    CProbe a('A', log), b('B', log);
    // On the heap so that a listener can delete it. The pass must then notice that its provider is
    // gone and stop, which is why B does not appear in the log.
    auto* provider = new CEventProvider;
    a.m_action = [&] {
        delete provider;
    };
    provider->AddListener(&a);
    provider->AddListener(&b);
    provider->Notify(); // ASan reports any touch of the freed provider
    EXPECT_EQ(log, "A");
}

TEST(EventProvider, ThrowingListenerRunsAgainNextTime) {
    EventFixture f;
    f['B'].m_action = [] {
        throw std::runtime_error("listener failed");
    };
    // The exception passes through Notify to the caller. A running listener is skipped by nested
    // notifications, so that state must end here too; if B still counted as running, the next log
    // would lack it.
    EXPECT_THROW(f.Run(), std::runtime_error);
    f['B'].m_action = nullptr;
    EXPECT_EQ(f.Run(), "ABC");
}

TEST(EventProvider, SameCommandTwiceRunsTwiceAndRemoveTakesOneEntry) {
    EventFixture f;
    f.provider.AddListener(&f['A']);
    EXPECT_EQ(f.Run(), "ABCA");
    // The list is A B C A and the first match goes, so A now runs last.
    f.provider.RemoveListener(&f['A']);
    EXPECT_EQ(f.Run(), "BCA");
    f.provider.RemoveListener(&f['D']); // not listed: nothing changes
    EXPECT_EQ(f.Run(), "BCA");
}

TEST(EventProvider, DetachWithDeleteDeletesAndNullsEvenWhenNotListed) {
    EventFixture f;
    bool deleted = false;
    auto* probe = new CProbe('X', f.log);
    probe->m_deleted = &deleted;
    ICommand* command = probe;
    // The probe was never added. Deletion and nulling depend on the flag passed here, not on
    // finding an entry.
    f.provider.DetachListener(command, true);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(command, nullptr);

    ICommand* none = nullptr;
    f.provider.DetachListener(none, true); // null: nothing happens
    EXPECT_EQ(f.Run(), "ABC");
}

// A command that is deleted must not stay behind in a second entry.
TEST(EventProvider, DetachWithDeleteRemovesEveryEntryOfTheCommand) {
    EventFixture f;
    ICommand* command = new CProbe('X', f.log);
    f.provider.AddListener(command);
    f.provider.AddListener(command);
    f.provider.DetachListener(command, true);
    EXPECT_EQ(f.Run(), "ABC");
}

namespace {

// Leaves no trace in the log, so a list can be padded with these without changing the expected
// strings.
class CNoOp : public ICommand {
public:
    void Execute() override {}
};

} // namespace

// A long list finds its entries through an index: duplicates, order, removals by a running
// listener and deleting detaches behave as in a short one.
TEST(EventProvider, RemovalRulesHoldInShortAndLongLists) {
    // The same expectations are checked on a list of a few entries and on one with 100 more.
    for (const int fillers : {0, 100}) {
        SCOPED_TRACE(fillers);
        EventFixture f;
        // Sized once and not grown afterwards, because the provider holds the addresses of its
        // elements.
        std::vector<CNoOp> filler(static_cast<std::size_t>(fillers));
        for (CNoOp& command : filler)
            f.provider.AddListener(&command);
        f.provider.AddListener(&f['A']);
        EXPECT_EQ(f.Run(), "ABCA");
        f.provider.RemoveListener(&f['A']); // the first entry goes, the later one stays
        EXPECT_EQ(f.Run(), "BCA");
        f['B'].m_action = [&f] {
            f.provider.RemoveListener(&f['B']);
        };
        // B is logged before its action removes it, so it shows here and is missing from the next
        // log.
        EXPECT_EQ(f.Run(), "BCA");
        EXPECT_EQ(f.Run(), "CA");
        ICommand* twice = new CProbe('X', f.log);
        f.provider.AddListener(twice);
        f.provider.AddListener(twice);
        EXPECT_EQ(f.Run(), "CAXX");
        // One call has to take out both entries of X, since the object they point to is deleted.
        f.provider.DetachListener(twice, true);
        EXPECT_EQ(f.Run(), "CA");
        for (auto command = filler.rbegin(); command != filler.rend(); ++command)
            f.provider.RemoveListener(&*command);
        // After a hundred removals a new entry must still land at the end. B keeps its action and
        // removes itself again, but only after writing its letter.
        f.provider.AddListener(&f['B']);
        EXPECT_EQ(f.Run(), "CAB");
    }
}

// Hundreds of thousands of listeners removed last first, or detached and deleted, take linear
// work (a walk of the list per removal would take minutes; the bound is only a hang guard).
TEST(EventProvider, ThousandsOfListenersLeaveInLinearTime) {
    constexpr int kCount = 300000;
    const auto start = std::chrono::steady_clock::now();
    CEventProvider provider;
    // Kept and owned listeners alternate in the list, which makes 600,000 entries in all.
    std::vector<CNoOp> kept(kCount);
    std::vector<ICommand*> owned(kCount);
    for (int i = 0; i < kCount; ++i) {
        provider.AddListener(&kept[static_cast<std::size_t>(i)]);
        owned[static_cast<std::size_t>(i)] = new CNoOp();
        provider.AddListener(owned[static_cast<std::size_t>(i)]);
    }
    // Goes backwards, so what is removed sits at the end of the list: first the owned listener's
    // neighbour, then the owned one. A search from the front for each would visit about 180
    // billion entries in total.
    for (int i = kCount - 1; i >= 0; --i) {
        provider.RemoveListener(&kept[static_cast<std::size_t>(i)]);
        provider.DetachListener(owned[static_cast<std::size_t>(i)], true);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), 30.0);
}

namespace {

class CArgProbe : public TIArgCommand<int> {
public:
    CArgProbe(char name, std::string& log)
        : m_name(name)
        , m_log(log) {}
    // Writes the argument after the letter, so that entries from a nested notification, such as
    // A9, can be told from those of the outer one, such as A1.
    void Execute(int argument) override {
        m_log += m_name;
        m_log += std::to_string(argument);
        if (m_action)
            m_action();
    }
    std::function<void()> m_action;

private:
    char m_name;
    std::string& m_log;
};

struct ArgEventFixture {
    ArgEventFixture() {
        for (char name : {'A', 'B', 'C', 'D'})
            probes.push_back(std::make_unique<CArgProbe>(name, log));
        for (int i = 0; i < 3; ++i)
            provider.AddListener(probes[i].get());
    }
    CArgProbe& operator[](char name) { return *probes[name - 'A']; }
    std::string Run(int argument) {
        ++round;
        log.clear();
        provider.Notify(argument);
        return log;
    }

    int round = 0;
    std::string log;
    std::vector<std::unique_ptr<CArgProbe>> probes;
    TArgEventProvider<int> provider;
};

} // namespace

TEST(ArgEventProvider, ListenersChangingTheListDuringANotification) {
    struct Case {
        const char* what;
        std::function<void(ArgEventFixture&)> arrange;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"nothing", [](ArgEventFixture&) {}, "A1B1C1", "A2B2C2"},
        {"C, the last, appends D",
         [](ArgEventFixture& f) {
             // Here D runs in the same notification although C was the last entry, whereas the
             // provider without an argument leaves it for the next one.
             f['C'].m_action = [&f] {
                 if (f.round == 1)
                     f.provider.AppendListener(&f['D']);
             };
         },
         "A1B1C1D1", "A2B2C2D2"},
        {"B notifies again",
         [](ArgEventFixture& f) {
             // The nested pass runs A and C with 9 and skips B, which is still running. The outer
             // pass then goes on with C1, so C runs twice, unlike with the plain provider.
             f['B'].m_action = [&f] {
                 if (f.round == 1)
                     f.provider.Notify(9);
             };
         },
         "A1B1A9C9C1", "A2B2C2"},
        {"B removes itself",
         [](ArgEventFixture& f) {
             f['B'].m_action = [&f] {
                 f.provider.RemoveListener(&f['B']);
             };
         },
         "A1B1C1", "A2C2"},
        {"A removes B, not yet notified",
         [](ArgEventFixture& f) {
             f['A'].m_action = [&f] {
                 f.provider.RemoveListener(&f['B']);
             };
         },
         "A1C1", "A2C2"},
        {"C, the last, removes itself and appends D",
         [](ArgEventFixture& f) {
             // The running entry is gone and D takes the end of the list. The pass must carry on
             // from where C stood and reach D in the same round.
             f['C'].m_action = [&f] {
                 f.provider.RemoveListener(&f['C']);
                 f.provider.AppendListener(&f['D']);
             };
         },
         "A1B1C1D1", "A2B2D2"},
        {"B notifies again, and A removes B inside that nested notification",
         [](ArgEventFixture& f) {
             // The nested pass removes the entry on which the outer pass is standing. The outer
             // pass must still find C afterwards, which gives C9 followed by C1.
             f['B'].m_action = [&f] {
                 f['A'].m_action = [&f] {
                     f.provider.RemoveListener(&f['B']);
                 };
                 f.provider.Notify(9);
                 f['A'].m_action = nullptr;
             };
         },
         "A1B1A9C9C1", "A2C2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArgEventFixture f;
        c.arrange(f);
        EXPECT_EQ(f.Run(1), c.first);
        EXPECT_EQ(f.Run(2), c.second);
    }
}

TEST(ArgEventProvider, RemoveListenerTakesEveryEntryOfTheListener) {
    ArgEventFixture f;
    f.provider.AddListener(&f['A']);
    // The list is A B C A and both entries of A go, while the plain provider's RemoveListener
    // would leave the later one.
    f.provider.RemoveListener(&f['A']);
    EXPECT_EQ(f.Run(5), "B5C5");
}

TEST(ArgEventProvider, DetachWithDeleteDeletesAndNulls) {
    ArgEventFixture f;
    // Held by the interface type because the call nulls this variable, as the check below shows.
    TIArgCommand<int>* command = new CArgProbe('X', f.log);
    f.provider.AddListener(command);
    f.provider.DetachListener(command, true);
    EXPECT_EQ(command, nullptr);
    EXPECT_EQ(f.Run(3), "A3B3C3");
}

TEST(ArgEventProvider, ListenerMayDetachAndDeleteItselfWhileRunning) {
    ArgEventFixture f;
    TIArgCommand<int>* self = nullptr;
    auto* once = new CArgProbe('X', f.log);
    once->m_action = [&] {
        f.provider.DetachListener(self, true);
    };
    self = once;
    // As in the plain version, C goes behind X so that a listener remains to be reached after the
    // deletion.
    f.provider.RemoveListener(&f['C']);
    f.provider.AddListener(once);
    f.provider.AddListener(&f['C']);

    EXPECT_EQ(f.Run(1), "A1B1X1C1"); // ASan reports a touch of the deleted listener
    EXPECT_EQ(self, nullptr);
    EXPECT_EQ(f.Run(2), "A2B2C2");
}

TEST(ArgEventProvider, ListenerMayDestroyTheProviderWhileRunning) {
    std::string log;
    CArgProbe a('A', log), b('B', log);
    auto* provider = new TArgEventProvider<int>;
    // A runs first and frees the provider during the pass, so B must not be called and the log
    // ends at A4.
    a.m_action = [&] {
        delete provider;
    };
    provider->AddListener(&a);
    provider->AddListener(&b);
    provider->Notify(4); // ASan reports any touch of the freed provider
    EXPECT_EQ(log, "A4");
}

TEST(ArgEventProvider, ReferenceArgumentReachesListenersUncopied) {
    struct CListener : TIArgCommand<const std::string&> {
        // Keeps the address, not the text. Comparing it with the address of the caller's string
        // shows that no copy was made on the way, which equal contents could not prove.
        void Execute(const std::string& text) override { seen = &text; }
        const std::string* seen = nullptr;
    } listener;
    TArgEventProvider<const std::string&> provider;
    provider.AddListener(&listener);
    const std::string text = "value";
    provider.Notify(text);
    EXPECT_EQ(listener.seen, &text);
}

namespace {

// X listens to the wrapper and Y directly to the source s. In the logs, Y therefore means that s
// notified, and X that a notification came through the wrapper.
struct WrapperFixture {
    WrapperFixture()
        : x('X', log)
        , y('Y', log) {
        wrapper.AddListener(&x);
        s.AddListener(&y);
    }
    std::string Run(CEventProvider& source) {
        log.clear();
        source.Notify();
        return log;
    }

    std::string log;
    CProbe x, y;
    CEventProvider s, t;
    // Declared after the sources so that it is destroyed before them and can still leave the one
    // it is attached to.
    CEventProviderWrapper wrapper;
};

} // namespace

TEST(EventProviderWrapper, ForwardsTheCurrentSourceOnly) {
    WrapperFixture f;
    EXPECT_EQ(f.Run(f.s), "Y");
    f.wrapper.SetSource(&f.s);
    EXPECT_EQ(f.Run(f.s), "YX");
    // Choosing another source also leaves the old one: s no longer reaches X, with no separate
    // call to detach.
    f.wrapper.SetSource(&f.t);
    EXPECT_EQ(f.Run(f.s), "Y");
    EXPECT_EQ(f.Run(f.t), "X");
    f.wrapper.SetSource(nullptr);
    EXPECT_EQ(f.Run(f.t), "");
    EXPECT_EQ(f.Run(f.s), "Y");
}

TEST(EventProviderWrapper, SettingTheSameSourceAgainMovesItToTheEnd) {
    WrapperFixture f;
    f.wrapper.SetSource(&f.s);
    CProbe z('Z', f.log);
    f.s.AddListener(&z);
    EXPECT_EQ(f.Run(f.s), "YXZ");
    // Setting the same source is not skipped as a no-op. The wrapper leaves s and joins it again
    // behind Z, so YXZ becomes YZX.
    f.wrapper.SetSource(&f.s);
    EXPECT_EQ(f.Run(f.s), "YZX");
}

TEST(EventProviderWrapper, DisabledWrapperDropsTheSourcesNotifications) {
    WrapperFixture f;
    f.wrapper.SetSource(&f.s);
    f.wrapper.EnableNotifications(false);
    // Only the forwarding is switched off; the source still runs its own listeners.
    EXPECT_EQ(f.Run(f.s), "Y");
    f.wrapper.EnableNotifications(true);
    EXPECT_EQ(f.Run(f.s), "YX"); // nothing was kept back
}

// A selector changes its selection from inside a notification of the current one: the old
// source goes on with its other listeners, and only the new source reaches the wrapper afterwards.
TEST(EventProviderWrapper, SourceMayChangeFromInsideItsNotification) {
    WrapperFixture f;
    f.wrapper.SetSource(&f.s);
    CProbe z('Z', f.log);
    f.s.AddListener(&z);
    // X runs inside the notification of s, so the wrapper's entry there is removed while it is the
    // running one. Z must still be reached, and t must not fire on its own.
    f.x.m_action = [&f] {
        f.wrapper.SetSource(&f.t);
    };
    EXPECT_EQ(f.Run(f.s), "YXZ");
    f.x.m_action = nullptr;
    EXPECT_EQ(f.Run(f.s), "YZ");
    EXPECT_EQ(f.Run(f.t), "X");
}

TEST(EventProviderWrapper, DestroyedWrapperLeavesItsSource) {
    std::string log;
    CProbe y('Y', log);
    CEventProvider s;
    s.AddListener(&y);
    {
        // Ends before s notifies. Its destructor has to take its entry out of s, which lives on
        // and would otherwise call into a destroyed object.
        CEventProviderWrapper wrapper;
        wrapper.SetSource(&s);
    }
    s.Notify(); // ASan reports a forwarding command left behind
    EXPECT_EQ(log, "Y");
}
