#pragma once

#include "aax/EffectParameters.h"
#include "ext/aax/StateChunk.h"

namespace Tovik::Audio::Plugin {
class IPluginGUI;
} // namespace Tovik::Audio::Plugin

namespace TovikExt::AAXPlugin {

class CAAXPluginAlgo;

// The part of the effect-parameters object that does not depend on the plug-in instance's kind:
// the private state chunk beside the base's own chunk, the host's transport notification and the
// custom-data channel through which the effect GUI reaches the plug-in editor.
//
// Chunks: the base's chunks come first, the private chunk last; chunks of other identifiers go to
// the base. Notifications: 'AXts' carries the recording state in its byte 9 (read only when the
// data holds it); every notification then reaches the base. Custom data 'igui' of size 8 hands
// out the editor's address as an IPluginGUI pointer (null without an editor).
//
// Ownership: borrows the algorithm, the state and the editor. Threads: the host's main thread.
class CAAXPluginParametersBase : public AAX_CEffectParameters {
public:
    static constexpr AAX_CTypeID kTransportNotification = AAX_FourCC("AXts");
    static constexpr AAX_CTypeID kEditorData = AAX_FourCC("igui");
    // The byte of the transport notification's data that tells whether the host records.
    static constexpr std::uint32_t kRecordingByte = 9;

    CAAXPluginParametersBase(AAX_CTypeID chunkID, Tovik::Serialization::ISerializable& state,
                             bool stateEnabled, CAAXPluginAlgo& algo,
                             Tovik::Audio::Plugin::IPluginGUI* editor);

    AAX_Result NotificationReceived(AAX_CTypeID type, const void* data,
                                    std::uint32_t size) override;

    AAX_Result GetNumberOfChunks(std::int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const override;
    AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const override;
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const override;
    // For the private chunk: an error for a state the plug-in cannot read; after a restore the
    // subclass's OnStateRestored runs. The object's first call for the private chunk runs
    // OnFirstStateChunk before anything else, whatever the record holds.
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk,
                        std::uint32_t dataSize) override;
    AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, std::uint32_t dataSize,
                                  bool* isEqual) const override;

    AAX_Result GetCustomData(AAX_CTypeID type, std::uint32_t size, void* data,
                             std::uint32_t* outSize) const override;

protected:
    // After the private chunk was read into the state (main thread).
    virtual void OnStateRestored() {}
    // On the thread of the first set call for the private chunk: the host's main thread, which
    // hosts that ask for it give the plug-in's main-thread work.
    virtual void OnFirstStateChunk() {}

private:
    CAAXStateChunk m_chunk;
    CAAXPluginAlgo& m_algo;
    // The address handed out is this interface's: the effect GUI reads it back as one.
    Tovik::Audio::Plugin::IPluginGUI* m_editor;
    bool m_stateChunkSeen = false;
};

} // namespace TovikExt::AAXPlugin
