/*
 * Gives scripts the namespace utf8: a value type that walks a text one code point at a time, and
 * global functions that check, repair and measure a text. A script call arrives either at a plain
 * function taking the object first, or at a generic wrapper that unpacks the arguments and calls
 * that same plain function. Calls that copy or build a whole text ask MayTakeScriptBytes before
 * they allocate. The iterator moves by way of DecodeUtf8At, which turns the UTF-8 library's
 * exceptions into step results, and it keeps its state in its own text copy, byte position and
 * flag. The script type string must be registered first, because the declarations name it.
 */
#include "scripting/api/ScriptUtf8.h"

#include "scripting/engine/ASEngine.h"
#include "scripting/engine/ContainedCall.h"
#include "scripting/engine/WeighedRequest.h"

#include <angelscript.h>
#include <utf8.h>

#include <cstdint>
#include <iterator>
#include <new>
#include <string>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

namespace {

// kRanOut covers both an empty range and a sequence cut off by the end of the range; kInvalid
// means the bytes are there but form no valid code point. Previous treats the two differently.
enum class EUtf8Step { kDone, kRanOut, kInvalid };

// Decodes the sequence that starts at pos and must end by end, without moving; the code point
// goes into *codePoint as UTF-8 when asked for, its length in bytes into length.
EUtf8Step DecodeUtf8At(const std::string& text, std::size_t pos, std::size_t end,
                       std::string* codePoint, std::size_t& length) {
    if (pos >= end)
        return EUtf8Step::kRanOut;
    const auto start = text.begin() + static_cast<std::ptrdiff_t>(pos);
    auto it = start;
    try {
        // The library advances the local iterator only, so the distance from start is the length
        // of the sequence. On failure length is left as it was; callers read it only after kDone.
        const std::uint32_t value = utf8::next(it, text.begin() + static_cast<std::ptrdiff_t>(end));
        length = static_cast<std::size_t>(it - start);
        if (codePoint) {
            codePoint->clear();
            utf8::append(value, std::back_inserter(*codePoint));
        }
        return EUtf8Step::kDone;
    } catch (const utf8::not_enough_room&) {
        // Caught ahead of utf8::exception, its base class: in the other order a cut-off sequence
        // would be reported as invalid.
        return EUtf8Step::kRanOut;
    } catch (const utf8::exception&) {
        return EUtf8Step::kInvalid;
    }
}

// Trail bytes have the bit pattern 10xxxxxx. In "é" (C3 A9), A9 & C0 gives 80 and so is a trail
// byte, while C3 & C0 gives C0 and so is not.
bool IsUtf8Trail(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The object behind the script value type utf8::iterator: a copy of the text, the byte position
// of the current code point, and whether it stands before the first one (as a new iterator does).
class CUtf8Iterator {
public:
    CUtf8Iterator() = default;
    explicit CUtf8Iterator(const std::string& text)
        : m_text(text) {}
    // Previous can set the flag without moving the position, so a copy of an iterator that stands
    // before the start takes byte 0 instead of the position the original kept.
    CUtf8Iterator(const CUtf8Iterator& other)
        : m_text(other.m_text)
        , m_position(other.m_beforeStart ? 0 : other.m_position)
        , m_beforeStart(other.m_beforeStart) {}
    CUtf8Iterator& operator=(const CUtf8Iterator&) = delete;

    // Clears the flag itself, because Next(0) only reads at the current position and answers an
    // empty string while the flag is set.
    std::string First() {
        m_position = 0;
        m_beforeStart = false;
        return Next(0);
    }

    // Starts one past the final byte, so that a single step back finds the final code point. With
    // an empty text that step meets position 0 and leaves the iterator before the start.
    std::string Last() {
        m_position = m_text.size();
        return Previous(1);
    }

    // Skips inc code points, then reads the one it has landed on without moving past it. With
    // "aé", a new iterator gives "a" at byte 0, then "é" at byte 1, then an empty string at byte
    // 3, the end. A huge inc costs no more than the text's length, since the first failed decode
    // ends the loop.
    std::string Next(asUINT inc) {
        if (inc != 0) {
            // The first step from before the start lands on the first code point.
            if (m_beforeStart)
                --inc;
            m_beforeStart = false;
            for (; inc > 0; --inc) {
                std::size_t length = 0;
                // A failed decode returns with the steps already made kept: the position stays at
                // the end or at the bad sequence, and further calls of Next stop there again.
                if (DecodeUtf8At(m_text, m_position, m_text.size(), nullptr, length) !=
                    EUtf8Step::kDone)
                    return {};
                m_position += length;
            }
        }
        if (m_beforeStart)
            return {};
        std::string codePoint;
        std::size_t length = 0;
        if (DecodeUtf8At(m_text, m_position, m_text.size(), &codePoint, length) != EUtf8Step::kDone)
            return {};
        return codePoint;
    }

    // Steps back by searching for the lead byte of the sequence before the position. In "aé" from
    // byte 3, byte 2 is a trail byte and byte 1 is not, so the position becomes 1 and "é" is
    // returned. The flag is cleared only once a code point has been read.
    std::string Previous(asUINT inc) {
        for (; inc > 0; --inc) {
            // Checked before the subtraction below, which would wrap around at 0 as the position
            // is unsigned.
            if (m_position == 0) {
                m_beforeStart = true;
                return {};
            }
            std::size_t lead = m_position - 1;
            while (IsUtf8Trail(m_text[lead])) {
                // Nothing but trail bytes back to the beginning: there is no lead byte to land on,
                // so this counts as stepping off the front.
                if (lead == 0) {
                    m_beforeStart = true;
                    return {};
                }
                --lead;
            }
            std::size_t length = 0;
            // The range ends at the old position, so the sequence may not borrow bytes from the
            // code point the iterator is leaving.
            const EUtf8Step step = DecodeUtf8At(m_text, lead, m_position, nullptr, length);
            if (step == EUtf8Step::kRanOut)
                m_beforeStart = true;
            // The position moves only after a successful decode. An invalid sequence leaves both
            // position and flag unchanged.
            if (step != EUtf8Step::kDone)
                return {};
            m_position = lead;
        }
        std::string codePoint;
        std::size_t length = 0;
        // The loop needs only to find the place; the text of the code point is built once here,
        // for the final position.
        switch (DecodeUtf8At(m_text, m_position, m_text.size(), &codePoint, length)) {
        case EUtf8Step::kRanOut:
            m_beforeStart = true;
            return {};
        case EUtf8Step::kInvalid:
            return {};
        case EUtf8Step::kDone:
            break;
        }
        m_beforeStart = false;
        return codePoint;
    }

    std::size_t TextBytes() const { return m_text.size(); }

    // A byte offset, not a count of code points: in "aéb" the "b" has index 3. The answer is -1
    // before the start and at the end, and so for an empty text in either state.
    int Index() const {
        if (m_beforeStart || m_position >= m_text.size())
            return -1;
        return static_cast<int>(m_position);
    }

private:
    std::string m_text;
    std::size_t m_position = 0;
    bool m_beforeStart = true;
};

// The script's calls: constructors and the destructor take the object first; what they throw
// (a failed allocation) becomes a script exception.
void Utf8IteratorConstruct(CUtf8Iterator* self) {
    Contained("utf8::iterator", 0, [&] {
        new (self) CUtf8Iterator();
        return 0;
    });
}
// An iterator holds a copy of its text: one past what the run may take is refused, and the
// iterator is made empty.
void Utf8IteratorConstructText(CUtf8Iterator* self, const std::string& text) {
    if (!MayTakeScriptBytes(text.size())) {
        // Even a refused text leaves a constructed object in the memory. Building an empty string
        // cannot throw, so this needs no Contained.
        new (self) CUtf8Iterator();
        return;
    }
    Contained("utf8::iterator", 0, [&] {
        new (self) CUtf8Iterator(text);
        return 0;
    });
}
void Utf8IteratorConstructCopy(CUtf8Iterator* self, const CUtf8Iterator& other) {
    // Weighed like a new text, since copying an iterator duplicates the whole string it holds.
    if (!MayTakeScriptBytes(other.TextBytes())) {
        new (self) CUtf8Iterator();
        return;
    }
    Contained("utf8::iterator", 0, [&] {
        new (self) CUtf8Iterator(other);
        return 0;
    });
}
void Utf8IteratorDestruct(CUtf8Iterator* self) {
    self->~CUtf8Iterator();
}

// The member pointer is a template argument, so each script method gets a plain function of its
// own whose address can be registered. The result is one code point, at most four bytes, and is
// therefore not weighed.
template <std::string (CUtf8Iterator::*Step)(asUINT)>
std::string Utf8IteratorStep(CUtf8Iterator& self, asUINT inc) {
    return Contained("utf8::iterator", std::string(), [&] { return (self.*Step)(inc); });
}
template <std::string (CUtf8Iterator::*Jump)()>
std::string Utf8IteratorJump(CUtf8Iterator& self) {
    return Contained("utf8::iterator", std::string(), [&] { return (self.*Jump)(); });
}
int Utf8IteratorIndex(const CUtf8Iterator& self) {
    return self.Index();
}

bool Utf8IsValid(const std::string& text) {
    return utf8::is_valid(text.begin(), text.end());
}

// An output iterator that only counts the bytes written through it.
struct SByteCounter {
    // A pointer rather than a count, because algorithms pass output iterators by value: every copy
    // must add to the same total.
    std::size_t* bytes;
    // Dereferencing returns the counter itself, so "*out++ = byte" ends here and adds one.
    // Assigning one counter to another picks the implicit copy assignment, as a non-template is
    // preferred, and counts nothing.
    template <typename Byte>
    SByteCounter& operator=(Byte) {
        ++*bytes;
        return *this;
    }
    SByteCounter& operator*() { return *this; }
    SByteCounter& operator++() { return *this; }
    SByteCounter operator++(int) { return *this; }
};

// Each invalid byte becomes the three of the replacement character: the size of the text
// repaired is counted first, weighed, and taken at once.
std::string Utf8ReplaceInvalid(const std::string& text) {
    return Contained("utf8::replaceInvalid", std::string(), [&] {
        static const std::uint32_t replacement = 0xFFFD;
        std::size_t bytes = 0;
        // Both passes must use the same text and replacement, or the weighed size would not match
        // what is written. For "a", the byte FF and "b", three bytes in, the count is 1 + 3 + 1 =
        // 5.
        utf8::replace_invalid(text.begin(), text.end(), SByteCounter{&bytes}, replacement);
        if (!MayTakeScriptBytes(bytes))
            return std::string();
        std::string repaired;
        repaired.reserve(bytes);
        utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(repaired), replacement);
        return repaired;
    });
}

// Counts code points, not bytes: "aé" is three bytes and gives 2. Invalid text raises a script
// exception carrying the library's message; with no active context the caller just gets 0.
asUINT Utf8Length(const std::string& text) {
    try {
        return static_cast<asUINT>(utf8::distance(text.begin(), text.end()));
    } catch (const utf8::exception& error) {
        if (asIScriptContext* context = asGetActiveContext()) {
            const std::string message = std::string("utf8::length: ") + error.what();
            context->SetException(message.c_str());
        }
    }
    return 0;
}

// The generic forms call the same operations.
CUtf8Iterator& GenericUtf8Self(asIScriptGeneric* g) {
    return *static_cast<CUtf8Iterator*>(g->GetObject());
}
const std::string& GenericUtf8Text(asIScriptGeneric* g) {
    return *static_cast<const std::string*>(g->GetArgAddress(0));
}
void GenericUtf8ReturnText(asIScriptGeneric* g, std::string text) {
    // The engine makes its own copy of an object returned by value during this call, so the
    // address of the parameter is enough.
    g->SetReturnObject(&text);
}
void GenericUtf8Construct(asIScriptGeneric* g) {
    Utf8IteratorConstruct(&GenericUtf8Self(g));
}
void GenericUtf8ConstructText(asIScriptGeneric* g) {
    Utf8IteratorConstructText(&GenericUtf8Self(g), GenericUtf8Text(g));
}
void GenericUtf8ConstructCopy(asIScriptGeneric* g) {
    Utf8IteratorConstructCopy(&GenericUtf8Self(g),
                              *static_cast<const CUtf8Iterator*>(g->GetArgAddress(0)));
}
void GenericUtf8Destruct(asIScriptGeneric* g) {
    Utf8IteratorDestruct(&GenericUtf8Self(g));
}
template <std::string (CUtf8Iterator::*Jump)()>
void GenericUtf8Jump(asIScriptGeneric* g) {
    GenericUtf8ReturnText(g, Utf8IteratorJump<Jump>(GenericUtf8Self(g)));
}
template <std::string (CUtf8Iterator::*Step)(asUINT)>
void GenericUtf8Step(asIScriptGeneric* g) {
    GenericUtf8ReturnText(g, Utf8IteratorStep<Step>(GenericUtf8Self(g), g->GetArgDWord(0)));
}
void GenericUtf8Index(asIScriptGeneric* g) {
    // The cast keeps the bits, so -1 travels as FFFFFFFF and the script reads it back as the int
    // -1.
    g->SetReturnDWord(static_cast<asDWORD>(Utf8IteratorIndex(GenericUtf8Self(g))));
}
void GenericUtf8IsValid(asIScriptGeneric* g) {
    g->SetReturnByte(Utf8IsValid(GenericUtf8Text(g)));
}
void GenericUtf8ReplaceInvalid(asIScriptGeneric* g) {
    GenericUtf8ReturnText(g, Utf8ReplaceInvalid(GenericUtf8Text(g)));
}
void GenericUtf8Length(asIScriptGeneric* g) {
    g->SetReturnDWord(Utf8Length(GenericUtf8Text(g)));
}

// Registrations go into the namespace "utf8"; the engine's default namespace is restored after.
class CUtf8NamespaceScope {
public:
    explicit CUtf8NamespaceScope(asIScriptEngine& engine)
        : m_engine(engine) {
        const char* current = engine.GetDefaultNamespace();
        // Kept as a string of its own, since the pointer belongs to the engine and may not survive
        // the change of namespace.
        m_saved = current ? current : "";
        engine.SetDefaultNamespace("utf8");
    }
    ~CUtf8NamespaceScope() { m_engine.SetDefaultNamespace(m_saved.c_str()); }
    CUtf8NamespaceScope(const CUtf8NamespaceScope&) = delete;
    CUtf8NamespaceScope& operator=(const CUtf8NamespaceScope&) = delete;

private:
    asIScriptEngine& m_engine;
    std::string m_saved;
};

} // namespace

