/*
 * Presents the parameters of a plug-in's edit controller as framework parameters with plain
 * values, beside a cache of normalised values that can be read without a lock. A value set from
 * outside is normalised, cached, then given to the controller at once on the update thread, or
 * marked pending until FlushPendingValues runs there. Values reported by the plug-in's processing
 * take the same flush, which also announces them, whereas edits from its editor are only cached
 * and announced. Each element points into the collection's cache and uses the collection's
 * controller, so Detach cuts the elements off before it releases the controller.
 */
#include "audio/pluginhost/vst3/VST3HostParamsAdapter.h"

#include "core/text/StringUtils.h"
#include "datamodel/capture/CaptureKinds.h"
#include "vst/vst3/String128.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace Tovik::Audio::VST3Host {

namespace Vst = Steinberg::Vst;

// The cache is read on the audio thread without a lock; a slot that needed one would block it.
static_assert(std::atomic<double>::is_always_lock_free);

namespace {

// Raises a counter for the lifetime of the guard.
class CVst3ReentryGuard {
public:
    explicit CVst3ReentryGuard(std::atomic<int>& counter)
        : m_counter(counter) {
        m_counter.fetch_add(1);
    }
    ~CVst3ReentryGuard() { m_counter.fetch_sub(1); }
    // A copy would lower the counter a second time without having raised it.
    CVst3ReentryGuard(const CVst3ReentryGuard&) = delete;
    CVst3ReentryGuard& operator=(const CVst3ReentryGuard&) = delete;

private:
    std::atomic<int>& m_counter;
};

} // namespace

// ---- position mapper ----

double CVST3HostParamAdapter::CVST3PositionMapper::ValueToPosition(double value) const {
    Vst::IEditController* controller = m_owner->m_controller;
    // A position is simply the controller's normalised value, so the curve between position and
    // value is the plug-in's own. Without a controller the answer is 0.
    return controller != nullptr ? m_owner->Hosted(PluginHost::EHostedCall::kParameterGet, 0.0,
                                                   [&] {
                                                       return controller->plainParamToNormalized(
                                                           m_owner->GetParamId(), value);
                                                   })
                                 : 0.0;
}

double CVST3HostParamAdapter::CVST3PositionMapper::PositionToValue(double position) const {
    return m_owner->ToPlain(position);
}

// ---- description ----

CVST3HostParamAdapter::CVST3ParamInfoAdapter::CVST3ParamInfoAdapter(
    const CVST3HostParamAdapter* owner)
    : m_owner(owner)
    , m_unit(Vst::String128ToUtf8(owner->m_paramInfo.units))
    , m_name(Vst::String128ToUtf8(owner->m_paramInfo.title))
    , m_comment(m_name)
    , m_mapper(owner) {}

int CVST3HostParamAdapter::CVST3ParamInfoAdapter::GetType() const {
    const Steinberg::int32 steps = m_owner->m_paramInfo.stepCount;
    // A step count of 1 is a switch (0), a count of 0 or less is continuous (2), and anything
    // else, such as 5, is stepped (1). ValueToText picks its number format by this.
    return steps == 1 ? 0 : (steps <= 0 ? 2 : 1);
}

double CVST3HostParamAdapter::CVST3ParamInfoAdapter::GetMin() const {
    // The range is not stored in the parameter info; its ends are the plain values of normalised 0
    // and 1. After Detach minimum, default and maximum are all 0.
    return m_owner->ToPlain(0.0);
}

double CVST3HostParamAdapter::CVST3ParamInfoAdapter::GetDefault() const {
    return m_owner->ToPlain(m_owner->m_paramInfo.defaultNormalizedValue);
}

double CVST3HostParamAdapter::CVST3ParamInfoAdapter::GetMax() const {
    return m_owner->ToPlain(1.0);
}

char* CVST3HostParamAdapter::CVST3ParamInfoAdapter::ValueToText(double value, char*& text) const {
    // Cleared first, so that the caller never sees an old pointer when there is no controller or
    // the plug-in's text is empty.
    text = nullptr;
    Vst::IEditController* controller = m_owner->m_controller;
    if (controller == nullptr)
        return text;
    const Vst::ParamID id = m_owner->GetParamId();
    Vst::String128 string{};
    if (m_owner->Hosted(PluginHost::EHostedCall::kParameterText, false, [&] {
            return controller->getParamStringByValue(id,
                                                     controller->plainParamToNormalized(id, value),
                                                     string) == Steinberg::kResultOk;
        })) {
        const std::string utf8 = Vst::String128ToUtf8(string);
        // An empty text from the plug-in counts as its answer and gives null; the number below is
        // used only when the controller supplies no text.
        text = utf8.empty() ? nullptr : Core::StringUtils::Duplicate(utf8.c_str());
        return text;
    }
    char number[64];
    // Continuous values get two decimals and the others none: 0.5 reads "0.50", a step of 3 reads
    // "3". snprintf cuts a very long number to the buffer.
    std::snprintf(number, sizeof(number), GetType() == 2 ? "%.2f" : "%.0f", value);
    text = Core::StringUtils::Duplicate(number);
    return text;
}

