/*
 * Keeps a mutex-guarded list of call texts and a separate table of results to answer with. Record
 * feeds the list and then the observer; FailOn fills the table that ResultFor reads. The enabled
 * flag gates only recording, so failures are answered either way.
 */
#include "aax/CallLog.h"

#include <algorithm>

namespace Tovik::Platform::AAXHost {

void CCallLog::Record(std::string call) {
    // Copied under the lock and called after its release: the mutex is not recursive, so an
    // observer that reads the log would otherwise deadlock. A copy already taken still runs after
    // SetObserver replaces it.
    std::function<void(const std::string&)> observer;
    {
        std::lock_guard lock(m_mutex);
        if (!m_enabled)
            return;
        m_entries.push_back(call);
        observer = m_observer;
    }
    if (observer)
        observer(call);
}

void CCallLog::SetObserver(std::function<void(const std::string& call)> observer) {
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

void CCallLog::SetEnabled(bool enabled) {
    std::lock_guard lock(m_mutex);
    m_enabled = enabled;
}

bool CCallLog::IsEnabled() const {
    return m_enabled;
}

std::vector<std::string> CCallLog::Entries() const {
    std::lock_guard lock(m_mutex);
    return m_entries;
}

std::size_t CCallLog::Count(const std::string& operation) const {
    // The parenthesis ends the name, so counting "Add" does not match "AddName(x)".
    const std::string prefix = operation + "(";
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(
        std::count_if(m_entries.begin(), m_entries.end(),
                      [&](const std::string& entry) { return entry.starts_with(prefix); }));
}

bool CCallLog::Contains(const std::string& call) const {
    std::lock_guard lock(m_mutex);
    return std::find(m_entries.begin(), m_entries.end(), call) != m_entries.end();
}

void CCallLog::Clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

void CCallLog::FailOn(const std::string& operation, AAX_Result result) {
    std::lock_guard lock(m_mutex);
    // Success is stored as absence, so the count is zero exactly when no failure is set, which
    // ResultFor's lock-free exit relies on.
    if (result == AAX_SUCCESS) {
        const auto found = m_failures.find(operation);
        if (found != m_failures.end())
            m_failures.erase(found);
    } else
        m_failures[operation] = result;
    m_failureCount = m_failures.size();
}

AAX_Result CCallLog::ResultFor(std::string_view operation) const {
    if (m_failureCount == 0)
        return AAX_SUCCESS;
    std::lock_guard lock(m_mutex);
    const auto found = m_failures.find(operation);
    return found == m_failures.end() ? AAX_SUCCESS : found->second;
}

} // namespace Tovik::Platform::AAXHost
