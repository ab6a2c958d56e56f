#pragma once

#include "appengine/skin/reader/ParsedTemplate.h"
#include "core/CharString.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Tovik::Core {
class IMessageLog;
}

namespace Tovik::AppEngine {

class CReplayAttributeSets;
class CTemplateNode;
class CTemplateRootNode;

// Records templates from a stream of start and end tags and keeps them by name. A definition
// opens with BeginTemplate (its "id" names it, its other attributes are the default parameters);
// every following start tag is recorded under the open element until its end tag; EndTemplate
// closes it. The template tag counts nested definitions, which are recorded as plain elements;
// the first inner-content tag at that level becomes the placeholder. An empty tag matches none.
// Messages go to the log (not owned, may be null: then nothing is reported). One thread at a
// time (the reader's).
class CTemplateParser {
public:
    using COpenElements = std::deque<CTemplateNode*>;

    // A template removed while it is being recorded closes its recording: the map sees the
    // recorder's open elements.
    class CTemplatesMap : public IParsedTemplatesMap {
    public:
        explicit CTemplatesMap(COpenElements& openElements);
        ~CTemplatesMap() override;
        CTemplatesMap(const CTemplatesMap&) = delete;
        CTemplatesMap& operator=(const CTemplatesMap&) = delete;

        IParsedTemplate* GetTemplate(const char* name) const override;
        IParsedTemplate* RemoveTemplate(const char* name) override;

        // Puts the templates aside (nothing may use them now, no instance is alive), each to be
        // taken back once by a recording that makes it again; those put aside before go.
        void Retire();
        // The template put aside under name, taken out, or null.
        std::unique_ptr<CTemplateRootNode> TakeRetired(const char* name);

        // Takes the template; false (the template deleted) when the name is taken.
        bool Add(const char* name, std::unique_ptr<CTemplateRootNode> root,
                 CTemplateRootNode** added);
        void Clear();
        // Deep copies of the source's templates whose names are free here (instance counts 0).
        void CopyFrom(const CTemplatesMap& source);

        bool Serialize(Serialization::IWriteDataStream& stream) const override;
        // Adds the stored templates to those present (a name present keeps its template). False,
        // with what was read before kept, when "itemsCount" is missing or negative or an item
        // cannot be read (a tree nested too deep, a bad count, missing entries).
        bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    private:
        COpenElements& m_openElements;
        // Shared by the templates added here, as long as any of them lives.
        std::shared_ptr<CReplayAttributeSets> m_replaySets;
        // Looked up by the tags of the elements read, without a copy of each.
        struct CNameHash {
            using is_transparent = void;
            std::size_t operator()(std::string_view name) const noexcept {
                return std::hash<std::string_view>()(name);
            }
        };
        using CTemplates = std::unordered_map<std::string, std::unique_ptr<CTemplateRootNode>,
                                              CNameHash, std::equal_to<>>;
        CTemplates m_templates;
        // The templates of the last parse: reading the same definitions again (as the passes
        // of one load do) takes them back instead of making and deleting every element again.
        CTemplates m_retired;
    };

    CTemplateParser(const char* templateTag, const char* innerContentTag, Core::IMessageLog* log);
    virtual ~CTemplateParser();
    CTemplateParser(const CTemplateParser&) = delete;
    CTemplateParser& operator=(const CTemplateParser&) = delete;

    // Opens the template named by "id". Without a log, refusals still return true.
    virtual bool BeginTemplate(const Containers::IConstNamedAttributes& attributes);
    virtual bool EndTemplate();
    virtual void BeginElement(const char* tag, const Containers::IConstNamedAttributes& attributes);
    // True when tag is the template tag (a nested definition closes).
    virtual bool EndElement(const char* tag);
    // Character data inside the open element; nothing while no template is open.
    void AddText(const char* text);
    // Adds an empty template and opens it; false, nothing changed, when the name is taken.
    virtual bool CreateTemplate(const char* name,
                                const Containers::IConstNamedAttributes& attributes);

    // Deletes every template; live instances must be gone. Templates put aside stay aside.
    void Clear();
    // Ends a parse: the templates are put aside (live instances must be gone), for a definition
    // read again to take its template back unchanged.
    void RetireTemplates();
    // Replaces the templates by copies of the source's.
    void CopyTemplates(const CTemplateParser& source);
    IParsedTemplatesMap& GetTemplatesMap() { return m_templates; }
    // The elements open in the recording, the template's root included (0 when none is open).
    int GetOpenElementsCount() const { return static_cast<int>(m_openElements.size()); }
    // How many template tags are open inside the recording (nested definitions).
    int GetNestingDepth() const { return m_depth; }

private:
    bool IsTag(const Core::CCharString& configured, const char* tag) const;
    // While a recording follows a template taken back: the events compared with it.
    bool MatchStart(const char* tag, const Containers::IConstNamedAttributes& attributes,
                    bool contentNode);
    bool MatchText(const char* text);
    bool MatchEnd();
    bool SettleMatchedText();
    // The recording departs from the template taken back: what followed it so far stays, the
    // rest goes, and recording goes on from there.
    void StopMatching();

    COpenElements m_openElements;
    CTemplatesMap m_templates{m_openElements};
    Core::IMessageLog* m_log;
    Core::CCharString m_templateTag;
    Core::CCharString m_innerContentTag;
    bool m_innerContentSeen = false;
    int m_depth = 0;
    // Matching a template taken back: the children followed so far of each open element, and
    // the characters followed of the run of text at the innermost one's cursor.
    bool m_matching = false;
    std::vector<int> m_matchCursors;
    int m_matchedText = 0;
};

} // namespace Tovik::AppEngine
