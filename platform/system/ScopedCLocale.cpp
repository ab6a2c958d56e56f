#include "system/ScopedCLocale.h"

#include <clocale>
#include <locale.h>

namespace Tovik::System {
namespace {

locale_t CLocale() noexcept {
    // Built on first use and kept for the whole process: scopes may still be open on other
    // threads while static objects are being destroyed.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return cLocale;
}

} // namespace

CScopedCLocale::CScopedCLocale() noexcept
    : m_previous(nullptr) {
    if (locale_t c = CLocale())
        m_previous = uselocale(c);
}

CScopedCLocale::~CScopedCLocale() {
    if (m_previous)
        uselocale(static_cast<locale_t>(m_previous));
}

} // namespace Tovik::System
