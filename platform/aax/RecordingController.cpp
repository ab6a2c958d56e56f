/*
 * Plays the host towards one effect instance. What the effect posts is first written to the call
 * log, and the log then decides which result goes back. A posting changes the stored state only
 * when that result is success, so a failure set in the log exercises the effect's error path while
 * the call still shows in the record. Accepted postings stay here as plain data for the host
 * program or a test to read. The log is held by reference and must outlive these objects.
 */
#include "aax/RecordingController.h"

#include <cstdio>
#include <cstring>

namespace Tovik::Platform::AAXHost {

namespace {

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

} // namespace

AAX_Result CRecordingAutomationDelegate::RegisterParameter(const char* identifier) {
    m_log.Record("RegisterParameter(" + CallText(identifier) + ")");
    return m_log.ResultFor("RegisterParameter");
}

AAX_Result CRecordingAutomationDelegate::UnregisterParameter(const char* identifier) {
    m_log.Record("UnregisterParameter(" + CallText(identifier) + ")");
    return m_log.ResultFor("UnregisterParameter");
}

AAX_Result CRecordingAutomationDelegate::PostSetValueRequest(const char* identifier,
                                                             double normalizedValue) {
    m_log.Record("PostSetValueRequest(" + CallText(identifier) + ", " + Number(normalizedValue) +
                 ")");
    const AAX_Result result = m_log.ResultFor("PostSetValueRequest");
    // A refused request stays out of the queue, so the host never applies a value the effect was
    // told had failed.
    if (result == AAX_SUCCESS)
        m_requests.push_back({CallText(identifier), normalizedValue});
    return result;
}

AAX_Result CRecordingAutomationDelegate::PostTouchRequest(const char* identifier) {
    m_log.Record("PostTouchRequest(" + CallText(identifier) + ")");
    return m_log.ResultFor("PostTouchRequest");
}

AAX_Result CRecordingAutomationDelegate::PostReleaseRequest(const char* identifier) {
    m_log.Record("PostReleaseRequest(" + CallText(identifier) + ")");
    return m_log.ResultFor("PostReleaseRequest");
}

std::vector<CRecordingAutomationDelegate::SRequest>
CRecordingAutomationDelegate::TakeSetValueRequests() {
    // Swapping with an empty vector hands over the queue and clears it in one step; a second call
    // with nothing posted in between returns an empty list.
    std::vector<SRequest> requests;
    requests.swap(m_requests);
    return requests;
}

// The delegate gets the same log as the controller, so automation calls and controller calls
// appear in one sequence.
CRecordingController::CRecordingController(CCallLog& log)
    : m_log(log)
    , m_automation(log) {}

AAX_Result CRecordingController::GetSampleRate(double& sampleRate) const {
    return m_log.Query("GetSampleRate", [&] { sampleRate = m_sampleRate; });
}

AAX_Result CRecordingController::GetInputStemFormat(std::int32_t& stemFormat) const {
    return m_log.Query("GetInputStemFormat", [&] { stemFormat = m_inputStem; });
}

AAX_Result CRecordingController::GetOutputStemFormat(std::int32_t& stemFormat) const {
    return m_log.Query("GetOutputStemFormat", [&] { stemFormat = m_outputStem; });
}

AAX_Result CRecordingController::SetSignalLatency(std::int32_t samples) {
    m_log.Record("SetSignalLatency(" + std::to_string(samples) + ")");
    const AAX_Result result = m_log.ResultFor("SetSignalLatency");
    if (result == AAX_SUCCESS)
        m_latency = samples;
    return result;
}

AAX_Result CRecordingController::PostPacket(int field, const void* data, std::uint32_t size) {
    m_log.Record("PostPacket(" + std::to_string(field) + ", " + std::to_string(size) + ")");
    const AAX_Result result = m_log.ResultFor("PostPacket");
    if (result != AAX_SUCCESS)
        return result;
    // A failure set in the log comes before these argument checks. A size of 64 still fits and 65
    // is refused; a refused packet leaves the field's previous one in place.
    if (field < 0 || field >= AAX_kMaxContextFields || size > kMaxPacketSize)
        return AAX_ERROR_INVALID_ARGUMENT;
    // An empty packet may come with a null pointer.
    if (size > 0 && !data)
        return AAX_ERROR_NULL_OBJECT;
    auto& storage = m_packets[static_cast<std::size_t>(field)];
    // Clears what a longer earlier packet left behind: after 64 bytes and then 8, bytes 8 to 63
    // read as zero.
    storage.fill(0);
    if (size > 0)
        std::memcpy(storage.data(), data, size);
    m_packetSizes[static_cast<std::size_t>(field)] = size;
    return AAX_SUCCESS;
}

AAX_Result CRecordingController::SendNotification(AAX_CTypeID type, const void* data,
                                                  std::uint32_t size) {
    m_log.Record("SendNotification(" + AAX_FourCCText(type) + ", " + std::to_string(size) + ")");
    const AAX_Result result = m_log.ResultFor("SendNotification");
    if (result != AAX_SUCCESS)
        return result;
    SNotification notification{type, {}};
    // The bytes are copied, so the sender's buffer need not outlive the call. Null data is kept as
    // an empty payload, whatever size the log shows.
    if (data && size > 0) {
        const auto* bytes = static_cast<const char*>(data);
        notification.data.assign(bytes, bytes + size);
    }
    m_notifications.push_back(std::move(notification));
    return AAX_SUCCESS;
}

AAX_ITransport* CRecordingController::GetTransport() {
    return m_transport;
}

AAX_IAutomationDelegate* CRecordingController::GetAutomationDelegate() {
    return m_offerAutomation ? &m_automation : nullptr;
}

const void* CRecordingController::PacketData(int field) const {
    if (field < 0 || field >= AAX_kMaxContextFields)
        return nullptr;
    // The storage is part of the controller, so the address for a field stays the same from packet
    // to packet and a port pointed at it sees each new one.
    return m_packets[static_cast<std::size_t>(field)].data();
}

std::uint32_t CRecordingController::PacketSize(int field) const {
    if (field < 0 || field >= AAX_kMaxContextFields)
        return 0;
    return m_packetSizes[static_cast<std::size_t>(field)];
}

AAX_Result CRecordingMIDINode::PostMIDIPacket(const AAX_CMidiPacket& packet) {
    m_log.Record("PostMIDIPacket(" + std::to_string(packet.timestamp) + ", " +
                 std::to_string(packet.length) + ")");
    const AAX_Result result = m_log.ResultFor("PostMIDIPacket");
    if (result == AAX_SUCCESS)
        m_posted.push_back(packet);
    return result;
}

void CRecordingMIDINode::SetInput(std::vector<AAX_CMidiPacket> packets) {
    // The stream points into m_input, so count and pointer must be set again after each
    // replacement. Packets obtained from the stream earlier are invalid from here on.
    m_input = std::move(packets);
    m_stream.count = static_cast<std::uint32_t>(m_input.size());
    m_stream.packets = m_input.empty() ? nullptr : m_input.data();
}

AAX_Result CRecordingViewContainer::SetViewSize(const AAX_Point& size) {
    m_log.Record("SetViewSize(" + Number(size.vert) + ", " + Number(size.horz) + ")");
    const AAX_Result result = m_log.ResultFor("SetViewSize");
    if (result == AAX_SUCCESS)
        m_sizes.push_back(size);
    return result;
}

} // namespace Tovik::Platform::AAXHost
