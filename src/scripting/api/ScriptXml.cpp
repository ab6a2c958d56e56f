#include "scripting/api/ScriptXml.h"

#include "appengine/skin/loader/SkinModelFactory.h"
#include "scripting/api/ScriptFiles.h"
#include "scripting/engine/ASEngine.h"
#include "scripting/engine/CollectorGate.h"
#include "scripting/engine/ContainedCall.h"
#include "scripting/engine/GarbageChains.h"
#include "scripting/engine/RaisedReturns.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/WeighedRequest.h"
#include "serialization/xml/XmlBaseDataObject.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptdictionary.h>
#include <tinyxml2.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

namespace {

enum EXmlNodeType { kXmlElement = 0, kXmlComment = 1, kXmlText = 2 };

// The deepest element a written document may hold: the parser reads no deeper.
constexpr int kMaxWrittenDepth = Serialization::CXmlBaseDataObject::kMaxElementDepth;
// The most nodes one written document may hold. A tree may share a node between parents, and a
// chain of shared nodes doubles the written size at every level: without a bound a script could
// keep its thread in native code, out of its run limits' reach, for ever.
constexpr std::size_t kMaxWrittenNodes = std::size_t{1} << 20;

// Where the engine keeps the types the conversions need, set at registration.
constexpr asPWORD kXmlTypesUserData = 0x584D4C54; // "XMLT"

struct SXmlTypes {
    asITypeInfo* node = nullptr;
    asITypeInfo* childArray = nullptr;
    int stringTypeId = 0;
};

// The object behind the script type "XmlNode".
struct SXmlNode {
    int type = kXmlElement;
    std::string name;
    CScriptDictionary* attributes = nullptr;
    CScriptArray* childNodes = nullptr;
    std::atomic<int> refCount{1};
    std::atomic<bool> gcFlag{false};
    // Marks the elements on the path of a write's walk (nodes belong to one thread at a time).
    mutable bool onPath = false;
    // The node itself and its attributes' entries, counted to the skin that made it; the name's
    // buffer is counted as the script's string it is.
    CScriptCharge charge;

    SXmlNode() = default;
    SXmlNode(const SXmlNode&) = delete;
    SXmlNode& operator=(const SXmlNode&) = delete;
    ~SXmlNode() { ForgetScriptString(name); }

    void AddRef() {
        gcFlag.store(false, std::memory_order_relaxed);
        refCount.fetch_add(1, std::memory_order_relaxed);
    }
    void Release() {
        gcFlag.store(false, std::memory_order_relaxed);
        if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            ReleaseAllReferences();
            delete this;
        }
    }
    int GetRefCount() const { return refCount.load(std::memory_order_relaxed); }
    void SetGCFlag() { gcFlag.store(true, std::memory_order_relaxed); }
    bool GetGCFlag() const { return gcFlag.load(std::memory_order_relaxed); }
    void EnumReferences(asIScriptEngine* engine) const {
        if (attributes)
            engine->GCEnumCallback(attributes);
        if (childNodes)
            engine->GCEnumCallback(childNodes);
    }
    // The collector breaks a cycle through here; a node that is being freed does the same.
    void ReleaseAllReferences() {
        if (attributes) {
            // What the script added to the dictionary through its counted methods goes with it.
            if (attributes->GetRefCount() == 1)
                ForgetScriptBlockObject(attributes);
            std::exchange(attributes, nullptr)->Release();
        }
        if (childNodes)
            std::exchange(childNodes, nullptr)->Release();
    }
    // The collector's form: put off while a collection's destructors may still read the node.
    void ReleaseAllReferences(asIScriptEngine* engine);
};

constexpr CGarbageChains::SContainerKind kXmlNodeContainer{
    [](void* node, asIScriptEngine*) { static_cast<SXmlNode*>(node)->ReleaseAllReferences(); },
    [](void* node) { static_cast<SXmlNode*>(node)->AddRef(); },
    [](void* node) {
        static_cast<SXmlNode*>(node)->Release();
    }};

