#pragma once

namespace Tovik::Containers {

// A forward walk over values that its owner hands out (names of an attribute set, files of a
// folder, ...). The caller deletes an iterator that a Create* operation returned. A walk is
//     for (it->First(); !it->IsEnd(); it->Next()) use(it->GetValue());
// An iterator reads its owner, which must outlive it and stay unchanged during the walk. One
// thread at a time.
template <typename T>
class IConstValueIterator {
public:
    virtual bool IsEnd() const = 0;
    virtual void GoToEnd() = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual T GetValue() const = 0;
    virtual ~IConstValueIterator() = default;
};

} // namespace Tovik::Containers
