/*
 * Lets scripts read the modifier keys, the mouse buttons and the pointer's screen position, and
 * load and show cursors. RegisterScriptKeyboardMouse stores the registering thread's id in the
 * engine, then binds the small Script functions either natively or, for a library without native
 * calls, through the Generic adapters, which move the arguments and results. ScriptLoadCursor
 * makes a GUI cursor and hands the script a counted CCursorWrapper that owns it; ScriptSetCursor
 * compares the calling thread with the stored id before it shows that cursor.
 */
#include "scripting/api/ScriptKeyboardMouse.h"

#include "graphics/widgets/ResourcesManager.h"
#include "gui/input/Win32Events.h"
#include "gui/windows/Cursor.h"
#include "gui/windows/WindowGeometry.h"
#include "scripting/api/ScriptFiles.h"
#include "scripting/engine/ASEngine.h"
#include "scripting/engine/ContainedCall.h"

#include <angelscript.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

namespace {

// The key of the group's state among the engine's user data: registration, cleanup and
// ScriptSetCursor must all use the same one.
constexpr asPWORD kKeyboardMouseUserData = 0x54564749; // "TVGI"

// What the group keeps per engine: the thread that may change the cursor.
struct SKeyboardMouseState {
    std::thread::id cursorThread;
};

// The engine calls this when it is destroyed, so the state lasts as long as scripts can ask for
// it.
void KeyboardMouseStateCleanup(asIScriptEngine* engine) {
    delete static_cast<SKeyboardMouseState*>(engine->GetUserData(kKeyboardMouseUserData));
}

// The object behind the script type "Cursor". Counted atomically: script threads pass handles
// in messages, and the last one may go on any of them.
class CCursorWrapper {
public:
    // Takes the cursor over: the destructor deletes it. The count starts at one, for the handle
    // that ScriptLoadCursor returns.
    explicit CCursorWrapper(GUI::CCursor* cursor)
        : m_cursor(cursor) {}
    // A copy would delete the same cursor a second time.
    CCursorWrapper(const CCursorWrapper&) = delete;
    CCursorWrapper& operator=(const CCursorWrapper&) = delete;