void SXmlNode::ReleaseAllReferences(asIScriptEngine* engine) {
    CGarbageChains::ReleaseReferences(this, engine, kXmlNodeContainer);
}

// A chain of nodes through their children, which the collector alone would end one node per
// sweep of all it holds, is ended whole as a chain of script objects is.
constexpr CGarbageChains::SLinkType kXmlNodeLinks{[](const void* node) {
    return static_cast<const SXmlNode*>(node)->GetRefCount();
}};

void XmlTypesCleanup(asIScriptEngine* engine) {
    delete static_cast<SXmlTypes*>(engine->GetUserData(kXmlTypesUserData));
}

// The types of the engine that runs the calling script; null without an active script.
const SXmlTypes* ActiveXmlTypes(asIScriptEngine** engineOut) {
    asIScriptContext* context = asGetActiveContext();
    asIScriptEngine* engine = context ? context->GetEngine() : nullptr;
    if (!engine)
        return nullptr;
    *engineOut = engine;
    return static_cast<const SXmlTypes*>(engine->GetUserData(kXmlTypesUserData));
}

struct SXmlNodeRelease {
    void operator()(SXmlNode* node) const { node->Release(); }
};
// A reference the native code holds while it builds a tree: released when an exception passes.
using CXmlNodeRef = std::unique_ptr<SXmlNode, SXmlNodeRelease>;

// A new node (count 1) whose dictionary and array are made on the engine, known to its
// collector.
CXmlNodeRef NewXmlNode(asIScriptEngine& engine, const SXmlTypes& types) {
    auto node = std::make_unique<SXmlNode>();
    try {
        node->attributes = CScriptDictionary::Create(&engine);
        node->childNodes = CScriptArray::Create(types.childArray);
    } catch (...) {
        node->ReleaseAllReferences();
        throw;
    }
    if (!node->attributes || !node->childNodes) {
        node->ReleaseAllReferences();
        return nullptr;
    }
    node->charge.Take(static_cast<long long>(sizeof(SXmlNode)));
    engine.NotifyGarbageCollectorOfNewObject(node.get(), types.node);
    return CXmlNodeRef(node.release());
}

// ---------------------------------------------------------------------------------------------
// Reading

// The kind of script node a node of the document becomes; -1 for the kinds that are left out
// (declarations and unknown constructs, which would print back as malformed elements).
int XmlNodeTypeOf(const tinyxml2::XMLNode& source) {
    if (source.ToElement())
        return kXmlElement;
    if (source.ToComment())
        return kXmlComment;
    if (source.ToText())
        return kXmlText;
    return -1;
}

// What a parse may take, weighed before it is made: the parser's document holds a node for an
// element of a few bytes, and each script node holds a dictionary and an array of its own.
constexpr std::size_t kParserBytesPerTextByte = 32;
constexpr std::size_t kParsedNodeBytes = 512;
constexpr std::size_t kParsedAttributeBytes = 128;
// The most nodes one parsed tree may hold: as many as one written document may.
constexpr std::size_t kMaxParsedNodes = kMaxWrittenNodes;
// How many nodes are made between two looks at the run's deadline, and between two pauses for a
// collection that waits for a script thread.
constexpr std::size_t kNodesBetweenLooks = 4096;
constexpr std::size_t kNodesBetweenPauses = 256;

// Whether the run of the calling script is past its deadline, or a script thread's is at the
// engine's stop: the run is then stopped as the guard would stop it there.
bool StopsOverdueRun(CASEngine* wrapper) {
    asIScriptContext* context = asGetActiveContext();
    if (!wrapper || !context)
        return false;
    const long long left = wrapper->GetRunTimeLeftMs();
    if (left > 0 || (left < 0 && !wrapper->StoppingThreads()))
        return false;
    wrapper->StopOverdueRun(*context);
    return true;
}

