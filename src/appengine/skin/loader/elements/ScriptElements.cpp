// The script elements: SCRIPT hands script files and inline code to the script engine of the
// effective model, SCRIPT_OBJECT_CLASS tells it which script class stands for a model object.
// The scripts are compiled later, by the build sequence.

#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/model/ScriptEngine.h"
#include "core/files/Path.h"

#include <cstring>
#include <memory>
#include <string>

namespace Tovik::AppEngine {

using Containers::IConstNamedAttributes;

namespace {

constexpr const char* kNoScriptEngine = "SCRIPT: current engine does not supports scripts.";

// Sections taken from one file are told apart by their number: "<path>#<n>", from 1.
std::string SectionName(const char* path, int number) {
    return std::string(path ? path : "") + "#" + std::to_string(number);
}

} // namespace

bool CSkinModelFactory::StartScript(const IConstNamedAttributes& attributes) {
    const char* src = attributes.GetAttribute("src");
    const char* script = attributes.GetAttribute("script");
    if (!src && !script) {
        Log(0, "SCRIPT: missing mandatory src attribute.");
        return false;
    }
    IAppScriptEngine* engine = GetScriptEngine();
    if (!engine) {
        Log(1, kNoScriptEngine);
        return false;
    }
    IScriptLoader& loader = *engine;
    if (m_outerModel) {
        Log(0, "cannot use SCRIPT tag inside of a collection - tag is ignored.");
        return false;
    }
    // After a successful pre-parse, that pass has exposed them already.
    if (!m_preParsed)
        AddRequiredObjects(attributes.GetAttribute("requires"), m_exposedObjects);

    if (script && *script) {
        // Inline code: its line numbers continue those of the document.
        const char* file = m_reader->GetCurrentFile();
        const std::string section = SectionName(file, NextScriptSection(file) + 1);
        return loader.AddScriptCode(section.c_str(), script, m_log, m_reader->GetCurrentLine() - 1);
    }
    if (!src || !*src)
        return true;
    System::CPath path(src);
    path.MakeAbsolute(m_reader->GetCurrentDirectory());
    const char* absolute = path.GetString();
    const char* preprocess = attributes.GetAttribute("preprocess");
    if (!preprocess || (std::strcmp(preprocess, "true") != 0 && std::strcmp(preprocess, "1") != 0))
        return loader.AddScriptFile(absolute, m_log);

    // A file that cannot be read is reported by ReadFileText; its code is missing, so the
    // element failed.
    std::unique_ptr<char[]> text;
    if (!ReadFileText(absolute, text, m_log))
        return false;
    // The file's own "_FILE_" and "_DIR_" while it is expanded.
    const Core::CCharString kept(m_reader->GetCurrentFile());
    m_reader->SetCurrentFile(absolute);
    char* expanded = nullptr;
    m_reader->ExpandText(text ? text.get() : "", expanded);
    m_reader->SetCurrentFile(kept);
    const std::unique_ptr<char[]> code(expanded);
    const std::string section = SectionName(absolute, NextScriptSection(absolute) + 1);
    return loader.AddScriptCode(section.c_str(), code ? code.get() : "", m_log, 0);
}

bool CSkinModelFactory::StartScriptObjectClass(const IConstNamedAttributes& attributes) {
    const char* object = attributes.GetAttribute("object_id");
    const char* className = attributes.GetAttribute("class_name");
    if (!object || !*object || !className || !*className) {
        Log(0, (std::string("SCRIPT_OBJECT_CLASS: missing mandatory ") +
                (!object || !*object ? "object_id" : "class_name") + " attribute.")
                   .c_str());
        return false;
    }
    IAppScriptEngine* engine = GetScriptEngine();
    if (!engine) {
        Log(1, kNoScriptEngine);
        return false;
    }
    return engine->DeclareObjectClass(object, className);
}

} // namespace Tovik::AppEngine