bool CVST3HostParamAdapter::CVST3ParamInfoAdapter::TextToValue(const char* text,
                                                               double& value) const {
    Vst::IEditController* controller = m_owner->m_controller;
    if (controller == nullptr || text == nullptr)
        return false;
    Vst::String128 string{};
    Vst::Utf8ToString128(text, string);
    Vst::ParamValue normalized = 0.0;
    const Vst::ParamID id = m_owner->GetParamId();
    // The controller parses to a normalised value, which is then turned into a plain one. When the
    // text is refused, value is left untouched.
    return m_owner->Hosted(PluginHost::EHostedCall::kParameterText, false, [&] {
        if (controller->getParamValueByString(id, string, normalized) != Steinberg::kResultOk)
            return false;
        value = controller->normalizedParamToPlain(id, normalized);
        return true;
    });
}

DataModel::Objects::IParamValueToText* CVST3HostParamAdapter::CVST3ParamInfoAdapter::Clone() const {
    // The clone is built from the same owner and keeps pointing to it, so it must not outlive the
    // parameter.
    return new CVST3ParamInfoAdapter(m_owner);
}

// ---- parameter ----

CVST3HostParamAdapter::CVST3HostParamAdapter(Vst::IEditController* controller, int index,
                                             std::atomic<double>* valueSlot)
    : m_index(index)
    , m_paramInfo([&] {
        // m_info copies the title and units out of m_paramInfo while it is constructed, so
        // m_paramInfo has to stay declared before it.
        Vst::ParameterInfo info{};
        if (controller != nullptr &&
            controller->getParameterInfo(index, info) != Steinberg::kResultOk)
            info = Vst::ParameterInfo{};
        // A controller that reports failure may have written part of the record, so it is reset to
        // an empty one.
        return info;
    }())
    , m_controller(controller)
    , m_info(this)
    , m_valueSlot(valueSlot) {}

double CVST3HostParamAdapter::ToPlain(double normalized) const {
    return m_controller != nullptr
               ? Hosted(
                     PluginHost::EHostedCall::kParameterGet, 0.0,
                     [&] { return m_controller->normalizedParamToPlain(GetParamId(), normalized); })
               : 0.0;
}

double CVST3HostParamAdapter::GetValue() const {
    if (m_controller == nullptr)
        return 0.0;
    // Reads the controller and not the cache slot, so a value still pending from another thread
    // shows here only after the flush.
    return ToPlain(Hosted(PluginHost::EHostedCall::kParameterGet, 0.0,
                          [this] { return m_controller->getParamNormalized(GetParamId()); }));
}

void CVST3HostParamAdapter::StoreAndSend(double normalized) {
    // The slot is written before the pending flag is raised. The flush clears the flag before it
    // reads the slot, so it sees this value or finds the flag raised again. The callers have
    // already checked m_controller.
    if (m_valueSlot != nullptr)
        m_valueSlot->store(normalized, std::memory_order_relaxed);
    // While the counter is raised, a controller that answers setParamNormalized with performEdit
    // still updates the cache but triggers no change event.
    CVst3ReentryGuard guard(m_reentry);
    if (m_notifier == nullptr || m_notifier->IsUpdateThread()) {
        // The direct call delivers the newest value, so an older request still waiting has nothing
        // left to send.
        m_pending.exchange(0);
        Hosted(PluginHost::EHostedCall::kParameterSet, 0,
               [&] { return m_controller->setParamNormalized(GetParamId(), normalized); });
    } else {
        m_pending.exchange(1);
        m_notifier->RequestUpdate();
    }
}

void CVST3HostParamAdapter::NotifyUnlessReentered() {
    // A listener that sets the same parameter from within its change event has its value stored
    // and sent, but not announced again, which would otherwise recurse.
    if (m_reentry.load() != 0)
        return;
    CVst3ReentryGuard guard(m_reentry);
    m_valueChanged.Notify();
}

void CVST3HostParamAdapter::SetValue(double plainValue) {
    if (m_controller == nullptr)
        return;
    const Vst::ParamID id = GetParamId();
    // NaN marks a call that gave no result. For the conversion it ends the method; for the current
    // value it compares unequal to everything, so the new value is still sent.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double normalized = Hosted(PluginHost::EHostedCall::kParameterSet, nan, [&] {
        return m_controller->plainParamToNormalized(id, plainValue);
    });
    if (std::isnan(normalized) ||
        normalized == Hosted(PluginHost::EHostedCall::kParameterGet, nan,
                             [&] { return m_controller->getParamNormalized(id); }))
        return;
    // Reached only for a real change: setting the value the controller already has neither counts
    // as a user change nor raises an event.
    OnUserChange();
    StoreAndSend(normalized);
    // Has to follow StoreAndSend, whose guard is gone by now; inside it the raised counter would
    // suppress the event.
    NotifyUnlessReentered();
}

