#include "core/threads/TimerSerializer.h"

#include "core/CallFrame.h"

#include <algorithm>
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
        entry.counter = static_cast<int>(std::min<long long>(
            static_cast<long long>(entry.counter) + m_basePeriod, entry.period));
        if (entry.counter >= entry.period) {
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
    m_entries.push_back(CEntry{command, 0, period});
    const int previous = m_basePeriod;
    m_basePeriod = previous == -1 ? period : std::gcd(previous, period);
    OnBasePeriodChanged(previous);
}

void CTimerSerializer::RemoveTimer(Tovik::Core::ICommand* command, bool deleteCommand) {
    if (!command)
        return;
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const CEntry& entry) { return entry.command == command; });
    if (it != m_entries.end()) {
        if (m_cursor == it)
            ++m_cursor;
        m_entries.erase(it);
    }
    if (deleteCommand)
        delete command;

    if (m_entries.empty()) {
        if (m_provider)
            m_provider->RemoveTimer(this, false);
        m_basePeriod = -1;
        return;
    }
    const int previous = m_basePeriod;
    int base = 0;
    for (const CEntry& entry : m_entries)
        base = std::gcd(base, entry.period);
    m_basePeriod = base;
    OnBasePeriodChanged(previous);
}

void CTimerSerializer::OnBasePeriodChanged(int previous) {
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
    SetEnabled(false);
    m_provider = provider;
    SetEnabled(enabled);
}

void CTimerSerializer::ResetCounters() {
    for (CEntry& entry : m_entries)
        entry.counter = 0;
}

} // namespace Tovik::System
