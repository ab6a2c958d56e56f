#pragma once

// The part every VST2-shaped test plug-in shares: an AEffect whose dispatcher logs each call and
// answers names, parameters, programs, effCanDo, the tail and the editor from its settings, and
// the control function the tests drive it with. A plug-in derives, fills its settings in its
// constructor and processes audio.

#include "plugins/vst2/Vst2TestControl.h"

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define TOVIK_VST2_EXPORT extern "C" __attribute__((visibility("default")))

namespace Tovik::Testing::Vst2 {

class CTestEffect {
public:
    struct SProgram {
        std::string name;
        std::vector<float> values; // one per parameter
    };

    CTestEffect(audioMasterCallback host, VstInt32 uniqueID, VstInt32 inputs, VstInt32 outputs,
                VstInt32 flags);
    virtual ~CTestEffect();
    CTestEffect(const CTestEffect&) = delete;
    CTestEffect& operator=(const CTestEffect&) = delete;

    AEffect* Effect() noexcept { return &m_effect; }
    // The effect as the entry point hands it out, with a count set by kControlNextCount.
    AEffect* HandOut() noexcept;
    // Throws when kControlNextThrow asked the next entry point call to (entry points call it
    // before they make their effect).
    static void ThrowIfAsked();
    static CTestEffect* Of(AEffect* effect) noexcept;

    VstIntPtr Control(VstInt32 command, VstInt32 index, VstIntPtr value, void* ptr);
    // Throws when kControlThrowOn asked this call to.
    void ThrowIfSet(VstInt32 call);
    bool ThrowsOn(VstInt32 call) const noexcept;
    void LogEditorPaint();

protected:
    // Parameters and programs: every program holds a value per parameter; the parameters read
    // and write the current program's.
    void SetParameters(std::vector<std::string> names, std::vector<SProgram> programs);
    float Parameter(int index) const;
    int CurrentProgram() const noexcept { return m_program; }
    // Set through kControlRefuseChunk: 0, or what effGetChunk answers without a block.
    VstIntPtr RefusedChunkSize() const noexcept { return m_refusedChunkSize; }
    VstIntPtr Host(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) const;

    virtual VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                               float opt);
    virtual void Process(float** inputs, float** outputs, VstInt32 frames) = 0;
    virtual void ReceiveEvents(const VstEvents& /*events*/) {}

    std::string m_name;
    std::string m_vendor = "Tovik Test Plug-ins";
    std::string m_product = "Tovik VST2 Test";
    VstInt32 m_category = kPlugCategEffect;

private:
    static VstIntPtr DispatcherProc(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                    VstIntPtr value, void* ptr, float opt);
    static void SetParameterProc(AEffect* effect, VstInt32 index, float value);
    static float GetParameterProc(AEffect* effect, VstInt32 index);
    static void ProcessReplacingProc(AEffect* effect, float** inputs, float** outputs,
                                     VstInt32 frames);
    void Log(SCall call);
    // The overrides kept for effOpen: a count, a null function, or an exception.
    void ApplyAtOpen();
    // Makes the function (0 processReplacing, 1 getParameter, 2 setParameter) null, or its own.
    void ClearFunction(int function, bool clear);
    void LogDispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    VstIntPtr OpenEditor(void* parent);
    void CloseEditor();
    VstIntPtr SendEvents(const VstEvents* events, bool fromThread);
    VstIntPtr FloodGestures(VstInt32 parameter, VstIntPtr value);

    AEffect m_effect;
    audioMasterCallback m_host;
    std::vector<std::string> m_parameterNames;
    std::vector<SProgram> m_programs;
    int m_program = 0;
    mutable std::mutex m_mutex; // guards the settings the tests change and the editor window
    std::atomic_flag m_logFlag; // guards the log (a spin: see Log)
    std::vector<SCall> m_log;
    std::map<std::string, VstIntPtr> m_canDo;
    VstIntPtr m_tailAnswer = 0;
    std::vector<std::string> m_parameterLabels;
    std::vector<std::string> m_parameterDisplays;
    VstIntPtr m_extensionAnswer = 0;
    std::atomic<VstInt32> m_automateInProcess{-1};
    std::atomic<const VstEvents*> m_midiInProcess{nullptr};
    std::atomic<bool> m_quiet{false};
    bool m_refuseTexts = false;
    VstIntPtr m_refusedChunkSize = 0;
    ERect m_editorRect{0, 0, 120, 200};
    void* m_editorWindow = nullptr;
    bool m_holdsEditorClass = false;
    // What kControlNextAtOpen and kControlNextThrow left for effOpen (-1: nothing).
    int m_openCountField = -1;
    VstInt32 m_openCountValue = 0;
    int m_openNullFunction = -1;
    bool m_throwAtOpen = false;
    std::array<std::atomic<bool>, kLastOpcode - kFirstCall + 1> m_throwOn{};
    // kControlClearInCall's opcode and function (-1: none).
    VstInt32 m_clearInOpcode = -1;
    int m_clearInFunction = -1;
    // kControlFloodGestures: the reporting thread, its stop flag and its count.
    std::thread m_flood;
    std::atomic<bool> m_flooding{false};
    std::atomic<long> m_floodGestures{0};
};

// Copies at most size - 1 characters of text and a terminating zero.
void CopyText(const std::string& text, void* buffer, std::size_t size);
// Copies at most size characters of text, and a terminating zero only when there is room for it:
// a long text fills the buffer to its end, as some plug-ins do.
void FillText(const std::string& text, void* buffer, std::size_t size);

} // namespace Tovik::Testing::Vst2
