#pragma once

#include "aax/Types.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Tovik::Platform::AAXHost {

// A text argument as a call's record shows it: null as empty.
inline std::string CallText(const char* text) {
    return text ? text : "";
}

// The record of the calls that reached a recording host object, one text per call in the order
// they came ("AddName(Fenno Wah)"), and the failures a test wants those calls to answer.
// Several host objects may share one log, so that the order across them shows.
//
// Thread-safe (one lock). Recording allocates: a test that counts the audio thread's allocations
// switches recording off for that span (SetEnabled(false)); failures still apply then. A disabled
// log without failures answers queries without taking its lock, so that a host object the plug-in
// queries on the audio thread never blocks it.
class CCallLog {
public:
    void Record(std::string call);
    // Runs after each call recorded, on the recording thread, outside the log's lock (null: none):
    // a test makes something happen at that point of the call, such as another thread's turn.
    void SetObserver(std::function<void(const std::string& call)> observer);
    void SetEnabled(bool enabled);
    bool IsEnabled() const;

    std::vector<std::string> Entries() const;
    // Number of calls whose text starts with the operation's name followed by '('.
    std::size_t Count(const std::string& operation) const;
    bool Contains(const std::string& call) const;
    void Clear();

    // Every later call of the operation answers result (for operations that create an object:
    // null); AAX_SUCCESS takes the failure back.
    void FailOn(const std::string& operation, AAX_Result result);
    // The answer the operation has to give: AAX_SUCCESS unless FailOn said otherwise.
    AAX_Result ResultFor(std::string_view operation) const;

    // A query without arguments: recorded as "operation()" (only while recording, so that a
    // disabled log allocates nothing); on success assign() writes the answer.
    template <class Assign>
    AAX_Result Query(const char* operation, Assign&& assign) {
        if (IsEnabled())
            Record(std::string(operation) + "()");
        const AAX_Result result = ResultFor(operation);
        if (result == AAX_SUCCESS)
            assign();
        return result;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
    std::function<void(const std::string&)> m_observer;
    std::map<std::string, AAX_Result, std::less<>> m_failures;
    std::atomic<bool> m_enabled{true};
    std::atomic<std::size_t> m_failureCount{0};
};

} // namespace Tovik::Platform::AAXHost