    void AddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() {
        // fetch_sub returns the count before the subtraction, so 1 means that this was the last
        // reference. The acquire-release order makes what other threads did with the object
        // visible before it is deleted.
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    GUI::CCursor* GetCursor() const { return m_cursor; }

private:
    // Private, so that only Release can end the object.
    ~CCursorWrapper() { delete m_cursor; }

    GUI::CCursor* m_cursor;
    std::atomic<int> m_refCount{1};
};

bool ScriptIsAltKeyDown() {
    return GUI::IsModifierKeyDown(0);
}
bool ScriptIsShiftKeyDown() {
    return GUI::IsModifierKeyDown(1);
}
bool ScriptIsCmdKeyDown() {
    // The Command key does not exist on this platform.
    return GUI::IsModifierKeyDown(2);
}
bool ScriptIsCtrlKeyDown() {
    return GUI::IsModifierKeyDown(3);
}
bool ScriptIsButtonDown(unsigned index) {
    // The range is checked while the index is still unsigned: a script's -1 arrives as 4294967295
    // and answers false instead of becoming a negative button number.
    return index <= 4 && GUI::IsMouseButtonDown(static_cast<int>(index));
}
int ScriptGetXPosition() {
    return GUI::GetMouseScreenPosition().x;
}
int ScriptGetYPosition() {
    return GUI::GetMouseScreenPosition().y;
}

// The "system::" names in the order they are compared, with their standard cursor kinds.
struct SSystemCursorName {
    const char* name;
    int kind;
};
constexpr SSystemCursorName kSystemCursorNames[] = {
    {"system::normal", 0},       {"system::hand", 1},          {"system::cross", 2},
    {"system::size", 5},         {"system::size_h", 6},        {"system::size_v", 7},
    {"system::size_up_left", 8}, {"system::size_up_right", 9}, {"system::wait", 3},
    {"system::no", 10},          {"system::Ibeam", 12},        {"system::working", 11},
    {"system::up", 4},           {"system::open_hand", 13},
};
constexpr const char kSystemCursorPrefix[] = "system::";

CCursorWrapper* ScriptLoadCursor(const std::string& name) {
    return Contained("LoadCursor", static_cast<CCursorWrapper*>(nullptr), [&]() -> CCursorWrapper* {
        GUI::CCursor* cursor = nullptr;
        // With position 0, rfind can match only at the start, so this tests for the prefix. A name
        // without it is taken for a file, which must pass the read check before the loader gets
        // the path.
        if (name.rfind(kSystemCursorPrefix, 0) != 0) {
            if (!IsReadableScriptResourceFile(name))
                return nullptr;
            cursor = GUI::GetResourcesManager().LoadCursor(name.c_str());
        } else {
            // The comparison is exact: "system::Ibeam" is found, "system::ibeam" is not. A
            // prefixed name that is not in the table leaves the cursor null, and the script gets a
            // null handle.
            for (const SSystemCursorName& entry : kSystemCursorNames)
                if (name == entry.name) {
                    cursor = GUI::CCursor::CreateStandard(entry.kind);
                    break;
                }
        }
        if (!cursor)
            return nullptr;
        // Until the wrapper exists nothing else owns the cursor, so a failed allocation has to
        // delete it here before the exception goes on to Contained.
        try {
            return new CCursorWrapper(cursor);
        } catch (...) {
            delete cursor;
            throw;
        }
    });
}

// The handle comes in with a reference of its own that the function gives back.
void ScriptSetCursor(CCursorWrapper* cursor) {
    asIScriptContext* context = asGetActiveContext();
    asIScriptEngine* engine = context ? context->GetEngine() : nullptr;
    // The state is reached through the engine of the running script. With no active context, or an
    // engine without the state, there is no thread to compare with and the cursor is set.
    const auto* state =
        engine
            ? static_cast<const SKeyboardMouseState*>(engine->GetUserData(kKeyboardMouseUserData))
            : nullptr;
    // A state was found only through the context, so the context is not null in this branch. The
    // cursor on screen stays as it was.
    if (state && state->cursorThread != std::this_thread::get_id()) {
        context->SetException("Object used on another thread");
    } else {
        GUI::CCursor* shown = cursor ? cursor->GetCursor() : nullptr;
        GUI::SetMouseCursor(shown ? shown->GetNativeCursor() : nullptr);
    }
    if (cursor)
        cursor->Release();
}

// The target is a template argument because a generic function receives nothing but the
// asIScriptGeneric; each target gets an adapter of its own.
template <auto Function>
void GenericBoolCall(asIScriptGeneric* g) {
    g->SetReturnByte(Function() ? 1 : 0);
}
template <auto Function>
void GenericIntCall(asIScriptGeneric* g) {
    g->SetReturnDWord(static_cast<asDWORD>(Function()));
}
void GenericIsButtonDown(asIScriptGeneric* g) {
    g->SetReturnByte(ScriptIsButtonDown(g->GetArgDWord(0)) ? 1 : 0);
}
void GenericLoadCursor(asIScriptGeneric* g) {
    CCursorWrapper* cursor = ScriptLoadCursor(*static_cast<const std::string*>(g->GetArgObject(0)));
    // The handle takes the new reference.
    *static_cast<CCursorWrapper**>(g->GetAddressOfReturnLocation()) = cursor;
}
void GenericSetCursor(asIScriptGeneric* g) {
    ScriptSetCursor(static_cast<CCursorWrapper*>(g->GetArgAddress(0)));
}
void GenericCursorAddRef(asIScriptGeneric* g) {
    static_cast<CCursorWrapper*>(g->GetObject())->AddRef();
}
void GenericCursorRelease(asIScriptGeneric* g) {
    static_cast<CCursorWrapper*>(g->GetObject())->Release();
}

} // namespace

void RegisterScriptKeyboardMouse(asIScriptEngine* engine, const char* libraryOptions) {
    if (!engine)
        return;
    const bool generic = UsesGenericCalls(libraryOptions ? libraryOptions : asGetLibraryOptions());
    // A state that is already there keeps its thread id. The cleanup callback is set along with
    // the state, which nothing else would delete.
    if (!engine->GetUserData(kKeyboardMouseUserData)) {
        engine->SetUserData(new SKeyboardMouseState{std::this_thread::get_id()},
                            kKeyboardMouseUserData);
        engine->SetEngineUserDataCleanupCallback(KeyboardMouseStateCleanup, kKeyboardMouseUserData);
    }
    // Takes both forms of a function and registers the one that the library can call.
    const auto function = [&](const char* declaration, asGENFUNC_t wrapper,
                              const asSFuncPtr& native) {
        if (generic)
            engine->RegisterGlobalFunction(declaration, asFUNCTION(wrapper), asCALL_GENERIC);
        else
            engine->RegisterGlobalFunction(declaration, native, asCALL_CDECL);
    };

    // Registrations land in the default namespace in force at the time, so the order of the calls
    // from here on matters.
    engine->SetDefaultNamespace("Tv::Keyboard");
    function("bool IsAltKeyDown()", GenericBoolCall<ScriptIsAltKeyDown>,
             asFUNCTION(ScriptIsAltKeyDown));
    function("bool IsShiftKeyDown()", GenericBoolCall<ScriptIsShiftKeyDown>,
             asFUNCTION(ScriptIsShiftKeyDown));
    function("bool IsCmdKeyDown()", GenericBoolCall<ScriptIsCmdKeyDown>,
             asFUNCTION(ScriptIsCmdKeyDown));
    function("bool IsCtrlKeyDown()", GenericBoolCall<ScriptIsCtrlKeyDown>,
             asFUNCTION(ScriptIsCtrlKeyDown));

    engine->SetDefaultNamespace("Tv::Mouse");
    function("bool IsButtonDown(uint index)", GenericIsButtonDown, asFUNCTION(ScriptIsButtonDown));
    function("int GetXPosition()", GenericIntCall<ScriptGetXPosition>,
             asFUNCTION(ScriptGetXPosition));
    function("int GetYPosition()", GenericIntCall<ScriptGetYPosition>,
             asFUNCTION(ScriptGetYPosition));

    // The type has to exist, in this namespace, before the declarations of LoadCursor and
    // SetCursor can name it.
    engine->RegisterObjectType("Cursor", 0, asOBJ_REF);
    if (generic) {
        engine->RegisterObjectBehaviour("Cursor", asBEHAVE_ADDREF, "void f()",
                                        asFUNCTION(GenericCursorAddRef), asCALL_GENERIC);
        engine->RegisterObjectBehaviour("Cursor", asBEHAVE_RELEASE, "void f()",
                                        asFUNCTION(GenericCursorRelease), asCALL_GENERIC);
    } else {
        engine->RegisterObjectBehaviour("Cursor", asBEHAVE_ADDREF, "void f()",
                                        asMETHOD(CCursorWrapper, AddRef), asCALL_THISCALL);
        engine->RegisterObjectBehaviour("Cursor", asBEHAVE_RELEASE, "void f()",
                                        asMETHOD(CCursorWrapper, Release), asCALL_THISCALL);
    }
    function("Cursor@ LoadCursor(string cursor)", GenericLoadCursor, asFUNCTION(ScriptLoadCursor));
    function("void SetCursor(Cursor@ cursor)", GenericSetCursor, asFUNCTION(ScriptSetCursor));

    // Without this, whatever is registered next would land in "Tv::Mouse".
    engine->SetDefaultNamespace("");
}

} // namespace Tovik::AngelScriptEngine
