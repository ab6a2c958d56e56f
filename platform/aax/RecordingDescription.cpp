/*
 * Plays the host while a plug-in describes itself. The collection hands out descriptors and
 * property maps, the plug-in fills them in, and AddComponent and AddEffect link the finished
 * pieces into a tree that can be read back. Each describing call goes to the one shared log first,
 * and a failure set there ends the call before any data is stored. Objects are owned by the
 * collection from their creation, while the links between them are plain pointers, so nothing read
 * from the tree may be used after the collection is gone.
 */
#include "aax/RecordingDescription.h"

#include <algorithm>

namespace Tovik::Platform::AAXHost {

namespace {

// Builds the text of a call as the log keeps it: "AddProperty" with "7" and "1" gives
// "AddProperty(7, 1)", and an empty argument list gives "NewDescriptor()".
std::string Call(const char* operation, std::initializer_list<std::string> arguments) {
    std::string call = operation;
    call += '(';
    bool first = true;
    for (const std::string& argument : arguments) {
        if (!first)
            call += ", ";
        call += argument;
        first = false;
    }
    call += ')';
    return call;
}

// Records the call and answers what the log says the operation answers.
AAX_Result Answer(CCallLog& log, const char* operation, std::initializer_list<std::string> args) {
    // Recording comes before asking for the result, so a call that is made to fail is in the log
    // too.
    log.Record(Call(operation, args));
    return log.ResultFor(operation);
}

// Carries a copy of the support level, so it stays usable when the host's feature table changes
// later.
class CRecordingFeatureInfo final : public AAX_IFeatureInfo {
public:
    explicit CRecordingFeatureInfo(std::int32_t level)
        : m_level(level) {}
    AAX_Result GetSupportLevel(std::int32_t& level) const override {
        level = m_level;
        return AAX_SUCCESS;
    }

private:
    std::int32_t m_level;
};

// Sets only what the kinds have in common; the members that belong to ports or MIDI nodes keep
// their defaults until the caller fills them in.
SContextField Declared(SContextField::EKind kind, int field) {
    SContextField declared;
    declared.kind = kind;
    declared.field = field;
    return declared;
}

} // namespace

AAX_Result CRecordingPropertyMap::AddProperty(std::int32_t identifier, std::int32_t value) {
    const AAX_Result result =
        Answer(m_log, "AddProperty", {std::to_string(identifier), std::to_string(value)});
    if (result == AAX_SUCCESS)
        m_properties.emplace_back(identifier, value);
    return result;
}

std::optional<std::int32_t> CRecordingPropertyMap::Find(std::int32_t identifier) const {
    // Searching from the back makes the latest value win: after adding (7, 1) and (7, 2), Find(7)
    // gives 2, although Properties() lists both.
    for (auto it = m_properties.rbegin(); it != m_properties.rend(); ++it) {
        if (it->first == identifier)
            return it->second;
    }
    return std::nullopt;
}

// Common path of the methods that declare a context field. The caller supplies the finished call
// text, because the arguments differ by kind, while the operation name for the log's answer is
// derived from the kind here.
AAX_Result CRecordingComponentDescriptor::AddField(SContextField field, std::string call) {
    m_log.Record(std::move(call));
    const char* operation = nullptr;
    // These names must equal the ones used in the call texts, or a failure set for an operation
    // would not match the call that shows in the log. A new kind needs its own case, as operation
    // has no other source.
    switch (field.kind) {
    case SContextField::kDataInPort:
        operation = "AddDataInPort";
        break;
    case SContextField::kAudioIn:
        operation = "AddAudioIn";
        break;
    case SContextField::kAudioOut:
        operation = "AddAudioOut";
        break;
    case SContextField::kBufferLength:
        operation = "AddAudioBufferLength";
        break;
    case SContextField::kSideChainIn:
        operation = "AddSideChainIn";
        break;
    case SContextField::kMIDINode:
        operation = "AddMIDINode";
        break;
    }
    AAX_Result result = m_log.ResultFor(operation);
    if (result != AAX_SUCCESS)
        return result;
    // An index may be used once across all kinds: with audio in at field 3, a MIDI node at field 3
    // is refused. The refused call is already in the log, but m_fields stays as it was.
    if (field.field < 0 || field.field >= AAX_kMaxContextFields || FindField(field.field))
        return AAX_ERROR_INVALID_ARGUMENT;
    m_fields.push_back(std::move(field));
    return AAX_SUCCESS;
}

AAX_Result CRecordingComponentDescriptor::AddDataInPort(int field, std::uint32_t packetSize,
                                                        std::int32_t portType) {
    SContextField declared = Declared(SContextField::kDataInPort, field);
    declared.packetSize = packetSize;
    declared.portType = portType;
    // The call text is built from the parameters and not from declared, since the order in which
    // the two arguments are evaluated is not fixed and declared is being moved from.
    return AddField(std::move(declared),
                    Call("AddDataInPort", {std::to_string(field), std::to_string(packetSize),
                                           std::to_string(portType)}));
}

AAX_Result CRecordingComponentDescriptor::AddAudioIn(int field) {
    return AddField(Declared(SContextField::kAudioIn, field),
                    Call("AddAudioIn", {std::to_string(field)}));
}

AAX_Result CRecordingComponentDescriptor::AddAudioOut(int field) {
    return AddField(Declared(SContextField::kAudioOut, field),
                    Call("AddAudioOut", {std::to_string(field)}));
}

AAX_Result CRecordingComponentDescriptor::AddAudioBufferLength(int field) {
    return AddField(Declared(SContextField::kBufferLength, field),
                    Call("AddAudioBufferLength", {std::to_string(field)}));
}

AAX_Result CRecordingComponentDescriptor::AddSideChainIn(int field) {
    return AddField(Declared(SContextField::kSideChainIn, field),
                    Call("AddSideChainIn", {std::to_string(field)}));
}

AAX_Result CRecordingComponentDescriptor::AddAuxOutputStem(int field, std::int32_t stemFormat,
                                                           const char* name) {
    const AAX_Result result =
        Answer(m_log, "AddAuxOutputStem",
               {std::to_string(field), std::to_string(stemFormat), CallText(name)});
    // Stems have a list of their own and do not pass through AddField, so FindField does not
    // report them and their index does not count as taken there.
    if (result == AAX_SUCCESS)
        m_auxStems.push_back({field, stemFormat, CallText(name)});
    return result;
}

AAX_Result CRecordingComponentDescriptor::AddMIDINode(int field, AAX_EMIDINodeType type,
                                                      const char* name, std::uint32_t channelMask) {
    SContextField declared = Declared(SContextField::kMIDINode, field);
    declared.nodeType = type;
    // The text is kept as a string of our own, so the plug-in's pointer is not needed after the
    // call.
    declared.name = CallText(name);
    declared.channelMask = channelMask;
    return AddField(std::move(declared),
                    Call("AddMIDINode", {std::to_string(field), std::to_string(type),
                                         CallText(name), std::to_string(channelMask)}));
}

AAX_IPropertyMap* CRecordingComponentDescriptor::NewPropertyMap() {
    if (Answer(m_log, "NewPropertyMap", {}) != AAX_SUCCESS)
        return nullptr;
    // The map goes into the collection's list, not into this descriptor. The list holds pointers,
    // so a map keeps its address when the list grows and the plug-in may hold on to several at
    // once.
    m_maps.push_back(std::make_unique<CRecordingPropertyMap>(m_log));
    return m_maps.back().get();
}

AAX_Result CRecordingComponentDescriptor::AddProcessProc(AAX_ProcessProc proc,
                                                         AAX_IPropertyMap* properties) {
    // The log shows only whether a procedure and a map were given, since addresses would differ
    // between runs and spoil comparisons.
    const AAX_Result result =
        Answer(m_log, "AddProcessProc", {proc ? "proc" : "null", properties ? "map" : "null"});
    if (result != AAX_SUCCESS)
        return result;
    // Checked after the log's answer, so a failure set there is what the plug-in sees even for a
    // null procedure.
    if (!proc)
        return AAX_ERROR_NULL_OBJECT;
    m_processProc = proc;
    // The cast gives null for a null map and for one that is not our recording type; the call
    // still succeeds, with no properties to read. A second successful call replaces both procedure
    // and properties.
    m_processProperties = dynamic_cast<const CRecordingPropertyMap*>(properties);
    return AAX_SUCCESS;
}

const SContextField* CRecordingComponentDescriptor::FindField(int field) const {
    const auto found = std::find_if(m_fields.begin(), m_fields.end(),
                                    [field](const SContextField& f) { return f.field == field; });
    // Points into m_fields, so it is valid only until the next field is added.
    return found == m_fields.end() ? nullptr : &*found;
}

AAX_Result CRecordingEffectDescriptor::AddCategory(std::uint32_t categoryMask) {
    const AAX_Result result = Answer(m_log, "AddCategory", {std::to_string(categoryMask)});
    if (result == AAX_SUCCESS)
        m_categories.push_back(categoryMask);
    return result;
}

AAX_Result CRecordingEffectDescriptor::AddName(const char* name) {
    const AAX_Result result = Answer(m_log, "AddName", {CallText(name)});
    if (result == AAX_SUCCESS)
        m_names.push_back(CallText(name));
    return result;
}

AAX_Result CRecordingEffectDescriptor::AddProcPtr(AAX_ProcPtr proc, AAX_EProcSelector selector) {
    const AAX_Result result =
        Answer(m_log, "AddProcPtr", {proc ? "proc" : "null", std::to_string(selector)});
    if (result != AAX_SUCCESS)
        return result;
    if (!proc)
        return AAX_ERROR_NULL_OBJECT;
    // One procedure per selector: registering another under the same selector replaces the first.
    m_procs[selector] = proc;
    return AAX_SUCCESS;
}

AAX_IPropertyMap* CRecordingEffectDescriptor::NewPropertyMap() {
    if (Answer(m_log, "NewPropertyMap", {}) != AAX_SUCCESS)
        return nullptr;
    m_maps.push_back(std::make_unique<CRecordingPropertyMap>(m_log));
    return m_maps.back().get();
}

AAX_Result CRecordingEffectDescriptor::SetProperties(AAX_IPropertyMap* properties) {
    const AAX_Result result = Answer(m_log, "SetProperties", {properties ? "map" : "null"});
    // Keeps a pointer to the map, not a copy, so properties added to it after this call are seen
    // as well. A null map is accepted and clears an earlier one.
    if (result == AAX_SUCCESS)
        m_properties = dynamic_cast<const CRecordingPropertyMap*>(properties);
    return result;
}

AAX_Result CRecordingEffectDescriptor::AddResourceInfo(AAX_EResourceType type, const char* text) {
    const AAX_Result result =
        Answer(m_log, "AddResourceInfo", {std::to_string(type), CallText(text)});
    if (result == AAX_SUCCESS)
        m_resources.push_back({type, CallText(text)});
    return result;
}

AAX_IComponentDescriptor* CRecordingEffectDescriptor::NewComponentDescriptor() {
    if (Answer(m_log, "NewComponentDescriptor", {}) != AAX_SUCCESS)
        return nullptr;
    // Being created does not make a component part of the effect: it is owned by the collection at
    // once, but Components() lists it only after AddComponent.
    m_ownedComponents.push_back(std::make_unique<CRecordingComponentDescriptor>(m_log, m_maps));
    return m_ownedComponents.back().get();
}

AAX_Result CRecordingEffectDescriptor::AddComponent(AAX_IComponentDescriptor* component) {
    const AAX_Result result = Answer(m_log, "AddComponent", {component ? "component" : "null"});
    if (result != AAX_SUCCESS)
        return result;
    // Null and a descriptor of another class both end up as a null cast, so one check refuses
    // both.
    const auto* recorded = dynamic_cast<const CRecordingComponentDescriptor*>(component);
    if (!recorded)
        return AAX_ERROR_NULL_OBJECT;
    m_components.push_back(recorded);
    return AAX_SUCCESS;
}

AAX_ProcPtr CRecordingEffectDescriptor::FindProcPtr(AAX_EProcSelector selector) const {
    const auto found = m_procs.find(selector);
    return found == m_procs.end() ? nullptr : found->second;
}

AAX_IEffectParameters* CRecordingEffectDescriptor::CreateEffectParameters() const {
    AAX_ProcPtr proc = FindProcPtr(AAX_eProcSelector_EffectParameters);
    // The procedure was stored under a general function type and must be cast back to its real one
    // before the call. This is sound only if the plug-in registered a function of exactly that
    // type with this selector.
    return proc ? reinterpret_cast<AAX_CreateEffectParametersProc>(proc)() : nullptr;
}

AAX_IEffectGUI* CRecordingEffectDescriptor::CreateEffectGUI() const {
    AAX_ProcPtr proc = FindProcPtr(AAX_eProcSelector_EffectGUI);
    return proc ? reinterpret_cast<AAX_CreateEffectGUIProc>(proc)() : nullptr;
}

AAX_IFeatureInfo*
CRecordingDescriptionHost::AcquireFeatureInfo(const char* featureIdentifier) const {
    // The result is null in two cases: the log makes the operation fail, or the feature was not
    // announced with SupportFeature.
    if (Answer(m_log, "AcquireFeatureInfo", {CallText(featureIdentifier)}) != AAX_SUCCESS)
        return nullptr;
    const auto found = m_features.find(CallText(featureIdentifier));
    // A new object is made on each call and no pointer to it is kept here, so releasing it falls
    // to the caller.
    return found == m_features.end() ? nullptr : new CRecordingFeatureInfo(found->second);
}

void CRecordingDescriptionHost::SupportFeature(const std::string& featureIdentifier,
                                               std::int32_t level) {
    // Announcing a feature again replaces its level.
    m_features[featureIdentifier] = level;
}

// The description host takes a reference to m_log, so m_log must stay declared before it in the
// class.
CRecordingCollection::CRecordingCollection()
    : m_descriptionHost(m_log) {}

// Members go in reverse order of declaration: effect descriptors, then components, then maps, and
// the log last, so the references they hold stay valid until they are destroyed.
CRecordingCollection::~CRecordingCollection() = default;

AAX_IDescriptionHost* CRecordingCollection::DescriptionHost() {
    // Only recorded, without asking the log for a result: a failure set for this name has no
    // effect, and OfferDescriptionHost(false) is the way to get null.
    m_log.Record(Call("DescriptionHost", {}));
    return m_offerDescriptionHost ? &m_descriptionHost : nullptr;
}

AAX_IEffectDescriptor* CRecordingCollection::NewDescriptor() {
    if (Answer(m_log, "NewDescriptor", {}) != AAX_SUCCESS)
        return nullptr;
    // The descriptor receives the collection's own lists by reference, so maps and components it
    // creates are stored there and outlive the descriptor.
    m_descriptors.push_back(
        std::make_unique<CRecordingEffectDescriptor>(m_log, m_maps, m_components));
    return m_descriptors.back().get();
}

AAX_Result CRecordingCollection::AddEffect(const char* effectIdentifier,
                                           AAX_IEffectDescriptor* effect) {
    const AAX_Result result =
        Answer(m_log, "AddEffect", {CallText(effectIdentifier), effect ? "descriptor" : "null"});
    if (result != AAX_SUCCESS)
        return result;
    const auto* recorded = dynamic_cast<const CRecordingEffectDescriptor*>(effect);
    // An effect needs a descriptor of our own type and a non-empty identifier. Checking the
    // pointer first also makes it valid to build a string from it below.
    if (!recorded || !effectIdentifier || !*effectIdentifier)
        return AAX_ERROR_NULL_OBJECT;
    m_effects.push_back({effectIdentifier, recorded});
    return AAX_SUCCESS;
}

AAX_Result CRecordingCollection::SetManufacturerName(const char* name) {
    const AAX_Result result = Answer(m_log, "SetManufacturerName", {CallText(name)});
    if (result == AAX_SUCCESS)
        m_manufacturer = CallText(name);
    return result;
}

AAX_Result CRecordingCollection::AddPackageName(const char* name) {
    const AAX_Result result = Answer(m_log, "AddPackageName", {CallText(name)});
    if (result == AAX_SUCCESS)
        m_packageNames.push_back(CallText(name));
    return result;
}

AAX_Result CRecordingCollection::SetPackageVersion(std::uint32_t version) {
    const AAX_Result result = Answer(m_log, "SetPackageVersion", {std::to_string(version)});
    if (result == AAX_SUCCESS)
        m_packageVersion = version;
    return result;
}

const CRecordingEffectDescriptor*
CRecordingCollection::FindEffect(const std::string& identifier) const {
    // Identifiers are not checked for duplicates when added; with two alike, the first one added
    // is found.
    for (const SEffect& effect : m_effects) {
        if (effect.identifier == identifier)
            return effect.descriptor;
    }
    return nullptr;
}

AAX_Result CRecordingHostServices::HandleAssertFailure(const char* file, std::int32_t line,
                                                       const char* note) {
    // The assertion has no effect beyond its log entry, and the caller gets whatever result the
    // log holds for the operation.
    return Answer(m_log, "HandleAssertFailure",
                  {CallText(file), std::to_string(line), CallText(note)});
}

} // namespace Tovik::Platform::AAXHost
