#pragma once

#include "aax/CallLog.h"
#include "aax/Context.h"
#include "aax/Controller.h"
#include "aax/EffectGUI.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The host side of one effect instance, as our host program and the tests use it: controller,
// automation delegate, MIDI nodes and view container. Each records its calls in a call log that
// the caller owns (and may share between them, so that the order across them shows); failures
// come from the log (CCallLog::FailOn with the operation's name).

namespace Tovik::Platform::AAXHost {

// Records the requests; the host decides whether and when to apply them
// (TakeSetValueRequests). Main thread.
class CRecordingAutomationDelegate final : public AAX_IAutomationDelegate {
public:
    explicit CRecordingAutomationDelegate(CCallLog& log)
        : m_log(log) {}

    AAX_Result RegisterParameter(const char* identifier) override;
    AAX_Result UnregisterParameter(const char* identifier) override;
    AAX_Result PostSetValueRequest(const char* identifier, double normalizedValue) override;
    AAX_Result PostTouchRequest(const char* identifier) override;
    AAX_Result PostReleaseRequest(const char* identifier) override;

    struct SRequest {
        std::string identifier;
        double normalizedValue = 0.0;
    };
    // The set-value requests since the last call, in order.
    std::vector<SRequest> TakeSetValueRequests();

private:
    CCallLog& m_log;
    std::vector<SRequest> m_requests;
};

// A controller with settable answers. Posted packets are kept per field (the latest one), so that
// a CHostInstance can point its data-in ports at them.
class CRecordingController final : public AAX_IController {
public:
    static constexpr std::uint32_t kMaxPacketSize = 64;

    explicit CRecordingController(CCallLog& log);

    AAX_Result GetSampleRate(double& sampleRate) const override;
    AAX_Result GetInputStemFormat(std::int32_t& stemFormat) const override;
    AAX_Result GetOutputStemFormat(std::int32_t& stemFormat) const override;
    AAX_Result SetSignalLatency(std::int32_t samples) override;
    // Packets longer than kMaxPacketSize or for a field out of range are refused.
    AAX_Result PostPacket(int field, const void* data, std::uint32_t size) override;
    AAX_Result SendNotification(AAX_CTypeID type, const void* data, std::uint32_t size) override;
    AAX_ITransport* GetTransport() override;
    AAX_IAutomationDelegate* GetAutomationDelegate() override;

    void SetSampleRate(double sampleRate) { m_sampleRate = sampleRate; }
    void SetStemFormats(std::int32_t input, std::int32_t output) {
        m_inputStem = input;
        m_outputStem = output;
    }
    // Not owned; null: no transport.
    void SetTransport(AAX_ITransport* transport) { m_transport = transport; }
    void OfferAutomation(bool offer) { m_offerAutomation = offer; }
    CRecordingAutomationDelegate& Automation() { return m_automation; }

    std::int32_t SignalLatency() const { return m_latency; }
    // The latest packet's bytes for the field (zeros before the first), and its size.
    const void* PacketData(int field) const;
    std::uint32_t PacketSize(int field) const;
    struct SNotification {
        AAX_CTypeID type = 0;
        std::vector<char> data;
    };
    const std::vector<SNotification>& Notifications() const { return m_notifications; }

private:
    CCallLog& m_log;
    CRecordingAutomationDelegate m_automation;
    double m_sampleRate = 48000.0;
    std::int32_t m_inputStem = (1 << 16) | 2; // stereo
    std::int32_t m_outputStem = (1 << 16) | 2;
    std::int32_t m_latency = 0;
    AAX_ITransport* m_transport = nullptr;
    bool m_offerAutomation = true;
    std::array<std::array<std::uint64_t, kMaxPacketSize / 8>, AAX_kMaxContextFields> m_packets{};
    std::array<std::uint32_t, AAX_kMaxContextFields> m_packetSizes{};
    std::vector<SNotification> m_notifications;
};

// A MIDI node: the packets the host delivers for the next block, and those the plug-in posted.
class CRecordingMIDINode final : public AAX_IMIDINode {
public:
    explicit CRecordingMIDINode(CCallLog& log)
        : m_log(log) {}

    const AAX_CMidiStream* GetNodeBuffer() const override { return &m_stream; }
    AAX_Result PostMIDIPacket(const AAX_CMidiPacket& packet) override;

    void SetInput(std::vector<AAX_CMidiPacket> packets);
    const std::vector<AAX_CMidiPacket>& Posted() const { return m_posted; }
    void ClearPosted() { m_posted.clear(); }

private:
    CCallLog& m_log;
    std::vector<AAX_CMidiPacket> m_input;
    AAX_CMidiStream m_stream;
    std::vector<AAX_CMidiPacket> m_posted;
};

// A view container of a given kind and handle that records the sizes asked of it.
class CRecordingViewContainer final : public AAX_IViewContainer {
public:
    CRecordingViewContainer(CCallLog& log, std::int32_t type, void* handle)
        : m_log(log)
        , m_type(type)
        , m_handle(handle) {}

    std::int32_t GetType() const override { return m_type; }
    void* GetPtr() const override { return m_handle; }
    AAX_Result SetViewSize(const AAX_Point& size) override;

    const std::vector<AAX_Point>& Sizes() const { return m_sizes; }

private:
    CCallLog& m_log;
    std::int32_t m_type;
    void* m_handle;
    std::vector<AAX_Point> m_sizes;
};

} // namespace Tovik::Platform::AAXHost
