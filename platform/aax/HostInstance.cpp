/*
 * Plays the host's side of a process call: the setters store pointers and values, and each Process
 * turns them into a fresh context by walking the component's declared fields, then calls its
 * procedure. Data-in ports read the controller directly until packets are first delivered, and
 * this instance's copies afterwards.
 */
#include "aax/HostInstance.h"

#include "aax/RecordingController.h"
#include "aax/RecordingDescription.h"

#include <cstring>

namespace Tovik::Platform::AAXHost {

CHostInstance::CHostInstance(const CRecordingComponentDescriptor& component,
                             CRecordingController& controller)
    : m_component(component)
    , m_controller(controller) {}

void CHostInstance::SetAudio(const float* const* inputs, float* const* outputs,
                             std::int32_t length) {
    m_inputs = inputs;
    m_outputs = outputs;
    m_length = length;
}

void CHostInstance::SetMIDINode(int field, AAX_IMIDINode* node) {
    // An index outside the table is dropped silently. A stored node reaches the context only if
    // the component declares that field as a MIDI node.
    if (field >= 0 && field < AAX_kMaxContextFields)
        m_nodes[field] = node;
}

void CHostInstance::DeliverPackets() {
    // Each copy below moves a whole slot of 8 x 8 = 64 bytes, whatever the size of the packet
    // posted, so the slot and the controller's largest packet must stay equal in size.
    static_assert(sizeof(m_packets[0]) == CRecordingController::kMaxPacketSize);
    for (const SContextField& declared : m_component.Fields()) {
        if (declared.kind == SContextField::kDataInPort)
            std::memcpy(m_packets[static_cast<std::size_t>(declared.field)].data(),
                        m_controller.PacketData(declared.field), sizeof(m_packets[0]));
    }
    m_delivered = true;
}

AAX_SAlgorithmContext& CHostInstance::Context() {
    m_context = AAX_SAlgorithmContext{};
    for (const SContextField& declared : m_component.Fields()) {
        void*& slot = m_context.fields[declared.field];
        switch (declared.kind) {
        case SContextField::kDataInPort:
            // The plug-in only reads its ports.
            slot = m_delivered ? m_packets[static_cast<std::size_t>(declared.field)].data()
                               : const_cast<void*>(m_controller.PacketData(declared.field));
            break;
        case SContextField::kAudioIn:
            slot = const_cast<const float**>(m_inputs);
            break;
        case SContextField::kAudioOut:
            slot = const_cast<float**>(m_outputs);
            break;
        case SContextField::kBufferLength:
            // The slot holds the member's address, so a later SetAudio changes the length seen
            // through a context already built, while its audio slots keep the old buffers until
            // Context runs again.
            slot = &m_length;
            break;
        case SContextField::kSideChainIn:
            slot = &m_sideChainChannel;
            break;
        case SContextField::kMIDINode:
            slot = m_nodes[declared.field];
            break;
        }
    }
    return m_context;
}

bool CHostInstance::Process() {
    AAX_ProcessProc proc = m_component.ProcessProc();
    if (!proc)
        return false;
    // Context runs here, so the procedure sees the latest settings. It gets a begin and an end
    // pointer, the end being one past the single entry.
    AAX_SAlgorithmContext* contexts[] = {&Context()};
    proc(contexts, contexts + 1);
    return true;
}

} // namespace Tovik::Platform::AAXHost
