#include "core/text/LocaleRecord.h"

#include <cstdint>
#include <locale.h>
#include <memory>
#include <vector>

namespace Tovik::Core {

struct CLocaleRecord {
    locale_t locale = static_cast<locale_t>(nullptr);
    // Records made by NewLocale own their locale object. A thread makes non-owning records for
    // settings that someone else made (a scoped "C" locale, say) so that it can name them as a
    // previous setting; those belong to the thread and die with it.
    bool ownsLocale = true;
};

namespace {

struct CThreadLocaleSlot {
    // The last record this thread switched to, and the locale object it set. The record is never
    // read through this pointer: it may have been freed since.
    CLocaleRecord* current = nullptr;
    locale_t currentLocale = static_cast<locale_t>(nullptr);
    std::vector<std::unique_ptr<CLocaleRecord>> threadRecords;
};

thread_local CThreadLocaleSlot t_slot;

CLocaleRecord* Marker() {
    return reinterpret_cast<CLocaleRecord*>(static_cast<std::intptr_t>(-1));
}

CLocaleRecord* CurrentSetting() {
    const locale_t now = uselocale(static_cast<locale_t>(nullptr));
    if (now == LC_GLOBAL_LOCALE)
        return Marker();
    CThreadLocaleSlot& slot = t_slot;
    if (slot.current && slot.currentLocale == now)
        return slot.current;
    for (const auto& record : slot.threadRecords)
        if (record->locale == now)
            return record.get();
    slot.threadRecords.push_back(std::make_unique<CLocaleRecord>(CLocaleRecord{now, false}));
    return slot.threadRecords.back().get();
}

} // namespace

CLocaleRecord* GlobalLocaleMarker() {
    return Marker();
}

CLocaleRecord* NewLocale(int /*mask*/, const char* name, CLocaleRecord* base) {
    auto record = std::make_unique<CLocaleRecord>();
    if (name)
        record->locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    FreeLocale(base);
    return record.release();
}

CLocaleRecord* UseLocale(CLocaleRecord* record) {
    CLocaleRecord* previous = CurrentSetting();
    if (!record)
        return previous;
    if (record == Marker()) {
        uselocale(LC_GLOBAL_LOCALE);
        t_slot.current = nullptr;
    } else if (record->locale) {
        uselocale(record->locale);
        t_slot.current = record;
        t_slot.currentLocale = record->locale;
    }
    // A record without a locale changes nothing, so it never names the thread's setting.
    return previous;
}

void FreeLocale(CLocaleRecord* record) {
    if (!record || record == Marker() || !record->ownsLocale)
        return;
    if (record->locale) {
        // Freeing a locale object that a thread still uses is undefined.
        if (uselocale(static_cast<locale_t>(nullptr)) == record->locale)
            uselocale(LC_GLOBAL_LOCALE);
        freelocale(record->locale);
    }
    if (t_slot.current == record)
        t_slot.current = nullptr;
    delete record;
}

} // namespace Tovik::Core
