#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tovik::Runtime {
class IDynamicObject;
}

namespace Tovik::AppEngineAngelScript {

// One node of the tree that the dotted identifiers of a model's objects make: members by name,
// elements by key ("[2]"), both in byte order. A tree lives for one operation of the application
// script engine; a node owns its children.
struct CASObjectNode {
    std::map<std::string, std::unique_ptr<CASObjectNode>> members;
    std::map<std::string, std::unique_ptr<CASObjectNode>> elements;
    // The model object (not owned); null for a node that only groups others.
    Runtime::IDynamicObject* object = nullptr;
    // The identifier up to the node, with "[]" for each element key.
    std::string path;
    // The class the skin requested for the path; empty when none.
    std::string declaredClass;
    bool root = false;
};

// One step down the tree: a member name, or an element key such as "[2]".
struct SObjectTreeStep {
    std::string name;
    bool element = false;
};

// The identifier's steps: its parts at '.', each part's first segment a name and every further
// segment, from its '[' on, a key ("m[1][2]" gives m, [1] and [2]). Empty parts stay empty.
std::vector<SObjectTreeStep> SplitObjectIdentifier(const std::string& identifier);

} // namespace Tovik::AppEngineAngelScript
