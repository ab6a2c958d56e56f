// The control classes: the standard ones exist with the desktop, the two common ones come with
// InitCommonControls(Ex).
#include "win/Controls.h"
#include "win/Errors.h"
#include "win/Styles.h"
#include "win/impl/Classes.h"
#include "win/impl/Text.h"
#include "win/impl/controls/Controls.h"

namespace Tovik::Platform::Win {

namespace {

// With the desktop mutex held (or during its construction): adds a system class once. Atoms
// are taken from the desktop given, which may not be reachable through Desktop() yet.
void AddSystemClass(Impl::CDesktop& desktop, const char* name, WNDPROC proc, UINT style) {
    for (const auto& each : desktop.classes) {
        if (each->system && Impl::EqualsAsciiNoCase(each->name, name))
            return;
    }
    auto record = std::make_shared<Impl::CClassRecord>();
    record->name = name;
    record->proc = proc;
    record->style = style;
    record->system = true;
    desktop.atomNames.emplace_back(name);
    record->atom = static_cast<ATOM>(0xC000 + desktop.atomNames.size() - 1);
    desktop.classes.push_back(std::move(record));
}

void AddCommonClasses() {
    Impl::CDesktop& desktop = Impl::Desktop();
    std::lock_guard lock(desktop.mutex);
    AddSystemClass(desktop, WC_TABCONTROLA, &Impl::TabControlProc, CS_DBLCLKS);
    AddSystemClass(desktop, TOOLTIPS_CLASSA, &Impl::TooltipProc, 0);
}

} // namespace

namespace Impl {

void AddStandardControlClasses(CDesktop& desktop) {
    AddSystemClass(desktop, WC_BUTTONA, &ButtonProc, CS_DBLCLKS);
    AddSystemClass(desktop, WC_EDITA, &EditProc, CS_DBLCLKS);
    AddSystemClass(desktop, WC_COMBOBOXA, &ComboBoxProc, CS_DBLCLKS);
    AddSystemClass(desktop, WC_STATICA, &StaticProc, 0);
}

} // namespace Impl

void InitCommonControls() noexcept {
    AddCommonClasses();
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) noexcept {
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    AddCommonClasses();
    return TRUE;
}

} // namespace Tovik::Platform::Win
