#pragma once

#include "core/text/ConstValueIterator.h"

#include <list>
#include <memory>
#include <utility>

namespace Tovik::Containers {

// Chains the values of two iterators into one walk: the first member's values, then the second's.
// Used where one name list is made of two (a metadata set's own names followed by those of the
// factories added to it).
//
// Owns both members (deleted with the multiplexer), and both must be non-null. Reads its members'
// owners like any iterator; one thread at a time.
template <typename T, class I = IConstValueIterator<T>>
class TConstValueIteratorMux : public virtual I {
public:
    TConstValueIteratorMux(I* first, I* second)
        : m_first(first)
        , m_second(second)
        , m_current(first) {}

    TConstValueIteratorMux(const TConstValueIteratorMux&) = delete;
    TConstValueIteratorMux& operator=(const TConstValueIteratorMux&) = delete;

    bool IsEnd() const override { return m_current->IsEnd(); }

    void GoToEnd() override {
        m_first->GoToEnd();
        m_second->GoToEnd();
    }

    void First() override {
        m_current = m_first.get();
        m_current->First();
        if (m_current->IsEnd()) {
            m_current = m_second.get();
            m_current->First();
        }
    }

    void Next() override {
        m_current->Next();
        if (m_current == m_first.get() && m_current->IsEnd()) {
            m_current = m_second.get();
            m_current->First();
        }
    }

    T GetValue() const override { return m_current->GetValue(); }

private:
    std::unique_ptr<I> m_first;
    std::unique_ptr<I> m_second;
    I* m_current;
};

// Chains the values of any number of iterators into one walk, in the order they were added;
// members without values are passed over. A multiplexer stands at its end until First.
//
// Owns its members (deleted with the multiplexer). One thread at a time.
template <typename T, class I = IConstValueIterator<T>>
class TConstValueIteratorStdMux : public virtual I {
public:
    TConstValueIteratorStdMux()
        : m_position(m_members.end()) {}

    TConstValueIteratorStdMux(const TConstValueIteratorStdMux&) = delete;
    TConstValueIteratorStdMux& operator=(const TConstValueIteratorStdMux&) = delete;

    // Takes ownership; a null iterator adds nothing. The walk starts again with First.
    void AddIterator(I* iterator) {
        if (iterator)
            m_members.emplace_back(iterator);
        m_position = m_members.end();
    }

    bool IsEnd() const override { return m_position == m_members.end() || (*m_position)->IsEnd(); }

    void GoToEnd() override {
        for (auto& member : m_members)
            member->GoToEnd();
        m_position = m_members.end();
    }

    void First() override {
        m_position = m_members.begin();
        SettleFrom(true);
    }

    void Next() override {
        if (m_position == m_members.end())
            return;
        (*m_position)->Next();
        SettleFrom(false);
    }

    // Past the end there is no member to ask: a default value (null for names) instead.
    T GetValue() const override {
        return m_position == m_members.end() ? T{} : (*m_position)->GetValue();
    }

private:
    // Moves on from the current position to the first member that has a value (the end of the
    // list when none has), restarting each member it enters. The current member is restarted too
    // when `restartCurrent` is set.
    void SettleFrom(bool restartCurrent) {
        if (m_position != m_members.end() && restartCurrent)
            (*m_position)->First();
        while (m_position != m_members.end() && (*m_position)->IsEnd()) {
            if (++m_position != m_members.end())
                (*m_position)->First();
        }
    }

    std::list<std::unique_ptr<I>> m_members;
    typename std::list<std::unique_ptr<I>>::iterator m_position;
};

} // namespace Tovik::Containers
