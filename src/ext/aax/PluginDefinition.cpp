/*
 * Keeps the product's definition and the three host procedures in process-wide atomic pointers, so
 * that the parts of the adapter can register themselves at load without knowing each other. The
 * setters replace a pointer and the getters return the current one, null until something is
 * registered. Nothing is copied or owned, so a registered definition has to stay alive.
 */
#include "ext/aax/PluginDefinition.h"

#include "audio/plugin/AudioPluginDescription.h"

#include <atomic>

namespace TovikExt::AAXPlugin {

namespace {

// Constant-initialised, so registrations made during other units' static initialisation hold.
std::atomic<const SAAXPluginDefinition*> g_definition{nullptr};
// Null means not registered, and the description then leaves that procedure out.
std::atomic<AAX_CreateEffectParametersProc> g_createParameters{nullptr};
std::atomic<AAX_CreateEffectGUIProc> g_createGUI{nullptr};
std::atomic<AAX_ProcessProc> g_process{nullptr};

} // namespace

SAAXDescribeOptions DescribeOptionsOf(const Tovik::Audio::Plugin::AudioPluginOptions& options) {
    SAAXDescribeOptions describe;
    describe.firstIdentifier = options.editorOption2;
    describe.secondIdentifier = options.editorOption3;
    // The sense is negative: true leaves property 110 out, even when the second identifier is
    // present.
    describe.suppressProperty110 = options.editorOption4;
    describe.rawIdentifiers = options.editorOption5;
    describe.hostThread = options.editorOption6;
    return describe;
}

void SetPluginDefinition(const SAAXPluginDefinition* definition) {
    g_definition.store(definition);
}

const SAAXPluginDefinition* GetPluginDefinition() {
    return g_definition.load();
}

void SetCreateEffectParametersProc(AAX_CreateEffectParametersProc proc) {
    g_createParameters.store(proc);
}

AAX_CreateEffectParametersProc GetCreateEffectParametersProc() {
    return g_createParameters.load();
}

void SetCreateEffectGUIProc(AAX_CreateEffectGUIProc proc) {
    g_createGUI.store(proc);
}

AAX_CreateEffectGUIProc GetCreateEffectGUIProc() {
    return g_createGUI.load();
}

void SetProcessProc(AAX_ProcessProc proc) {
    g_process.store(proc);
}

AAX_ProcessProc GetProcessProc() {
    return g_process.load();
}

} // namespace TovikExt::AAXPlugin
