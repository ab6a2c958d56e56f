/*
 * Gives the skin parser tests their doubles: a log that keeps messages as text, handlers that run
 * a stored function, and helpers that prepare a parser or a context before a parse. During a
 * parse, control goes from the parser into a handler object and through its function to the test's
 * recorder, while messages go straight into the log, where the test searches them.
 */
#pragma once

#include "RecordingHandler.h"
#include "appengine/skin/reader/SkinParser.h"
#include "core/log/MessageLog.h"

#include <functional>
#include <string>
#include <vector>

namespace Tovik::AppEngine::Testing {

// Keeps every message as "type:text".
class CTextLog : public Core::IMessageLog {
public:
    void LogMessage(int type, const char* text, unsigned) override {
        messages.push_back(std::to_string(type) + ":" + text);
    }
    std::vector<std::string> Take() { return std::exchange(messages, {}); }

    std::vector<std::string> messages;
};

class CBeginFunction : public CSkinParser::BeginHandler {
public:
    explicit CBeginFunction(std::function<bool(const Containers::IConstNamedAttributes&)> function)
        : m_function(std::move(function)) {}
    bool Execute(const Containers::IConstNamedAttributes& attributes) override {
        return m_function(attributes);
    }

private:
    std::function<bool(const Containers::IConstNamedAttributes&)> m_function;
};

class CEndFunction : public CSkinParser::EndHandler {
public:
    explicit CEndFunction(std::function<bool()> function)
        : m_function(std::move(function)) {}
    bool Execute() override { return m_function(); }

private:
    std::function<bool()> m_function;
};

// Registers begin and end handlers for the tags that write what reaches them into the recorder
// ("<TAG a=1>", "</TAG>").
inline void RegisterTracing(CSkinParser& parser, CRecordingHandler& trace,
                            std::initializer_list<const char*> tags) {
    for (const char* tag : tags) {
        // The handlers run later, during a parse, so both keep their own copy of the name; trace
        // is held by reference and has to be alive whenever the parser runs them.
        const std::string name = tag;
        parser.RegisterBeginElementHandler(
            tag, new CBeginFunction([&trace, name](const Containers::IConstNamedAttributes& a) {
                return trace.StartElement(name.c_str(), a);
            }));
        parser.RegisterEndElementHandler(
            tag, new CEndFunction([&trace, name] { return trace.EndElement(name.c_str()); }));
    }
}

// Records a template named name into the context, its body given as tags.
inline void AddTemplate(CSkinParser::CParserContext& context, const char* name,
                        std::initializer_list<Tag> body, Attributes defaults = {}) {
    Containers::CNamedAttributes attributes = MakeAttributes(defaults);
    attributes.SetAttribute("id", name);
    context.templates.BeginTemplate(attributes);
    Record(context.templates, body);
    context.templates.EndTemplate();
}

} // namespace Tovik::AppEngine::Testing