void RegisterScriptUtf8(asIScriptEngine* engine, const char* libraryOptions) {
    if (!engine)
        return;
    // A null libraryOptions means the options of the linked AngelScript library; a caller can pass
    // its own to choose the calling form.
    const bool generic = UsesGenericCalls(libraryOptions ? libraryOptions : asGetLibraryOptions());
    // Must live until the end of the function: the later calls look up "iterator" in this
    // namespace, and the global functions are placed in it.
    const CUtf8NamespaceScope scope(*engine);
    engine->RegisterObjectType("iterator", sizeof(CUtf8Iterator),
                               asOBJ_VALUE | asOBJ_APP_CLASS_CDAK);
    // Takes both forms of one behaviour and registers one of them under the same declaration, so
    // scripts see the same type either way. A new behaviour needs both. The native convention
    // passes the object first, which is why the functions above begin with self.
    const auto behaviour = [&](asEBehaviours kind, const char* declaration, asGENFUNC_t wrapper,
                               const asSFuncPtr& function) {
        if (generic)
            engine->RegisterObjectBehaviour("iterator", kind, declaration, asFUNCTION(wrapper),
                                            asCALL_GENERIC);
        else
            engine->RegisterObjectBehaviour("iterator", kind, declaration, function,
                                            asCALL_CDECL_OBJFIRST);
    };
    behaviour(asBEHAVE_CONSTRUCT, "void f()", GenericUtf8Construct,
              asFUNCTION(Utf8IteratorConstruct));
    behaviour(asBEHAVE_CONSTRUCT, "void f(const string &in)", GenericUtf8ConstructText,
              asFUNCTION(Utf8IteratorConstructText));
    behaviour(asBEHAVE_CONSTRUCT, "void f(const iterator& in)", GenericUtf8ConstructCopy,
              asFUNCTION(Utf8IteratorConstructCopy));
    behaviour(asBEHAVE_DESTRUCT, "void f()", GenericUtf8Destruct, asFUNCTION(Utf8IteratorDestruct));

    const auto method = [&](const char* declaration, asGENFUNC_t wrapper,
                            const asSFuncPtr& function) {
        if (generic)
            engine->RegisterObjectMethod("iterator", declaration, asFUNCTION(wrapper),
                                         asCALL_GENERIC);
        else
            engine->RegisterObjectMethod("iterator", declaration, function, asCALL_CDECL_OBJFIRST);
    };
    method("string first()", GenericUtf8Jump<&CUtf8Iterator::First>,
           asFUNCTION(Utf8IteratorJump<&CUtf8Iterator::First>));
    method("string last()", GenericUtf8Jump<&CUtf8Iterator::Last>,
           asFUNCTION(Utf8IteratorJump<&CUtf8Iterator::Last>));
    // The default of 1 exists only in the script declaration; the C++ functions receive inc on
    // each call.
    method("string next(uint inc=1)", GenericUtf8Step<&CUtf8Iterator::Next>,
           asFUNCTION(Utf8IteratorStep<&CUtf8Iterator::Next>));
    method("string previous(uint inc=1)", GenericUtf8Step<&CUtf8Iterator::Previous>,
           asFUNCTION(Utf8IteratorStep<&CUtf8Iterator::Previous>));
    method("int index()const", GenericUtf8Index, asFUNCTION(Utf8IteratorIndex));

    // These have no object, so the native form is plain cdecl instead of the object-first
    // convention used for the methods.
    const auto global = [&](const char* declaration, asGENFUNC_t wrapper,
                            const asSFuncPtr& function) {
        if (generic)
            engine->RegisterGlobalFunction(declaration, asFUNCTION(wrapper), asCALL_GENERIC);
        else
            engine->RegisterGlobalFunction(declaration, function, asCALL_CDECL);
    };
    global("bool isValid(const string& in)", GenericUtf8IsValid, asFUNCTION(Utf8IsValid));
    global("string replaceInvalid(const string& in)", GenericUtf8ReplaceInvalid,
           asFUNCTION(Utf8ReplaceInvalid));
    global("uint length(const string& in)", GenericUtf8Length, asFUNCTION(Utf8Length));
}

} // namespace Tovik::AngelScriptEngine
