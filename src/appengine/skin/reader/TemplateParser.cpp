/*
 * Records template definitions from start tags, end tags and text into trees kept by name, reusing
 * the old trees when the same definitions are read again. CreateTemplate opens a root, either new
 * or taken back from the retired ones; the events that follow then append nodes under the last
 * open element or, while matching, only walk the old tree. Both ways push and pop one stack of
 * open elements, which the map also sees so that removing a template can cut it. At the first
 * difference the old tree is trimmed to the part followed, and appending goes on from there.
 */
#include "appengine/skin/reader/TemplateParser.h"

#include "appengine/skin/reader/TemplateNode.h"
#include "core/log/MessageLog.h"
#include "core/text/NamedAttributes.h"
#include "serialization/ContainerSerializer.h"
#include "serialization/DataStream.h"
#include "serialization/SerializableNamedAttributes.h"

#include <algorithm>
#include <cstring>

namespace Tovik::AppEngine {

namespace {

using CNamedRoot = Serialization::TSerializableNamedPointer<CTemplateRootNode>;

constexpr char kTemplateCountEntry[] = "itemsCount";

} // namespace

CTemplateParser::CTemplatesMap::CTemplatesMap(COpenElements& openElements)
    : m_openElements(openElements)
    , m_replaySets(std::make_shared<CReplayAttributeSets>()) {}

CTemplateParser::CTemplatesMap::~CTemplatesMap() = default;

IParsedTemplate* CTemplateParser::CTemplatesMap::GetTemplate(const char* name) const {
    if (!name)
        return nullptr;
    const auto found = m_templates.find(std::string_view(name));
    return found == m_templates.end() ? nullptr : found->second.get();
}

IParsedTemplate* CTemplateParser::CTemplatesMap::RemoveTemplate(const char* name) {
    if (!name)
        return nullptr;
    const auto found = m_templates.find(name);
    if (found == m_templates.end())
        return nullptr;
    // Open elements of the template (those from its root up) must not outlive it.
    const auto open = std::find(m_openElements.begin(), m_openElements.end(), found->second.get());
    // For a template that is not open the search gives end() and this erases nothing. The search
    // has to precede release(), which nulls the pointer it compares with.
    m_openElements.erase(open, m_openElements.end());
    // The caller owns the template from here on; erasing the entry destroys only a null pointer.
    IParsedTemplate* removed = found->second.release();
    m_templates.erase(found);
    return removed;
}

bool CTemplateParser::CTemplatesMap::Add(const char* name, std::unique_ptr<CTemplateRootNode> root,
                                         CTemplateRootNode** added) {
    // For a free name this makes an entry holding null, which is filled below before anyone can
    // look it up.
    const auto [position, inserted] = m_templates.try_emplace(name);
    if (!inserted)
        return false;
    position->second = std::move(root);
    position->second->ShareReplaySets(m_replaySets);
    if (added)
        *added = position->second.get();
    return true;
}

void CTemplateParser::CTemplatesMap::Clear() {
    m_templates.clear();
}

void CTemplateParser::CTemplatesMap::Retire() {
    // The assignment destroys the templates put aside earlier. A moved-from map has an unspecified
    // content, hence the explicit clear.
    m_retired = std::move(m_templates);
    m_templates.clear();
}

// The name must not be null, since it goes straight into a string_view; CreateTemplate checks it
// first.
std::unique_ptr<CTemplateRootNode> CTemplateParser::CTemplatesMap::TakeRetired(const char* name) {
    if (m_retired.empty())
        return nullptr;
    const auto found = m_retired.find(std::string_view(name));
    if (found == m_retired.end())
        return nullptr;
    std::unique_ptr<CTemplateRootNode> taken = std::move(found->second);
    m_retired.erase(found);
    return taken;
}

void CTemplateParser::CTemplatesMap::CopyFrom(const CTemplatesMap& source) {
    for (const auto& [name, root] : source.m_templates)
        if (!m_templates.count(name)) {
            auto& copy = m_templates[name] = std::make_unique<CTemplateRootNode>(*root);
            copy->ShareReplaySets(m_replaySets);
        }
}

bool CTemplateParser::CTemplatesMap::Serialize(Serialization::IWriteDataStream& stream) const {
    const bool countWritten =
        stream.WriteInt(kTemplateCountEntry, static_cast<int>(m_templates.size()));
    int index = 0;
    // Items are numbered in the hash map's order, which is unspecified, so equal maps may store
    // their templates in different orders. A failed item stops the writing at once, a failed count
    // is reported only at the end.
    for (const auto& [name, root] : m_templates)
        if (!stream.WriteObject(Serialization::Detail::MakeItemName("item", index++).c_str(),
                                CNamedRoot(name.c_str(), root.get())))
            return false;
    return countWritten;
}

bool CTemplateParser::CTemplatesMap::DeSerialize(const Serialization::IReadDataStream& stream) {
    int count = 0;
    if (!stream.ReadInt(kTemplateCountEntry, count) || count < 0)
        return false;
    // Every template read needs its item present: a count beyond the record ends at the first
    // missing item.
    for (int i = 0; i < count; ++i) {
        auto root = std::make_unique<CTemplateRootNode>();
        CNamedRoot item(nullptr, root.get());
        if (!stream.ReadObject(Serialization::Detail::MakeItemName("item", i).c_str(), item) ||
            !*item.GetName())
            return false;
        // The result is ignored on purpose of the rule that the first holder of a name wins: a
        // repeated name drops the later template and reading goes on.
        Add(item.GetName(), std::move(root), nullptr);
    }
    return true;
}

CTemplateParser::CTemplateParser(const char* templateTag, const char* innerContentTag,
                                 Core::IMessageLog* log)
    : m_log(log)
    , m_templateTag(templateTag)
    , m_innerContentTag(innerContentTag) {}

CTemplateParser::~CTemplateParser() {
    Clear();
}

bool CTemplateParser::IsTag(const Core::CCharString& configured, const char* tag) const {
    return !configured.IsEmpty() && tag && configured == tag;
}

// A refused definition pushes no root, so with no other template open its elements and text meet
// an empty stack and are dropped. CreateTemplate runs before the log is tested, so a missing log
// changes only the result, not what is recorded.
bool CTemplateParser::BeginTemplate(const Containers::IConstNamedAttributes& attributes) {
    const char* id = attributes.GetAttribute("id");
    if (!id) {
        if (!m_log)
            return true;
        m_log->LogMessage(0, "id attribute missing in template definition.", 0);
        return false;
    }
    if (CreateTemplate(id, attributes) || !m_log)
        return true;
    Core::CCharString message("'");
    message.Append(id);
    message.Append("': template already defined.");
    m_log->LogMessage(0, message, 0);
    return false;
}

bool CTemplateParser::EndTemplate() {
    // Must run before the pop, as it compares the root with its cursor. If the old root had 3
    // children and only 2 came this time, it cuts the third.
    if (m_matching)
        MatchEnd();
    m_matching = false;
    if (!m_openElements.empty())
        m_openElements.pop_back();
    m_innerContentSeen = false;
    return true;
}

void CTemplateParser::AddText(const char* text) {
    if (m_openElements.empty() || !text || !*text)
        return;
    // When the match fails, the old run has already been cut, so the append below continues it:
    // "abcdef" followed up to "abc" and then given "xy" becomes "abcxy".
    if (m_matching && MatchText(text))
        return;
    m_openElements.back()->AppendText(text);
}

void CTemplateParser::BeginElement(const char* tag,
                                   const Containers::IConstNamedAttributes& attributes) {
    // Counted even when no template is open, because EndElement counts down in that case too.
    if (IsTag(m_templateTag, tag))
        ++m_depth;
    if (m_openElements.empty())
        return;
    bool contentNode = false;
    // At a depth above 0 the tag belongs to a nested definition and is recorded as a plain
    // element. With a log, a repeated tag is reported and also recorded as a plain element;
    // without one it becomes a placeholder again.
    if (IsTag(m_innerContentTag, tag) && m_depth == 0) {
        if (!m_innerContentSeen || !m_log) {
            contentNode = true;
            m_innerContentSeen = true;
        } else {
            Core::CCharString message(tag);
            message.Append(": cannot be used multiple times within a TEMPLATE");
            m_log->LogMessage(1, message, 0);
        }
    }
    // A match has already pushed the old child as the open element. After a mismatch the top of
    // the stack is still the parent, trimmed to the children followed, so the new node lands in
    // the right place.
    if (m_matching && MatchStart(tag, attributes, contentNode))
        return;
    m_openElements.push_back(m_openElements.back()->AppendChild(
        std::make_unique<CTemplateNode>(tag, attributes, contentNode)));
}

bool CTemplateParser::EndElement(const char* tag) {
    // The cursors shrink together with the stack. If MatchEnd fails, StopMatching has emptied them
    // and there is nothing to pop.
    if (m_matching && MatchEnd())
        m_matchCursors.pop_back();
    if (!m_openElements.empty())
        m_openElements.pop_back();
    if (!IsTag(m_templateTag, tag))
        return false;
    --m_depth;
    return true;
}

bool CTemplateParser::CreateTemplate(const char* name,
                                     const Containers::IConstNamedAttributes& attributes) {
    if (!name || m_templates.GetTemplate(name))
        return false;
    // A template of the last parse is taken back while the definition reads as it did.
    std::unique_ptr<CTemplateRootNode> root = m_templates.TakeRetired(name);
    // Only the root's own tag and attributes are compared here; the children are checked as their
    // events arrive. On a difference the retired tree is dropped whole.
    const bool taken = root && root->MatchesStart(name, attributes, false, "id");
    if (!taken)
        root = std::make_unique<CTemplateRootNode>(name, attributes);
    CTemplateRootNode* added = nullptr;
    if (!m_templates.Add(name, std::move(root), &added))
        return false;
    m_openElements.push_back(added);
    m_matching = taken;
    // While matching there is one cursor for each open element, starting with the root's at 0. The
    // Match methods take differing sizes as a departure.
    m_matchCursors.assign(taken ? 1 : 0, 0);
    m_matchedText = 0;
    return true;
}

// Called when a tag ends a run of text. The cursor passes the run only if all of it was followed:
// of 5 characters, 5 advance it, while 3 return false and leave the count for StopMatching to cut
// by.
bool CTemplateParser::SettleMatchedText() {
    if (m_matchedText == 0)
        return true;
    int& cursor = m_matchCursors.back();
    if (m_matchedText != m_openElements.back()->GetChild(cursor).GetTextLength())
        return false;
    ++cursor;
    m_matchedText = 0;
    return true;
}

bool CTemplateParser::MatchStart(const char* tag,
                                 const Containers::IConstNamedAttributes& attributes,
                                 bool contentNode) {
    // A template removed while it was recorded took its open elements along.
    if (m_matchCursors.size() == m_openElements.size() && SettleMatchedText()) {
        CTemplateNode* parent = m_openElements.back();
        int& cursor = m_matchCursors.back();
        if (cursor < parent->GetChildrenCount()) {
            CTemplateNode* child = parent->GetChildNode(cursor);
            if (child->MatchesStart(tag, attributes, contentNode, nullptr)) {
                // Advanced before the push_back, which may reallocate the vector and invalidate
                // this reference. The open child thus counts as followed, so a later departure
                // inside it keeps it in its parent.
                ++cursor;
                m_openElements.push_back(child);
                m_matchCursors.push_back(0);
                return true;
            }
        }
    }
    StopMatching();
    return false;
}

// Text may arrive in other pieces than before: "hel" and then "lo" both match a run "hello". The
// cursor stays on the run until a tag settles it.
bool CTemplateParser::MatchText(const char* text) {
    if (m_matchCursors.size() == m_openElements.size()) {
        const CTemplateNode* parent = m_openElements.back();
        const int cursor = m_matchCursors.back();
        if (cursor < parent->GetChildrenCount() && parent->GetChild(cursor).IsText()) {
            const CTemplateNode& run = parent->GetChild(cursor);
            const std::size_t length = std::strlen(text);
            const auto rest = static_cast<std::size_t>(run.GetTextLength() - m_matchedText);
            // The length test comes first so that memcmp stays within the recorded run.
            if (length <= rest && std::memcmp(run.GetText() + m_matchedText, text, length) == 0) {
                m_matchedText += static_cast<int>(length);
                return true;
            }
        }
    }
    StopMatching();
    return false;
}

bool CTemplateParser::MatchEnd() {
    // The emptiness and size tests guard the back() calls after them. An element matches only if
    // no recorded child is left over.
    if (!m_openElements.empty() && m_matchCursors.size() == m_openElements.size() &&
        SettleMatchedText() && m_matchCursors.back() == m_openElements.back()->GetChildrenCount())
        return true;
    StopMatching();
    return false;
}

void CTemplateParser::StopMatching() {
    // If the template was removed meanwhile, the stack is empty, levels is 0 and no node is
    // touched.
    const std::size_t levels = std::min(m_matchCursors.size(), m_openElements.size());
    for (std::size_t i = 0; i < levels; ++i) {
        CTemplateNode* node = m_openElements[i];
        int keep = m_matchCursors[i];
        // The run of text followed in part ends where the recording departs.
        if (i + 1 == levels && m_matchedText > 0) {
            node->GetChildNode(keep)->KeepText(m_matchedText);
            ++keep;
        }
        node->KeepChildren(keep);
    }
    m_matching = false;
    m_matchCursors.clear();
    m_matchedText = 0;
}

void CTemplateParser::Clear() {
    m_templates.Clear();
    m_openElements.clear();
    m_depth = 0;
    m_innerContentSeen = false;
    m_matching = false;
    m_matchCursors.clear();
    m_matchedText = 0;
}

void CTemplateParser::RetireTemplates() {
    // Has to come before Clear, which would delete the templates; Clear then only resets the
    // recording state.
    m_templates.Retire();
    Clear();
}

void CTemplateParser::CopyTemplates(const CTemplateParser& source) {
    // Copying from itself would otherwise clear the templates before they are read.
    if (&source == this)
        return;
    Clear();
    m_templates.CopyFrom(source.m_templates);
}

} // namespace Tovik::AppEngine
