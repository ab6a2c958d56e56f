/*
 * Keeps the elements of a template as a tree and plays them back as start, text and end events to
 * an element handler, with parameters substituted into the attribute values. Recording appends
 * children and text to nodes; the first replay of a node prepares its attribute list and notes
 * whether its subtree holds a content placeholder. Subtrees without one are replayed in a single
 * recursion, while the others go through instance objects that pause at the placeholder and resume
 * on the next call. The instances of one root draw their attribute sets from a shared pool. The
 * tree can also be written to and read from a data stream, and its replayed elements can be
 * counted up to a cap without replaying it.
 */
#include "appengine/skin/reader/TemplateNode.h"

#include "appengine/skin/reader/ParserElementHandler.h"
#include "appengine/skin/reader/ReaderLimits.h"
#include "appengine/skin/reader/XMLNamedAttributes.h"
#include "core/text/StringTokenizer.h"
#include "serialization/ContainerSerializer.h"
#include "serialization/DataStream.h"
#include "serialization/NamedAttributesSerializer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

namespace Tovik::AppEngine {

namespace {

constexpr char kDelimiter = '$';

// Visits the attributes in the set's own order; the XML parser's sets without iterators.
template <class Visit>
void VisitRecordedStartAttributes(const Containers::IConstNamedAttributes& attributes,
                                  Visit&& visit) {
    // (An exact type test first: the cast searches the class tree.)
    if (typeid(attributes) == typeid(CXMLNamedAttributes)) {
        const auto& set = dynamic_cast<const CXMLNamedAttributes&>(attributes);
        for (int i = 0; i < set.GetCount(); ++i)
            visit(set.GetNameAt(i), set.GetValueAt(i));
        return;
    }
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        attributes.CreateNamesIterator());
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> values(
        attributes.CreateValuesIterator());
    // Both iterators advance together, and the walk ends with the shorter one, so a name is never
    // paired with a value past the end.
    for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd();
         names->Next(), values->Next())
        visit(names->GetValue(), values->GetValue());
}

// 64-bit FNV-1a over the names and values in order; a null value hashes apart from "".
class CRecordedStartHash {
public:
    // The closing zero byte marks where a text ends: without it "ab", "c" and "a", "bc" would feed
    // the same bytes. Null feeds ff 00, the empty text only 00.
    void Add(const char* text) {
        if (!text) {
            Byte(0xff);
        } else {
            for (; *text; ++text)
                Byte(static_cast<unsigned char>(*text));
        }
        Byte(0);
    }
    std::uint64_t Get() const { return m_hash; }

private:
    void Byte(unsigned char byte) {
        m_hash ^= byte;
        // The unsigned product wraps modulo 2^64, which the hash relies on.
        m_hash *= 1099511628211ull;
    }
    std::uint64_t m_hash = 14695981039346656037ull;
};

// The order counts: a=1 b=2 and b=2 a=1 give different hashes, so a set with the same content in
// another order is not seen as the same start.
std::uint64_t HashRecordedStart(const Containers::IConstNamedAttributes& attributes) {
    CRecordedStartHash hash;
    VisitRecordedStartAttributes(attributes, [&](const char* name, const char* value) {
        hash.Add(name);
        hash.Add(value);
    });
    return hash.Get();
}

} // namespace

// A leased set is out of the pool until the lease ends, so nested replays work on different sets.
// The pool must outlive its leases, because the destructor hands the set back.
CReplayAttributeSets::CLease::CLease(CReplayAttributeSets& sets)
    : m_sets(sets) {
    if (sets.m_spare.empty()) {
        m_set = std::make_unique<CXMLNamedAttributes>();
        return;
    }
    m_set = std::move(sets.m_spare.back());
    sets.m_spare.pop_back();
}

CReplayAttributeSets::CLease::~CLease() {
    // Emptied on return, so that the next lease does not begin with the attributes of an earlier
    // element.
    m_set->Clear();
    m_sets.m_spare.push_back(std::move(m_set));
}

// A handler that does not override this receives the event through its ordinary StartElement.
bool IParserElementHandler::StartEditableElement(const char* tag,
                                                 Containers::INamedAttributes& attributes) {
    return StartElement(tag, attributes);
}

