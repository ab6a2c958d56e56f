// The script object tree of the application script engine: the dotted identifiers of the model's
// objects as nested script objects, their generated or requested classes, and their memory.

#include "appengine/skin/collections/SkinCollection.h"
#include "core/log/MessageLog.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/Collection.h"
#include "datamodel/info/Action.h"
#include "scripting/app/ASAppScriptEngine.h"
#include "scripting/app/ASObjectNode.h"
#include "scripting/engine/ScriptLimits.h"
#include "scripting/model/ASModelProxies.h"
#include "scripting/model/ASModelTypes.h"
#include "scripting/model/ASObjectsHolder.h"
#include "scripting/model/ASValueProxies.h"

#include <angelscript.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

namespace Tovik::AppEngineAngelScript {

using namespace AngelScript;

// For "a.m[1][2]" the first pass takes "a" and moves start to 2. The second finds no further dot,
// takes "m[1][2]", pushes m, then cuts "[1]" at 1 and "[2]" at 4. An empty identifier still gives
// one step, with an empty name, which AddChildNode refuses later.
std::vector<SObjectTreeStep> SplitObjectIdentifier(const std::string& identifier) {
    std::vector<SObjectTreeStep> steps;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = identifier.find('.', start);
        const std::string part =
            identifier.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        std::size_t bracket = part.find('[');
        // With no bracket the position is npos, so substr takes the whole part as the name. A part
        // that starts with '[' gives an empty name first.
        steps.push_back({part.substr(0, bracket), false});
        while (bracket != std::string::npos) {
            const std::size_t next = part.find('[', bracket + 1);
            steps.push_back(
                {part.substr(bracket, next == std::string::npos ? next : next - bracket), true});
            bracket = next;
        }
        if (dot == std::string::npos)
            return steps;
        start = dot + 1;
    }
}

