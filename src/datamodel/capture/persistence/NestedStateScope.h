#pragma once

namespace Tovik::AppEngine {

// While one lives, the model states that this thread captures lie deeper in their document than
// a state of its own, by the levels of that many groups (a persistent sub-skin's state inside its
// parent's): their groups nest that much less deep than DataModel::kMaxGroupNesting, so that the
// document holds them whole. Scopes add up.
class CNestedStateScope {
public:
    explicit CNestedStateScope(int groupLevels);
    ~CNestedStateScope();
    CNestedStateScope(const CNestedStateScope&) = delete;
    CNestedStateScope& operator=(const CNestedStateScope&) = delete;

    // The group levels that the open scopes of this thread take.
    static int GetTaken();

private:
    int m_levels;
};

} // namespace Tovik::AppEngine
