#pragma once

#include "core/text/ConstValueIterator.h"

#include <string>
#include <vector>

namespace Tovik::DataModel::Testing {

// A names iterator over a fixed list, counting its deletions so tests can see who owns it.
class CNameList : public Containers::IConstValueIterator<const char*> {
public:
    explicit CNameList(std::vector<std::string> names, int* deleted = nullptr)
        : m_names(std::move(names))
        , m_deleted(deleted) {}
    ~CNameList() override {
        if (m_deleted)
            ++*m_deleted;
    }

    bool IsEnd() const override { return m_index >= m_names.size(); }
    void GoToEnd() override { m_index = m_names.size(); }
    void First() override { m_index = 0; }
    void Next() override {
        if (m_index < m_names.size())
            ++m_index;
    }
    const char* GetValue() const override { return IsEnd() ? nullptr : m_names[m_index].c_str(); }

private:
    std::vector<std::string> m_names;
    size_t m_index = 0;
    int* m_deleted;
};

// Every value of a walk from First.
inline std::vector<std::string> Walk(Containers::IConstValueIterator<const char*>& names) {
    std::vector<std::string> values;
    for (names.First(); !names.IsEnd(); names.Next())
        values.emplace_back(names.GetValue());
    return values;
}

} // namespace Tovik::DataModel::Testing
