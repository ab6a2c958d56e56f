#include "math/formula/FormulaParse.h"

#include "core/log/MessageLog.h"

#include "FormulaLexer.h"
#include "FormulaParser.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace Tovik::Math {

static_assert(CFormulaParse::kMaxNestingDepth == FORMULA_MAX_NESTING_DEPTH);

namespace {

constexpr int kWarningType = 1;
constexpr unsigned kWarningLevel = 0;

// Quoted texts in warnings are cut here: a warning names the formula, it does not repeat a huge
// one.
constexpr std::size_t kMaxQuotedLength = 100;

// Strings that the runtime may hold for one chain of recognizers before it is renewed: it frees
// them only with the input stream. A clean parse leaves none behind (node texts are ours), so
// this only guards against what the runtime may make on request.
constexpr ANTLR3_UINT32 kMaxHeldStrings = 1024;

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

// The nodes that the parser makes itself rather than reading them: PARAM and NEGATE.
bool IsParserMade(pANTLR3_BASE_TREE node) {
    const ANTLR3_UINT32 type = node->getType(node);
    return type == PARAM || type == NEGATE;
}

// Stands in for the runtime's lexer error display while a log takes the reports.
void DisplayNoLexerError(pANTLR3_BASE_RECOGNIZER, pANTLR3_UINT8*) {}

} // namespace

// The recognizers of one parse chain (input stream, lexer, token stream, parser) over one text
// buffer, and the tree of the last parse.
//
// Making the chain costs far more than parsing a small formula: the runtime's token factories
// start with a cleared pool of a thousand tokens, its node factory with a pool of a thousand
// nodes, and the fresh memory has to be paged in on every parse. So a chain is
// made once and rewound with the runtime's own reset operations for each text, the nodes of a
// finished tree go back to the runtime's node factory for reuse, and when its CFormulaParse lets
// the chain go it waits for the next one on the same thread. A chain that met an error is freed
// rather than rewound (its recovery state is not worth trusting), and so is one whose pools have
// grown, so that a huge formula does not leave its memory behind.
struct CFormulaParse::SState {
    SState() = default;
    ~SState() { FreeRecognizers(); }
    SState(const SState&) = delete;
    SState& operator=(const SState&) = delete;

    // The chain over text: rewound when there is one, made otherwise. False when the runtime
    // cannot make it.
    bool PrepareRecognizers(Core::IMessageLog* messageLog);
    // Takes the tree of a successful parse: lists its nodes and gives each its text. False when
    // memory runs out.
    bool AdoptTree(pANTLR3_BASE_TREE tree);
    // Lets the tree go. Afterwards the chain, if there is one, may parse again.
    void ReleaseTree();
    // Frees the parser, the token stream, the lexer and the input stream, in that order.
    void FreeRecognizers();

    void WarnDropped(std::size_t from, std::size_t to) const;
    static pANTLR3_COMMON_TOKEN NextTokenWarningOfDrops(pANTLR3_TOKEN_SOURCE source);

    // The chain that the last CFormulaParse on this thread let go, if any, or a new state.
    static std::unique_ptr<SState> Take();
    // Keeps a chain that may parse again for the thread's next CFormulaParse, or frees it.
    static void Keep(std::unique_ptr<SState> state);

    pANTLR3_INPUT_STREAM input = nullptr;
    pFormulaLexer lexer = nullptr;
    pANTLR3_COMMON_TOKEN_STREAM tokens = nullptr;
    pFormulaParser parser = nullptr;
    pANTLR3_BASE_TREE root = nullptr;

    // The input stream reads this copy in place, so the tree never depends on the caller's
    // buffer.
    std::string text;

    // Every node of the tree, and their texts, each ended by a zero. A node's user pointer holds
    // its text (see CFormulaNode::GetText): the runtime would make a new string for every read,
    // and keep them all until the chain goes.
    std::vector<pANTLR3_BASE_TREE> nodes;
    std::vector<char> nodeTexts;

    // The warning hook: the log is set only while Parse runs with one.
    Core::IMessageLog* log = nullptr;
    pANTLR3_COMMON_TOKEN (*runtimeNextToken)(pANTLR3_TOKEN_SOURCE) = nullptr;
    void (*runtimeDisplayLexerError)(pANTLR3_BASE_RECOGNIZER, pANTLR3_UINT8*) = nullptr;

private:
    struct SKept {
        std::unique_ptr<SState> state;
        ~SKept();
    };
    static thread_local SKept kept;
    static thread_local bool keptGone;

    bool MakeRecognizers();
    void RewindRecognizers();
    bool CanServeAgain() const;
    bool FindNodeText(pANTLR3_BASE_TREE node, std::size_t& offset, std::size_t& length) const;
};

