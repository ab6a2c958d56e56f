/*
 * Drives a list of timers from one underlying timer. Each tick adds the base period to the
 * entries' counters and runs those that reach their own period. Adding or removing an entry
 * updates a tree of periods whose root is the new base period, and a changed base period registers
 * the underlying timer again.
 */
#include "core/threads/TimerSerializer.h"

#include "core/CallFrame.h"

#include <algorithm>
#include <iterator>
#include <numeric>

namespace Tovik::System {

CTimerSerializer::CTimerSerializer(ITimerProvider* provider, bool enabled)
    : m_cursor(m_entries.end())
    , m_provider(provider)
    , m_enabled(enabled) {}

// A tick under way may be what destroys the serializer (a timer's command tearing its owner down).
CTimerSerializer::~CTimerSerializer() {
    Tovik::Core::TCallFrame<CTimerSerializer>::MarkGone(*this);
}

// For example, 25 gives 34 / 10 * 10 = 30, while 0 and negative values give 10.
int CTimerSerializer::RoundPeriod(int ms) {
    // Computed wide so that periods near INT_MAX cannot overflow; the largest multiple of 10 that
    // fits in an int caps them.
    const long long wide = (std::max<long long>(ms, 10) + 9) / 10 * 10;
    return static_cast<int>(std::min<long long>(wide, 2147483640LL));
}

void CTimerSerializer::Tick() {
    const Tovik::Core::TCallFrame<CTimerSerializer> frame(*this);
    m_cursor = m_entries.begin();
    while (m_cursor != m_entries.end()) {
        // Move on before running anything: the command may remove its own entry or others.
        CEntry& entry = *m_cursor;
        ++m_cursor;
        // With periods 20 and 30 the base is 10, so the second entry counts 10, 20, 30 and runs on
        // the third tick. The cap matters after the base has grown: a counter of 10 plus a base of
        // 30 stops at 30.
        entry.counter = static_cast<int>(std::min<long long>(
            static_cast<long long>(entry.counter) + m_basePeriod, entry.period));
        if (entry.counter >= entry.period) {
            // Reset before the run, since the command may remove this entry and leave the
            // reference dangling.
            entry.counter = 0;
            if (entry.command) {
                entry.command->Execute();
                if (frame.IsGone())
                    return;
            }
        }
    }
}

void CTimerSerializer::AddTimer(int periodMs, Tovik::Core::ICommand* command) {
    const int period = RoundPeriod(periodMs);
    m_entries.push_back(CEntry{command, 0, period, m_periods.Add(period)});
    if (command)
        m_byCommand[command].push_back(std::prev(m_entries.end()));
    const int previous = m_basePeriod;
    m_basePeriod = m_periods.Gcd();
    OnBasePeriodChanged(previous);
}

void CTimerSerializer::RemoveTimer(Tovik::Core::ICommand* command, bool deleteCommand) {
    if (!command)
        return;
    if (const auto found = m_byCommand.find(command); found != m_byCommand.end()) {
        const Entries::iterator it = found->second.front();
        found->second.erase(found->second.begin());
        if (found->second.empty())
            m_byCommand.erase(found);
        // A running tick may be about to visit this entry; stepping past it keeps the cursor valid
        // after the erase.
        if (m_cursor == it)
            ++m_cursor;
        m_periods.Remove(it->slot);
        m_entries.erase(it);
    }
    if (deleteCommand)
        delete command;

    if (m_entries.empty()) {
        if (m_provider)
            m_provider->RemoveTimer(this, false);
        // With -1 stored, the next AddTimer sees a changed base period and registers the
        // underlying timer again if enabled.
        m_basePeriod = -1;
        return;
    }
    const int previous = m_basePeriod;
    m_basePeriod = m_periods.Gcd();
    OnBasePeriodChanged(previous);
}

std::size_t CTimerSerializer::CPeriodTree::Add(int period) {
    std::size_t slot = 0;
    // Freed slots are reused first, so the tree grows only when more periods are held at once than
    // ever before.
    if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
    } else {
        slot = m_used++;
        if (slot >= m_leaves) {
            // Twice the leaves, the periods kept: the tree is built again once per doubling.
            std::vector<int> periods(m_nodes.begin() + static_cast<std::ptrdiff_t>(m_leaves),
                                     m_nodes.end());
            m_leaves = std::max<std::size_t>(m_leaves * 2, 16);
            m_nodes.assign(2 * m_leaves, 0);
            std::copy(periods.begin(), periods.end(),
                      m_nodes.begin() + static_cast<std::ptrdiff_t>(m_leaves));
            // Runs from the last inner node down to the root, so both children are final before
            // their parent is computed.
            for (std::size_t node = m_leaves - 1; node > 0; --node)
                m_nodes[node] = std::gcd(m_nodes[2 * node], m_nodes[2 * node + 1]);
        }
    }
    Set(slot, period);
    return slot;
}

void CTimerSerializer::CPeriodTree::Remove(std::size_t slot) {
    // Zero is neutral, as gcd(0, x) is x, so an empty slot does not affect the root.
    Set(slot, 0);
    m_free.push_back(slot);
}

void CTimerSerializer::CPeriodTree::Set(std::size_t slot, int period) {
    std::size_t node = m_leaves + slot;
    m_nodes[node] = period;
    // Halving the index gives the parent: with 16 leaves, slot 3 is node 19, and the path upward
    // is 9, 4, 2, 1.
    for (node /= 2; node > 0; node /= 2)
        m_nodes[node] = std::gcd(m_nodes[2 * node], m_nodes[2 * node + 1]);
}

void CTimerSerializer::OnBasePeriodChanged(int previous) {
    // While disabled, only the stored base period changes; the next enabling registers with it.
    if (m_basePeriod != previous && m_enabled) {
        SetEnabled(false);
        SetEnabled(true);
    }
}

void CTimerSerializer::SetEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (m_provider) {
        if (enabled && m_basePeriod != -1)
            m_provider->AddTimer(m_basePeriod, this);
        else
            m_provider->RemoveTimer(this, false);
    }
    m_enabledChanged.Notify();
}

void CTimerSerializer::SetTimerProvider(ITimerProvider* provider) {
    const bool enabled = m_enabled;
    // Disabling comes before the pointer changes, so the removal reaches the old provider and the
    // later AddTimer the new one.
    SetEnabled(false);
    m_provider = provider;
    SetEnabled(enabled);
}

void CTimerSerializer::ResetCounters() {
    for (CEntry& entry : m_entries)
        entry.counter = 0;
}

} // namespace Tovik::System