// Differs from SetValue in three ways: an equal value is sent again, it does not count as a user
// change, and no change event is raised.
void CVST3HostParamAdapter::SetValueFromProcessor(double plainValue) {
    if (m_controller == nullptr)
        return;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double normalized = Hosted(PluginHost::EHostedCall::kParameterSet, nan, [&] {
        return m_controller->plainParamToNormalized(GetParamId(), plainValue);
    });
    if (!std::isnan(normalized))
        StoreAndSend(normalized);
}

void CVST3HostParamAdapter::BeginCapture() {
    OnUserChange();
    // A flag and not a depth: begin, begin, end announces one begin and one end, and the first
    // EndCapture closes the capture.
    if (m_capturing.exchange(1) == 0)
        m_beginCapture.Notify();
}

void CVST3HostParamAdapter::OnUserChange() const noexcept {
    if (m_refusal != nullptr)
        m_refusal->OnUserChange();
}

void CVST3HostParamAdapter::EndCapture() {
    if (m_capturing.exchange(0) == 1)
        m_endCapture.Notify();
}

char* CVST3HostParamAdapter::GetValueAsText() const {
    if (m_controller == nullptr)
        return nullptr;
    return DataModel::TCaptureKind<DataModel::Objects::IConstParamInfo>::ValueToText(GetValue(),
                                                                                     m_info);
}

void CVST3HostParamAdapter::SetValueFromText(const char* text) {
    DataModel::TCaptureKind<DataModel::Objects::IConstParamInfo>::SetValueFromText(*this, text);
}

void CVST3HostParamAdapter::Detach() {
    // The slot lies in the collection's array and the controller is about to be released, so
    // neither may be reached from here on. The value methods test m_controller and then return 0,
    // null or nothing.
    m_valueSlot = nullptr;
    m_controller = nullptr;
    m_notifier = nullptr;
}

void CVST3HostParamAdapter::FlushPendingValue() {
    if (m_controller == nullptr || m_valueSlot == nullptr)
        return;
    // Taken before the condition below, where the short-circuit would skip it whenever a value is
    // pending and leave the flag raised for another flush.
    const bool fromPlugin = m_fromPlugin.exchange(0) == 1;
    if (m_pending.exchange(0) == 1 || fromPlugin)
        Hosted(PluginHost::EHostedCall::kParameterSet, 0, [this] {
            // Sends what the slot holds now, so several changes between two flushes collapse into
            // one call: after 0.2, 0.5 and 0.7 the controller gets 0.7.
            return m_controller->setParamNormalized(GetParamId(),
                                                    m_valueSlot->load(std::memory_order_relaxed));
        });
    // A value that came through SetValue was announced there already; one reported by the plug-in
    // is announced here, after the controller has it.
    if (fromPlugin)
        NotifyUnlessReentered();
}

// ---- collection ----

CVST3HostParamsAdapter::CVST3HostParamsAdapter(Vst::IEditController* controller, int checkedCount)
    : m_controller(controller) {
    if (m_controller == nullptr)
        return;
    m_controller->addRef();
    // A negative checkedCount means the controller is asked. The result is held within 0 and
    // kMaxParameters, whichever source it came from.
    int count = checkedCount >= 0 ? checkedCount : m_controller->getParameterCount();
    if (count < 0)
        count = 0;
    if (count > kMaxParameters)
        count = kMaxParameters;
    const auto size = static_cast<std::size_t>(count);
    // The elements keep raw pointers to these slots, so the array is sized once and must not be
    // replaced while they exist.
    m_values = std::make_unique<std::atomic<double>[]>(size);
    // An id of -1 marks a parameter whose info the controller refused. It keeps its place, so that
    // indices here stay the controller's own, and ReadValuesFromController passes over it.
    m_ids.assign(size, static_cast<Vst::ParamID>(-1));
    int lastAutomatable = -1;
    for (int i = 0; i < count; ++i) {
        m_values[static_cast<std::size_t>(i)].store(0.0, std::memory_order_relaxed);
        Vst::ParameterInfo info{};
        if (m_controller->getParameterInfo(i, info) != Steinberg::kResultOk)
            continue;
        if ((info.flags & Vst::ParameterInfo::kCanAutomate) != 0) {
            lastAutomatable = i;
            // Should two parameters share an id, the later index replaces the earlier one in both
            // maps.
            m_automatableIndex[info.id] = i;
        }
        m_index[info.id] = i;
        m_ids[static_cast<std::size_t>(i)] = info.id;
        m_values[static_cast<std::size_t>(i)].store(m_controller->getParamNormalized(info.id),
                                                    std::memory_order_relaxed);
    }
    // Counts up to the last automatable parameter, not the automatable ones alone: if only indices
    // 0 and 2 of four are automatable, this is 3 and index 1 stays included. With none it is 0.
    m_exposedCount = lastAutomatable + 1;
    m_elements.reserve(size);
    // Elements are made for all indices, also those past the exposed count, so that a value the
    // plug-in reports for a hidden parameter can be flushed too.
    for (int i = 0; i < count; ++i)
        m_elements.push_back(std::make_unique<CVST3HostParamAdapter>(
            m_controller, i, &m_values[static_cast<std::size_t>(i)]));
}

