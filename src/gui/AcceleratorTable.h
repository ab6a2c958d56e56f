#pragma once

#include "core/Command.h"
#include "win/Types.h"

#include <vector>

namespace Tovik::GUI {

// The process-wide keyboard accelerators that windows consult: Ctrl+key or Ctrl+Shift+key
// entries whose command identifiers run from kFirstCommandId upward, one registered command per
// identifier. The skin loader fills it; until then it is empty and refuses every identifier.
// Read on the window threads; the commands are not owned.
class CAcceleratorTable {
public:
    static constexpr unsigned kFirstCommandId = 16200;

    // Runs the command registered for the identifier; false when the identifier lies outside
    // the table or its entry is empty.
    bool Dispatch(unsigned commandId, Platform::Win::WPARAM wParam, Platform::Win::LPARAM lParam);

private:
    std::vector<Core::ICommand*> m_commands;
};

// The process's table; null when there is none.
CAcceleratorTable* GetAcceleratorTable();

} // namespace Tovik::GUI