// One conversion of a parsed document into a script tree, which ends (answering null) at the
// run's deadline, or a script thread's at the engine's stop, as the guard would stop the run
// there.
class CXmlTreeBuilder {
public:
    CXmlTreeBuilder(asIScriptEngine& engine, const SXmlTypes& types)
        : m_engine(engine)
        , m_types(types)
        , m_wrapper(CASEngine::FromScriptEngine(&engine)) {}

    // The node as a new tree, or null (of a kind left out, or stopped). The parser reads no
    // deeper than its element bound, which bounds the recursion.
    CXmlNodeRef Convert(const tinyxml2::XMLNode& source) {
        const int type = XmlNodeTypeOf(source);
        if (type < 0 || m_stopped)
            return nullptr;
        // Every node made so far is whole and held (by its parent's array, or the caller).
        if (++m_made % kNodesBetweenPauses == 0)
            CCollectorGate::PauseHere();
        if (m_made % kNodesBetweenLooks == 0 && Overdue())
            return nullptr;
        CXmlNodeRef node = NewXmlNode(m_engine, m_types);
        if (!node)
            return nullptr;
        node->type = type;
        node->name = source.Value() ? source.Value() : "";
        CountScriptString(node->name);
        const tinyxml2::XMLElement* element = source.ToElement();
        if (!element)
            return node;
        long long entries = 0;
        for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute;
             attribute = attribute->Next()) {
            std::string value = attribute->Value();
            node->attributes->Set(attribute->Name(), &value, m_types.stringTypeId);
            // The entry and its key; the value is a script string, counted as it was copied.
            entries +=
                static_cast<long long>(kParsedAttributeBytes + std::strlen(attribute->Name()));
        }
        if (entries > 0)
            CountScriptBlockObject(node->attributes, entries);
        // The array is sized once: growing it by one element per child copies all before it.
        asUINT children = 0;
        for (const tinyxml2::XMLNode* child = element->FirstChild(); child;
             child = child->NextSibling())
            children += XmlNodeTypeOf(*child) >= 0 ? 1 : 0;
        node->childNodes->Reserve(children);
        for (const tinyxml2::XMLNode* child = element->FirstChild(); child;
             child = child->NextSibling()) {
            // The array takes a reference of its own.
            if (CXmlNodeRef converted = Convert(*child)) {
                SXmlNode* handle = converted.get();
                node->childNodes->InsertLast(&handle);
            }
            if (m_stopped)
                return nullptr;
        }
        return node;
    }

private:
    // Past the run's deadline, or, on a script thread (no deadline), at the engine's stop.
    bool Overdue() {
        m_stopped = StopsOverdueRun(m_wrapper);
        return m_stopped;
    }

    asIScriptEngine& m_engine;
    const SXmlTypes& m_types;
    CASEngine* m_wrapper;
    std::size_t m_made = 0;
    bool m_stopped = false;
};

// MayTakeScriptBytes where the parse has made no script object yet: a request that the budgets
// would refuse has the run's garbage collected first (a script thread's by the engine's thread),
// and is weighed again. What follows cannot be stopped once it started, so a stop that came
// while the parse waited for a collection ends the run here, not a whole document's parse later.
bool MayTakeAfterCollecting(std::size_t bytes) {
    asIScriptContext* context = asGetActiveContext();
    CASEngine* wrapper = context ? CASEngine::FromScriptEngine(context->GetEngine()) : nullptr;
    if (wrapper && RefusesBoundedScriptRequest(bytes) && !wrapper->CollectForScriptThread())
        wrapper->CollectForBounds(context);
    return !StopsOverdueRun(wrapper) && MayTakeScriptBytes(bytes);
}

// Raises the script exception "<function>: <what>".
void RaiseXmlRefusal(const char* function, const std::string& what) {
    if (asIScriptContext* context = asGetActiveContext())
        context->SetException((std::string(function) + ": " + what).c_str());
}

