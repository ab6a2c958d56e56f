#pragma once

#include "core/Ownership.h"
#include "datamodel/info/Forward.h"
#include "datamodel/info/ObjectInfo.h"
#include "datamodel/info/PositionMapper.h"

namespace Tovik::DataModel::Objects {

class IParamValueToText;

// Read-only description of a model parameter (a double): its kind, unit, range, default, the
// converter that writes and reads its text and the mapper to and from control positions.
// Type codes: 0 boolean, 1 integer (also enumerations), 2 real, 3 a second two-state kind
// handled like 0; any other code is handled like 2. Converter and mapper are never null and
// belong to the description. Not synchronised: one thread changes a description, and nobody
// reads it meanwhile.
class IConstParamInfo : public virtual IConstObjectInfo {
public:
    virtual int GetType() const = 0;
    virtual const char* GetUnit() const = 0; // "" when none
    virtual const IParamValueToText* GetValueToText() const = 0;
    virtual const IParamPositionMapper* GetPositionMapper() const = 0;
    virtual double GetMin() const = 0;
    // The value the parameter starts with.
    virtual double GetDefault() const = 0;
    virtual double GetMax() const = 0;
};

// Writable description of a parameter. Numeric setters notify only on a change; SetUnit, the
// converter and mapper setters and Set always notify.
class IParamInfo : public virtual IConstParamInfo, public virtual IObjectInfo {
public:
    using IObjectInfo::Set;

    virtual void SetType(int type) = 0;
    virtual void SetUnit(const char* unit) = 0;
    virtual void SetMin(double min) = 0;
    virtual void SetDefault(double value) = 0;
    virtual void SetMax(double max) = 0;
    // The object is stored as given (owned or borrowed as the flag says); null restores the
    // default converter of the current type.
    virtual void SetValueToText(IParamValueToText* converter, bool owned) = 0;
    // Null restores the built-in linear mapper over the parameter's type and range.
    virtual void SetPositionMapper(IParamPositionMapper* mapper, bool owned) = 0;
    // Copies the whole description (converter and mapper as owned clones); notifies once.
    virtual void Set(const IConstParamInfo& other) = 0;
};

// The parameter description: the plug-in's parameter tables, the parameters skins declare, the
// axes of curves and surfaces, the descriptions held by parameter capture objects.
//
// Mapping: a built-in linear mapper always follows the type and range; it is the mapper in use
// unless another one was given. Converter: without one, a CParamValueToText with "{value}" and
// "%.2f" (types 2 and above 3) or "%.0f" (others) is made at construction; a later SetType does
// not replace it. Minimum above maximum, equal bounds and a default outside the range are stored
// as given.
//
// Ownership: the unit is a private copy; converters and mappers given to the constructor are
// taken over; copies hold owned clones of the source's converter and mapper in use.
// Threads: as IConstParamInfo; listeners of the info-changed event run on the changing thread.
// Not for the audio thread (setters allocate); the getters and the mapper are fine there.
class CParamInfo : public CObjectInfo, public virtual IParamInfo, public virtual IConstParamInfo {
public:
    using IParamInfo::Set;

    explicit CParamInfo(int type = 2, double min = 0, double max = 0, double defaultValue = 0,
                        const char* name = nullptr, const char* unit = nullptr,
                        const char* comment = nullptr, IParamValueToText* converter = nullptr,
                        IParamPositionMapper* mapper = nullptr,
                        const Runtime::IClonableNamedObjectsFactory* factory = nullptr);
    CParamInfo(const CParamInfo& other);
    explicit CParamInfo(const IConstParamInfo& other);
    // Copies everything through Set and notifies.
    CParamInfo& operator=(const CParamInfo& other);
    ~CParamInfo() override;

    // Set without the objects factory (only name and comment of the object part); notifies once.
    virtual void CopyParamProperties(const IConstParamInfo& other);

    int GetType() const override { return m_type; }
    const char* GetUnit() const override;
    const IParamValueToText* GetValueToText() const override { return m_converter.Get(); }
    const IParamPositionMapper* GetPositionMapper() const override { return m_mapper.Get(); }
    double GetMin() const override { return m_min; }
    double GetDefault() const override { return m_default; }
    double GetMax() const override { return m_max; }

    void SetType(int type) override;
    void SetUnit(const char* unit) override;
    void SetMin(double min) override;
    void SetDefault(double value) override;
    void SetMax(double max) override;
    void SetValueToText(IParamValueToText* converter, bool owned) override;
    void SetPositionMapper(IParamPositionMapper* mapper, bool owned) override;
    void Set(const IConstParamInfo& other) override;

    // The element copier of description vectors: Set with the other description.
    CParamInfo& Assign(const CParamInfo& other);
    // Set; used when filter and plug-in parameter tables are filled.
    void AssignFrom(const IConstParamInfo& other);

private:
    void CopyParamFields(const IConstParamInfo& other);
    void InstallConverter(IParamValueToText* converter, bool owned);
    void InstallMapper(IParamPositionMapper* mapper, bool owned);

    int m_type;
    char* m_unit;
    double m_min;
    double m_max;
    double m_default;
    CLinearPositionMapper m_builtInMapper;
    Core::TOwnership<IParamValueToText> m_converter;
    Core::TOwnership<IParamPositionMapper> m_mapper;
};

} // namespace Tovik::DataModel::Objects
