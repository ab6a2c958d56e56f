#pragma once

#include "appengine/skin/reader/ParsedTemplate.h"
#include "appengine/skin/reader/XMLNamedAttributes.h"
#include "core/CharString.h"
#include "core/text/NamedAttributes.h"
#include "serialization/Serialize.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Tovik::AppEngine {

class CParsedTemplateNodeInstance;

// The attribute sets template replays fill, kept for the next element: an element's set is in
// use only while its start tag is dispatched, and a start dispatched inside another (a template
// used within a template) takes a set of its own. Sets go back cleared, their storage kept. The
// templates of one recorder share them, so they outlive the templates of one parse. The
// reader's thread.
class CReplayAttributeSets {
public:
    CReplayAttributeSets() = default;
    CReplayAttributeSets(const CReplayAttributeSets&) = delete;
    CReplayAttributeSets& operator=(const CReplayAttributeSets&) = delete;

    // A cleared set, owned by the lease until it ends.
    class CLease {
    public:
        explicit CLease(CReplayAttributeSets& sets);
        ~CLease();
        CLease(const CLease&) = delete;
        CLease& operator=(const CLease&) = delete;
        CXMLNamedAttributes& Get() const { return *m_set; }

    private:
        CReplayAttributeSets& m_sets;
        std::unique_ptr<CXMLNamedAttributes> m_set;
    };

private:
    std::vector<std::unique_ptr<CXMLNamedAttributes>> m_spare;
};

// One recorded element of a template: its tag, its attributes as written (nothing substituted),
// its children in document order, and whether it stands for the inner-content placeholder. A
// child may instead be a run of character data, replayed as it was read (no substitution).
// Copies are deep. Stored as "name", "contentNode", "attributes", "childrenCount" and "child0"...,
// a run of text with "text" as well (records without it are elements);
// reading refuses trees nested deeper than the reader's element-depth limit and counts that are
// negative or larger than the children present. The reader's thread.
class CTemplateNode : public virtual Serialization::ISerializable {
public:
    CTemplateNode() = default;
    CTemplateNode(const char* name, const Containers::IConstNamedAttributes& attributes,
                  bool contentNode);
    CTemplateNode(const CTemplateNode& other);
    CTemplateNode& operator=(const CTemplateNode&) = delete;
    ~CTemplateNode() override;

    const char* GetName() const { return m_name; }
    const Containers::CNamedAttributes& GetAttributes() const;
    bool IsContentNode() const { return m_contentNode; }
    int GetChildrenCount() const { return static_cast<int>(m_children.size()); }
    const CTemplateNode& GetChild(int index) const { return *m_children[index]; }
    // Takes the child and returns it.
    CTemplateNode* AppendChild(std::unique_ptr<CTemplateNode> child);
    // Character data after the children so far: joined to a run of text that ends them.
    void AppendText(const char* text);
    bool IsText() const { return m_isText; }
    const char* GetText() const { return m_text; }
    int GetTextLength() const { return m_text.GetLength(); }

    // Starts replaying this node into target, its start tag's attributes in a set of sets.
    // Null when the node was replayed completely; otherwise the paused instance, owned by the
    // caller.
    CParsedTemplateNodeInstance*
    CreateNodeInstance(const Containers::IConstNamedAttributes& parameters,
                       IParserElementHandler& target, CReplayAttributeSets& sets) const;
    // Sends the start tag to target: the recorded attributes, the parameters substituted into
    // their values, in a set leased from sets for the call.
    void ReplayStart(const Containers::IConstNamedAttributes& parameters,
                     IParserElementHandler& target, CReplayAttributeSets& sets) const;
    // Adds the recorded attributes to a set that holds none of their names.
    void AppendAttributesTo(CXMLNamedAttributes& set) const;
    // The same with the parameters substituted into the values ("$name$"), each value cut as
    // CXMLNamedAttributes::ExpandVariablesInValues cuts it and counted in the set's account.
    void AppendSubstitutedAttributesTo(CXMLNamedAttributes& set,
                                       const Containers::IConstNamedAttributes& parameters) const;

    // Whether recording this start tag now would make this element again: same tag, same
    // placeholder role, the same attributes in the same order (skipped left out of the
    // comparison, as the root leaves out "id"). Only elements recorded from start tags match.
    bool MatchesStart(const char* tag, const Containers::IConstNamedAttributes& attributes,
                      bool contentNode, const char* skipped) const;
    CTemplateNode* GetChildNode(int index) { return m_children[index].get(); }
    // Keeps the first count children (and a run of text its first length characters), as a
    // recording that stopped there would have made them.
    void KeepChildren(int count);
    void KeepText(int length);

    // True when "name", "contentNode", "attributes" and "childrenCount" were written.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

protected:
    // Null for a run of text and a node not read yet: most runs are the spaces between elements.
    std::unique_ptr<Containers::CNamedAttributes> m_attributes;

private:
    class CReader;
    bool Read(const Serialization::IReadDataStream& stream, int depth);