// Reads one child at its depth in the tree.
class CTemplateNode::CReader : public virtual Serialization::IDeSerialize {
public:
    CReader(CTemplateNode& node, int depth)
        : m_node(node)
        , m_depth(depth) {}
    // Carries the depth through an interface that has no parameter for it. Reading the child
    // through its own DeSerialize would start again at depth 0, and the nesting limit in Read
    // would never be reached.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        return m_node.Read(stream, m_depth);
    }

private:
    CTemplateNode& m_node;
    int m_depth;
};

// The hash is taken from the caller's set, in that set's order, and is not updated when the node's
// own copy of the attributes is edited later.
CTemplateNode::CTemplateNode(const char* name, const Containers::IConstNamedAttributes& attributes,
                             bool contentNode)
    : m_attributes(std::make_unique<Containers::CNamedAttributes>(attributes))
    , m_name(name)
    , m_contentNode(contentNode)
    , m_startHash(HashRecordedStart(attributes))
    , m_startHashed(true) {}

// Copies the whole subtree. The prepared replay list is left out because its pointers lead into
// the other node's attribute texts; the copy prepares its own when first replayed.
CTemplateNode::CTemplateNode(const CTemplateNode& other)
    : ISerialize()
    , IDeSerialize()
    , ISerializable()
    , m_attributes(other.m_attributes
                       ? std::make_unique<Containers::CNamedAttributes>(*other.m_attributes)
                       : nullptr)
    , m_name(other.m_name)
    , m_contentNode(other.m_contentNode)
    , m_isText(other.m_isText)
    , m_text(other.m_text)
    , m_startHash(other.m_startHash)
    , m_startHashed(other.m_startHashed) {
    m_children.reserve(other.m_children.size());
    for (const auto& child : other.m_children)
        m_children.push_back(std::make_unique<CTemplateNode>(*child));
}

CTemplateNode::~CTemplateNode() = default;

// A run of text made by AppendText has no attribute set; the shared empty one lets callers use the
// reference without a test.
const Containers::CNamedAttributes& CTemplateNode::GetAttributes() const {
    static const Containers::CNamedAttributes kNone;
    return m_attributes ? *m_attributes : kNone;
}

// The node owns the child. The returned pointer stays valid while more children are appended,
// since the vector moves only the owning pointers, and ends when KeepChildren drops the child.
CTemplateNode* CTemplateNode::AppendChild(std::unique_ptr<CTemplateNode> child) {
    ForgetReplay();
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

// Joins neighbouring pieces: "ab" and then "cd" become one child with "abcd" and one character
// data event on replay. An element appended in between makes the next piece start a new run.
void CTemplateNode::AppendText(const char* text) {
    if (!text || !*text)
        return;
    ForgetReplay();
    if (m_children.empty() || !m_children.back()->m_isText) {
        auto run = std::make_unique<CTemplateNode>();
        run->m_isText = true;
        m_children.push_back(std::move(run));
    }
    m_children.back()->m_text.Append(text);
}

// Tells whether a start event equals the one this node was made from. The attribute named by
// skipped is left out of the direct comparison and the count but still goes into the hash. This
// suits a root node, whose hash was taken before its "id" was removed: the id must still be the
// same, although the node no longer stores it.
bool CTemplateNode::MatchesStart(const char* tag,
                                 const Containers::IConstNamedAttributes& attributes,
                                 bool contentNode, const char* skipped) const {
    if (!m_startHashed || m_isText || !m_attributes || contentNode != m_contentNode || !tag ||
        m_name != tag)
        return false;
    CRecordedStartHash hash;
    int count = 0;
    bool same = true;
    VisitRecordedStartAttributes(attributes, [&](const char* name, const char* value) {
        hash.Add(name);
        hash.Add(value);
        // Hashing comes before this exit, so the hash covers the skipped attribute as well.
        if (!same || (skipped && std::strcmp(name, skipped) == 0))
            return;
        ++count;
        // A null value is never taken for a match: only an exact copy may stand for a new one.
        const char* recorded = value ? m_attributes->GetAttribute(name) : nullptr;
        same = recorded && std::strcmp(recorded, value) == 0;
    });
    // The count finds recorded attributes that the new start lacks: a=1 against a recorded a=1 b=2
    // passes each comparison but gives 1 instead of 2. The hash adds the order and the skipped
    // attribute.
    return same && count == m_attributes->GetCount() && hash.Get() == m_startHash;
}

// Drops the children from index count on; a count at or above the present number removes none. It
// must not be negative, as the cast would turn it into a huge size.
void CTemplateNode::KeepChildren(int count) {
    ForgetReplay();
    if (count < GetChildrenCount())
        m_children.resize(static_cast<std::size_t>(count));
}

// The prepared replay data holds attributes and the placeholder flag but no text, so it stays
// valid here.
void CTemplateNode::KeepText(int length) {
    if (length < m_text.GetLength())
        m_text.Truncate(length);
}

void CTemplateNode::ForgetReplay() const {
    m_replayAttributes.clear();
    m_replayPrepared = false;
}

// Prepares the whole subtree on the first call; later calls return at once until ForgetReplay. It
// writes members from a const method without a lock, so threads must not replay the same
// unprepared tree at the same time.
void CTemplateNode::PrepareReplay() const {
    if (m_replayPrepared)
        return;
    // The recorded set no longer changes: its texts stay where they are.
    m_replayAttributes.clear();
    if (m_attributes) {
        const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
            m_attributes->CreateNamesIterator());
        const std::unique_ptr<Containers::IConstValueIterator<const char*>> values(
            m_attributes->CreateValuesIterator());
        for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd();
             names->Next(), values->Next()) {
            // Holds pointers into m_attributes, not copies. The list must be dropped before that
            // set changes.
            CReplayAttribute attribute{names->GetValue(), values->GetValue(), {}};
            // For "a$x$b" the recorded offsets are 1 and 3.
            for (const char* c = attribute.value; c && *c; ++c)
                if (*c == kDelimiter)
                    attribute.delimiters.push_back(static_cast<std::uint32_t>(c - attribute.value));
            // A single delimiter encloses no name. An empty list makes the replay copy the value
            // as it stands, without a search for parameters.
            if (attribute.delimiters.size() < 2)
                attribute.delimiters.clear();
            m_replayAttributes.push_back(std::move(attribute));
        }
    }
    // True for the placeholder itself and for each node above it. The children are prepared first
    // because their flags feed this one.
    m_holdsPlaceholder = m_contentNode;
    for (const auto& child : m_children) {
        child->PrepareReplay();
        m_holdsPlaceholder = m_holdsPlaceholder || child->m_holdsPlaceholder;
    }
    m_replayPrepared = true;
}