namespace {

using FRegisterDerivedType = bool (*)(asIScriptEngine*, const char*, const char*, const char*);

// The registration of a class derived from the kind's type (the collection's is apart).
FRegisterDerivedType DerivedTypeRegistration(int kind) {
    // DeclareScriptClass takes collections before it comes here, because their registration also
    // needs the element type. A kind not listed gets the plain object registration.
    switch (kind) {
    case kASParam:
        return RegisterASParamType;
    case kASConstParam:
        return RegisterASConstParamType;
    case kASString:
        return RegisterASStringType;
    case kASConstString:
        return RegisterASConstStringType;
    case kASCurve:
        return RegisterASCurveType;
    case kASConstCurve:
        return RegisterASConstCurveType;
    case kASSurface:
        return RegisterASSurfaceType;
    case kASConstSurface:
        return RegisterASConstSurfaceType;
    case kASProperty:
        return RegisterASPropertyType;
    case kASConstProperty:
        return RegisterASConstPropertyType;
    case kASGroup:
        return RegisterASGroupType;
    case kASConstGroup:
        return RegisterASConstGroupType;
    case kASAction:
        return RegisterASActionType;
    case kASEvent:
        return RegisterASEventType;
    default:
        return RegisterASObjectType;
    }
}

// A value proxy over the view its kind's interface GUID answered.
template <class TProxy>
void ConstructValueProxy(void* block, CASObjectsHolder* holder, void* view) {
    using TView = std::remove_pointer_t<decltype(TProxy::object)>;
    // The view arrives as void*, so the cast must name the very type the interface was answered
    // as. Taking it from the proxy's own field keeps the two in step.
    new (block) TProxy(holder, static_cast<TView*>(view));
}
template <class TProxy>
void ConstructConstValueProxy(void* block, CASObjectsHolder* holder, void* view) {
    using TView = std::remove_pointer_t<decltype(TProxy::view)>;
    new (block) TProxy(holder, static_cast<TView*>(view));
}

// Builds a value proxy at the start of the block, over what the model object answers for its
// kind; false for the other kinds.
bool ConstructValueKindProxy(void* block, int kind, CASObjectsHolder* holder,
                             Runtime::IDynamicObject* object) {
    // The view is asked for before the kind is known to be a value kind; for the others it is
    // dropped and ConstructProxy asks again. The two property proxies take the model object itself
    // instead of the view.
    void* view = GetASObjectInterface(object, kind);
    switch (kind) {
    case kASParam:
        ConstructValueProxy<CASCaptureParamProxy>(block, holder, view);
        return true;
    case kASConstParam:
        ConstructConstValueProxy<CASConstCaptureParamProxy>(block, holder, view);
        return true;
    case kASString:
        ConstructValueProxy<CASCaptureStringProxy>(block, holder, view);
        return true;
    case kASConstString:
        ConstructConstValueProxy<CASConstCaptureStringProxy>(block, holder, view);
        return true;
    case kASCurve:
        ConstructValueProxy<CASCaptureCurveProxy>(block, holder, view);
        return true;
    case kASConstCurve:
        ConstructConstValueProxy<CASConstCaptureCurveProxy>(block, holder, view);
        return true;
    case kASSurface:
        ConstructValueProxy<CASCaptureSurfaceProxy>(block, holder, view);
        return true;
    case kASConstSurface:
        ConstructConstValueProxy<CASConstCaptureSurfaceProxy>(block, holder, view);
        return true;
    case kASProperty:
        new (block) CASCaptureCustomPropertyProxy(holder, object);
        return true;
    case kASConstProperty:
        new (block) CASConstCaptureCustomPropertyProxy(holder, object);
        return true;
    default:
        return false;
    }
}

// Whether the name can be declared in the script language: one identifier token, no keyword.
// A registration the library refuses marks its whole configuration invalid (no script of the
// engine compiles after it), so nothing is registered that it would refuse.
bool IsDeclarableScriptName(const asIScriptEngine& engine, const std::string& name) {
    // The token must span the whole name: "my-name" starts with the identifier "my", but its
    // length 2 is not 7, so it is refused. A keyword fails on the token class.
    asUINT length = 0;
    return !name.empty() &&
           engine.ParseToken(name.c_str(), name.size(), &length) == asTC_IDENTIFIER &&
           length == name.size();
}

// Whether the type is registered (as seen from the engine's default namespace).
bool IsRegisteredScriptType(const asIScriptEngine& engine, const std::string& typeName) {
    return engine.GetTypeIdByDecl(typeName.c_str()) >= 0;
}

} // namespace

// Walks from the root one step at a time, making the nodes that are missing, and puts the object
// on the last one. Identifiers with a common start share those nodes, and the order in which they
// are added does not matter to the tree's shape.
void CASAppScriptEngine::AddObjectPath(CASObjectNode& root, const char* identifier,
                                       Runtime::IDynamicObject* object, Core::IMessageLog* log) {
    if (!identifier)
        return;
    const std::vector<SObjectTreeStep> steps = SplitObjectIdentifier(identifier);
    // The limit counts steps, not dots: "a.m[1][2]" has four. The methods that declare, create and
    // update the tree call themselves once per level, so this also bounds their use of the stack.
    if (steps.size() > static_cast<std::size_t>(AngelScriptEngine::kMaxScriptObjectTreeDepth)) {
        if (log) {
            const std::string text = std::string(identifier) + ": nested deeper than " +
                                     std::to_string(AngelScriptEngine::kMaxScriptObjectTreeDepth) +
                                     " levels; scripts do not see it";
            log->LogMessage(1, text.c_str(), 0);
        }
        return;
    }
    CASObjectNode* node = &root;
    std::string path;
    for (const SObjectTreeStep& step : steps) {
        if (step.element) {
            // Every element key becomes "[]", so the elements of one collection share a path:
            // "items[3].name" passes through "items", "items[]" and "items[].name". A class
            // request for "items[]" therefore holds for each of them.
            path += "[]";
        } else {
            if (!path.empty())
                path += '.';
            path += step.name;
        }
        const auto request = m_classRequests.find(path);
        // A null object is passed for every step, so a node that already has its model object
        // keeps it when a longer identifier passes through.
        node = AddChildNode(*node, step.name.c_str(), nullptr, path.c_str(),
                            request == m_classRequests.end() ? nullptr : request->second.c_str());
        // An empty name or a malformed key ends the walk here. The nodes made for the steps before
        // it stay in the tree as grouping nodes.
        if (!node)
            return;
    }
    if (object)
        node->object = object;
}

