#pragma once

#include "datamodel/info/ObjectInfo.h"

namespace Tovik::Audio::DSP {

// One input or output channel of a filter or hosted plug-in, described by name and comment only:
// the interfaces add nothing to the object description, they tell the direction apart.
class IInputInfo : public virtual DataModel::IConstObjectInfo {
public:
    ~IInputInfo() override = default;
};

class IOutputInfo : public virtual DataModel::IConstObjectInfo {
public:
    ~IOutputInfo() override = default;
};

// The description of one input channel ("In" unless named otherwise). A plain value: copies are
// independent; assignment copies name, comment and objects factory and notifies the copy's
// info-changed event. Same threading as CObjectInfo: one thread at a time, not for the audio
// thread.
class CInputInfo : public DataModel::CObjectInfo, public virtual IInputInfo {
public:
    explicit CInputInfo(const char* name = "In")
        : DataModel::CObjectInfo(name) {}
    CInputInfo(const CInputInfo& other) = default;
    CInputInfo& operator=(const CInputInfo& other) {
        Assign(other);
        return *this;
    }
    ~CInputInfo() override = default;
};

// The description of one output channel ("Out" unless named otherwise); as CInputInfo.
class COutputInfo : public DataModel::CObjectInfo, public virtual IOutputInfo {
public:
    explicit COutputInfo(const char* name = "Out")
        : DataModel::CObjectInfo(name) {}
    COutputInfo(const COutputInfo& other) = default;
    COutputInfo& operator=(const COutputInfo& other) {
        Assign(other);
        return *this;
    }
    ~COutputInfo() override = default;
};

} // namespace Tovik::Audio::DSP
