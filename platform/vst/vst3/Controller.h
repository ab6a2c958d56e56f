#pragma once

#include "vst/vst3/Processor.h"

// The VST3-shaped edit controller with what it reaches: parameter descriptions, units and
// program lists, MIDI controller mapping, the connection points between component and controller
// with the messages they exchange, and the objects the host gives the plug-in (the host
// application and the component handler).

namespace Steinberg::Vst {

struct ParameterInfo {
    enum ParameterFlags : int32 {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1, // own numbering from here
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16,
    };

    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32 stepCount; // 0 continuous, 1 on/off, n: n + 1 values
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};
static_assert(ParameterInfo::kCanAutomate == 1 && ParameterInfo::kIsProgramChange == 0x8000);

// Flags of IComponentHandler::restartComponent; own numbering.
enum RestartFlags : int32 {
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,
    kLatencyChanged = 1 << 3,
    kParamTitlesChanged = 1 << 4,
};

// The host's receiver of the controller's edits.
class IComponentHandler : public FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A0201, 0x54564B30, 0x8C1D0000, 0x00000201); // own numbering

    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32 flags) = 0;
};

class IComponentHandler2 : public FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A0202, 0x54564B30, 0x8C1D0000, 0x00000202); // own numbering

    virtual tresult setDirty(TBool state) = 0;
    virtual tresult requestOpenEditor(FIDString name) = 0;
    virtual tresult startGroupEdit() = 0;
    virtual tresult finishGroupEdit() = 0;
};

class IUnitHandler : public FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A0203, 0x54564B30, 0x8C1D0000, 0x00000203); // own numbering

    virtual tresult notifyUnitSelection(UnitID unitId) = 0;
    virtual tresult notifyProgramListChange(ProgramListID listId, int32 programIndex) = 0;
};

// The names of editor views (createView).
namespace ViewType {
inline constexpr FIDString kEditor = "editor";
}

enum KnobModes : int32 { kCircularMode = 0, kRelativCircularMode = 1, kLinearMode = 2 };
using KnobMode = int32;
static_assert(kLinearMode == 2);

class IEditController : public IPluginBase {
public:
    TOVIK_VST3_IID(0x7F3A0204, 0x54564B30, 0x8C1D0000, 0x00000204); // own numbering

    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32 getParameterCount() = 0;
    virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                          String128 string) = 0;
    virtual tresult getParamValueByString(ParamID id, TChar* string,
                                          ParamValue& valueNormalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    // A view for name (ViewType::kEditor), one reference for the caller; null when none.
    virtual IPlugView* createView(FIDString name) = 0;
};

class IEditController2 : public FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A0205, 0x54564B30, 0x8C1D0000, 0x00000205); // own numbering

    virtual tresult setKnobMode(KnobMode mode) = 0;
};

struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId; // kNoProgramListId when none
};

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32 programCount;
};

class IUnitInfo : public FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A0206, 0x54564B30, 0x8C1D0000, 0x00000206); // own numbering

    virtual int32 getUnitCount() = 0;
    virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
    virtual int32 getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
    virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                 UnitID& unitId) = 0;
};

class IMidiMapping : public FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A0207, 0x54564B30, 0x8C1D0000, 0x00000207); // own numbering

    virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                CtrlNumber midiControllerNumber, ParamID& id) = 0;
};

// Named values of a message.
using AttrID = const char*;

class IAttributeList : public FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A0208, 0x54564B30, 0x8C1D0000, 0x00000208); // own numbering

    virtual tresult setInt(AttrID id, int64 value) = 0;
    virtual tresult getInt(AttrID id, int64& value) = 0;
    virtual tresult setFloat(AttrID id, double value) = 0;
    virtual tresult getFloat(AttrID id, double& value) = 0;
    // A terminated UTF-16 text.
    virtual tresult setString(AttrID id, const TChar* string) = 0;
    // Into a buffer of sizeInBytes bytes, cut to fit and terminated.
    virtual tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;
    virtual tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;
    // data stays the list's, valid until the list changes or goes.
    virtual tresult getBinary(AttrID id, const void*& data, uint32& sizeInBytes) = 0;
};

class IMessage : public FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A0209, 0x54564B30, 0x8C1D0000, 0x00000209); // own numbering

    virtual FIDString getMessageID() = 0;
    virtual void setMessageID(FIDString id) = 0;
    virtual IAttributeList* getAttributes() = 0;
};

// How a separate component and controller talk: each gets the other's point.
class IConnectionPoint : public FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A020A, 0x54564B30, 0x8C1D0000, 0x0000020A); // own numbering

    virtual tresult connect(IConnectionPoint* other) = 0;
    virtual tresult disconnect(IConnectionPoint* other) = 0;
    virtual tresult notify(IMessage* message) = 0;
};

// The host, as the plug-in's component and controller see it (the context of initialize).
class IHostApplication : public FUnknown {
public:
    TOVIK_VST3_IID(0x7F3A020B, 0x54564B30, 0x8C1D0000, 0x0000020B); // own numbering

    virtual tresult getName(String128 name) = 0;
    // Objects the host makes for the plug-in: cid and iid both IMessage::iid for a message, both
    // IAttributeList::iid for an attribute list.
    virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;
};

} // namespace Steinberg::Vst