// Finds or makes the child. For a child that exists, the object is replaced by a non-null one and
// the path is written again, but the requested class stays as it was at creation. The returned
// pointer belongs to the node.
CASObjectNode* CASAppScriptEngine::AddChildNode(CASObjectNode& node, const char* name,
                                                Runtime::IDynamicObject* object, const char* path,
                                                const char* requestedClass) {
    if (!name || !*name)
        return nullptr;
    // "default" is a keyword of the script language.
    const std::string key = std::strcmp(name, "default") == 0 ? "defaultValue" : name;
    bool element = false;
    if (key.front() == '[') {
        // The first ']' must be the last character: "[2]" passes, while "[2" and "[2]x" are
        // refused. "[]" passes here too, and PrepareElement later gives it no index.
        if (key.find(']') != key.size() - 1)
            return nullptr;
        element = true;
    }
    auto& children = element ? node.elements : node.members;
    // The lookup inserts an empty entry for a new key, which is filled just below. The checks on
    // the name must come before it, or a refused name would leave a null child that the tree walks
    // dereference.
    std::unique_ptr<CASObjectNode>& child = children[key];
    if (!child) {
        child = std::make_unique<CASObjectNode>();
        child->object = object;
        child->declaredClass = requestedClass ? requestedClass : "";
    } else if (object) {
        child->object = object;
    }
    child->path = path ? path : "";
    return child.get();
}

// Gives the text by which classes are shared. Kind K with elements of type E and members x of T
// and y of U gives "K{E[];T x;U y;}". Members come in the map's byte order, so nodes of one shape
// give the same text whatever order their identifiers arrived in.
std::string CASAppScriptEngine::BuildClassSignature(const char* kindTypeName,
                                                    const std::vector<SClassMember>& members,
                                                    const SClassMember* element) {
    std::string signature = kindTypeName ? kindTypeName : "";
    signature += '{';
    if (element)
        signature += element->typeName + "[];";
    for (const SClassMember& member : members)
        signature += member.typeName + ' ' + member.name + ';';
    signature += '}';
    return signature;
}