// Gives the values as recorded, with no substitution; a root instance takes its default parameters
// from here.
void CTemplateNode::AppendAttributesTo(CXMLNamedAttributes& set) const {
    PrepareReplay();
    for (const CReplayAttribute& attribute : m_replayAttributes)
        set.AppendAttribute(attribute.name, attribute.value);
}

namespace {

// Substitutes the parameters into a recorded value whose delimiters were found before, as
// IConstNamedAttributes::ExpandVariables does with the text: every two neighbouring delimiters
// enclose a candidate name, a known name is replaced with its delimiters, and the result is cut
// one character past maxLength. False (out unchanged) when no name is known.
bool ExpandRecordedValue(const char* text, const std::vector<std::uint32_t>& delimiters,
                         const Containers::IConstNamedAttributes& parameters, std::string& name,
                         std::string& out, std::size_t maxLength) {
    // The extra character is the sign of an overlong value: with a limit of 4, a result of 5
    // characters tells the caller that the text went over.
    const std::size_t cut = maxLength + 1;
    // The output never grows past cut, so the subtraction cannot wrap. The answer is false as soon
    // as the output is full.
    const auto append = [&out, cut](const char* piece, std::size_t length) {
        out.append(piece, std::min(length, cut - out.size()));
        return out.size() < cut;
    };
    std::size_t position = 0;
    bool replaced = false;
    // With x=1 and y=2, "a$x$b$y$c" has delimiters at 1, 3, 5 and 7. The pair 1, 3 gives "a1" and
    // moves position to 4; the pair 3, 5 encloses "b", which is unknown and skipped; the pair 5, 7
    // adds "b2"; the rest makes "a1b2c".
    for (std::size_t i = 0; i + 1 < delimiters.size(); ++i) {
        const std::size_t b = delimiters[i];
        const std::size_t c = delimiters[i + 1];
        name.assign(text + b + 1, c - b - 1);
        const char* value = parameters.GetAttribute(name.c_str());
        if (!value)
            continue;
        // Cleared only at the first known name, which leaves out untouched when the function
        // returns false.
        if (!replaced)
            out.clear();
        replaced = true;
        // Two names may share a delimiter. In "$x$y$" the first replacement moves position to 3,
        // past the delimiter at 2 that opens y, and a plain subtraction would wrap around.
        const std::size_t before = position < b ? b - position : 0u;
        if (!append(text + position, before) || !append(value, std::strlen(value)))
            return true;
        position = c + 1;
    }
    if (!replaced)
        return false;
    append(text + position, std::strlen(text + position));
    return true;
}

} // namespace