// The text (of a skin file's size at most) as a new tree, or null. Native work that no guard
// interrupts, so each step is bounded before it is taken: the parser's document is weighed by
// the text, the tree by the nodes and attributes counted in the document (more than
// kMaxParsedNodes are refused), and the conversion ends at the run's deadline. A refusal raises
// a script exception.
SXmlNode* ParseXmlText(const char* function, const char* text, std::size_t length) {
    asIScriptEngine* engine = nullptr;
    const SXmlTypes* types = ActiveXmlTypes(&engine);
    if (!types)
        return nullptr;
    constexpr std::size_t kMaxBytes = AppEngine::CSkinModelFactory::kMaxFileTextBytes;
    if (length > kMaxBytes) {
        RaiseXmlRefusal(function, "text longer than " + std::to_string(kMaxBytes >> 20) + " MiB");
        return nullptr;
    }
    if (!MayTakeAfterCollecting(length * kParserBytesPerTextByte))
        return nullptr;
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* root = nullptr;
    std::size_t nodes = 0;
    std::size_t attributes = 0;
    {
        // The parser's document is no script object: the engine's collections go on meanwhile.
        const CCollectorGate::CStepOut parsing;
        if (document.Parse(text, length) != tinyxml2::XML_SUCCESS)
            return nullptr;
        root = document.FirstChildElement();
        if (!root)
            return nullptr;
        // Counted without native recursion: a walk down first children, then along siblings.
        for (const tinyxml2::XMLNode* node = root; node;) {
            if (XmlNodeTypeOf(*node) >= 0 && ++nodes > kMaxParsedNodes)
                break;
            if (const tinyxml2::XMLElement* element = node->ToElement()) {
                for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next())
                    ++attributes;
            }
            if (const tinyxml2::XMLNode* child = node->FirstChild()) {
                node = child;
                continue;
            }
            while (node && node != root && !node->NextSibling())
                node = node->Parent();
            node = node && node != root ? node->NextSibling() : nullptr;
        }
    }
    if (nodes > kMaxParsedNodes) {
        RaiseXmlRefusal(function, "more than " + std::to_string(kMaxParsedNodes) + " nodes");
        return nullptr;
    }
    if (!MayTakeAfterCollecting(nodes * kParsedNodeBytes + attributes * kParsedAttributeBytes +
                                length))
        return nullptr;
    CXmlNodeRef tree = CXmlTreeBuilder(*engine, *types).Convert(*root);
    // A part refused on the way (its exception raised) makes no tree.
    asIScriptContext* context = asGetActiveContext();
    if (context && context->GetState() == asEXECUTION_EXCEPTION)
        return nullptr;
    // The handle carries the tree's first reference to the script.
    return tree.release();
}

SXmlNode* ScriptXmlParse(const std::string& text) {
    return Contained("XmlParse", static_cast<SXmlNode*>(nullptr),
                     [&] { return ParseXmlText("XmlParse", text.c_str(), text.size()); });
}

SXmlNode* ScriptXmlParseFile(const std::string& file) {
    return Contained("XmlParseFile", static_cast<SXmlNode*>(nullptr), [&]() -> SXmlNode* {
        // Regular files of a bounded size only: a pipe or a device would block or exhaust the
        // thread.
        std::unique_ptr<char[]> text;
        bool read = false;
        {
            const CCollectorGate::CStepOut reading;
            read = AppEngine::CSkinModelFactory::ReadFileText(file.c_str(), text, nullptr);
        }
        if (!read || !text)
            return nullptr;
        return ParseXmlText("XmlParseFile", text.get(), std::strlen(text.get()));
    });
}

// ---------------------------------------------------------------------------------------------
// Writing