// Works from the leaves up: the children's types must be registered before the class that holds
// handles to them, and their names are part of its signature. It hands back the type's name
// through typeName and an object count as its result. It runs before CreateScriptObjects, which
// reads the global declarations and element counts recorded here.
std::int64_t CASAppScriptEngine::DeclareNodeType(CASObjectNode& node, std::string& typeName,
                                                 Core::IMessageLog* log) {
    std::vector<SClassMember> members;
    for (auto& [name, child] : node.members) {
        SClassMember member;
        member.count = DeclareNodeType(*child, member.typeName, log);
        member.name = name;
        if (member.count > 0 && !member.typeName.empty() && !member.name.empty())
            members.push_back(std::move(member));
    }
    SClassMember element;
    bool hasElement = false;
    if (!node.elements.empty()) {
        // One element's subtree is declared, and its class becomes the element type of the
        // collection. The first is meant in byte order, so "[10]" is taken before "[2]".
        auto& [key, first] = *node.elements.begin();
        element.count = DeclareNodeType(*first, element.typeName, log);
        element.name = key;
        hasElement = element.count > 0 && !element.typeName.empty() && !element.name.empty();
    }

    if (node.root) {
        std::int64_t count = 0;
        // The root gets no class of its own; its members become global variables. Their types are
        // kept by name for CreateScriptObjects, and a name already recorded keeps its earlier
        // type.
        for (const SClassMember& member : members) {
            count += member.count;
            m_globalDeclarations.emplace(member.name, member.typeName);
        }
        return count;
    }

    // A node without members or elements needs no new class: it keeps the kind's own type in
    // namespace Tv and counts as one object.
    const int kind = GetASObjectKind(node.object);
    const char* kindName = GetASObjectTypeName(kind);
    std::string className = kindName;
    std::string nameSpace = "Tv";
    std::int64_t count = 1;
    asIScriptEngine* engine = m_wrapper.GetScriptEngine();
    if ((!members.empty() || hasElement)) {
        // ConstructProxy reads this count as the reservation of the collection's proxy.
        // Collections that share a path, such as those inside the elements of another, keep the
        // first count recorded.
        if (kind == kASCollection && hasElement && !node.path.empty())
            m_elementCounts.emplace(node.path, element.count);
        if (engine) {
            const SClassMember* elementUsed = hasElement ? &element : nullptr;
            const std::string signature = BuildClassSignature(kindName, members, elementUsed);
            // A signature seen before reuses its class, so a hundred nodes of one shape register
            // one type instead of a hundred.
            const auto generated = m_generatedClasses.find(signature);
            if (generated != m_generatedClasses.end()) {
                className = generated->second;
                count = hasElement ? 1 : static_cast<std::int64_t>(members.size()) + 1;
            } else {
                // The counter is raised before use, so each generated class of this engine object
                // gets a new number while the counter is not reset.
                className =
                    "_" + std::string(kindName) + "Class" + std::to_string(++m_classCounter);
                m_generatedClasses.emplace(signature, className);
                count = DeclareScriptClass(*engine, kind, className.c_str(), "Tv", members,
                                           elementUsed);
            }
            // A requested name is handled after the generated class exists, so that class is there
            // to fall back on when the name is refused or its earlier definition differs.
            if (!node.declaredClass.empty()) {
                const auto named = m_namedClasses.find(node.declaredClass);
                // The recorded names must be looked at first: a name registered here is a type of
                // the engine by then, so the test for a taken name alone would refuse its second
                // use.
                if (named == m_namedClasses.end() &&
                    (!IsDeclarableScriptName(*engine, node.declaredClass) ||
                     engine->GetTypeInfoByName(node.declaredClass.c_str()))) {
                    // Not a name the engine could take: the generated class stays.
                    if (log) {
                        const std::string text =
                            node.path + ": " + node.declaredClass + " cannot name a script class";
                        log->LogMessage(1, text.c_str(), 0);
                    }
                } else if (named == m_namedClasses.end()) {
                    // The signature is kept with the name, so a later node may use the name if its
                    // members and elements have the same types. The class goes into the global
                    // namespace, where scripts write it without "Tv::".
                    m_namedClasses.emplace(node.declaredClass, signature);
                    className = node.declaredClass;
                    nameSpace.clear();
                    count = DeclareScriptClass(*engine, kind, className.c_str(), "", members,
                                               elementUsed);
                } else if (named->second == signature) {
                    className = node.declaredClass;
                    nameSpace.clear();
                } else if (log) {
                    // The shapes differ, and one script class can have just one layout. The node
                    // keeps its generated class, and the message shows both signatures.
                    const std::string text =
                        node.path + " is incompatible with previous definition of " +
                        node.declaredClass + ":\n" + signature + "\nvs\n" + named->second;
                    log->LogMessage(1, text.c_str(), 0);
                }
            }
        }
    }
    // Gives "Tv::" and the class name for a generated or built-in type, or the bare requested
    // name. The parent puts this text into its own signature, so a requested class also sets apart
    // the classes above it.
    typeName = nameSpace.empty() ? className : nameSpace + "::" + className;
    return count;
}

