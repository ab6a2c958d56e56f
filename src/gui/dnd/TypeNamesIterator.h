#pragma once

#include "core/CharString.h"
#include "core/text/ConstValueIterator.h"

#include <vector>

namespace Tovik::GUI {

// A walk over a copy of type names (a set of them or the keys of a map), so that the caller may
// keep it while the owner changes.
class CTypeNamesIterator : public Containers::IConstValueIterator<const char*> {
public:
    template <class Names>
    explicit CTypeNamesIterator(const Names& names) {
        for (const auto& name : names) {
            if constexpr (requires { name.first; })
                m_names.push_back(name.first);
            else
                m_names.push_back(name);
        }
    }
    bool IsEnd() const override { return m_index >= m_names.size(); }
    void GoToEnd() override { m_index = m_names.size(); }
    void First() override { m_index = 0; }
    void Next() override {
        if (m_index < m_names.size())
            ++m_index;
    }
    const char* GetValue() const override {
        return IsEnd() ? nullptr : (const char*)m_names[m_index];
    }

private:
    std::vector<Core::CCharString> m_names;
    size_t m_index = 0;
};

} // namespace Tovik::GUI