// A CFormulaParse that outlives the thread's kept chain (one destroyed after the thread's own
// objects, at exit) frees its chain instead of keeping it: the flag has no destructor and stays
// readable until the thread is gone.
thread_local bool CFormulaParse::SState::keptGone = false;
thread_local CFormulaParse::SState::SKept CFormulaParse::SState::kept;

CFormulaParse::SState::SKept::~SKept() {
    keptGone = true;
}

std::unique_ptr<CFormulaParse::SState> CFormulaParse::SState::Take() {
    if (!keptGone && kept.state) {
        return std::move(kept.state);
    }
    return std::make_unique<SState>();
}

void CFormulaParse::SState::Keep(std::unique_ptr<SState> state) {
    if (state->parser != nullptr && !keptGone && !kept.state) {
        kept.state = std::move(state);
    }
}

bool CFormulaParse::SState::PrepareRecognizers(Core::IMessageLog* messageLog) {
    ReleaseTree();
    if (parser != nullptr) {
        RewindRecognizers();
    } else if (!MakeRecognizers()) {
        FreeRecognizers();
        return false;
    }
    // The runtime's lexer recovery drops what it cannot match and carries on inside one call of
    // the token source, so the hook around that call sees exactly which bytes went missing.
    // Without a log, the runtime's own display reports them.
    log = messageLog;
    lexer->pLexer->rec->displayRecognitionError =
        messageLog != nullptr ? DisplayNoLexerError : runtimeDisplayLexerError;
    return true;
}

bool CFormulaParse::SState::MakeRecognizers() {
    // The 8-bit stream never writes to its data. Naming the stream by the text makes the
    // runtime's error reports quote the formula.
    auto data = reinterpret_cast<pANTLR3_UINT8>(text.data());
    input =
        antlr3StringStreamNew(data, ANTLR3_ENC_8BIT, static_cast<ANTLR3_UINT32>(text.size()), data);
    if (input == nullptr) {
        return false;
    }
    lexer = FormulaLexerNew(input);
    if (lexer == nullptr) {
        return false;
    }
    pANTLR3_BASE_RECOGNIZER recognizer = lexer->pLexer->rec;
    recognizer->state->userp = this;
    runtimeDisplayLexerError = recognizer->displayRecognitionError;
    pANTLR3_TOKEN_SOURCE source = TOKENSOURCE(lexer);
    runtimeNextToken = source->nextToken;
    source->nextToken = NextTokenWarningOfDrops;

    tokens = antlr3CommonTokenStreamSourceNew(ANTLR3_SIZE_HINT, source);
    if (tokens == nullptr) {
        return false;
    }
    parser = FormulaParserNew(tokens);
    return parser != nullptr;
}

// The text may have moved: the stream is pointed at it again. Every token of the last parse is
// dead by now, so the token factories start over.
void CFormulaParse::SState::RewindRecognizers() {
    auto data = reinterpret_cast<pANTLR3_UINT8>(text.data());
    input->reuse(input, data, static_cast<ANTLR3_UINT32>(text.size()), data);
    lexer->reset(lexer);
    tokens->reset(tokens);
    parser->reset(parser);
    parser->adaptor->tokenFactory->reset(parser->adaptor->tokenFactory);
    parser->nestingDepth = 0;
    parser->tooDeep = ANTLR3_FALSE;
}

void CFormulaParse::SState::FreeRecognizers() {
    root = nullptr;
    nodes.clear();
    log = nullptr;
    if (parser != nullptr) {
        parser->free(parser);
        parser = nullptr;
    }
    if (tokens != nullptr) {
        tokens->free(tokens);
        tokens = nullptr;
    }
    if (lexer != nullptr) {
        lexer->free(lexer);
        lexer = nullptr;
    }
    if (input != nullptr) {
        input->close(input);
        input = nullptr;
    }
}

// Where a node's text lies in the formula: false for nodes that were not read from it.
bool CFormulaParse::SState::FindNodeText(pANTLR3_BASE_TREE node, std::size_t& offset,
                                         std::size_t& length) const {
    pANTLR3_COMMON_TOKEN token = node->getToken(node);
    if (token == nullptr || IsParserMade(node)) {
        return false;
    }
    // 8-bit input streams index by address.
    const auto base = reinterpret_cast<ANTLR3_MARKER>(text.data());
    const ANTLR3_MARKER start = token->getStartIndex(token);
    const ANTLR3_MARKER stop = token->getStopIndex(token);
    if (start < base || stop < start || stop - base >= static_cast<ANTLR3_MARKER>(text.size())) {
        return false;
    }
    offset = static_cast<std::size_t>(start - base);
    length = static_cast<std::size_t>(stop - start + 1);
    return true;
}

