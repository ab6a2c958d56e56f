#pragma once

namespace AngelScript {
class asIScriptEngine;
}

namespace Tovik::AngelScriptEngine {

// Registers the string add-on's type "string", the array add-on's "array" (the default array
// type, which the string utilities need) and the string utilities, with every string operation
// that may take a large block in one native call weighed first: copies, assignments,
// concatenations, appends, resize, insert, substr, formatInt, formatUInt, formatFloat, join and
// split (one linear pass of ours in place of the add-on's, which grows its array one part at a
// time). The searches (findFirst, findLast and the findFirstOf family) are ours too, linear in
// the text and the pattern, with the add-on's answers.
// The add-on's strings take their memory from the C++ allocator, past the library's memory
// functions, so the bound that those functions put on arrays is put on strings here: a block of
// kBoundedScriptRequestBytes or more that would take the heap past the remaining budget of a run
// under way on the calling thread is refused with the script exception "Out of memory" (the one
// the library and the array add-on raise), and the operation leaves its string as it was (a
// refused copy is made empty). The add-on's own functions do the work once allowed, except the
// copy assignment, which is the standard library's, and split.
//
// The array's factories are registered in the form that returns no array once making it raised,
// and its sorts in the form that raises the exception of a comparison (RaisedReturns.h).
//
// False when the add-on did not register a weighed operation the way this build expects it (its
// declaration or calling convention changed): the engine then lacks the bound; likewise when an
// array factory or sort was not.
bool RegisterBoundedStdString(AngelScript::asIScriptEngine& engine);

} // namespace Tovik::AngelScriptEngine
