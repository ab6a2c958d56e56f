#include "gui/AcceleratorTable.h"

namespace Tovik::GUI {

bool CAcceleratorTable::Dispatch(unsigned commandId, Platform::Win::WPARAM, Platform::Win::LPARAM) {
    // Identifiers below the first wrap round to large indices and fall outside the table.
    const unsigned index = commandId - kFirstCommandId;
    if (index >= m_commands.size() || !m_commands[index])
        return false;
    m_commands[index]->Execute();
    return true;
}

CAcceleratorTable* GetAcceleratorTable() {
    static CAcceleratorTable table;
    return &table;
}

} // namespace Tovik::GUI
