#pragma once

namespace Tovik::GUI {
class IKeyEvent;
} // namespace Tovik::GUI

// Small vocabularies of the skin language: system cursor names, blend mode names and key names.
// Pure mappings; any thread.
namespace Tovik::AppEngine {

// The kind of the standard cursor named after "system::" (0 "normal" ... 13 "open_hand"), or -1
// for a name that is none of them. Names compare exactly.
int GetStandardCursorKind(const char* name);

// The compositing operator (cairo's numbering) of a "blend_mode" text; 2 ("src_over") for any
// text that names none.
int GetBlendModeFromName(const char* name);

// The name of a key code (1 "Enter" ... 37 "F20"); "" for any other code, the typed character
// (0) included.
const char* GetKeyCodeName(int code);

// The name a key event is filtered and shown by: the whole UTF-8 text of a typed character (so a
// character beyond ASCII has a name of its own), the fixed name of a named key, "" for any other
// key. Valid as long as the event.
const char* GetKeyName(const GUI::IKeyEvent& event);

// The value texts of a published key code (0 "character" ... 38 "unknown").
extern const char* const kKeyCodeValueTexts;

} // namespace Tovik::AppEngine
