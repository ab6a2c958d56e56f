// COLLECTION and FOREACH: a variable number of copies of the element's content. Both passes
// record the content instead of handling it; the build pass makes the collection at the start
// tag and its item factory at the end tag, the pre-parse pass replays the recording at the end
// tag with placeholder item variables ("<id>[]"), so that the names the items will refer to are
// required before any item exists.

#include "appengine/skin/collections/ForEachSkinCollection.h"
#include "appengine/skin/collections/SkinCollection.h"
#include "appengine/skin/collections/SkinModelCollectionItem.h"
#include "appengine/skin/loader/ConnectCommands.h"
#include "appengine/skin/loader/IdList.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/loader/ValueWrapperFactories.h"
#include "appengine/skin/reader/ParsedTemplate.h"
#include "datamodel/capture/MTSharedMetadata.h"
#include "datamodel/info/EnumToText.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/ParamValueToText.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace Tovik::AppEngine {

using Containers::CNamedAttributes;
using Containers::IConstNamedAttributes;
using DataModel::Objects::CParamInfo;

namespace {

// The collection-count command: gives the collection its initial count at the build's count
// step (the collection belongs to the model, which outlives the command).
class CSetCountCommand : public Core::ICommand {
public:
    CSetCountCommand(Containers::ICount& target, int count)
        : m_target(target)
        , m_count(count) {}
    void Execute() override { m_target.SetCount(m_count); }

private:
    Containers::ICount& m_target;
    int m_count;
};

// The pre-parse owner of a recording: the element's attributes, freed with the recording when a
// parse ends before the element does.
void DeleteAttributesCopy(void* owner) {
    delete static_cast<CNamedAttributes*>(owner);
}

// The metadata entry through which a model state restores the count before the values of the
// items' objects.
void AddPersistencePriority(CParamInfo& info) {
    DataModel::Objects::CMTSharedMetadata metadata;
    if (const Runtime::IClonableNamedObjectsFactory* existing = info.GetObjectsFactory())
        metadata.AddFactory(*existing);
    CParamInfo priority(0, 0, 1, 1, "Priority");
    priority.SetValueToText(new DataModel::Objects::CEnumToText("Off;On", 0), true);
    metadata.AddParam("persistence_priority", priority);
    info.SetObjectsFactory(&metadata);
}

// Hands the factory to the collection, or deletes it when there is none.
void AttachItemFactory(CSkinCollectionBase* collection, ISkinCollectionItemFactory* factory) {
    if (collection)
        collection->SetItemFactory(factory);
    else
        delete factory;
}

} // namespace

bool CSkinModelFactory::StartCollection(const IConstNamedAttributes& attributes) {
    // Recorded before any check: the end tag consumes the recording whatever happens here. A
    // failed element leaves no pending collection for its end to attach a factory to.
    m_reader->BeginContentRecording(nullptr);
    m_pendingCollection = nullptr;
    m_pendingForEach = nullptr;
    const char* id = nullptr;
    if (!ReadElementId(attributes, "collection", id))
        return false;
    m_importFlags = ReadImportFlags(attributes);

    auto* collection = new CSkinCollection(id);
    m_pendingCollection = collection;
    if (const char* itemName = attributes.GetAttribute("item_name"))
        collection->SetItemName(itemName);
    // Collections are always listed, required or not; a refused (taken) id is reported by the
    // dictionary, and the model still owns the collection.
    bool result = m_targetModel->AddCollection(id, collection, nullptr, true);
    ApplyPersistenceAttributes(id, attributes);
    const std::string countName = std::string(id) + ".count";
    if (!m_preParsed && attributes.IsAttributeTrue("exposed"))
        m_exposedObjects->Expose(countName.c_str());

    // A count or a minimum past the ceiling, or a negative minimum, is refused, not cut: such a
    // collection is a mistake or an attack, and building thousands of items of it would hold the
    // load.
    int minCount = attributes.GetIntAttribute("min_count", 0);
    if (minCount < 0) {
        Log(1, (std::string(id) + ": min_count " + std::to_string(minCount) +
                " is negative, 0 taken instead")
                   .c_str());
        minCount = 0;
    }
    bool refused = false;
    if (minCount > CSkinCollectionBase::kMaxItems) {
        Log(1, (std::string(id) + ": min_count " + std::to_string(minCount) + " is above the " +
                std::to_string(CSkinCollectionBase::kMaxItems) +
                " items a collection holds. Refused: no items built.")
                   .c_str());
        minCount = 0;
        refused = true;
    }
    const int maxCount = attributes.GetIntAttribute("max_count", INT_MAX);
    collection->SetCountRange(minCount, maxCount);
    int initial = refused ? 0 : attributes.GetIntAttribute("count", 0);
    if (initial > CSkinCollectionBase::kMaxItems) {
        Log(1, (CSkinCollectionBase::CeilingMessage(id, initial) + " Refused: no items built.")
                   .c_str());
        initial = 0;
    }
    if (initial < minCount)
        initial = minCount;
    if (initial > maxCount)
        initial = maxCount;
    // Whatever the range says, a count is never negative (nor, both bounds refused above the
    // ceiling, beyond it).
    if (initial < 0)
        initial = 0;

    if (m_requiredObjects->IsExposed(countName.c_str())) {
        CParamInfo info(1, minCount, maxCount, initial, countName.c_str());
        const bool read = ReadSubParamInfo(info, attributes, "count");
        AddPersistencePriority(info);
        info.SetType(1);
        info.SetValueToText(new DataModel::Objects::CParamValueToText("%.0f", false, "{value}"),
                            true);
        DataModel::ICaptureParam* count = CreateCountParam(
            static_cast<Containers::ICount&>(*collection), &collection->GetChangedEvent(), info);
        const bool added =
            m_targetModel->AddParam(countName.c_str(), count, m_requiredObjects, true);
        if (read && added)
            collection->SetCountParam(count);
        result = read && added && result;
    }

    AddPendingCollection(collection);
    AddCollectionCountCommand(new CSetCountCommand(*collection, initial));
    return result;
}

