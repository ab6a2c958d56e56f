#pragma once

#include <memory>

namespace Tovik::AppEngine {

// The script bounds that a skin shares with all its sub-skins and collection items (one heap
// budget and one count of script threads), as they share one pixel budget and one window budget.
// What it holds is the script engine's; the first engine of the skin makes it, and the engines of
// the sub-skins find it in the slot that the skin hands down. The skin's thread only.
class ISharedScriptBudget {
public:
    virtual ~ISharedScriptBudget() = default;
};

using SharedScriptBudgetSlot = std::shared_ptr<std::shared_ptr<ISharedScriptBudget>>;

} // namespace Tovik::AppEngine
