#pragma once

#include "datamodel/capture/Capture.h"
#include "datamodel/capture/ValueFactory.h"

namespace Tovik::DataModel {

// A value read by copy together with its gesture state.
template <class T>
class TIConstCaptureValueFactory : public virtual Core::TIConstValueFactory<T>,
                                   public virtual Core::IConstCapture {};

template <class T>
class TICaptureValueFactory : public virtual Core::TIValueFactory<T>,
                              public virtual TIConstCaptureValueFactory<T>,
                              public virtual Core::ICapture {};

// A capture object whose value lives on another thread (the plug-in's strings, curves, surfaces
// and custom properties): the operations of TIConstCaptureObject, except that GetValue hands out
// a new copy owned by the caller. Its events may fire on any thread.
template <class T, class TInfo>
class TIConstCaptureObjectFactory : public virtual TIConstCaptureValueFactory<T> {
public:
    virtual const TInfo& GetInfo() const = 0;
    // The value as text for display, new[] (caller frees); its form depends on the value kind.
    virtual char* GetValueText(T value) const = 0;
};

template <class T, class TInfo>
class TICaptureObjectFactory : public virtual TIConstCaptureObjectFactory<T, TInfo>,
                               public virtual TICaptureValueFactory<T> {
public:
    // Sets the value from user text where the kind has a text form; otherwise nothing.
    virtual void SetValueText(const char* text) = 0;
};

} // namespace Tovik::DataModel
