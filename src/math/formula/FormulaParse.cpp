#include "math/formula/FormulaParse.h"

#include "core/log/MessageLog.h"

#include "FormulaLexer.h"
#include "FormulaParser.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace Tovik::Math {

static_assert(CFormulaParse::kMaxNestingDepth == FORMULA_MAX_NESTING_DEPTH);

namespace {

constexpr int kWarningType = 1;
constexpr unsigned kWarningLevel = 0;

// Quoted texts in warnings are cut here: a warning names the formula, it does not repeat a huge
// one.
constexpr std::size_t kMaxQuotedLength = 100;

// Appends text in double quotes, control characters escaped so that one warning stays one line.
void AppendQuoted(std::string& out, const char* text, std::size_t length) {
    out += '"';
    const std::size_t shown = length > kMaxQuotedLength ? kMaxQuotedLength : length;
    for (std::size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (shown < length) {
        out += "...";
    }
    out += '"';
}

// Stands in for the runtime's lexer error display while a log takes the reports.
void DisplayNoLexerError(pANTLR3_BASE_RECOGNIZER, pANTLR3_UINT8*) {}

} // namespace

struct CFormulaParse::SState {
    pANTLR3_INPUT_STREAM input = nullptr;
    pFormulaLexer lexer = nullptr;
    pANTLR3_COMMON_TOKEN_STREAM tokens = nullptr;
    pFormulaParser parser = nullptr;
    pANTLR3_BASE_TREE root = nullptr;

    // The input stream reads this copy in place, and node texts are cut from it on request, so the
    // tree never depends on the caller's buffer.
    std::string text;

    // The warning hook, set only while Parse runs with a log.
    Core::IMessageLog* log = nullptr;
    pANTLR3_COMMON_TOKEN (*runtimeNextToken)(pANTLR3_TOKEN_SOURCE) = nullptr;

    void InstallWarningHook(Core::IMessageLog* messageLog);
    void WarnDropped(std::size_t from, std::size_t to) const;
    static pANTLR3_COMMON_TOKEN NextTokenWarningOfDrops(pANTLR3_TOKEN_SOURCE source);
};

// The runtime's lexer recovery drops what it cannot match and carries on inside one call of the
// token source, so wrapping that call shows exactly which bytes went missing: everything between
// where the call began and where the token it returns starts (the lexer skips nothing else;
// blanks come back as hidden tokens).
void CFormulaParse::SState::InstallWarningHook(Core::IMessageLog* messageLog) {
    log = messageLog;
    pANTLR3_BASE_RECOGNIZER recognizer = lexer->pLexer->rec;
    recognizer->state->userp = this;
    recognizer->displayRecognitionError = DisplayNoLexerError;
    pANTLR3_TOKEN_SOURCE source = TOKENSOURCE(lexer);
    runtimeNextToken = source->nextToken;
    source->nextToken = NextTokenWarningOfDrops;
}

pANTLR3_COMMON_TOKEN CFormulaParse::SState::NextTokenWarningOfDrops(pANTLR3_TOKEN_SOURCE source) {
    auto lexer = static_cast<pANTLR3_LEXER>(source->super);
    auto self = static_cast<const SState*>(lexer->rec->state->userp);
    const ANTLR3_UINT32 errorsBefore = lexer->rec->state->errorCount;
    const ANTLR3_MARKER from = lexer->getCharIndex(lexer);
    pANTLR3_COMMON_TOKEN token = self->runtimeNextToken(source);
    if (lexer->rec->state->errorCount != errorsBefore && token != nullptr) {
        // 8-bit input streams index by address.
        const auto base = reinterpret_cast<ANTLR3_MARKER>(lexer->input->data);
        const ANTLR3_MARKER to = token->getStartIndex(token);
        if (from >= base && to >= from) {
            self->WarnDropped(static_cast<std::size_t>(from - base),
                              static_cast<std::size_t>(to - base));
        }
    }
    return token;
}

void CFormulaParse::SState::WarnDropped(std::size_t from, std::size_t to) const {
    if (log == nullptr) {
        return;
    }
    if (to > text.size()) {
        to = text.size();
    }
    if (from > to) {
        from = to;
    }
    // Called from the runtime's C code: nothing may be thrown through it.
    try {
        std::string message = "formula ";
        AppendQuoted(message, text.data(), text.size());
        message += ": ignored unreadable text ";
        AppendQuoted(message, text.data() + from, to - from);
        message += " at position " + std::to_string(from);
        log->LogMessage(kWarningType, message.c_str(), kWarningLevel);
    } catch (...) {
    }
}

CFormulaParse::CFormulaParse() = default;

CFormulaParse::~CFormulaParse() {
    Clear();
}

bool CFormulaParse::Parse(const char* text, Core::IMessageLog* log) {
    Clear();
    if (text == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(text);
    if (length > std::numeric_limits<ANTLR3_UINT32>::max()) {
        return false;
    }
    if (!m_state) {
        m_state = std::make_unique<SState>();
    }
    SState& state = *m_state;
    state.text.assign(text, length);

    // The 8-bit stream never writes to its data. Naming the stream by the text makes the
    // runtime's error reports quote the formula.
    auto data = reinterpret_cast<pANTLR3_UINT8>(state.text.data());
    state.input =
        antlr3StringStreamNew(data, ANTLR3_ENC_8BIT, static_cast<ANTLR3_UINT32>(length), data);
    if (state.input != nullptr) {
        state.lexer = FormulaLexerNew(state.input);
    }
    if (state.lexer != nullptr) {
        if (log != nullptr) {
            state.InstallWarningHook(log);
        }
        state.tokens = antlr3CommonTokenStreamSourceNew(ANTLR3_SIZE_HINT, TOKENSOURCE(state.lexer));
    }
    if (state.tokens != nullptr) {
        state.parser = FormulaParserNew(state.tokens);
    }
    if (state.parser == nullptr) {
        Clear();
        return false;
    }

    FormulaParser_expression_return result = state.parser->expression(state.parser);
    state.log = nullptr;
    pANTLR3_BASE_RECOGNIZER recognizer = state.parser->pParser->rec;
    if (recognizer->getNumberOfSyntaxErrors(recognizer) != 0 || result.tree == nullptr) {
        Clear();
        return false;
    }
    state.root = result.tree;
    return true;
}

CFormulaNode CFormulaParse::GetRoot() const {
    return CFormulaNode(m_state ? m_state->root : nullptr);
}

void CFormulaParse::Clear() {
    if (!m_state) {
        return;
    }
    SState& state = *m_state;
    state.root = nullptr;
    state.log = nullptr;
    if (state.parser != nullptr) {
        state.parser->free(state.parser);
        state.parser = nullptr;
    }
    if (state.tokens != nullptr) {
        state.tokens->free(state.tokens);
        state.tokens = nullptr;
    }
    if (state.lexer != nullptr) {
        state.lexer->free(state.lexer);
        state.lexer = nullptr;
    }
    if (state.input != nullptr) {
        state.input->close(state.input);
        state.input = nullptr;
    }
    state.text.clear();
}

} // namespace Tovik::Math
