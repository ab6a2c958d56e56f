/*
 * Creates plug-ins by identifier through the object factory and saves and restores them as a
 * property value. Load, Reload and the maker at the end go through InstallPlugin, which swaps the
 * plug-in and carries state across a gap as text in m_keptState. Serialize writes the live
 * plug-in's state or, with none installed, that kept text; DeSerialize reads settings, then
 * identifier, then state, since each step depends on the one before. Per-thread marks stop a
 * plug-in whose own document contains this value from recursing without end.
 */
#include "audio/pluginhost/BuiltInPluginPropertyValue.h"

#include "audio/dsp/FilterProductInfo.h"
#include "audio/plugin/AudioPluginCoreWrapper.h"
#include "audio/plugin/PluginStateDocument.h"
#include "audio/pluginhost/FactoryObjectHolder.h"
#include "core/runtime/ObjectsFactory.h"
#include "core/text/NamedAttributes.h"
#include "core/text/StringUtils.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "serialization/Base64.h"
#include "serialization/DataStream.h"
#include "serialization/xml/XmlDataObject.h"

namespace Tovik::Audio::PluginHost {

namespace {

using Plugin::IAudioPlugin;

constexpr const char* kBuiltInRoot = "Root";
constexpr const char* kControllerLockName = "host_controller_locked";

using CLockItem = Core::MTRefCountItem<DataModel::IConstCaptureParam*,
                                       TFactoryObjectHolder<DataModel::IConstCaptureParam>>;

// The text the stream read, owned; empty when not read.
struct SBuiltInText {
    bool read = false;
    std::unique_ptr<char[]> text;
    const char* Get() const { return text ? text.get() : ""; }
};

SBuiltInText ReadBuiltInText(const Serialization::IReadDataStream& stream, const char* key) {
    // Starts null so that a read which sets nothing leaves nothing to free. Whatever the call sets
    // is owned from here on, even when it reports failure, and is freed with delete[].
    char* text = nullptr;
    SBuiltInText result;
    result.read = stream.ReadString(key, text);
    result.text.reset(text);
    return result;
}

IAudioPlugin* CreateBuiltInPlugin(const char* identifier) {
    if (!identifier || !*identifier)
        return nullptr;
    // The cast does no checking: it holds only as long as objects requested under PluginGUID come
    // back as IAudioPlugin pointers.
    return static_cast<IAudioPlugin*>(
        Runtime::CreateObject(identifier, CAudioPluginPropertyValue::PluginGUID));
}

// Marks a value as being written by this thread for the time of a call. The marks of a thread
// form a stack of its own, so a value written on one thread is never taken for a re-entry on
// another that writes it at the same time.
class CEntryMark {
public:
    // m_outer takes the previous innermost mark before the body replaces it. The destructor puts
    // it back, so marks must end in reverse order of creation, as local variables do; a copy would
    // restore the list twice.
    explicit CEntryMark(const void* value)
        : m_value(value)
        , m_outer(t_innermost) {
        t_innermost = this;
    }
    ~CEntryMark() { t_innermost = m_outer; }
    CEntryMark(const CEntryMark&) = delete;
    CEntryMark& operator=(const CEntryMark&) = delete;

