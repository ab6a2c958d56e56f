/*
 * Gives the formula builders read access to the parser runtime's tree nodes through a thin pointer
 * wrapper, and maps type codes to token names. The calls go through the function pointers that
 * each runtime node carries, and a null node is answered with neutral values instead of being
 * dereferenced. The compile-time checks tie the hand-written codes to the generated ones, on which
 * both the name lookup and the builders' dispatch rest.
 */
#include "math/formula/FormulaNode.h"

#include "FormulaParser.h"

// The generated parser's own token-name table, the one it installs for its error reports.
extern "C" pANTLR3_UINT8 FormulaParserTokenNames[];

namespace Tovik::Math {
namespace {

// Codes run from 0 to 33, hence 34 names; the last assertion below ties this number to the highest
// code.
constexpr int kTokenNameCount = 34;

// The codes of our header must be the ones the generated recognizers use.
static_assert(static_cast<ANTLR3_UINT32>(FormulaToken::kEndOfInput) == ANTLR3_TOKEN_EOF);
static_assert(FormulaToken::kParam == PARAM && FormulaToken::kNegate == NEGATE);
static_assert(FormulaToken::kString == STRING);
static_assert(FormulaToken::kOr == OR && FormulaToken::kAnd == AND);
static_assert(FormulaToken::kEquals == EQUALS && FormulaToken::kNotEquals == NOTEQUALS);
static_assert(FormulaToken::kLth == LTH && FormulaToken::kLtEq == LTEQ);
static_assert(FormulaToken::kGt == GT && FormulaToken::kGtEq == GTEQ);
static_assert(FormulaToken::kPlus == PLUS && FormulaToken::kMinus == MINUS);
static_assert(FormulaToken::kMult == MULT && FormulaToken::kDiv == DIV);
static_assert(FormulaToken::kMod == MOD && FormulaToken::kPow == POW);
static_assert(FormulaToken::kNot == NOT);
static_assert(FormulaToken::kInteger == INTEGER && FormulaToken::kFloat == FLOAT);
static_assert(FormulaToken::kDateTime == DATETIME && FormulaToken::kBoolean == BOOLEAN);
static_assert(FormulaToken::kIdent == IDENT);
static_assert(FormulaToken::kEscapeSequence == EscapeSequence);
static_assert(FormulaToken::kUnicodeEscape == UnicodeEscape);
static_assert(FormulaToken::kHexDigit == HexDigit && FormulaToken::kWhiteSpace == WS);
// Literals without a name in the grammar get generated names that contain their code, so T__31 is
// 31.
static_assert(FormulaToken::kLeftParen == T__31 && FormulaToken::kRightParen == T__32);
static_assert(FormulaToken::kComma == T__33 && kTokenNameCount == T__33 + 1);

} // namespace

const char* GetFormulaTokenName(int type) {
    // The table is declared without a size, so this check alone keeps the index inside it: 33
    // yields the comma's name, while 34 and the end-of-input code -1 yield null.
    if (type < 0 || type >= kTokenNameCount) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(FormulaParserTokenNames[type]);
}

int CFormulaNode::GetType() const {
    // The runtime's methods are C function pointers and need the node passed again as their first
    // argument.
    return m_tree == nullptr ? 0 : static_cast<int>(m_tree->getType(m_tree));
}

const char* CFormulaNode::GetText() const {
    if (m_tree == nullptr) {
        return "";
    }
    // CFormulaParse gives every node of its trees its text there.
    if (m_tree->u != nullptr) {
        return static_cast<const char*>(m_tree->u);
    }
    // For a node that carries no such text the runtime is asked instead, and a missing string
    // becomes "" so that callers can compare without a null check.
    pANTLR3_STRING text = m_tree->getText(m_tree);
    if (text == nullptr || text->chars == nullptr) {
        return "";
    }
    return reinterpret_cast<const char*>(text->chars);
}

int CFormulaNode::GetChildCount() const {
    return m_tree == nullptr ? 0 : static_cast<int>(m_tree->getChildCount(m_tree));
}

CFormulaNode CFormulaNode::GetChild(int index) const {
    // Tested while still signed, since -1 would turn into a huge unsigned index in the cast below.
    // A null node has no children, so every index is refused before m_tree is used.
    if (index < 0 || index >= GetChildCount()) {
        return CFormulaNode();
    }
    return CFormulaNode(static_cast<pANTLR3_BASE_TREE>(
        m_tree->getChild(m_tree, static_cast<ANTLR3_UINT32>(index))));
}

} // namespace Tovik::Math