// Registers the class and then a handle property for each member at a fixed byte offset. The
// offsets must match the blocks CreateScriptObjects lays out, since scripts read the handles
// straight from that memory.
std::int64_t CASAppScriptEngine::DeclareScriptClass(asIScriptEngine& engine, int kind,
                                                    const char* className, const char* nameSpace,
                                                    const std::vector<SClassMember>& members,
                                                    const SClassMember* element) {
    if (kind == kASCollection)
        RegisterASCollectionType(&engine, className, element ? element->typeName.c_str() : "",
                                 nameSpace);
    else
        DerivedTypeRegistration(kind)(&engine, className, nameSpace, nullptr);
    // The member handles sit in the slots after the proxy, in member order.
    const char* current = engine.GetDefaultNamespace();
    // The name is copied before the namespace changes, so the restore below does not depend on the
    // engine's pointer.
    const std::string saved = current ? current : "";
    // RegisterObjectProperty looks the class up in the default namespace, so this must be the
    // namespace the class was registered in.
    engine.SetDefaultNamespace(nameSpace ? nameSpace : "");
    std::int64_t count = 1;
    // If the proxy took 48 bytes and pointers 8, three members would sit at 48, 56 and 64. The
    // offset moves on for a skipped member too, or the handles after it would read their
    // neighbour's slot.
    int offset = GetASProxySize(kind);
    for (const SClassMember& member : members) {
        // A member the script language cannot name keeps its slot without a handle.
        if (IsDeclarableScriptName(engine, member.name) &&
            IsRegisteredScriptType(engine, member.typeName)) {
            const std::string declaration = member.typeName + "@ " + member.name;
            engine.RegisterObjectProperty(className, declaration.c_str(), offset);
        }
        offset += static_cast<int>(sizeof(void*));
        count += member.count;
    }
    engine.SetDefaultNamespace(saved.c_str());
    return count;
}

// Builds the memory behind the declared types, parents before children, and returns the block's
// address. The blocks are handed to the holder, so callers must not free the result. Null means no
// holder, a root without members or a failed allocation.
void* CASAppScriptEngine::CreateScriptObjects(CASObjectNode& node, CASObjectsHolder* holder,
                                              Core::IMessageLog* log) {
    if (!holder)
        return nullptr;
    asIScriptEngine* engine = m_wrapper.GetScriptEngine();
    if (node.root) {
        if (node.members.empty())
            return nullptr;
        // The root's block is a bare array with one pointer per global and no proxy before it,
        // which is why UpdateScriptObjects starts at offset 0 there.
        auto** globals = static_cast<void**>(
            CASObjectsHolder::AllocateBlock(node.members.size() * sizeof(void*)));
        if (!globals)
            return nullptr;
        holder->AddBlock(globals);
        std::size_t slot = 0;
        for (auto& [name, child] : node.members) {
            void* object = CreateScriptObjects(*child, holder, log);
            const auto declared = m_globalDeclarations.find(name);
            if (object && engine && declared != m_globalDeclarations.end()) {
                // The declaration has no '@', so the engine takes the address as the object itself
                // and not as a handle to it. The block must therefore stay alive while scripts of
                // this engine can use the global.
                const std::string declaration = declared->second + ' ' + name;
                // A name that is already a global property is skipped as well, since registering
                // it twice would be refused and would spoil the engine's configuration.
                const bool declarable = IsDeclarableScriptName(*engine, name) &&
                                        IsRegisteredScriptType(*engine, declared->second) &&
                                        engine->GetGlobalPropertyIndexByName(name.c_str()) < 0;
                // The log is tested last on purpose: the registration has to run even when there
                // is no log to report to.
                if ((!declarable ||
                     engine->RegisterGlobalProperty(declaration.c_str(), object) < 0) &&
                    log)
                    log->LogMessage(0, (declaration + ": cannot create script object;").c_str(), 0);
            }
            // The slot is filled even when no global was registered, so slot numbers stay equal to
            // positions in the name list below.
            globals[slot++] = object;
        }
        std::vector<std::string> names;
        for (const auto& member : node.members)
            names.push_back(member.first);
        // UpdateScriptObjects finds a member's slot by its position in this list, so the names
        // must be in the order the slots were filled.
        holder->SetMemberNames(globals, std::move(names));
        return globals;
    }
    const int kind = GetASObjectKind(node.object);
    const std::size_t proxySize = static_cast<std::size_t>(GetASProxySize(kind));
    // One block holds the proxy and, right after it, one pointer per member: 48 bytes of proxy and
    // three members would take 72 with 8-byte pointers.
    void* block = CASObjectsHolder::AllocateBlock(proxySize + node.members.size() * sizeof(void*));
    if (!block)
        return nullptr;
    holder->AddBlock(block);
    ConstructProxy(block, kind, holder, node, log);
    auto** slots = reinterpret_cast<void**>(static_cast<char*>(block) + proxySize);
    std::size_t slot = 0;
    std::vector<std::string> names;
    for (auto& [name, child] : node.members) {
        // A child whose block could not be allocated leaves null in its slot; UpdateScriptObjects
        // turns back at such a slot.
        slots[slot++] = CreateScriptObjects(*child, holder, log);
        names.push_back(name);
    }
    if (!names.empty())
        holder->SetMemberNames(block, std::move(names));
    return block;
}

