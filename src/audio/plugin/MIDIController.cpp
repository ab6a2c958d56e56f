/*
 * Packs a control change into one 64-bit word and unpacks it again, so that a message passes
 * between threads in a single atomic exchange. Every setter of the message ends in the record form
 * of Set, which swaps the word and then notifies. The controller's constructor only sizes the two
 * assignment lists.
 */
#include "audio/plugin/MIDIController.h"

#include <algorithm>
#include <limits>

namespace Tovik::Audio::Plugin {

namespace {

// The audio thread stores the word: it must never take a lock for it.
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

constexpr int kMessageFieldBits = 16;
constexpr std::uint64_t kMessageFieldMask = (std::uint64_t{1} << kMessageFieldBits) - 1;

std::uint64_t PackMessageField(int value, int slot) {
    const auto clamped =
        static_cast<std::int16_t>(std::clamp(value, int{std::numeric_limits<std::int16_t>::min()},
                                             int{std::numeric_limits<std::int16_t>::max()}));
    // The unsigned step stops sign extension: channel -1 becomes 0xFFFF in its own slot instead of
    // setting the bits of the slots above.
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(clamped))
           << (slot * kMessageFieldBits);
}

int UnpackMessageField(std::uint64_t word, int slot) {
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>((word >> (slot * kMessageFieldBits)) & kMessageFieldMask));
}

} // namespace

// The top 16 bits stay zero, so words are equal exactly when the clamped fields are: values 40000
// and 50000 both pack as 32767 and count as unchanged.
std::uint64_t CMIDICCMessage::Pack(const MIDICCRecord& record) {
    return PackMessageField(record.channel, 0) | PackMessageField(record.number, 1) |
           PackMessageField(record.value, 2);
}

MIDICCRecord CMIDICCMessage::Unpack(std::uint64_t word) {
    return {UnpackMessageField(word, 0), UnpackMessageField(word, 1), UnpackMessageField(word, 2)};
}

void CMIDICCMessage::Set(const MIDICCRecord& record, bool force) {
    const std::uint64_t word = Pack(record);
    // The word is stored before either event fires: a listener that reads it (the timer proxy's
    // tick, later) sees this message or a newer one.
    const bool changed = m_word.exchange(word) != word;
    if (force || changed)
        m_changedEvent.Notify();
    m_receivedEvent.Notify();
}

// Load and exchange are separate steps, so a second writer's message stored between them would be
// lost.
void CMIDICCMessage::Store(int MIDICCRecord::*field, int value) {
    MIDICCRecord record = GetRecord();
    record.*field = value;
    Set(record, false);
}

void CMIDICCMessage::SetChannel(int channel) {
    Store(&MIDICCRecord::channel, channel);
}

void CMIDICCMessage::SetNumber(int number) {
    Store(&MIDICCRecord::number, number);
}

void CMIDICCMessage::SetValue(int value) {
    Store(&MIDICCRecord::value, value);
}

void CMIDICCMessage::Set(const IConstMIDICCMessage& message, bool force) {
    Set(message.GetRecord(), force);
}

// A negative count is taken as 0.
CMIDIController::CMIDIController(int inputParamsCount, int outputParamsCount)
    : m_inputSettings(inputParamsCount > 0 ? inputParamsCount : 0)
    , m_outputSettings(outputParamsCount > 0 ? outputParamsCount : 0) {}

} // namespace Tovik::Audio::Plugin
