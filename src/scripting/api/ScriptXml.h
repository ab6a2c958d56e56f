#pragma once

namespace AngelScript {
class asIScriptEngine;
}

namespace Tovik::AngelScriptEngine {

// XML documents as trees of script objects: "XmlNode" (its type, its name, a dictionary of
// string attributes and an array of child handles), XmlParse and XmlParseFile, which read a text
// or a file into a tree, and XmlWrite and XmlWriteFile, which print a tree back (compact text, or
// an indented file). Parsing and printing are tinyxml2's, with a document of its own per call.
// A parse is bounded as a run is: a text of a skin file's size at most, a tree of no more nodes
// than a written document may hold, both weighed against the run's heap budget before they are
// made, and its conversion ended at the run's deadline; a refusal raises a script exception and
// the parse answers null.
//
// Nodes take part in the engine's garbage collection, so the cycles a script makes are freed;
// their counts are atomic, as handles travel between script threads. A tree that could not be
// read back (a cycle, elements nested deeper than the parser reads, or more nodes than a written
// document may hold) is refused by the writers, which then write nothing.
//
// Registered into the namespace that is current on the engine. libraryOptions is the script
// library's option text (null: the library's own), which decides the calling convention.
void RegisterScriptXml(AngelScript::asIScriptEngine* engine, const char* libraryOptions = nullptr);

} // namespace Tovik::AngelScriptEngine