// The name and result buffers belong to the set and are used again for each value. A null value
// has no delimiters and therefore never reaches the expansion.
void CTemplateNode::AppendSubstitutedAttributesTo(
    CXMLNamedAttributes& set, const Containers::IConstNamedAttributes& parameters) const {
    PrepareReplay();
    for (const CReplayAttribute& attribute : m_replayAttributes) {
        if (!attribute.delimiters.empty() &&
            ExpandRecordedValue(attribute.value, attribute.delimiters, parameters,
                                set.GetScratchName(), set.GetScratchValue(),
                                ReaderLimits::kMaxValueChars)) {
            set.AppendScratchValue(attribute.name, ReaderLimits::kMaxValueChars);
            continue;
        }
        set.AppendAttribute(attribute.name, attribute.value);
    }
}

void CTemplateNode::ReplayStart(const Containers::IConstNamedAttributes& parameters,
                                IParserElementHandler& target, CReplayAttributeSets& sets) const {
    // Values take the parameters, then the reader's variables, in one set that the reader
    // edits in place (a set as the XML parser's elements have, cheap to fill: every element
    // of a template goes through here on every use); names and the tag stay as recorded.
    const CReplayAttributeSets::CLease lease(sets);
    // The lease ends when this method returns and the set is cleared, so the target must not keep
    // pointers into it after the call.
    CXMLNamedAttributes& attributes = lease.Get();
    AppendSubstitutedAttributesTo(attributes, parameters);
    target.StartEditableElement(m_name, attributes);
}

// Only for subtrees without a placeholder: this recursion cannot pause and would send a content
// node as an ordinary element.
void CTemplateNode::ReplayWhole(const Containers::IConstNamedAttributes& parameters,
                                IParserElementHandler& target, CReplayAttributeSets& sets) const {
    ReplayStart(parameters, target, sets);
    for (const auto& child : m_children) {
        if (child->m_isText)
            target.CharacterData(child->m_text);
        else
            child->ReplayWhole(parameters, target, sets);
    }
    target.EndElement(m_name);
}

// Replays the node as far as possible. Null means that it is finished; otherwise the caller owns
// the returned instance and must call its Process to go on.
CParsedTemplateNodeInstance*
CTemplateNode::CreateNodeInstance(const Containers::IConstNamedAttributes& parameters,
                                  IParserElementHandler& target, CReplayAttributeSets& sets) const {
    if (m_isText) {
        target.CharacterData(m_text);
        return nullptr;
    }
    // Returned without sending an event, which is what makes the parent stop here.
    if (m_contentNode)
        return new CParsedTemplateContentNodeInstance(target, *this, sets);
    // Only the elements on the way to the placeholder need a state that can pause.
    PrepareReplay();
    if (!m_holdsPlaceholder) {
        ReplayWhole(parameters, target, sets);
        return nullptr;
    }
    auto instance = std::make_unique<CParsedTemplateNodeInstance>(target, *this, sets);
    // An instance that finishes in its first pass is deleted here; one that paused passes to the
    // caller.
    return instance->Process(parameters) ? nullptr : instance.release();
}

bool CTemplateNode::Serialize(Serialization::IWriteDataStream& stream) const {
    const bool nameWritten = stream.WriteString("name", m_name);
    const bool flagWritten = stream.WriteBool("contentNode", m_contentNode);
    const bool attributesWritten = stream.WriteObject(
        "attributes", Serialization::CNamedAttributesSerializer(GetAttributes()));
    const bool countWritten = stream.WriteInt("childrenCount", GetChildrenCount());
    // Written for text runs only. Read takes the presence of this entry, not its content, as the
    // mark of a text node.
    if (m_isText && !stream.WriteString("text", m_text))
        return false;
    for (int i = 0; i < GetChildrenCount(); ++i)
        stream.WriteObject(Serialization::Detail::MakeItemName("child", i).c_str(), *m_children[i]);
    return nameWritten && flagWritten && attributesWritten && countWritten;
}

bool CTemplateNode::DeSerialize(const Serialization::IReadDataStream& stream) {
    return Read(stream, 0);
}

