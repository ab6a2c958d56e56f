# Generates the formula recognizers (FormulaLexer, FormulaParser) from Formula.g with the antlr3 tool
# and compiles them into tovik_math. Included from src/CMakeLists.txt, so paths are taken from this
# file's own folder. The generated sources live in the build tree only.

set(_formula_grammar_dir ${CMAKE_CURRENT_LIST_DIR})
set(_formula_generated_dir ${CMAKE_CURRENT_BINARY_DIR}/math/formula/generated)
set(_formula_generated_sources
    ${_formula_generated_dir}/FormulaLexer.c
    ${_formula_generated_dir}/FormulaParser.c)
set(_formula_generated_headers
    ${_formula_generated_dir}/FormulaLexer.h
    ${_formula_generated_dir}/FormulaParser.h)

# The tool runs in the grammar's folder on the bare file name: the recognizers report that name as
# their grammar file name, and no absolute path of this machine ends up in the generated code.
add_custom_command(
    OUTPUT ${_formula_generated_sources} ${_formula_generated_headers}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_formula_generated_dir}
    # The tool's chatter goes to a log that is shown only when generation fails.
    COMMAND sh -c "\"$0\" \"$@\" > \"${_formula_generated_dir}/antlr3.log\" 2>&1 || { cat \"${_formula_generated_dir}/antlr3.log\"; exit 1; }"
            ${ANTLR3_TOOL} -lib ${_formula_grammar_dir} -fo ${_formula_generated_dir} Formula.g
    WORKING_DIRECTORY ${_formula_grammar_dir}
    DEPENDS ${_formula_grammar_dir}/Formula.g ${_formula_grammar_dir}/FormulaTokens.tokens
    COMMENT "Generating the formula lexer and parser from Formula.g"
    VERBATIM)

# Only the wrappers in this folder include the generated headers.
target_sources(tovik_math PRIVATE ${_formula_generated_sources} ${_formula_generated_headers})

# The generated C is the tool's, not ours: its warnings are not ours to fix, and they must not break
# a warnings-as-errors build (hence -w for its sources and SYSTEM for its headers). The tool itself
# prints a series of "template error" warnings about its C templates for any grammar; they do not
# affect the output, hence the log above.
target_include_directories(tovik_math SYSTEM PRIVATE ${_formula_generated_dir})
# Unoptimised, Clang gives each rule function of the parser a frame several times larger than
# GCC's (every local apart, with the sanitizer's guard zones): the deepest nesting a formula may
# have would overflow the stack of the sanitized test programs. Optimised a little, the frames
# stay small in every build.
# (The target's precompiled header was made unoptimised: these two go without it.)
set_source_files_properties(${_formula_generated_sources} PROPERTIES
  COMPILE_OPTIONS "-w;$<$<CONFIG:Debug>:-O1>" SKIP_PRECOMPILE_HEADERS ON)
