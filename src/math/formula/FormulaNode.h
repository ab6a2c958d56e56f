#pragma once

// The tree of a parsed formula as the formula builders see it: nodes with a type code, a text and
// ordered children. The nodes themselves are the ANTLR3 runtime's; this header keeps the runtime's
// headers out of its includers.

struct ANTLR3_BASE_TREE_struct;

namespace Tovik::Math {

// Type codes of formula tokens and tree nodes. The builders switch on them and the grammar pins
// them, so they never change. The names in comments are the grammar's token names, which the
// token-name table (GetFormulaTokenName) reports.
namespace FormulaToken {
enum Type : int {
    kEndOfInput = -1,
    kParam = 4,           // PARAM: made by the parser for a name reference, text "PARAM"
    kNegate = 5,          // NEGATE: made by the parser for a unary minus, text "NEGATE"
    kString = 6,          // STRING
    kOr = 7,              // OR: "||" or "or"
    kAnd = 8,             // AND: "&&" or "and"
    kEquals = 9,          // EQUALS: "==" or "="
    kNotEquals = 10,      // NOTEQUALS: "!=" or "<>"
    kLth = 11,            // LTH: "<"
    kLtEq = 12,           // LTEQ: "<="
    kGt = 13,             // GT: ">"
    kGtEq = 14,           // GTEQ: ">="
    kPlus = 15,           // PLUS
    kMinus = 16,          // MINUS
    kMult = 17,           // MULT
    kDiv = 18,            // DIV
    kMod = 19,            // MOD
    kPow = 20,            // POW
    kNot = 21,            // NOT: "!" or "not"
    kInteger = 22,        // INTEGER
    kFloat = 23,          // FLOAT
    kDateTime = 24,       // DATETIME
    kBoolean = 25,        // BOOLEAN: "true" or "false"
    kIdent = 26,          // IDENT: a call when it stands alone, the name under a PARAM
    kEscapeSequence = 27, // EscapeSequence: part of a STRING, never a token of its own
    kUnicodeEscape = 28,  // UnicodeEscape: likewise
    kHexDigit = 29,       // HexDigit: likewise
    kWhiteSpace = 30,     // WS: read on the hidden channel, never seen by the parser
    kLeftParen = 31,      // T__31: "("
    kRightParen = 32,     // T__32: ")"
    kComma = 33,          // T__33: ","
};
} // namespace FormulaToken

// The name that the parser's error reports give a type code: "<invalid>", "<EOR>", "<DOWN>",
// "<UP>" for 0 to 3, the grammar's token names for 4 to 30, then "'('", "')'", "','". Null for a
// code outside 0 to 33. The table is constant data: any thread may call this.
const char* GetFormulaTokenName(int type);

// A borrowed view of one node of a parsed formula's tree. It is valid, like the text it returns,
// only while the CFormulaParse that produced it lives and has neither parsed again nor been
// cleared. A default-made view is the null node: type 0, empty text, no children.
//
// Node kinds (children in order):
//   OR ... POW (binary operators)  two: left operand, right operand
//   NOT, NEGATE                    one: the operand
//   PARAM                          one: an IDENT leaf whose text is the name
//   IDENT (not under PARAM)        a call named by the text; one child per argument, maybe none
//   INTEGER, FLOAT, DATETIME,
//   BOOLEAN, STRING                none
// Texts are the formula's bytes exactly as written (quotes, escapes and '#' included), except
// "PARAM" and "NEGATE" for the two node kinds that the parser makes itself.
//
// Reading a node of a CFormulaParse tree allocates nothing.
class CFormulaNode {
public:
    CFormulaNode() = default;
    explicit CFormulaNode(ANTLR3_BASE_TREE_struct* tree)
        : m_tree(tree) {}

    bool IsNull() const { return m_tree == nullptr; }

    // One of the FormulaToken codes.
    int GetType() const;

    // Never null.
    const char* GetText() const;

    int GetChildCount() const;

    // The null node when the index is outside 0 to GetChildCount() - 1.
    CFormulaNode GetChild(int index) const;

private:
    ANTLR3_BASE_TREE_struct* m_tree = nullptr;
};

} // namespace Tovik::Math