bool CFormulaParse::SState::AdoptTree(pANTLR3_BASE_TREE tree) {
    std::size_t offset = 0;
    std::size_t length = 0;
    try {
        nodes.clear();
        nodes.push_back(tree);
        std::size_t textsSize = 0;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            pANTLR3_BASE_TREE node = nodes[i];
            const ANTLR3_UINT32 count = node->getChildCount(node);
            for (ANTLR3_UINT32 child = 0; child < count; ++child) {
                nodes.push_back(static_cast<pANTLR3_BASE_TREE>(node->getChild(node, child)));
            }
            if (FindNodeText(node, offset, length)) {
                textsSize += length + 1;
            }
        }
        nodeTexts.resize(textsSize);
    } catch (...) {
        nodes.clear();
        return false;
    }
    char* out = nodeTexts.data();
    for (pANTLR3_BASE_TREE node : nodes) {
        if (IsParserMade(node)) {
            // Named after their token. The name is constant data, never written through this.
            node->u = const_cast<char*>(GetFormulaTokenName(static_cast<int>(node->getType(node))));
        } else if (FindNodeText(node, offset, length)) {
            std::memcpy(out, text.data() + offset, length);
            out[length] = '\0';
            node->u = out;
            out += length + 1;
        } else {
            // Left to the runtime, which makes the text on request.
            node->u = nullptr;
        }
    }
    root = tree;
    return true;
}

void CFormulaParse::SState::ReleaseTree() {
    if (parser == nullptr || !CanServeAgain()) {
        FreeRecognizers();
        return;
    }
    // The nodes go on the node factory's reuse stack, where the next parse takes its nodes from
    // first, their child lists with them.
    for (pANTLR3_BASE_TREE node : nodes) {
        node->reuse(node);
    }
    nodes.clear();
    root = nullptr;
}

bool CFormulaParse::SState::CanServeAgain() const {
    const pANTLR3_RECOGNIZER_SHARED_STATE lexerState = lexer->pLexer->rec->state;
    const pANTLR3_RECOGNIZER_SHARED_STATE parserState = parser->pParser->rec->state;
    if (lexerState->exception != nullptr || parserState->exception != nullptr ||
        lexerState->errorCount != 0 || parserState->errorCount != 0) {
        return false;
    }
    const auto adaptor = static_cast<pANTLR3_COMMON_TREE_ADAPTOR>(parser->adaptor->super);
    const pANTLR3_ARBORETUM trees = adaptor->arboretum;
    return lexerState->tokFactory != nullptr && lexerState->tokFactory->thisPool == 0 &&
           parser->adaptor->tokenFactory->thisPool == 0 && trees->thisPool == 0 &&
           trees->vFactory->thisPool == 0 && input->strFactory->strings->count < kMaxHeldStrings;
}

pANTLR3_COMMON_TOKEN CFormulaParse::SState::NextTokenWarningOfDrops(pANTLR3_TOKEN_SOURCE source) {
    auto lexer = static_cast<pANTLR3_LEXER>(source->super);
    auto self = static_cast<const SState*>(lexer->rec->state->userp);
    const ANTLR3_UINT32 errorsBefore = lexer->rec->state->errorCount;
    const ANTLR3_MARKER from = lexer->getCharIndex(lexer);
    pANTLR3_COMMON_TOKEN token = self->runtimeNextToken(source);
    // Everything between where the call began and where the token it returns starts was
    // dropped: the lexer skips nothing else (blanks come back as hidden tokens).
    if (self->log != nullptr && lexer->rec->state->errorCount != errorsBefore && token != nullptr) {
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
    if (m_state) {
        m_state->ReleaseTree();
    }
    if (text == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(text);
    if (length > std::numeric_limits<ANTLR3_UINT32>::max()) {
        return false;
    }
    if (!m_state) {
        m_state = SState::Take();
    }
    SState& state = *m_state;
    state.text.assign(text, length);
    if (!state.PrepareRecognizers(log)) {
        return false;
    }

    FormulaParser_expression_return result = state.parser->expression(state.parser);
    state.log = nullptr;
    pANTLR3_BASE_RECOGNIZER recognizer = state.parser->pParser->rec;
    if (recognizer->getNumberOfSyntaxErrors(recognizer) != 0 || result.tree == nullptr) {
        state.FreeRecognizers();
        return false;
    }
    if (!state.AdoptTree(result.tree)) {
        state.FreeRecognizers();
        return false;
    }
    return true;
}

CFormulaNode CFormulaParse::GetRoot() const {
    return CFormulaNode(m_state ? m_state->root : nullptr);
}

void CFormulaParse::Clear() {
    if (!m_state) {
        return;
    }
    m_state->ReleaseTree();
    SState::Keep(std::move(m_state));
}

} // namespace Tovik::Math
