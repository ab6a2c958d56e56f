#pragma once

#include "math/formula/FormulaNode.h"

#include <memory>

namespace Tovik::Core {
class IMessageLog;
}

namespace Tovik::Math {

// Parses one formula text with the generated FormulaLexer and FormulaParser. The tree's nodes and
// texts belong to the recognizers, so they stay valid until the object is destroyed, cleared or
// parses again. A builder parses, walks GetRoot() and then lets the object go.
//
// Making the recognizers costs far more than parsing a small formula, so they are kept and
// rewound for the next text, and when an object lets them go they wait for the next object on the
// same thread. No two live objects ever share them.
//
// Bad text:
// - A syntax error makes Parse fail. The runtime reports it on the standard error stream; the
//   caller says what failed in its own words.
// - Text that the lexer cannot read is dropped and the parse goes on without it ("1 + @2" parses
//   as 1 + 2). Each dropped run becomes a warning in the log given to Parse, naming the formula,
//   the dropped text and its byte position; without a log the runtime reports it on the standard
//   error stream instead. Only the parser's errors decide the outcome.
// - Parentheses and call argument lists nest at most kMaxNestingDepth deep; a deeper text fails
//   at once instead of overflowing the stack.
//
// One thread at a time per object. Allocates: not for the audio thread.
class CFormulaParse {
public:
    // A formula nested this deep takes some 350 KB of stack when optimised, about 1 MB under
    // AddressSanitizer.
    static constexpr int kMaxNestingDepth = 256;

    CFormulaParse();
    ~CFormulaParse();

    CFormulaParse(const CFormulaParse&) = delete;
    CFormulaParse& operator=(const CFormulaParse&) = delete;

    // Parses a zero-terminated text read byte by byte (no decoding). True when the parser counted
    // no error; the tree is then available from GetRoot. A null text fails at once. The text is
    // copied, and the log (null allowed) is used during this call only.
    bool Parse(const char* text, Core::IMessageLog* log = nullptr);

    // The root of the last successful parse, or the null node.
    CFormulaNode GetRoot() const;

    // Lets the tree go, and with it the recognizers (kept for the thread's next parse when they
    // parsed cleanly, freed otherwise).
    void Clear();

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

} // namespace Tovik::Math