bool CSkinModelFactory::StartForEach(const IConstNamedAttributes& attributes) {
    m_reader->BeginContentRecording(nullptr);
    m_pendingCollection = nullptr;
    m_pendingForEach = nullptr;
    const char* sources = attributes.GetAttribute("collection_id");
    if (!sources) {
        Log(0, "Cannot create \"foreach\" collection, collection_id field is empty.");
        return false;
    }
    const char* id = attributes.GetAttribute("id");
    if (!id)
        id = "";
    m_importFlags = ReadImportFlags(attributes);

    auto* collection = new CForEachSkinCollection(id);
    m_pendingForEach = collection;
    if (const char* itemName = attributes.GetAttribute("item_name"))
        collection->SetItemName(itemName);
    if (*id)
        m_targetModel->AddConstCollection(id, collection, nullptr, true);
    else
        m_targetModel->AddDisconnectableObject(collection, true);

    const std::string countName = std::string(id) + ".count";
    if (attributes.IsAttributeTrue("exposed"))
        m_exposedObjects->Expose(countName.c_str());
    bool result = true;
    if (m_requiredObjects->IsExposed(countName.c_str())) {
        CParamInfo info(1, 0, INT_MAX, collection->GetCount(), countName.c_str());
        result = m_targetModel->AddConstParam(
            countName.c_str(),
            CreateCountParam(static_cast<Containers::IConstCount&>(*collection),
                             &collection->GetChangedEvent(), info),
            m_requiredObjects, true);
    }

    using AddSource = void (CForEachSkinCollection::*)(const char*, DataModel::IConstCollection*);
    for (const std::string& source : SplitIdList(sources))
        AddPreLinkCommand(new TConnectByRefWithIdCommand<CForEachSkinCollection,
                                                         DataModel::IConstCollection, AddSource>(
            *m_objects, collection, &CForEachSkinCollection::AddCollection, source.c_str(),
            nullptr));
    AddPendingCollection(collection);
    return result;
}

ISkinCollectionItemFactory* CSkinModelFactory::CreateModelItemFactory() {
    void* owner = nullptr;
    std::unique_ptr<IParsedTemplate> body(m_reader->EndContentRecording(owner));
    if (!HasItemContent(body.get()))
        return nullptr;
    auto* factory = new CSkinModelCollectionItemFactory(GetEffectiveModel(), body.release(),
                                                        m_reader->CreateContextCopy(m_importFlags));
    factory->GetCustomActionFactories().AddClones(m_customActions);
    return factory;
}

bool CSkinModelFactory::AttachCollectionItemFactory(ISkinCollectionItemFactory* factory) {
    AttachItemFactory(std::exchange(m_pendingCollection, nullptr), factory);
    return true;
}

bool CSkinModelFactory::AttachForEachItemFactory(ISkinCollectionItemFactory* factory) {
    AttachItemFactory(std::exchange(m_pendingForEach, nullptr), factory);
    return true;
}

bool CSkinModelFactory::EndCollection() {
    // Without a body (or a collection) nothing is attached; the recording is freed either way.
    if (ISkinCollectionItemFactory* factory = CreateModelItemFactory())
        return AttachCollectionItemFactory(factory);
    m_pendingCollection = nullptr;
    return true;
}

