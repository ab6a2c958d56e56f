#pragma once

namespace Tovik::Core {

// Per-thread locale switching for code that must read or write text in a fixed locale whatever
// the host process runs under: typically `previous = UseLocale(record)`, the C library call, then
// `UseLocale(previous)` and `FreeLocale(record)`. Only the calling thread is affected; the
// process-wide locale is never touched. (For the common "C" case, Tovik::System::CScopedCLocale
// does the same in one RAII object.)
//
// A record names one locale for every category. It is owned by whoever called NewLocale and is
// freed with FreeLocale once no thread uses it any more. Records returned by UseLocale as the
// "previous" setting stay valid for as long as the thread that returned them lives.
// The helpers are reentrant and may be called from any thread; they allocate, so not from the
// audio thread.
struct CLocaleRecord;

// The marker that stands for the process-wide locale: UseLocale returns it when the thread had no
// locale of its own, and takes it to switch the thread back to the process-wide locale.
CLocaleRecord* GlobalLocaleMarker();

// A new record naming `name` in every category. The mask does not narrow the categories: callers
// pass 8 around number parsing and 63 for whole documents and rely on all of them being set.
// A null name, or a name the C library does not know, gives a record that leaves the thread's
// settings as they are. A base record other than null or the marker is freed.
CLocaleRecord* NewLocale(int mask, const char* name, CLocaleRecord* base);

// Switches the calling thread to the record and returns its previous setting: the marker when the
// thread followed the process-wide locale, otherwise a record that restores the thread's locale.
// The marker switches back to the process-wide locale; null only asks for the current setting.
CLocaleRecord* UseLocale(CLocaleRecord* record);

// Frees a record from NewLocale. Null, the marker and the records that UseLocale made for a
// thread are ignored. A calling thread that still uses the record goes back to the process-wide
// locale first.
void FreeLocale(CLocaleRecord* record);

} // namespace Tovik::Core
