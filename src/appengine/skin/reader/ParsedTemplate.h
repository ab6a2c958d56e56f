#pragma once

#include "serialization/Serialize.h"

namespace Tovik::Containers {
class IConstNamedAttributes;
}

namespace Tovik::AppEngine {

class IParserElementHandler;
class IParsedTemplate;

// One use of a template: replays the recorded markup into its element handler with the caller's
// parameters substituted into the attribute values ("$name$"), pausing once at the inner-content
// placeholder so that the caller's own inner markup lands there. Owned by whoever created it; its
// template must outlive it. Deleting a paused instance emits no end tags. The reader's thread.
class IParsedTemplateInstance {
public:
    // Replays up to the placeholder or to the end; true once everything has been replayed.
    virtual bool Continue() = 0;
    // A new[] copy of text with the instance's parameters substituted (delimiter '$'), freed by
    // the caller with delete[].
    virtual void ExpandParameters(const char* text, char*& expanded) const = 0;
    virtual IParsedTemplate* GetTemplate() const = 0;
    virtual ~IParsedTemplateInstance() = default;
};

// A recorded template: its markup and default parameters.
class IParsedTemplate {
public:
    // A new instance owned by the caller, with the template's defaults overridden by the call
    // attributes; nothing is replayed yet.
    virtual IParsedTemplateInstance*
    CreateInstance(const Containers::IConstNamedAttributes& attributes,
                   IParserElementHandler& target) = 0;
    // The instances alive now.
    virtual int GetInstancesCount() const = 0;
    virtual ~IParsedTemplate() = default;
};

// The templates of one reader context by name (case-sensitive). Stored as "itemsCount" and
// "item0"... each holding the "name" and the recorded tree as "value".
class IParsedTemplatesMap : public virtual Serialization::ISerializable {
public:
    // The template kept by the map, or null.
    virtual IParsedTemplate* GetTemplate(const char* name) const = 0;
    // Takes the template out of the map: the caller deletes it. Null when absent.
    virtual IParsedTemplate* RemoveTemplate(const char* name) = 0;
};

} // namespace Tovik::AppEngine