    // What replays read, worked out on the first one (recording and reading are over by then):
    // the attributes as name and value pointers into the recorded set, in its order, and
    // whether the placeholder is in this node's tree (a tree without it replays whole, without
    // pausing).
    void PrepareReplay() const;
    // Replays a tree without the placeholder completely.
    void ReplayWhole(const Containers::IConstNamedAttributes& parameters,
                     IParserElementHandler& target, CReplayAttributeSets& sets) const;
    void ForgetReplay() const;

    Core::CCharString m_name;
    std::vector<std::unique_ptr<CTemplateNode>> m_children;
    bool m_contentNode = false;
    bool m_isText = false;
    Core::CCharString m_text;
    // Of the attributes as they came, in their order (names and values): a recorded element
    // matches a start tag only when this is known.
    std::uint64_t m_startHash = 0;
    bool m_startHashed = false;
    // One recorded attribute as replays read it: the delimiters of its value, found once (a
    // value with fewer than two has no parameter to substitute).
    struct CReplayAttribute {
        const char* name;
        const char* value;
        std::vector<std::uint32_t> delimiters;
    };
    mutable std::vector<CReplayAttribute> m_replayAttributes;
    mutable bool m_replayPrepared = false;
    mutable bool m_holdsPlaceholder = false;
};

// The root of a template: named by the template, its attributes (never "id") are the default
// parameters; it counts its live instances (a copy starts at 0).
class CTemplateRootNode : public CTemplateNode, public IParsedTemplate {
public:
    CTemplateRootNode() = default;
    CTemplateRootNode(const char* name, const Containers::IConstNamedAttributes& attributes);
    CTemplateRootNode(const CTemplateRootNode& other);

    IParsedTemplateInstance* CreateInstance(const Containers::IConstNamedAttributes& attributes,
                                            IParserElementHandler& target) override;
    int GetInstancesCount() const override { return m_instances; }
    // The sets this template's replays fill from now on (a set of its own until then).
    void ShareReplaySets(std::shared_ptr<CReplayAttributeSets> sets) { m_sets = std::move(sets); }

private:
    friend class CParsedTemplateRootNodeInstance;
    CReplayAttributeSets& GetReplaySets();

    int m_instances = 0;
    std::shared_ptr<CReplayAttributeSets> m_sets;
};

// The replay state of one recorded element: its start tag is emitted on the first Process, then
// its children, then its end tag once no child is paused. Holds the paused child instance.
class CParsedTemplateNodeInstance {
public:
    CParsedTemplateNodeInstance(IParserElementHandler& target, const CTemplateNode& node,
                                CReplayAttributeSets& sets);
    virtual ~CParsedTemplateNodeInstance();
    CParsedTemplateNodeInstance(const CParsedTemplateNodeInstance&) = delete;
    CParsedTemplateNodeInstance& operator=(const CParsedTemplateNodeInstance&) = delete;

    // True once the element was replayed up to its end tag.
    virtual bool Process(const Containers::IConstNamedAttributes& parameters);

protected:
    // Resumes the paused child, then replays further children until one pauses. True when none
    // is paused.
    bool ReplayChildren(const Containers::IConstNamedAttributes& parameters);

    IParserElementHandler& m_target;
    const CTemplateNode& m_node;
    CReplayAttributeSets& m_sets;

private:
    int m_cursor = 0;
    bool m_started = false;
    std::unique_ptr<CParsedTemplateNodeInstance> m_pending;
};

// The placeholder's instance: the replay pauses on it once.
class CParsedTemplateContentNodeInstance : public CParsedTemplateNodeInstance {
public:
    using CParsedTemplateNodeInstance::CParsedTemplateNodeInstance;
    bool Process(const Containers::IConstNamedAttributes& parameters) override;
};

// One use of a template (see IParsedTemplateInstance). The root emits no element of its own.
class CParsedTemplateRootNodeInstance : public CParsedTemplateNodeInstance,
                                        public IParsedTemplateInstance {
public:
    CParsedTemplateRootNodeInstance(CTemplateRootNode& root,
                                    const Containers::IConstNamedAttributes& attributes,
                                    IParserElementHandler& target);
    ~CParsedTemplateRootNodeInstance() override;

    bool Continue() override;
    void ExpandParameters(const char* text, char*& expanded) const override;
    IParsedTemplate* GetTemplate() const override { return &m_root; }

private:
    CTemplateRootNode& m_root;
    // The template's defaults overridden by the use's attributes: a handful, read by name.
    CReplayAttributeSets::CLease m_parameters;
};

// The elements a replay of the node's children dispatches, a REPEAT written among them counted
// with its copies (each copy one more) when its attributes say how many; saturated past cap. What
// a recorded body would cost, weighed before any copy of it is made.
long long CountReplayedElements(const CTemplateNode& node, long long cap);

} // namespace Tovik::AppEngine
