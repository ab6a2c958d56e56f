/*
 * Holds a parameter's type, unit, range and default together with the converter and position
 * mapper that readers use. Each change of type or bounds is passed on to m_builtInMapper, so that
 * mapper is ready whenever no other is given. InstallConverter and InstallMapper are the way every
 * constructor, setter and copy stores these two objects, and they replace null with a default. The
 * public changes store everything first and then notify once.
 */
#include "datamodel/info/ParamInfo.h"

#include "core/text/StringUtils.h"
#include "datamodel/info/ParamValueToText.h"

namespace Tovik::DataModel::Objects {

namespace {

// False for codes 0, 1 and 3 only; codes such as 2, 7 and -1 count as real.
bool IsRealType(int type) {
    return type == 2 || type < 0 || type > 3;
}

// The caller owns the result. The value 3 is written as "3.00" for type 2 and as "3" for type 1.
IParamValueToText* NewDefaultConverter(int type) {
    return new CParamValueToText(IsRealType(type) ? "%.2f" : "%.0f", false, "{value}");
}

IParamValueToText* CloneConverter(const IParamValueToText* converter) {
    return converter ? converter->Clone() : nullptr;
}

IParamPositionMapper* CloneMapper(const IParamPositionMapper* mapper) {
    return mapper ? mapper->Clone() : nullptr;
}

} // namespace

CParamInfo::CParamInfo(int type, double min, double max, double defaultValue, const char* name,
                       const char* unit, const char* comment, IParamValueToText* converter,
                       IParamPositionMapper* mapper,
                       const Runtime::IClonableNamedObjectsFactory* factory)
    : CObjectInfo(name, comment, factory)
    , m_type(type)
    , m_unit(Core::StringUtils::Duplicate(unit))
    , m_min(min)
    , m_max(max)
    , m_default(defaultValue)
    , m_builtInMapper(type, min, max) {
    // Runs in the body because the default converter depends on m_type and the fallback mapper is
    // m_builtInMapper, so both must be initialised first. No notification is needed, as nobody can
    // be listening yet.
    InstallConverter(converter, true);
    InstallMapper(mapper, true);
}

CParamInfo::CParamInfo(const CParamInfo& other)
    : IConstObjectInfo()
    , IObjectInfo()
    , IConstParamInfo()
    , IParamInfo()
    , CObjectInfo(other)
    , m_type(other.m_type)
    , m_unit(Core::StringUtils::Duplicate(other.m_unit))
    , m_min(other.m_min)
    , m_max(other.m_max)
    , m_default(other.m_default)
    , m_builtInMapper(other.m_builtInMapper) {
    // Cloning the objects in use keeps the copy from pointing into the source, whose own built-in
    // mapper dies with it.
    InstallConverter(CloneConverter(other.GetValueToText()), true);
    InstallMapper(CloneMapper(other.GetPositionMapper()), true);
}

CParamInfo::CParamInfo(const IConstParamInfo& other)
    : CObjectInfo(static_cast<const IConstObjectInfo&>(other))
    , m_type(other.GetType())
    , m_unit(Core::StringUtils::Duplicate(other.GetUnit()))
    , m_min(other.GetMin())
    , m_max(other.GetMax())
    , m_default(other.GetDefault())
    , m_builtInMapper(other.GetType(), other.GetMin(), other.GetMax()) {
    InstallConverter(CloneConverter(other.GetValueToText()), true);
    InstallMapper(CloneMapper(other.GetPositionMapper()), true);
}

CParamInfo& CParamInfo::operator=(const CParamInfo& other) {
    return Assign(other);
}

CParamInfo::~CParamInfo() {
    // The mapper in use may be the built-in one: let it go before the member does.
    m_mapper.Set(nullptr, false);
    delete[] m_unit;
}

const char* CParamInfo::GetUnit() const {
    return m_unit ? m_unit : "";
}

void CParamInfo::SetType(int type) {
    if (type == m_type)
        return;
    m_type = type;
    // The built-in mapper is updated even while another mapper is in use, so that a later return
    // to it finds the current type. The same holds for the bounds in SetMin and SetMax.
    m_builtInMapper.SetType(type);
    NotifyInfoChanged();
}

void CParamInfo::SetUnit(const char* unit) {
    Core::StringUtils::AssignCopy(m_unit, unit);
    NotifyInfoChanged();
}

void CParamInfo::SetMin(double min) {
    if (min == m_min)
        return;
    m_min = min;
    m_builtInMapper.SetMin(min);
    NotifyInfoChanged();
}

void CParamInfo::SetDefault(double value) {
    // A NaN equals nothing, not even a stored NaN, so setting one stores and notifies each time;
    // SetMin and SetMax behave alike.
    if (value == m_default)
        return;
    m_default = value;
    NotifyInfoChanged();
}

void CParamInfo::SetMax(double max) {
    if (max == m_max)
        return;
    m_max = max;
    m_builtInMapper.SetMax(max);
    NotifyInfoChanged();
}

void CParamInfo::SetValueToText(IParamValueToText* converter, bool owned) {
    InstallConverter(converter, owned);
    NotifyInfoChanged();
}

void CParamInfo::SetPositionMapper(IParamPositionMapper* mapper, bool owned) {
    InstallMapper(mapper, owned);
    NotifyInfoChanged();
}

void CParamInfo::Set(const IConstParamInfo& other) {
    // Both helpers are silent, so listeners hear of the copy once, after the object part and the
    // parameter part are in place.
    CopyObjectInfo(other);
    CopyParamFields(other);
    NotifyInfoChanged();
}

void CParamInfo::CopyParamProperties(const IConstParamInfo& other) {
    CopyNameAndCommentOnly(other);
    CopyParamFields(other);
    NotifyInfoChanged();
}

CParamInfo& CParamInfo::Assign(const CParamInfo& other) {
    // The cast argument selects the Set overload for parameter descriptions; the one for plain
    // object descriptions would copy only name, comment and factory.
    static_cast<IParamInfo&>(*this).Set(static_cast<const IConstParamInfo&>(other));
    return *this;
}

void CParamInfo::AssignFrom(const IConstParamInfo& other) {
    static_cast<IParamInfo&>(*this).Set(other);
}

void CParamInfo::CopyParamFields(const IConstParamInfo& other) {
    m_default = other.GetDefault();
    m_max = other.GetMax();
    m_builtInMapper.SetMax(m_max);
    m_min = other.GetMin();
    m_builtInMapper.SetMin(m_min);
    // The type must be stored before InstallConverter runs, because a source without a converter
    // leads to a default one chosen by m_type.
    m_type = other.GetType();
    m_builtInMapper.SetType(m_type);
    Core::StringUtils::AssignCopy(m_unit, other.GetUnit());
    // Clones are taken before the held objects go, so a description may copy itself.
    InstallConverter(CloneConverter(other.GetValueToText()), true);
    InstallMapper(CloneMapper(other.GetPositionMapper()), true);
}

void CParamInfo::InstallConverter(IParamValueToText* converter, bool owned) {
    // Every reader expects a converter: null brings back the default one.
    if (!converter) {
        converter = NewDefaultConverter(m_type);
        // The replacement was created here and nobody else holds it, so it is owned whatever the
        // caller passed.
        owned = true;
    }
    m_converter.Set(converter, owned);
}

void CParamInfo::InstallMapper(IParamPositionMapper* mapper, bool owned) {
    // Every reader expects a mapper: null brings back the built-in one.
    if (!mapper || mapper == &m_builtInMapper) {
        mapper = &m_builtInMapper;
        // The built-in mapper is a member of this object and must not be deleted through m_mapper,
        // so an owned flag from the caller is overridden.
        owned = false;
    }
    m_mapper.Set(mapper, owned);
}

} // namespace Tovik::DataModel::Objects