// Builds the proxy in place at the start of a block sized by GetASProxySize for the same kind.
// Collections also build their elements here, which leads back into CreateScriptObjects for every
// element with a usable index.
void CASAppScriptEngine::ConstructProxy(void* block, int kind, CASObjectsHolder* holder,
                                        CASObjectNode& node, Core::IMessageLog* log) {
    if (ConstructValueKindProxy(block, kind, holder, node.object))
        return;
    void* view = GetASObjectInterface(node.object, kind);
    switch (kind) {
    case kASGroup:
        new (block) CASObjectsGroupProxy(holder, node.object, this);
        return;
    case kASConstGroup:
        new (block) CASConstObjectsGroupProxy(holder, node.object, this);
        return;
    case kASAction:
        new (block)
            CASConstActionProxy(holder, static_cast<DataModel::Objects::IConstAction*>(view));
        return;
    case kASEvent:
        new (block) CASEventProviderProxy(
            holder, &m_wrapper, static_cast<Core::IEventProvider*>(view), m_missedNotifications);
        return;
    case kASCollection: {
        // The count is cut to 0 to 1048576 before it is narrowed to int, so 5000000 reserves
        // 1048576. A path without a recorded count reserves nothing.
        const std::int64_t reservation =
            std::clamp<std::int64_t>(GetElementObjectCount(node.path.c_str()), 0, 1 << 20);
        auto* collection = new (block) CASCollectionProxy(
            holder, static_cast<DataModel::IConstCollection*>(view), static_cast<int>(reservation),
            &m_beginUpdateCommand, &m_endUpdateCommand, m_missedNotifications);
        // The number of keys is just a starting size. With "[0]" and "[5]" it is 2, and
        // PrepareElement raises it to 6 when it meets the second key.
        collection->Resize(static_cast<int>(node.elements.size()));
        for (auto& [key, element] : node.elements) {
            const int index = PrepareElement(*collection, key, log);
            if (index >= 0)
                AttachElement(*collection, index, *element, log);
        }
        return;
    }
    default:
        new (block) CASProxyBase(holder);
        return;
    }
}

// Turns an element key into an index and makes sure the collection has a holder there. It gives -1
// for a key that names no usable index, and callers then skip the element.
int CASAppScriptEngine::PrepareElement(CASCollectionProxy& collection, const std::string& key,
                                       Core::IMessageLog* log) {
    const std::string text = key.size() >= 2 ? key.substr(1, key.size() - 2) : std::string();
    if (text.empty())
        return -1;
    long long number = 0;
    const char* first = text.c_str();
    const char* last = first + text.size();
    // from_chars does not accept a leading plus sign, so it is stepped over: "[+7]" gives 7.
    if (*first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, number);
    // Digits at the front are enough, so "[7x]" reads as 7. On overflow from_chars leaves number
    // at 0, which is why the error has to be tested beside the value below.
    const bool hasNumber = end != first && error != std::errc::invalid_argument;
    // A collection never holds more items than its ceiling: a larger number would only make the
    // proxy hold that many empty element holders.
    if (hasNumber && (error == std::errc::result_out_of_range ||
                      number >= AppEngine::CSkinCollectionBase::kMaxItems)) {
        if (number >= 0 || error == std::errc::result_out_of_range) {
            if (log) {
                const std::string line = key + ": element number at or above " +
                                         std::to_string(AppEngine::CSkinCollectionBase::kMaxItems) +
                                         "; scripts do not see it";
                log->LogMessage(1, line.c_str(), 0);
            }
            return -1;
        }
    }
    // A key without a number, such as "[name]", counts as 0 here: it gives an empty collection one
    // holder but still returns -1. "[-3]" grows nothing and returns -1.
    const long long grown = hasNumber ? number : 0;
    if (grown >= collection.GetElementCount())
        collection.Resize(static_cast<int>(grown) + 1);
    return hasNumber && number >= 0 ? static_cast<int>(number) : -1;
}

