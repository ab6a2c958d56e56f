#pragma once

#include "appengine/skin/reader/ParserElementHandler.h"
#include "appengine/skin/reader/TemplateParser.h"
#include "core/text/NamedAttributes.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tovik::AppEngine::Testing {

// An element handler that writes down what reaches it: "<TAG a=1 b=2>" (attributes sorted by
// name, since attribute sets have no order), "</TAG>" and character data between quotes.
class CRecordingHandler : public IParserElementHandler {
public:
    bool StartElement(const char* tag,
                      const Containers::IConstNamedAttributes& attributes) override {
        std::vector<std::string> pairs;
        const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
            attributes.CreateNamesIterator());
        const std::unique_ptr<Containers::IConstValueIterator<const char*>> values(
            attributes.CreateValuesIterator());
        for (names->First(), values->First(); !names->IsEnd(); names->Next(), values->Next())
            pairs.push_back(std::string(names->GetValue()) + "=" + values->GetValue());
        std::sort(pairs.begin(), pairs.end());
        std::string event = "<" + std::string(tag);
        for (const std::string& pair : pairs)
            event += " " + pair;
        events.push_back(event + ">");
        return true;
    }
    bool EndElement(const char* tag) override {
        events.push_back("</" + std::string(tag) + ">");
        return true;
    }
    bool CharacterData(const char* text) override {
        events.push_back("'" + std::string(text) + "'");
        return true;
    }
    // The events so far, handed over.
    std::vector<std::string> Take() { return std::exchange(events, {}); }

    std::vector<std::string> events;
};

using Attributes = std::initializer_list<std::pair<const char*, const char*>>;

inline Containers::CNamedAttributes MakeAttributes(Attributes pairs) {
    Containers::CNamedAttributes attributes;
    for (const auto& [name, value] : pairs)
        attributes.SetAttribute(name, value);
    return attributes;
}

// One tag fed to a recorder: a start tag with its attributes, or an end tag written "/TAG".
struct Tag {
    const char* name;
    Attributes attributes = {};
};

// Feeds start and end tags as a reader does while a template body is recorded.
inline void Record(CTemplateParser& parser, std::initializer_list<Tag> tags) {
    for (const Tag& tag : tags) {
        if (tag.name[0] == '/')
            parser.EndElement(tag.name + 1);
        else
            parser.BeginElement(tag.name, MakeAttributes(tag.attributes));
    }
}

} // namespace Tovik::AppEngine::Testing
