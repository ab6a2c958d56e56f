#pragma once

#include "datamodel/info/FunctionInfo.h"

namespace Tovik::Math {
class IFunction;
class CConstantFunction;
} // namespace Tovik::Math

namespace Tovik::DataModel::Objects {

// Built once, in the source file.
extern template class TFunctionInfo<Math::IFunction, Math::CConstantFunction, 2>;

// Read-only description of a model curve y = f(x): what the axes mean (each a full parameter
// description, so graphs and rulers label and scale them like parameters) and the default curve.
class IConstCurveInfo : public virtual IConstObjectInfo {
public:
    virtual const IConstParamInfo& GetXAxis() const = 0;
    virtual const IConstParamInfo& GetXInfo() const = 0; // the same as GetXAxis
    virtual const IConstParamInfo& GetYAxis() const = 0;
    virtual const IConstParamInfo& GetYInfo() const = 0; // the same as GetYAxis
    // The curve a value starts with; never absent. It belongs to the description, so a holder
    // keeps a clone.
    virtual const Math::IFunction& GetDefault() const = 0;
};

// Writable description of a curve. Every setter notifies.
class ICurveInfo : public virtual IConstCurveInfo, public virtual IObjectInfo {
public:
    using IObjectInfo::Set;

    virtual void SetXInfo(const IConstParamInfo& info) = 0;
    virtual void SetYInfo(const IConstParamInfo& info) = 0;
    // A clone of the function becomes the stored default.
    virtual void SetDefault(const Math::IFunction& function) = 0;
    // Copies the whole description; notifies once.
    virtual void Set(const IConstCurveInfo& other) = 0;
};

// The description of a model curve (a response curve that the DSP publishes, a curve a skin
// edits). Without a stored default its default is the constant of the y axis's default.
//
// Ownership: the axes are held by value; the stored default is an owned clone. Threads: not
// synchronised; one thread at a time, listeners run on the changing thread; changes of an axis
// (also through the axis itself) notify the curve's listeners. Not for the audio thread.
class CCurveInfo : public TFunctionInfo<Math::IFunction, Math::CConstantFunction, 2>,
                   public virtual ICurveInfo,
                   public virtual IConstCurveInfo {
public:
    explicit CCurveInfo(const char* name = nullptr, const char* comment = nullptr);
    CCurveInfo(const char* name, const char* comment, const IConstParamInfo& xAxis,
               const IConstParamInfo& yAxis, const Math::IFunction* defaultFunction);
    // The other's axes and a clone of its stored default (not of its constant default).
    CCurveInfo(const CCurveInfo& other);
    // Copies everything and notifies once.
    CCurveInfo& operator=(const CCurveInfo& other);
    ~CCurveInfo() override;

    const IConstParamInfo& GetXAxis() const override { return GetAxis(0); }
    const IConstParamInfo& GetXInfo() const override { return GetAxis(0); }
    const IConstParamInfo& GetYAxis() const override { return GetAxis(1); }
    const IConstParamInfo& GetYInfo() const override { return GetAxis(1); }
    const Math::IFunction& GetDefault() const override;

    void SetXInfo(const IConstParamInfo& info) override { SetAxis(0, info); }
    void SetYInfo(const IConstParamInfo& info) override { SetAxis(1, info); }
    void SetDefault(const Math::IFunction& function) override;
    using CObjectInfo::Set;
    void Set(const IConstCurveInfo& other) override;

    // The element copier of description vectors, and the filler of output-curve tables: Set.
    using CObjectInfo::Assign;
    CCurveInfo& Assign(const CCurveInfo& other);
    void AssignFrom(const IConstCurveInfo& other);
};

} // namespace Tovik::DataModel::Objects