void AddXmlAttributes(const SXmlNode& node, tinyxml2::XMLElement& element, int stringTypeId,
                      bool sortAttributes) {
    if (!node.attributes)
        return;
    // Keys and values of the entries that are written: strings under names that are not empty.
    std::vector<std::pair<const std::string*, const std::string*>> entries;
    for (auto it = node.attributes->begin(); it != node.attributes->end(); ++it)
        if (!it.GetKey().empty() && it.GetTypeId() == stringTypeId)
            entries.emplace_back(&it.GetKey(),
                                 static_cast<const std::string*>(it.GetAddressOfValue()));
    if (sortAttributes)
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return *a.first < *b.first; });
    for (const auto& [key, value] : entries)
        element.SetAttribute(key->c_str(), value->c_str());
}

bool IsKnownXmlNodeType(int type) {
    return type == kXmlElement || type == kXmlComment || type == kXmlText;
}

// Walks the elements of a tree depth first, without native recursion: enter(child, depth) for
// every child of a known type, leave(element) after an element's children. When enter answers
// false the walk ends, leaving every element still open, and answers false.
template <class TEnter, class TLeave>
bool WalkXmlTree(const SXmlNode& root, TEnter enter, TLeave leave) {
    struct SFrame {
        const SXmlNode* node;
        asUINT next;
    };
    std::vector<SFrame> path{{&root, 0}};
    while (!path.empty()) {
        SFrame& frame = path.back();
        const CScriptArray* children = frame.node->childNodes;
        if (!children || frame.next >= children->GetSize()) {
            leave(*frame.node);
            path.pop_back();
            continue;
        }
        const SXmlNode* child = *static_cast<SXmlNode* const*>(children->At(frame.next++));
        if (!child || !IsKnownXmlNodeType(child->type))
            continue;
        if (!enter(*child, path.size() + 1)) {
            for (auto open = path.rbegin(); open != path.rend(); ++open)
                leave(*open->node);
            return false;
        }
        if (child->type == kXmlElement)
            path.push_back({child, 0});
    }
    return true;
}

// What writing a tree takes at once: the document's copy of every name and attribute with its
// node, and the text it prints. A node shared between parents is written once for each: a chain
// of shared nodes makes a document of gigabytes out of a few nodes.
struct SXmlWriteSize {
    std::size_t document = 0;
    std::size_t text = 0;
};

// About what the document spends on a node beside its texts, and the markup around them.
constexpr std::size_t kXmlNodeBytes = 128;
constexpr std::size_t kXmlMarkupBytes = 16;

void AddXmlWriteSize(const SXmlNode& node, int stringTypeId, SXmlWriteSize& size) {
    std::size_t texts = node.name.size();
    if (node.type == kXmlElement && node.attributes) {
        for (auto it = node.attributes->begin(); it != node.attributes->end(); ++it)
            if (it.GetTypeId() == stringTypeId)
                texts += it.GetKey().size() +
                         static_cast<const std::string*>(it.GetAddressOfValue())->size() +
                         kXmlMarkupBytes;
    }
    size.document += texts + kXmlNodeBytes;
    // An element's end tag repeats its name.
    size.text += texts + node.name.size() + kXmlMarkupBytes;
}

// Whether the tree under an element can be written and read back: no node reachable from its
// own children, no element deeper than the parser reads, no more nodes than a document may hold.
// Adds what writing it takes to size.
bool IsWritableXmlTree(const SXmlNode& root, int stringTypeId, SXmlWriteSize& size) {
    std::size_t nodes = 1;
    root.onPath = true;
    return WalkXmlTree(
        root,
        [&](const SXmlNode& child, std::size_t depth) {
            if (++nodes > kMaxWrittenNodes)
                return false;
            AddXmlWriteSize(child, stringTypeId, size);
            if (child.type != kXmlElement)
                return true;
            if (child.onPath || depth > static_cast<std::size_t>(kMaxWrittenDepth))
                return false;
            child.onPath = true;
            return true;
        },
        [](const SXmlNode& element) { element.onPath = false; });
}

