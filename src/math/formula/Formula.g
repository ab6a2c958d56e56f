// The formula language of skins: numbers, names, calls and operators, parsed into a tree that the
// formula builders turn into function objects.
//
// The token codes are part of the builders' interface, so they are pinned by FormulaTokens.tokens
// (read through tokenVocab) instead of being left to the tool's alphabetical numbering. The three
// punctuation literals are numbered after them (31 to 33) by the tool itself.
//
// The recognizers are generated at build time (see Formula.cmake) and wrapped by CFormulaParse,
// which also installs the lexer's warning hook.

grammar Formula;

options {
    language = C;
    output = AST;
    ASTLabelType = pANTLR3_BASE_TREE;
    tokenVocab = FormulaTokens;
}

tokens {
    PARAM;
    NEGATE;
}

@parser::header {
// Deepest nesting of parentheses and call arguments that a formula may have. Every level costs
// about ten recursive rule calls (roughly 1.4 KB of stack when optimised, 4 KB under
// AddressSanitizer), so the bound keeps a hostile text from overflowing the stack while leaving
// far more room than any hand-written formula needs. CFormulaParse::kMaxNestingDepth mirrors it.
#define FORMULA_MAX_NESTING_DEPTH 256
}

@parser::context {
    // Open parentheses and argument lists around the rule being matched.
    ANTLR3_INT32 nestingDepth;
    // Set when a text nests too deep: the parse is then given up.
    ANTLR3_BOOLEAN tooDeep;
    // The runtime's error recovery, which formulaRecover calls unless the parse is given up.
    void (*runtimeRecover)(pANTLR3_BASE_RECOGNIZER recognizer);
}

@parser::postinclude {
// Guards every '(' that opens a level.
static ANTLR3_BOOLEAN formulaNestingAllowed(pFormulaParser ctx)
{
    if (ctx->nestingDepth < FORMULA_MAX_NESTING_DEPTH)
    {
        return ANTLR3_TRUE;
    }
    ctx->tooDeep = ANTLR3_TRUE;
    return ANTLR3_FALSE;
}

// Once a text nests too deep, recovery leaves the error standing, so every rule on the stack
// takes its error exit at once. Recovering level by level instead would rescan the follow sets
// of the whole stack at each level and then go on parsing the rest of a hostile text.
static void formulaRecover(pANTLR3_BASE_RECOGNIZER recognizer)
{
    pFormulaParser ctx = (pFormulaParser)((pANTLR3_PARSER)recognizer->super)->super;

    if (!ctx->tooDeep)
    {
        ctx->runtimeRecover(recognizer);
    }
}
}

@parser::apifuncs {
    ctx->pParser->super = ctx;
    ctx->runtimeRecover = ctx->pParser->rec->recover;
    ctx->pParser->rec->recover = formulaRecover;
}

expression
    : logicalExpression EOF!
    ;

logicalExpression
    : booleanAndExpression (OR^ booleanAndExpression)*
    ;

booleanAndExpression
    : equalityExpression (AND^ equalityExpression)*
    ;

equalityExpression
    : relationalExpression ((EQUALS | NOTEQUALS)^ relationalExpression)*
    ;

relationalExpression
    : additiveExpression ((LTH | LTEQ | GT | GTEQ)^ additiveExpression)*
    ;

additiveExpression
    : multiplicativeExpression ((PLUS | MINUS)^ multiplicativeExpression)*
    ;

multiplicativeExpression
    : powerExpression ((MULT | DIV | MOD)^ powerExpression)*
    ;

powerExpression
    : unaryExpression (POW^ unaryExpression)*
    ;

// A unary operator takes a primary expression only: it cannot be repeated, and it binds tighter
// than POW (-x^2 is (-x)^2).
unaryExpression
    : NOT^ primaryExpression
    | MINUS primaryExpression -> ^(NEGATE primaryExpression)
    | primaryExpression
    ;

// The depth checks stand in front of the '(' they guard: the tool's C output records a failed
// check without leaving the rule, and the match of '(' that follows then takes the rule's error
// exit before anything recurses.
primaryExpression
    : { formulaNestingAllowed(CTX) }?
      '('! { CTX->nestingDepth++; } logicalExpression { CTX->nestingDepth--; } ')'!
    | value
    ;

// A name followed by '(' is a call; followed by an operator, ')', ',' or the end it is a
// parameter; anything else after it is a syntax error.
value
    : INTEGER
    | FLOAT
    | DATETIME
    | BOOLEAN
    | STRING
    | function
    | parameter
    ;

parameter
    : IDENT -> ^(PARAM IDENT)
    ;

function
    : IDENT { formulaNestingAllowed(CTX) }?
      '(' { CTX->nestingDepth++; } (logicalExpression (',' logicalExpression)*)?
      { CTX->nestingDepth--; } ')'
      -> ^(IDENT logicalExpression*)
    ;

// Escapes stay in the token's text as written; nothing decodes them.
STRING
    : '\'' (EscapeSequence | ' '..'&' | '('..'[' | ']'..'\u00FF')* '\''
    ;

OR : '||' | 'or' ;

AND : '&&' | 'and' ;

EQUALS : '==' | '=' ;

NOTEQUALS : '!=' | '<>' ;

LTH : '<' ;

LTEQ : '<=' ;

GT : '>' ;

GTEQ : '>=' ;

PLUS : '+' ;

MINUS : '-' ;

MULT : '*' ;

DIV : '/' ;

MOD : '%' ;

POW : '^' ;

NOT : '!' | 'not' ;

INTEGER : '0'..'9'+ ;

// No exponent form: 1e3 is the INTEGER 1 followed by the IDENT e3.
FLOAT : '0'..'9'* '.' '0'..'9'+ ;

DATETIME : '#' (~'#')* '#' ;

// The words above (or, and, not, true, false) win over IDENT only when no identifier character
// follows them: order, nothing and trueValue are names.
BOOLEAN : 'true' | 'false' ;

IDENT
    : ('$' | 'A'..'Z' | '_' | 'a'..'z')
      ('$' | '.' | '0'..'9' | 'A'..'Z' | '[' | ']' | '_' | 'a'..'z')*
    ;

fragment EscapeSequence
    : '\\' ('n' | 'r' | 't' | '\'' | '\\' | UnicodeEscape)
    ;

fragment UnicodeEscape
    : 'u' HexDigit HexDigit HexDigit HexDigit
    ;

fragment HexDigit
    : '0'..'9' | 'a'..'f' | 'A'..'F'
    ;

WS : (' ' | '\t' | '\n' | '\u000C' | '\r') { $channel = HIDDEN; } ;