CVST3HostParamsAdapter::~CVST3HostParamsAdapter() {
    Detach();
}

int CVST3HostParamsAdapter::FindAutomatableIndex(Vst::ParamID id) const {
    const auto found = m_automatableIndex.find(id);
    return found != m_automatableIndex.end() ? found->second : -1;
}

int CVST3HostParamsAdapter::FindIndex(Vst::ParamID id) const {
    const auto found = m_index.find(id);
    return found != m_index.end() ? found->second : -1;
}

void CVST3HostParamsAdapter::OnPerformEdit(Vst::ParamID id, double normalizedValue) {
    // Told before the id is looked up, so an edit of an unknown parameter counts as a user change
    // as well.
    if (m_refusal != nullptr)
        m_refusal->OnUserChange();
    const int index = FindIndex(id);
    // The controller is not called, since the edit comes from the plug-in's own side. A parameter
    // that cannot be automated has its value cached but raises no event.
    if (index >= 0 && m_controller != nullptr)
        m_values[static_cast<std::size_t>(index)].store(normalizedValue, std::memory_order_relaxed);
    const int automatable = FindAutomatableIndex(id);
    if (automatable >= 0)
        m_elements[static_cast<std::size_t>(automatable)]->NotifyUnlessReentered();
}

void CVST3HostParamsAdapter::SetUpdateNotifier(Plugin::IThreadUpdateNotifier* notifier) {
    for (auto& element : m_elements)
        element->SetUpdateNotifier(notifier);
}

void CVST3HostParamsAdapter::SetValueFromPlugin(int index, double normalizedValue) {
    if (index < 0 || index >= GetParameterCount() || m_controller == nullptr)
        return;
    CVST3HostParamAdapter& param = *m_elements[static_cast<std::size_t>(index)];
    // The order matters: value, then flag, then request, so that a flush which sees the flag also
    // sees the value. The controller is left to that flush, which keeps calls into it off the
    // reporting thread.
    m_values[static_cast<std::size_t>(index)].store(normalizedValue, std::memory_order_relaxed);
    param.m_fromPlugin.exchange(1);
    if (param.m_notifier != nullptr)
        param.m_notifier->RequestUpdate();
}

void CVST3HostParamsAdapter::FlushPendingValues() {
    for (auto& element : m_elements)
        element->FlushPendingValue();
}

void CVST3HostParamsAdapter::ReadValuesFromController() {
    if (m_controller == nullptr)
        return;
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
        const Vst::ParamID id = m_ids[i];
        if (id == static_cast<Vst::ParamID>(-1))
            continue;
        // The cached value is the fallback, so a call that fails leaves the slot as it was.
        const double value = PluginHost::CallHosted(
            m_guard, PluginHost::EHostedCall::kParameterGet, m_values[i].load(),
            [&] { return m_controller->getParamNormalized(id); });
        m_values[i].store(value, std::memory_order_relaxed);
    }
}

void CVST3HostParamsAdapter::SetGuard(PluginHost::CHostedPluginGuard* guard) noexcept {
    m_guard = guard;
    // The elements call the controller themselves, so each needs the guard as well as the
    // collection.
    for (auto& element : m_elements)
        element->m_guard = guard;
}

void CVST3HostParamsAdapter::SetRecordRefusal(PluginHost::CHostedRecordRefusal* refusal) noexcept {
    m_refusal = refusal;
    for (auto& element : m_elements)
        element->m_refusal = refusal;
}

void CVST3HostParamsAdapter::Detach() {
    // The elements drop their controller pointers before the reference is given up. The exchange
    // below makes a second call, such as the destructor's after an explicit Detach, release
    // nothing.
    for (auto& element : m_elements)
        element->Detach();
    if (m_controller != nullptr) {
        Vst::IEditController* controller = std::exchange(m_controller, nullptr);
        PluginHost::ReleaseHosted(m_guard, PluginHost::EHostedCall::kRelease,
                                  [controller] { controller->release(); });
    }
}

} // namespace Tovik::Audio::VST3Host