// The node as a new node of the document, or null when it is of no known type, its tree cannot
// be read back, or the run may not take the document and the given number of copies of its text
// (the exception "Out of memory" raised).
tinyxml2::XMLNode* XmlNodeToDocument(const SXmlNode& root, tinyxml2::XMLDocument& document,
                                     int stringTypeId, bool sortAttributes,
                                     std::size_t textCopies) {
    const auto single = [&](const SXmlNode& node) -> tinyxml2::XMLNode* {
        if (node.type == kXmlComment)
            return document.NewComment(node.name.c_str());
        if (node.type == kXmlText)
            return document.NewText(node.name.c_str());
        tinyxml2::XMLElement* element = document.NewElement(node.name.c_str());
        AddXmlAttributes(node, *element, stringTypeId, sortAttributes);
        return element;
    };
    if (!IsKnownXmlNodeType(root.type))
        return nullptr;
    SXmlWriteSize size;
    AddXmlWriteSize(root, stringTypeId, size);
    if (root.type == kXmlElement && !IsWritableXmlTree(root, stringTypeId, size))
        return nullptr;
    if (!MayTakeScriptBytes(size.document + textCopies * size.text))
        return nullptr;
    if (root.type != kXmlElement)
        return single(root);
    tinyxml2::XMLNode* top = single(root);
    // The open elements of the document, in step with the walk's path.
    std::vector<tinyxml2::XMLNode*> open{top};
    WalkXmlTree(
        root,
        [&](const SXmlNode& child, std::size_t) {
            tinyxml2::XMLNode* converted = single(child);
            open.back()->InsertEndChild(converted);
            if (child.type == kXmlElement)
                open.push_back(converted);
            return true;
        },
        [&](const SXmlNode&) { open.pop_back(); });
    return top;
}

// The document with its declaration and the tree; false when the tree cannot be written.
bool XmlDocumentFromTree(const SXmlNode& xml, bool sortAttributes, std::size_t textCopies,
                         tinyxml2::XMLDocument& document) {
    asIScriptEngine* engine = nullptr;
    const SXmlTypes* types = ActiveXmlTypes(&engine);
    if (!types)
        return false;
    tinyxml2::XMLNode* tree =
        XmlNodeToDocument(xml, document, types->stringTypeId, sortAttributes, textCopies);
    if (!tree)
        return false;
    document.InsertEndChild(document.NewDeclaration());
    document.InsertEndChild(tree);
    return true;
}