// Returns false on a malformed record and may leave the node partly filled, so the result of a
// failed read should be discarded. Children are added to those already present.
bool CTemplateNode::Read(const Serialization::IReadDataStream& stream, int depth) {
    // A record nested deeper than any document can be is malformed, and reading it on would
    // only exhaust the stack.
    if (depth > ReaderLimits::kMaxElementDepth)
        return false;
    char* name = nullptr;
    const bool nameRead = stream.ReadString("name", name);
    if (nameRead) {
        m_name = name;
        // ReadString hands over an array that belongs to this method, here and for the text below.
        delete[] name;
    }
    const bool flagRead = stream.ReadBool("contentNode", m_contentNode);
    // The deserializer fills an existing set, and a node made without attributes has none yet.
    if (!m_attributes)
        m_attributes = std::make_unique<Containers::CNamedAttributes>();
    Serialization::CNamedAttributesDeSerializer attributes(*m_attributes);
    const bool attributesRead = stream.ReadObject("attributes", attributes);
    int count = 0;
    const bool countRead = stream.ReadInt("childrenCount", count);
    if (!nameRead || !flagRead || !attributesRead || !countRead || count < 0)
        return false;
    ForgetReplay();
    char* text = nullptr;
    if (stream.ReadString("text", text)) {
        // A run of text has no children of its own.
        m_isText = true;
        m_text = text ? text : "";
        delete[] text;
        return count == 0;
    }
    // The count is only announced: every child must be present, and the first one that is not
    // (or cannot be read) ends the read, so nothing is sized or looped by the count alone.
    for (int i = 0; i < count; ++i) {
        auto child = std::make_unique<CTemplateNode>();
        // The child is attached only after its whole subtree has been read.
        CReader reader(*child, depth + 1);
        if (!stream.ReadObject(Serialization::Detail::MakeItemName("child", i).c_str(), reader))
            return false;
        m_children.push_back(std::move(child));
    }
    return true;
}

CTemplateRootNode::CTemplateRootNode(const char* name,
                                     const Containers::IConstNamedAttributes& attributes)
    : CTemplateNode(name, attributes, false) {
    // The base constructor has already hashed the set with its "id". Removing it here keeps the
    // template's own id from becoming a default parameter of its instances.
    m_attributes->RemoveAttribute("id");
}

// The pool of attribute sets is not shared with the copy, which makes its own in GetReplaySets.
CTemplateRootNode::CTemplateRootNode(const CTemplateRootNode& other)
    : ISerialize()
    , IDeSerialize()
    , ISerializable()
    , CTemplateNode(other)
    , IParsedTemplate() {
    if (m_attributes)
        m_attributes->RemoveAttribute("id");
}

CReplayAttributeSets& CTemplateRootNode::GetReplaySets() {
    if (!m_sets)
        m_sets = std::make_shared<CReplayAttributeSets>();
    return *m_sets;
}

// The caller owns the instance. The root and the target must outlive it, since it sends events to
// the one and its destructor updates a counter in the other.
IParsedTemplateInstance*
CTemplateRootNode::CreateInstance(const Containers::IConstNamedAttributes& attributes,
                                  IParserElementHandler& target) {
    return new CParsedTemplateRootNodeInstance(*this, attributes, target);
}

CParsedTemplateNodeInstance::CParsedTemplateNodeInstance(IParserElementHandler& target,
                                                         const CTemplateNode& node,
                                                         CReplayAttributeSets& sets)
    : m_target(target)
    , m_node(node)
    , m_sets(sets) {}

CParsedTemplateNodeInstance::~CParsedTemplateNodeInstance() = default;

// False means paused at a placeholder: call again with the parameters once the content has been
// supplied. The start event is sent on the first call only. After true the instance must not be
// called again, or the end event would be sent twice; both callers in this class family delete it
// then.
bool CParsedTemplateNodeInstance::Process(const Containers::IConstNamedAttributes& parameters) {
    if (!m_started) {
        m_started = true;
        m_node.ReplayStart(parameters, m_target, m_sets);
    }
    if (!ReplayChildren(parameters))
        return false;
    m_target.EndElement(m_node.GetName());
    return true;
}

