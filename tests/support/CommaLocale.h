#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <locale.h>

namespace Tovik::Testing {

// Switches the calling thread to a locale that writes decimals with a comma (de_DE.UTF-8) for the
// lifetime of the object, so that a test can show that number parsing ignores the host locale.
// Available() is false when the machine lacks such a locale.
class CCommaLocale {
public:
    CCommaLocale() {
        m_locale = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
        if (m_locale)
            m_previous = uselocale(m_locale);
    }
    ~CCommaLocale() {
        if (m_locale) {
            uselocale(m_previous);
            freelocale(m_locale);
        }
    }
    CCommaLocale(const CCommaLocale&) = delete;
    CCommaLocale& operator=(const CCommaLocale&) = delete;

    bool Available() const { return m_locale != static_cast<locale_t>(nullptr); }
    // Whether the thread really reads "1,5" as 1.5 (and so "1.5" as 1).
    static bool ReadsComma() { return std::strtod("1,5", nullptr) == 1.5; }

private:
    locale_t m_locale = static_cast<locale_t>(nullptr);
    locale_t m_previous = static_cast<locale_t>(nullptr);
};

} // namespace Tovik::Testing

#define TOVIK_REQUIRE_COMMA_LOCALE(scope)                                                          \
    if (!(scope).Available())                                                                      \
    GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine"