// Each element has a holder of its own, which takes the blocks of its whole subtree. The index
// must come from PrepareElement, which makes the holder exist. The initialized mark is what later
// lets UpdateScriptObjects update the element instead of building it again.
void CASAppScriptEngine::AttachElement(CASCollectionProxy& collection, int index,
                                       CASObjectNode& element, Core::IMessageLog* log) {
    CASObjectsHolder* holder = collection.GetElementHolder(index);
    holder->SetInitialized();
    holder->SetRoot(CreateScriptObjects(element, holder, log));
}

// Walks the new tree beside the objects already built and brings the collections in it up to date.
// Other proxies and the member slots stay as they are, because the registered classes and globals
// point into these blocks.
void CASAppScriptEngine::UpdateScriptObjects(CASObjectNode& node, CASObjectsHolder* holder,
                                             void* existing, Core::IMessageLog* log) {
    if (!m_wrapper.GetScriptEngine() || !existing || !holder)
        return;
    std::size_t membersOffset = 0;
    if (!node.root) {
        // The block must be one CreateScriptObjects made for a node other than the root, as the
        // cast reads the proxy at its start.
        auto* proxy = static_cast<CASProxyBase*>(existing);
        if (proxy->kind == kASCollection && GetASObjectKind(node.object) == kASCollection) {
            auto& collection = static_cast<CASCollectionProxy&>(*proxy);
            // Taken before the resize, since holders from this index on are new. With 3 elements
            // before and keys "[0]" to "[4]" now, 0 to 2 can be updated in place while 3 and 4 are
            // attached.
            const int noted = collection.GetElementCount();
            collection.Resize(static_cast<int>(node.elements.size()));
            for (auto& [key, element] : node.elements) {
                const int index = PrepareElement(collection, key, log);
                if (index < 0)
                    continue;
                CASObjectsHolder* elementHolder = collection.GetElementHolder(index);
                // Updating goes on with the element's own holder, because the member names of its
                // blocks are kept there and not in the collection's holder.
                if (index < noted && elementHolder->IsInitialized())
                    UpdateScriptObjects(*element, elementHolder, elementHolder->GetRoot(), log);
                else
                    AttachElement(collection, index, *element, log);
            }
        }
        // The slots follow the proxy the block was built with.
        membersOffset = static_cast<std::size_t>(GetASProxySize(proxy->kind));
    }
    // Paired by name with the members the object was built with: never past its slots.
    const std::vector<std::string>* built = holder->GetMemberNames(existing);
    if (!built)
        return;
    auto** slots = reinterpret_cast<void**>(static_cast<char*>(existing) + membersOffset);
    for (auto& [name, child] : node.members) {
        // The position in the built names is the slot number. If the object was built with a and c
        // and the tree now has a, b and c, then a uses slot 0, c uses slot 1, and b is passed over
        // because neither the block nor the class has room for it.
        const auto found = std::find(built->begin(), built->end(), name);
        if (found != built->end())
            UpdateScriptObjects(*child, holder, slots[found - built->begin()], log);
    }
}

// Answers from what DeclareNodeType recorded, so before that, or for a collection without
// elements, the count is 0. The path must be written with "[]" for element keys, as AddObjectPath
// builds it.
std::int64_t CASAppScriptEngine::GetElementObjectCount(const char* collectionPath) const {
    if (!collectionPath)
        return 0;
    const auto found = m_elementCounts.find(collectionPath);
    return found == m_elementCounts.end() ? 0 : found->second;
}

} // namespace Tovik::AppEngineAngelScript
