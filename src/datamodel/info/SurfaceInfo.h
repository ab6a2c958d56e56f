#pragma once

#include "datamodel/info/FunctionInfo.h"

namespace Tovik::Math {
class IBinaryFunction;
class CConstantBinaryFunction;
} // namespace Tovik::Math

namespace Tovik::DataModel::Objects {

// Built once, in the source file.
extern template class TFunctionInfo<Math::IBinaryFunction, Math::CConstantBinaryFunction, 3>;

// Read-only description of a model surface z = f(x, y): what the axes mean (each a full
// parameter description) and the default surface.
class IConstSurfaceInfo : public virtual IConstObjectInfo {
public:
    virtual const IConstParamInfo& GetXAxis() const = 0;
    virtual const IConstParamInfo& GetXInfo() const = 0; // the same as GetXAxis
    virtual const IConstParamInfo& GetYAxis() const = 0;
    virtual const IConstParamInfo& GetYInfo() const = 0;
    virtual const IConstParamInfo& GetZAxis() const = 0;
    virtual const IConstParamInfo& GetZInfo() const = 0;
    // The surface a value starts with; never absent. It belongs to the description, so a holder
    // keeps a clone.
    virtual const Math::IBinaryFunction& GetDefault() const = 0;
};

// Writable description of a surface. Every setter notifies.
class ISurfaceInfo : public virtual IConstSurfaceInfo, public virtual IObjectInfo {
public:
    using IObjectInfo::Set;

    virtual void SetXInfo(const IConstParamInfo& info) = 0;
    virtual void SetYInfo(const IConstParamInfo& info) = 0;
    virtual void SetZInfo(const IConstParamInfo& info) = 0;
    // A clone of the function becomes the stored default.
    virtual void SetDefault(const Math::IBinaryFunction& function) = 0;
    // Copies the whole description; notifies once.
    virtual void Set(const IConstSurfaceInfo& other) = 0;
};

// The description of a model surface. Without a stored default its default is the constant of
// the z axis's default.
//
// Ownership: the axes are held by value; the stored default is an owned clone. Threads: not
// synchronised; one thread at a time, listeners run on the changing thread; changes of an axis
// notify the surface's listeners. Not for the audio thread.
class CSurfaceInfo : public TFunctionInfo<Math::IBinaryFunction, Math::CConstantBinaryFunction, 3>,
                     public virtual ISurfaceInfo,
                     public virtual IConstSurfaceInfo {
public:
    explicit CSurfaceInfo(const char* name = nullptr, const char* comment = nullptr);
    // Name, comment, factory and axes of the source; its default (constant or stored) becomes
    // the stored default.
    explicit CSurfaceInfo(const IConstSurfaceInfo& other);
    CSurfaceInfo(const CSurfaceInfo& other);
    // Copies everything and notifies once.
    CSurfaceInfo& operator=(const CSurfaceInfo& other);
    ~CSurfaceInfo() override;

    const IConstParamInfo& GetXAxis() const override { return GetAxis(0); }
    const IConstParamInfo& GetXInfo() const override { return GetAxis(0); }
    const IConstParamInfo& GetYAxis() const override { return GetAxis(1); }
    const IConstParamInfo& GetYInfo() const override { return GetAxis(1); }
    const IConstParamInfo& GetZAxis() const override { return GetAxis(2); }
    const IConstParamInfo& GetZInfo() const override { return GetAxis(2); }
    const Math::IBinaryFunction& GetDefault() const override;

    void SetXInfo(const IConstParamInfo& info) override { SetAxis(0, info); }
    void SetYInfo(const IConstParamInfo& info) override { SetAxis(1, info); }
    void SetZInfo(const IConstParamInfo& info) override { SetAxis(2, info); }
    void SetDefault(const Math::IBinaryFunction& function) override;
    using CObjectInfo::Set;
    void Set(const IConstSurfaceInfo& other) override;

    // The element copier of description vectors: Set.
    using CObjectInfo::Assign;
    CSurfaceInfo& Assign(const CSurfaceInfo& other);
};

} // namespace Tovik::DataModel::Objects