bool CParsedTemplateNodeInstance::ReplayChildren(
    const Containers::IConstNamedAttributes& parameters) {
    // The paused child must finish before the cursor goes on, otherwise later siblings would be
    // sent inside it.
    if (m_pending && m_pending->Process(parameters))
        m_pending.reset();
    // The cursor moves before the child is replayed, so a child that pauses is resumed through
    // m_pending and not started anew. With children B, placeholder, C, the first call sends B and
    // stops; the second sends C and returns true.
    while (!m_pending && m_cursor < m_node.GetChildrenCount())
        m_pending.reset(
            m_node.GetChild(m_cursor++).CreateNodeInstance(parameters, m_target, m_sets));
    return !m_pending;
}

// Called only when the parent resumes, by which time the pause has done its work. The placeholder
// itself sends neither a start nor an end event.
bool CParsedTemplateContentNodeInstance::Process(const Containers::IConstNamedAttributes&) {
    return true;
}

CParsedTemplateRootNodeInstance::CParsedTemplateRootNodeInstance(
    CTemplateRootNode& root, const Containers::IConstNamedAttributes& attributes,
    IParserElementHandler& target)
    : CParsedTemplateNodeInstance(target, root, root.GetReplaySets())
    , m_root(root)
    , m_parameters(m_sets) {
    // The recorded attributes go in first as defaults, and the attributes of the use are then set
    // over them: a recorded w=10 used with w=20 gives 20.
    root.AppendAttributesTo(m_parameters.Get());
    m_parameters.Get().SetAttributes(attributes);
    // Counted last: if an earlier step throws, the destructor does not run and the count stays
    // balanced.
    ++m_root.m_instances;
}

CParsedTemplateRootNodeInstance::~CParsedTemplateRootNodeInstance() {
    --m_root.m_instances;
}

// Goes straight to the children, so the root's own tag is never sent to the target. True means
// that nothing is left to replay.
bool CParsedTemplateRootNodeInstance::Continue() {
    return ReplayChildren(m_parameters.Get());
}

// The text must not be null. The caller receives a new copy even when no parameter occurs in it.
void CParsedTemplateRootNodeInstance::ExpandParameters(const char* text, char*& expanded) const {
    // Substitution may add up to a value's limit to the text, no more (the reader refuses a text
    // that went over).
    std::string result;
    if (!m_parameters.Get().ExpandVariables(text, result, kDelimiter,
                                            std::strlen(text) + ReaderLimits::kMaxValueChars))
        result = text;
    expanded = Core::CCharString(result.c_str()).Duplicate();
}

namespace {

// The copies a REPEAT makes, as far as its attributes say without a formula: the values of its
// index list, else a count written as a number; -1 when only a replay can tell.
long long WrittenCopies(const Containers::IConstNamedAttributes& attributes) {
    // An index list takes precedence over a count; "1;2;3" stands for three copies.
    if (const char* list = attributes.GetAttribute("index_list")) {
        long long copies = 0;
        const Core::CCharString text(list);
        Core::CStringTokenizer values(text, ';');
        for (values.First(); !values.IsEnd(); values.Next())
            ++copies;
        return copies;
    }
    const char* count = attributes.GetAttribute("count");
    if (!count || !*count)
        return -1;
    char* end = nullptr;
    const long long copies = std::strtoll(count, &end, 10);
    // The number must fill the whole text: "5" gives 5 and "-3" gives 0, while "2*n" stops at the
    // star and gives -1.
    return *end == 0 ? std::max(copies, 0LL) : -1;
}

} // namespace

// Counts the elements below the node, not the node itself, and leaves out text. The result is
// exact up to cap; cap + 1 means more than cap, and the loop stops once that is known.
long long CountReplayedElements(const CTemplateNode& node, long long cap) {
    long long total = 0;
    for (int i = 0; i < node.GetChildrenCount() && total <= cap; ++i) {
        const CTemplateNode& child = node.GetChild(i);
        if (child.IsText())
            continue;
        long long elements = 1 + CountReplayedElements(child, cap);
        if (std::strcmp(child.GetName(), "REPEAT") == 0) {
            const long long copies = WrittenCopies(child.GetAttributes());
            // Dividing first avoids an overflow in the product. With cap 100 and 30 elements, 100
            // / 30 is 3: three copies give 90, four give 101. The divisor is at least 1 because
            // the element counts itself. Without a positive written count, the element is counted
            // once.
            if (copies > 0)
                elements = copies > cap / elements ? cap + 1 : copies * elements;
        }
        total += elements;
    }
    return std::min(total, cap + 1);
}

} // namespace Tovik::AppEngine