bool ScriptXmlWrite(const SXmlNode& xml, std::string& text, bool sortAttributes) {
    return Contained("XmlWrite", false, [&] {
        tinyxml2::XMLDocument document;
        // The printer's buffer and the script's string.
        if (!XmlDocumentFromTree(xml, sortAttributes, 2, document))
            return false;
        tinyxml2::XMLPrinter printer(nullptr, true);
        {
            // The document is the call's own: the engine's collections go on while it prints.
            const CCollectorGate::CStepOut printing;
            document.Print(&printer);
        }
        text.assign(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
        return true;
    });
}

bool ScriptXmlWriteFile(const SXmlNode& xml, const std::string& file, bool sortAttributes) {
    return Contained("XmlWriteFile", false, [&] {
        tinyxml2::XMLDocument document;
        // A file that is not a regular one (a FIFO, a device) would block or never fill.
        if (!IsScriptTargetFile(file) || !XmlDocumentFromTree(xml, sortAttributes, 1, document))
            return false;
        // The document is the call's own: the engine's collections go on while it is written.
        const CCollectorGate::CStepOut writing;
        return document.SaveFile(file.c_str(), false) == tinyxml2::XML_SUCCESS;
    });
}

// ---------------------------------------------------------------------------------------------
// Registration

// The factory takes its engine from the call, so it is generic in both forms.
void XmlNodeFactory(asIScriptGeneric* generic) {
    asIScriptEngine* engine = generic->GetEngine();
    const auto* types = static_cast<const SXmlTypes*>(engine->GetUserData(kXmlTypesUserData));
    SXmlNode* node = Contained("XmlNode", static_cast<SXmlNode*>(nullptr), [&] {
        return types ? NewXmlNode(*engine, *types).release() : nullptr;
    });
    // The handle carries the node's first reference to the script.
    *static_cast<SXmlNode**>(generic->GetAddressOfReturnLocation()) = node;
}

SXmlNode& GenericXmlNode(asIScriptGeneric* generic) {
    return *static_cast<SXmlNode*>(generic->GetObject());
}

const std::string& GenericXmlString(asIScriptGeneric* generic, asUINT index) {
    return *static_cast<const std::string*>(generic->GetArgAddress(index));
}

void GenericXmlAddRef(asIScriptGeneric* g) {
    GenericXmlNode(g).AddRef();
}
void GenericXmlRelease(asIScriptGeneric* g) {
    GenericXmlNode(g).Release();
}
void GenericXmlGetRefCount(asIScriptGeneric* g) {
    g->SetReturnDWord(static_cast<asDWORD>(GenericXmlNode(g).GetRefCount()));
}
void GenericXmlSetGCFlag(asIScriptGeneric* g) {
    GenericXmlNode(g).SetGCFlag();
}
void GenericXmlGetGCFlag(asIScriptGeneric* g) {
    g->SetReturnByte(GenericXmlNode(g).GetGCFlag());
}
void GenericXmlEnumReferences(asIScriptGeneric* g) {
    GenericXmlNode(g).EnumReferences(static_cast<asIScriptEngine*>(g->GetArgAddress(0)));
}
void GenericXmlReleaseAllReferences(asIScriptGeneric* g) {
    GenericXmlNode(g).ReleaseAllReferences(g->GetEngine());
}
void GenericXmlParse(asIScriptGeneric* g) {
    *static_cast<SXmlNode**>(g->GetAddressOfReturnLocation()) =
        ScriptXmlParse(GenericXmlString(g, 0));
}
void GenericXmlParseFile(asIScriptGeneric* g) {
    *static_cast<SXmlNode**>(g->GetAddressOfReturnLocation()) =
        ScriptXmlParseFile(GenericXmlString(g, 0));
}
void GenericXmlWrite(asIScriptGeneric* g) {
    g->SetReturnByte(ScriptXmlWrite(*static_cast<const SXmlNode*>(g->GetArgAddress(0)),
                                    *static_cast<std::string*>(g->GetArgAddress(1)),
                                    g->GetArgByte(2) != 0));
}
void GenericXmlWriteFile(asIScriptGeneric* g) {
    g->SetReturnByte(ScriptXmlWriteFile(*static_cast<const SXmlNode*>(g->GetArgAddress(0)),
                                        GenericXmlString(g, 1), g->GetArgByte(2) != 0));
}

} // namespace

