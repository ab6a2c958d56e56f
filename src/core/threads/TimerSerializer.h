#pragma once

#include "core/Command.h"
#include "core/Enable.h"
#include "core/EventProvider.h"
#include "core/threads/TimerProvider.h"

#include <list>
#include <unordered_map>
#include <vector>

namespace Tovik::System {

// A timer provider that runs any number of timers from one timer on an underlying provider.
// Periods are rounded up to multiples of 10 ms (10 at least); the underlying timer ticks at their
// greatest common divisor, so it stays as slow as the timers allow however many there are.
//
// Disabling unregisters the underlying timer and keeps the entries and their counters; enabling
// registers it again. The enabled-changed event fires on every change (an AddTimer or RemoveTimer
// that changes the base period re-registers by disabling and enabling, so it fires twice).
//
// Not thread-safe: every call, and the ticks, happen on the underlying provider's thread. A timer
// command may add or remove timers (its own included) while it runs. The serializer does not own
// the commands and does not unregister itself when destroyed: its owner disables it or removes
// its timers first, or destroys the provider's timers first.
class CTimerSerializer : public virtual Tovik::Core::ICommand,
                         public virtual ITimerProvider,
                         public virtual Tovik::Core::IEnable {
public:
    CTimerSerializer(ITimerProvider* provider, bool enabled);
    ~CTimerSerializer() override;

    CTimerSerializer(const CTimerSerializer&) = delete;
    CTimerSerializer& operator=(const CTimerSerializer&) = delete;

    // The underlying timer's command: one tick.
    void Execute() override { Tick(); }
    void Tick();

    void AddTimer(int periodMs, Tovik::Core::ICommand* command) override;
    void RemoveTimer(Tovik::Core::ICommand* command, bool deleteCommand) override;

    bool IsEnabled() const override { return m_enabled; }
    Tovik::Core::IEventProvider& GetEnabledChangedEvent() const override {
        return m_enabledChanged;
    }
    void SetEnabled(bool enabled) override;

    // Moves the underlying registration to another provider, keeping the enabled state.
    void SetTimerProvider(ITimerProvider* provider);
    // Makes every entry wait a full period from now.
    void ResetCounters();

    // The period the underlying timer ticks at, in ms; -1 while there is no entry.
    int GetBasePeriod() const { return m_basePeriod; }

    // The period an entry asking for ms gets: ms rounded up to a multiple of 10, at least 10.
    static int RoundPeriod(int ms);

private:
    struct CEntry {
        Tovik::Core::ICommand* command;
        int counter; // ms since the entry last ran
        int period;
        std::size_t slot; // its place in m_periods
    };
    using Entries = std::list<CEntry>;

    // The periods of the entries, each in a slot of its own, kept as a tree whose every node holds
    // the greatest common divisor of the two below it: the root is the base period, and adding
    // or removing an entry changes one path (logarithmic in the entries), however many remain.
    class CPeriodTree {
    public:
        // A free slot holding the period.
        std::size_t Add(int period);
        void Remove(std::size_t slot);
        // 0 when there is no period.
        int Gcd() const { return m_nodes.empty() ? 0 : m_nodes[1]; }

    private:
        void Set(std::size_t slot, int period);

        std::vector<int> m_nodes; // 1 the root; the leaves from m_leaves on; 0 stands for none
        std::size_t m_leaves = 0;
        std::size_t m_used = 0; // the slots ever given out
        std::vector<std::size_t> m_free;
    };

    void OnBasePeriodChanged(int previous);

    Entries m_entries;
    // Each command's entries, oldest first: RemoveTimer takes out the oldest at once.
    std::unordered_map<const Tovik::Core::ICommand*, std::vector<Entries::iterator>> m_byCommand;
    CPeriodTree m_periods;
    Entries::iterator m_cursor; // the entry the running tick visits next
    int m_basePeriod = -1;
    ITimerProvider* m_provider;
    bool m_enabled;
    mutable Tovik::Core::CEventProvider m_enabledChanged;
};

} // namespace Tovik::System