    // This thread is inside a call that marked the value.
    static bool IsEntered(const void* value) {
        // Walks outwards through all nested calls, not just the latest: if value A's call led to
        // one for B, both A and B count as entered.
        for (const CEntryMark* mark = t_innermost; mark != nullptr; mark = mark->m_outer)
            if (mark->m_value == value)
                return true;
        return false;
    }

private:
    const void* m_value;
    const CEntryMark* m_outer;
    static thread_local const CEntryMark* t_innermost;
};

thread_local const CEntryMark* CEntryMark::t_innermost = nullptr;

} // namespace

// The copy gets its own kept state text but shares the lock item, so it takes a reference that its
// own ReleaseLock gives back later.
CBuiltInPluginPropertyValue::CBuiltInPluginPropertyValue(const CBuiltInPluginPropertyValue& other)
    : CAudioPluginPropertyValue(other)
    , m_pluginName(other.m_pluginName)
    , m_identifier(other.m_identifier)
    , m_keptState(other.m_keptState ? std::make_unique<Core::CCharString>(*other.m_keptState)
                                    : nullptr)
    , m_lock(other.m_lock)
    , m_holdsRunningInstance(other.m_holdsRunningInstance) {
    if (m_lock)
        m_lock->AddRef();
}

CBuiltInPluginPropertyValue::~CBuiltInPluginPropertyValue() {
    m_keptState.reset();
    ReleaseLock();
}

// Derives the stream key from the identifier, so a state is found only under the plug-in it was
// written for. Identifier "A" encodes the seven bytes "pluginA"; a null identifier encodes
// "plugin" alone.
std::string CBuiltInPluginPropertyValue::StateKey(const char* identifier) {
    std::string bytes = "plugin";
    bytes += identifier ? identifier : "";
    const std::unique_ptr<char[]> key(Serialization::EncodeBase64Name(bytes.data(), bytes.size()));
    return key ? key.get() : "";
}

const void* CBuiltInPluginPropertyValue::GetConstInterface(const char* interfaceGUID) const {
    return const_cast<CBuiltInPluginPropertyValue*>(this)->GetInterface(interfaceGUID);
}

void* CBuiltInPluginPropertyValue::GetInterface(const char* interfaceGUID) {
    // The result is an untyped pointer to this very class, so a caller asking for ClassGUID must
    // cast it back to exactly this class and not to a base.
    if (interfaceGUID && Core::StringUtils::AreEqual(interfaceGUID, ClassGUID))
        return this;
    return CAudioPluginPropertyValue::GetInterface(interfaceGUID);
}

Core::CCharString CBuiltInPluginPropertyValue::GetPluginName() const {
    // An installed plug-in decides the name, even when it reports none; the stored name serves
    // only while no plug-in is installed.
    if (PluginItem* item = GetPlugin()) {
        const DSP::IConstFilterProductInfo* info = item->Get()->GetProductInfo();
        const char* name = info ? info->GetName() : nullptr;
        return name ? name : "";
    }
    return m_pluginName;
}

bool CBuiltInPluginPropertyValue::Load(const char* identifier) {
    const Core::CCharString id(identifier ? identifier : "");
    IAudioPlugin* plugin = CreateBuiltInPlugin(id);
    // A kept state belongs to the old identifier, so it is dropped once a plug-in for a different
    // one exists. With an unchanged identifier it stays, and InstallPlugin reads it into the new
    // plug-in.
    if (!Core::StringUtils::AreEqual(id, m_identifier)) {
        if (plugin)
            m_keptState.reset();
        m_pluginName.Clear();
    }
    InstallPlugin(plugin, id);
    return GetPlugin() != nullptr;
}

bool CBuiltInPluginPropertyValue::Reload() {
    // The new plug-in first: an identifier the registry cannot create (the running instance's,
    // whose program gives none) must not lose the plug-in installed now.
    IAudioPlugin* plugin = CreateBuiltInPlugin(m_identifier);
    if (!plugin)
        return GetPlugin() != nullptr;
    const Core::CCharString id(m_identifier);
    // Two steps on purpose: the first saves the old plug-in's state to m_keptState and releases
    // it, the second reads that text into the new one. Installing the new plug-in directly would
    // lose the state, as only the null case saves it.
    InstallPlugin(nullptr, id);
    InstallPlugin(plugin, id);
    return GetPlugin() != nullptr;
}

void CBuiltInPluginPropertyValue::InstallPlugin(IAudioPlugin* plugin, const char* identifier) {
    const Core::CCharString id(identifier ? identifier : "");
    if (!plugin) {
        // After this branch m_keptState is never null. If there is no plug-in to write, or writing
        // fails, the text kept earlier stays.
        if (!m_keptState)
            m_keptState = std::make_unique<Core::CCharString>();
        Core::CCharString text;
        if (GetPlugin() && WritePluginState(text))
            *m_keptState = text;
        m_identifier = id;
        m_holdsRunningInstance = false;
        ReleasePlugin();
        return;
    }
    m_identifier = id;
    m_holdsRunningInstance = false;
    ReleasePlugin();
    const DSP::IConstFilterProductInfo* info = plugin->GetProductInfo();
    // Stored now so that the name is still known after the plug-in is released.
    m_pluginName = info && info->GetName() ? info->GetName() : "";
    SetPlugin(plugin);
    // ReadPluginState works on the installed plug-in, so this must follow SetPlugin. The kept text
    // is then dropped, whether or not it could be read, because the live plug-in now supplies the
    // state.
    if (m_keptState) {
        ReadPluginState(*m_keptState, nullptr);
        m_keptState.reset();
    }
    if (GetRequestedSettings().sampleRate > 0.0)
        InitPlugin(false);
}

DataModel::Objects::IDynamicPropertyValue* CBuiltInPluginPropertyValue::Clone() const {
    return new CBuiltInPluginPropertyValue(*this);
}

void CBuiltInPluginPropertyValue::ConnectMetadata(Runtime::INamedObjectsFactory& metadata) {
    CAudioPluginPropertyValue::ConnectMetadata(metadata);
    // Connecting again without disconnecting would otherwise lose the reference to the previous
    // lock item. If the factory has no such parameter, m_lock stays null and the controller counts
    // as unlocked.
    ReleaseLock();
    void* object = metadata.CreateObject(
        kControllerLockName, Runtime::TTypeInfoTraits<DataModel::IConstCaptureParam>::GUID);
    if (object)
        m_lock = new CLockItem(metadata, static_cast<DataModel::IConstCaptureParam*>(object));
}

void CBuiltInPluginPropertyValue::DisconnectMetadata() {
    CAudioPluginPropertyValue::DisconnectMetadata();
    ReleaseLock();
}

void CBuiltInPluginPropertyValue::ReleaseLock() {
    if (m_lock)
        m_lock->Release();
    // Cleared so that a second call, such as the destructor's after DisconnectMetadata, does not
    // release the reference twice.
    m_lock = nullptr;
}

bool CBuiltInPluginPropertyValue::IsControllerLocked() const {
    return m_lock && m_lock->Get() && m_lock->Get()->GetValue() != 0.0;
}

// Leaves text untouched on failure, which InstallPlugin relies on when it keeps the earlier state.
// It sets a mark of its own because InstallPlugin calls it without passing through Serialize.
bool CBuiltInPluginPropertyValue::WritePluginState(Core::CCharString& text) const {
    PluginItem* item = GetPlugin();
    if (!item)
        return false;
    // The plug-in's state may hold this value again (the running instance's does).
    const CEntryMark mark(this);
    Serialization::CXmlDataObject document(kBuiltInRoot, 0);
    if (!item->Get()->Serialize(document))
        return false;
    char* written = nullptr;
    document.ToString(written);
    text.Attach(written);
    return true;
}

bool CBuiltInPluginPropertyValue::ReadPluginState(
    const char* text, const Containers::IConstNamedAttributes* metadata) {
    PluginItem* item = GetPlugin();
    Serialization::CXmlDataObject document(kBuiltInRoot, 0);
    if (!item || !text || !document.Parse(text))
        return false;
    // The text is parsed before the plug-in is touched, so unreadable text changes nothing. The
    // metadata has to be in place before DeSerialize and must outlive that call.
    document.SetMetadata(metadata);
    return item->Get()->DeSerialize(document);
}

bool CBuiltInPluginPropertyValue::Serialize(Serialization::IWriteDataStream& stream) const {
    // The running instance's document holds this value again: an inner call fails at once.
    if (CEntryMark::IsEntered(this))
        return false;
    const CEntryMark mark(this);

    const bool self = HoldsRunningInstance();
    // Here and below, ok comes last in each condition so that an earlier failure does not skip the
    // later writes.
    bool ok = WriteSettings(stream);
    ok = stream.WriteString("type", "Builtin") && ok;
    ok = stream.WriteString("pluginID", m_identifier) && ok;
    // The running instance stores no state, since its state would contain this value again.
    // Otherwise the flag announces either the live state or the kept text, so saving without the
    // plug-in available does not lose its settings.
    ok = stream.WriteBool("savedState", !self && (GetPlugin() || m_keptState)) && ok;
    if (!self) {
        const std::string key = StateKey(m_identifier);
        Core::CCharString text;
        if (GetPlugin())
            ok = WritePluginState(text) && stream.WriteString(key.c_str(), text) && ok;
        else if (m_keptState)
            ok = stream.WriteString(key.c_str(), *m_keptState) && ok;
    }
    return stream.WriteString("pluginName", GetPluginName()) && ok;
}

bool CBuiltInPluginPropertyValue::DeSerialize(const Serialization::IReadDataStream& stream) {
    const bool incremental = stream.IsIncremental();
    // Settings come first because Load initialises the new plug-in only if a sample rate has been
    // requested.
    bool changed = ReadSettings(stream);
    const bool typeRead = ReadBuiltInText(stream, "type").read;

    const SBuiltInText id = ReadBuiltInText(stream, "pluginID");
    if (id.read && !Core::StringUtils::AreEqual(id.Get(), m_identifier)) {
        Load(id.Get());
        // Load has already set up the plug-in under the new settings, so the Reload below would
        // only repeat the work.
        changed = false;
    }
    if (GetPlugin() && changed && GetRequestedSettings().sampleRate > 0.0)
        Reload();

    bool saved = false;
    const bool savedRead = stream.ReadBool("savedState", saved);
    // Without the flag, an incremental stream may still carry a state and is searched for one; a
    // full stream is taken to have none.
    if (!savedRead)
        saved = incremental;
    bool stateRead = true;
    if (saved) {
        const SBuiltInText state = ReadBuiltInText(stream, StateKey(m_identifier).c_str());
        stateRead = state.read;
        // With no plug-in installed, the text replaces the kept state instead, ready for a later
        // Load of the same identifier.
        if (state.read && GetPlugin()) {
            Containers::CNamedAttributes locked;
            const Containers::IConstNamedAttributes* metadata = nullptr;
            // The lock is passed on only when a preset is being loaded; in other contexts the
            // plug-in gets null metadata even while the controller is locked.
            if (Plugin::StateDocument::IsContext(stream.GetMetadata(),
                                                 Plugin::StateDocument::kPresetContext) &&
                IsControllerLocked()) {
                locked.SetAttribute(Plugin::StateDocument::kHostControllerLocked, "true");
                metadata = &locked;
            }
            stateRead = ReadPluginState(state.Get(), metadata);
        } else if (state.read && m_keptState) {
            *m_keptState = state.Get();
        }
    }

    const SBuiltInText name = ReadBuiltInText(stream, "pluginName");
    if (name.read)
        m_pluginName = name.Get();
    else if (!incremental)
        m_pluginName.Clear();
    // An incremental stream may leave out anything and still succeeds. A full one needs type,
    // identifier and flag, and also the state if the flag is true: savedState true without a state
    // text gives false.
    return incremental || (typeRead && id.read && savedRead && stateRead);
}

namespace {

// The plug-in core's running instance, presented as a built-in plug-in: the instance's
// builtInPlugin option is its identifier as class-GUID text (none when null).
DataModel::Objects::IDynamicPropertyValue* MakeSelfPluginValue(IAudioPlugin* plugin,
                                                               void* builtInPlugin) {
    if (!plugin)
        return nullptr;
    const char* identifier = static_cast<const char*>(builtInPlugin);
    auto* value = new CBuiltInPluginPropertyValue;
    value->InstallPlugin(plugin, identifier);
    // Must follow InstallPlugin, which clears the running-instance flag each time.
    value->SetHoldsRunningInstance();
    return value;
}

// The variable exists only for its initialiser, which registers the maker during static
// initialisation. The order relative to other source files' globals is not fixed, so the setter
// must not depend on them.
[[maybe_unused]] const bool g_selfPluginMakerRegistered = [] {
    Plugin::SetSelfPluginValueMaker(&MakeSelfPluginValue);
    return true;
}();

} // namespace

} // namespace Tovik::Audio::PluginHost

// Explicit instantiation emits the factory's members, static data included, though nothing here
// names them. There is one for each interface the value can be created as.
template class Tovik::Runtime::TStaticFactory<Tovik::Audio::PluginHost::CBuiltInPluginPropertyValue,
                                              Tovik::Audio::PluginHost::IAudioPluginPropertyValue>;
template class Tovik::Runtime::TStaticFactory<Tovik::Audio::PluginHost::CBuiltInPluginPropertyValue,
                                              Tovik::DataModel::Objects::IDynamicPropertyValue>;