void RegisterScriptXml(asIScriptEngine* engine, const char* libraryOptions) {
    if (!engine)
        return;
    const bool generic = UsesGenericCalls(libraryOptions ? libraryOptions : asGetLibraryOptions());
    engine->RegisterEnum("XmlNodeType");
    engine->RegisterEnumValue("XmlNodeType", "kXmlElement", kXmlElement);
    engine->RegisterEnumValue("XmlNodeType", "kXmlComment", kXmlComment);
    engine->RegisterEnumValue("XmlNodeType", "kXmlText", kXmlText);

    engine->RegisterObjectType("XmlNode", sizeof(SXmlNode), asOBJ_REF | asOBJ_GC);
    engine->RegisterObjectBehaviour("XmlNode", asBEHAVE_FACTORY, "XmlNode@ f()",
                                    asFUNCTION(XmlNodeFactory), asCALL_GENERIC);
    const auto behaviour = [&](asEBehaviours kind, const char* declaration, asGENFUNC_t wrapper,
                               const asSFuncPtr& method) {
        if (generic)
            engine->RegisterObjectBehaviour("XmlNode", kind, declaration, asFUNCTION(wrapper),
                                            asCALL_GENERIC);
        else
            engine->RegisterObjectBehaviour("XmlNode", kind, declaration, method, asCALL_THISCALL);
    };
    behaviour(asBEHAVE_ADDREF, "void f()", GenericXmlAddRef, asMETHOD(SXmlNode, AddRef));
    behaviour(asBEHAVE_RELEASE, "void f()", GenericXmlRelease, asMETHOD(SXmlNode, Release));
    behaviour(asBEHAVE_GETREFCOUNT, "int f()", GenericXmlGetRefCount,
              asMETHOD(SXmlNode, GetRefCount));
    behaviour(asBEHAVE_SETGCFLAG, "void f()", GenericXmlSetGCFlag, asMETHOD(SXmlNode, SetGCFlag));
    behaviour(asBEHAVE_GETGCFLAG, "bool f()", GenericXmlGetGCFlag, asMETHOD(SXmlNode, GetGCFlag));
    behaviour(asBEHAVE_ENUMREFS, "void f(int&in)", GenericXmlEnumReferences,
              asMETHOD(SXmlNode, EnumReferences));
    behaviour(asBEHAVE_RELEASEREFS, "void f(int&in)", GenericXmlReleaseAllReferences,
              asMETHODPR(SXmlNode, ReleaseAllReferences, (asIScriptEngine*), void));

    engine->RegisterObjectProperty("XmlNode", "XmlNodeType type", asOFFSET(SXmlNode, type));
    engine->RegisterObjectProperty("XmlNode", "string name", asOFFSET(SXmlNode, name));
    engine->RegisterObjectProperty("XmlNode", "dictionary& attributes",
                                   asOFFSET(SXmlNode, attributes));
    engine->RegisterObjectProperty("XmlNode", "array<XmlNode@>& childNodes",
                                   asOFFSET(SXmlNode, childNodes));

    const auto global = [&](const char* declaration, asGENFUNC_t wrapper,
                            const asSFuncPtr& function) {
        if (generic)
            engine->RegisterGlobalFunction(declaration, asFUNCTION(wrapper), asCALL_GENERIC);
        else
            engine->RegisterGlobalFunction(declaration, function, asCALL_CDECL);
    };
    // A parse that raised answers no tree (the generic forms are guarded by the registrar).
    global("XmlNode@ XmlParseFile(const string& file)", GenericXmlParseFile,
           asFUNCTION(SUnlessRaised<&ScriptXmlParseFile>::Call));
    global("XmlNode@ XmlParse(const string& str)", GenericXmlParse,
           asFUNCTION(SUnlessRaised<&ScriptXmlParse>::Call));
    global("bool XmlWriteFile(const XmlNode& in xml,const string& file,bool sortAttributes=false)",
           GenericXmlWriteFile, asFUNCTION(ScriptXmlWriteFile));
    global("bool XmlWrite(const XmlNode& in xml,string& out str,bool sortAttributes=false)",
           GenericXmlWrite, asFUNCTION(ScriptXmlWrite));

    // The conversions find their types here, whatever namespace is current when they run.
    auto* types = static_cast<SXmlTypes*>(engine->GetUserData(kXmlTypesUserData));
    if (!types) {
        types = new SXmlTypes;
        engine->SetUserData(types, kXmlTypesUserData);
        engine->SetEngineUserDataCleanupCallback(XmlTypesCleanup, kXmlTypesUserData);
    }
    int childArrayTypeId = 0;
    types->node = engine->GetTypeInfoByName("XmlNode");
    if (types->node) {
        types->node->GetProperty(3, nullptr, &childArrayTypeId);
        CGarbageChains::MarkLinkType(*types->node, kXmlNodeLinks);
    }
    types->childArray = engine->GetTypeInfoById(childArrayTypeId);
    types->stringTypeId = engine->GetTypeIdByDecl("string");
}

} // namespace Tovik::AngelScriptEngine