bool CSkinModelFactory::EndForEach() {
    if (ISkinCollectionItemFactory* factory = CreateModelItemFactory())
        return AttachForEachItemFactory(factory);
    m_pendingForEach = nullptr;
    return true;
}

bool CSkinModelFactory::OnPreParseCollection(const IConstNamedAttributes& attributes) {
    auto copy = std::make_unique<CNamedAttributes>(attributes);
    // A recording already running keeps its own owner: this copy would never come back.
    if (!m_reader->IsRecordingContent())
        m_reader->BeginContentRecording(copy.release(), &DeleteAttributesCopy);
    const char* id = attributes.GetAttribute("id");
    if (id && *id) {
        const bool exposed = attributes.IsAttributeTrue("exposed");
        const std::string countName = std::string(id) + ".count";
        if (exposed || attributes.IsAttributeTrue("persistent"))
            m_requiredObjects->Expose(countName.c_str());
        if (exposed && m_exposedObjects)
            m_exposedObjects->Expose(countName.c_str());
    }
    return true;
}

bool CSkinModelFactory::OnPreParseForEach(const IConstNamedAttributes& attributes) {
    return OnPreParseCollection(attributes);
}

namespace {

// What the pre-parse end of COLLECTION and FOREACH share: the recording with its attributes,
// and the names of the item variables.
struct CPreParsedBody {
    std::unique_ptr<IParsedTemplate> body;
    std::unique_ptr<CNamedAttributes> attributes;
    std::string idVariable;
    std::string indexVariable;
    std::string id;

    explicit CPreParsedBody(CSkinParser& reader) {
        void* owner = nullptr;
        body.reset(reader.EndContentRecording(owner));
        attributes.reset(static_cast<CNamedAttributes*>(owner));
        if (!attributes)
            return;
        const char* itemName = attributes->GetAttribute("item_name");
        const std::string prefix = itemName ? itemName : "item";
        idVariable = prefix + "_id";
        indexVariable = prefix + "_index";
        const char* text = attributes->GetAttribute("id");
        id = text ? text : "";
    }
    bool IsComplete() const { return body && attributes; }

    void Replay(CSkinParser& reader, const CNamedAttributes& variables) const {
        std::unique_ptr<IParsedTemplateInstance> instance(body->CreateInstance(variables, reader));
        if (instance)
            instance->Continue();
    }
};

} // namespace

bool CSkinModelFactory::EndPreParseCollection() {
    const CPreParsedBody recorded(*m_reader);
    if (!recorded.IsComplete())
        return true;
    const int maxCount = recorded.attributes->GetIntAttribute("max_count", -1);
    const char* all = recorded.attributes->GetAttribute("preprocess_all");
    const bool preprocessAll = all && std::strcmp(all, "true") == 0;
    if (maxCount < 0 && preprocessAll)
        Log(1, (std::string(m_reader->GetMessagePrefix()) +
                ": static requires valid finite max_count value. directive ignored")
                   .c_str());

    CNamedAttributes variables;
    variables.SetAttribute(recorded.idVariable.c_str(), (recorded.id + "[]").c_str());
    variables.SetAttribute(recorded.indexVariable.c_str(), "0");
    recorded.Replay(*m_reader, variables);
    if (!preprocessAll)
        return true;
    int replays = maxCount;
    if (replays > CSkinCollectionBase::kMaxItems) {
        Log(1, (recorded.id + ": preprocess_all replays " +
                std::to_string(CSkinCollectionBase::kMaxItems) + " of " + std::to_string(maxCount) +
                " items, the most a collection holds.")
                   .c_str());
        replays = CSkinCollectionBase::kMaxItems;
    }
    for (int index = 0; index < replays && !m_reader->IsStopped(); ++index) {
        variables.SetAttribute(recorded.indexVariable.c_str(), std::to_string(index).c_str());
        recorded.Replay(*m_reader, variables);
    }
    return true;
}

bool CSkinModelFactory::EndPreParseForEach() {
    const CPreParsedBody recorded(*m_reader);
    if (!recorded.IsComplete())
        return true;
    CNamedAttributes variables;
    variables.SetAttribute(recorded.idVariable.c_str(), (recorded.id + "[]").c_str());
    variables.SetAttribute(recorded.indexVariable.c_str(), "0");
    for (const std::string& source :
         SplitIdList(recorded.attributes->GetAttribute("collection_id"))) {
        variables.SetAttribute((source + "_" + recorded.idVariable).c_str(),
                               (source + "[]").c_str());
    }
    recorded.Replay(*m_reader, variables);
    return true;
}

} // namespace Tovik::AppEngine
