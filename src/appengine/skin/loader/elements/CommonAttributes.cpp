// The attribute groups that the model elements share: object information and metadata, the
// range and value texts of a parameter, value formats, and the switches ("enabled", "reverse",
// "refresh_time_ms") that an element may publish as sub-objects of the model.

#include "appengine/skin/loader/SkinModelFactory.h"

#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/loader/ValueWrapperFactories.h"
#include "core/RefreshTime.h"
#include "core/log/MessageLog.h"
#include "core/runtime/ObjectsFactory.h"
#include "datamodel/capture/CallbackHelper.h"
#include "datamodel/capture/MTSharedMetadata.h"
#include "datamodel/capture/links/LinkInterfaces.h"
#include "datamodel/capture/links/ParamDataToText.h"
#include "datamodel/capture/links/ParamTextEnumValueBuilderString.h"
#include "datamodel/info/EnumToText.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/ParamValueToText.h"
#include "datamodel/info/StringInfo.h"
#include "datamodel/wrappers/CaptureValueWrapper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace Tovik::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Objects::CEnumToText;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::CParamValueToText;
using DataModel::Objects::IParamInfo;

namespace {

const char* const kLoaderInterfaceGUID = "{B65A11D7-5588-436B-9418-4E0C965068B1}";
const char* const kEnumerationRangeWarning =
    "the number of values in the enumeration list is different from specified min/max range";

// A null prefix counts as empty, so the same readers serve an element's own attributes and those
// of its sub-objects: "value_format." and "name" give "value_format.name". The name is appended as
// it is and must not be null.
std::string Prefixed(const char* prefix, const char* name) {
    return std::string(prefix ? prefix : "") + name;
}

// Counts the separators, not the texts, which gives the distance from the first value to the last:
// "Off;On" returns 1, so minimum plus result is the maximum. A null or empty list gives 0, and a
// trailing ';' is counted like the others.
int CountSeparators(const char* list) {
    return list ? static_cast<int>(std::count(list, list + std::strlen(list), ';')) : 0;
}

// A number attribute; a missing one, or one that is not finite, keeps the current value.
double ReadNumber(const IConstNamedAttributes& attributes, const std::string& name,
                  double current) {
    const double value = attributes.GetDoubleAttribute(name.c_str(), current);
    return std::isfinite(value) ? value : current;
}

// The short value format of a converter as a model string: every write goes through the
// factory's check, so a refused text keeps the format it had.
class CCheckedValueFormat {
public:
    // Only references are kept, so the converter and the model must both outlive this object.
    CCheckedValueFormat(CParamValueToText& converter, ISkinModel& model)
        : m_converter(converter)
        , m_model(model) {}

    const char* GetValueFormat() const { return m_converter.GetValueFormat(); }
    // A null or empty text skips the check and goes straight to the converter; only a non-empty
    // text can be refused.
    void SetValueFormat(const char* text) {
        if (text && *text && !CParamValueToText::IsValidValueFormat(text)) {
            // The model may have no log; the text is then refused silently.
            if (Core::IMessageLog* log = m_model.GetObjects().GetMessageLog()) {
                const std::string message =
                    std::string(", '") + text + "' : Invalid value format. Using default.";
                log->LogMessage(1, message.c_str(), 0);
            }
            // Leaving before the write below is what keeps the former format in force.
            return;
        }
        m_converter.SetValueFormat(text);
    }

private:
    CParamValueToText& m_converter;
    ISkinModel& m_model;
};

// Joins the checked accessors with the string wrapper that calls them. The accessor base is listed
// first so that it is already constructed when the wrapper base receives a pointer to it, and it
// is private so that users of the object go through the wrapper.
class CValueFormatString : private CCheckedValueFormat,
                           public DataModel::TStringValueWrapper<CCheckedValueFormat> {
public:
    CValueFormatString(CParamValueToText& converter, ISkinModel& model)
        : CCheckedValueFormat(converter, model)
        , DataModel::TStringValueWrapper<CCheckedValueFormat>(
              this, &CCheckedValueFormat::GetValueFormat, &CCheckedValueFormat::SetValueFormat) {}
};

// Renumbers the value texts after their format changed.
class CRebuildValueTexts : public Core::ICommand {
public:
    explicit CRebuildValueTexts(DataModel::Objects::CParamTextEnumValueBuilderString& builder)
        : m_builder(builder) {}
    // Gives the builder its own list back unchanged, so that the list is worked through again with
    // the converter's new format. The setter without notification is used because the list itself
    // has not changed.
    void Execute() override {
        const Core::CCharString list(m_builder.GetValue());
        m_builder.SetValueWithoutNotification(list);
    }

private:
    DataModel::Objects::CParamTextEnumValueBuilderString& m_builder;
};

} // namespace

// Returns the full path of a sub-object only if that path is exposed, and an empty string
// otherwise; callers take the empty string as "do not publish". With the id "gain", no prefix and
// the name "enabled", the path looked up is "gain.enabled".
Core::CCharString CSkinModelFactory::RequiredSubObjectName(const IConstNamedAttributes& attributes,
                                                           const char* prefix,
                                                           const char* name) const {
    const char* id = attributes.GetAttribute("id");
    // The path starts with the element's id, which is read without the prefix, so an element with
    // no id cannot publish sub-objects.
    if (!id || !*id)
        return {};
    const std::string path = std::string(id) + "." + Prefixed(prefix, name);
    return m_requiredObjects->IsExposed(path.c_str()) ? Core::CCharString(path.c_str())
                                                      : Core::CCharString();
}

// Attributes that are absent leave the description as it was. Locks, contexts and file loaders are
// collected in one metadata object and handed over once at the end. Only a file type with a
// missing or unregistered loader makes the result false; the rest is still applied.
bool CSkinModelFactory::ReadObjectInfo(DataModel::IObjectInfo& info,
                                       const IConstNamedAttributes& attributes,
                                       const char* prefix) {
    if (const char* name = attributes.GetAttribute(Prefixed(prefix, "name").c_str()))
        info.SetName(name);
    if (const char* comment = attributes.GetAttribute(Prefixed(prefix, "comment").c_str()))
        info.SetComment(comment);

    DataModel::Objects::CMTSharedMetadata metadata;
    bool hasMetadata = false;
    if (const char* locked = attributes.GetAttribute(Prefixed(prefix, "locked").c_str())) {
        // Three cases: "always" adds the lock without a value, "never" adds nothing, just like a
        // missing attribute, and any other text is read as a truth value. A text that is not true
        // therefore still adds an entry, one that holds false.
        if (std::strcmp(locked, "always") == 0) {
            metadata.AddLockedParam();
            hasMetadata = true;
        } else if (std::strcmp(locked, "never") != 0) {
            metadata.AddLockedParam(attributes.IsAttributeTrue(Prefixed(prefix, "locked").c_str()));
            hasMetadata = true;
        }
    }
    if (const char* context = attributes.GetAttribute(Prefixed(prefix, "lock_context").c_str())) {
        metadata.AddLockContext(context);
        hasMetadata = true;
    }
    const char* persistence =
        attributes.GetAttribute(Prefixed(prefix, "persistence_context").c_str());
    // An empty persistence context is ignored, whereas an empty lock context above is still added.
    if (persistence && *persistence) {
        metadata.AddPersistenceContext(persistence);
        hasMetadata = true;
    }

    bool result = true;
    const char* types = attributes.GetAttribute(Prefixed(prefix, "load_file_types").c_str());
    std::string list = types ? types : "";
    // Walks through the ';' list piece by piece. For "*.wav;*.*" the first piece ends at 5 and the
    // next starts at 6; the last one ends at the size, 9, so start becomes 10 and the loop stops.
    for (std::size_t start = 0; start < list.size();) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string type = list.substr(start, end - start);
        // Advanced before the checks below, so that the early continue for an empty piece cannot
        // loop forever.
        start = end + 1;
        if (type.empty())
            continue;
        // Turns a file pattern into the key of its loader attribute: "*.wav" becomes "wav", "*.*"
        // becomes "ANY", and a text without "*." in front stays as it is. "*.*" has to be tested
        // first, since the prefix test matches it too and would give "*".
        std::string extension = type;
        if (type == "*.*")
            extension = "ANY";
        else if (type.rfind("*.", 0) == 0)
            extension = type.substr(2);
        // For "*.wav" this is "wav_file_loader", with the prefix in front if there is one.
        const std::string loaderName = Prefixed(prefix, (extension + "_file_loader").c_str());
        const char* classGUID = attributes.GetAttribute(loaderName.c_str());
        // A faulty type is logged and the loop goes on, so one pass reports every bad entry and
        // still registers the good ones.
        if (!classGUID || !*classGUID) {
            Log(0, ("missing " + loaderName + " attribute").c_str());
            result = false;
        } else if (Runtime::IsObjectRegistered(classGUID, kLoaderInterfaceGUID)) {
            // The factory is filed under the whole attribute name, prefix included, so a later
            // lookup has to use that same name.
            metadata.AddRuntimeObjectFactory(loaderName.c_str(), classGUID);
            hasMetadata = true;
        } else {
            Log(0, (std::string(classGUID) + ": invalid file loader type").c_str());
            result = false;
        }
    }
    // Without a single entry the description keeps the factory it had. With at least one, the
    // metadata is set even if some file type failed.
    if (hasMetadata)
        info.SetObjectsFactory(&metadata);
    return result;
}

// The sub-object's name and a dot become the prefix, so "enum_values" reads "enum_values.name",
// "enum_values.comment" and so on.
bool CSkinModelFactory::ReadSubObjectInfo(DataModel::IObjectInfo& info,
                                          const IConstNamedAttributes& attributes,
                                          const char* name) {
    return ReadObjectInfo(info, attributes, Prefixed(name, ".").c_str());
}

// Adds the range and the default to what ReadSubObjectInfo reads. They go through ReadNumber, so a
// bad value keeps the present one without a message and does not affect the result.
bool CSkinModelFactory::ReadSubParamInfo(IParamInfo& info, const IConstNamedAttributes& attributes,
                                         const char* name) {
    const bool result = ReadSubObjectInfo(info, attributes, name);
    info.SetMax(ReadNumber(attributes, Prefixed(name, ".max"), info.GetMax()));
    info.SetMin(ReadNumber(attributes, Prefixed(name, ".min"), info.GetMin()));
    info.SetDefault(ReadNumber(attributes, Prefixed(name, ".default"), info.GetDefault()));
    return result;
}

// False means that the text was refused and the converter left untouched. A null or empty text is
// passed on unchecked and counts as success.
bool CSkinModelFactory::ApplyValueFormat(CParamValueToText& converter, const char* text) const {
    if (text && *text && !CParamValueToText::IsValidValueFormat(text)) {
        const std::string message = std::string(m_reader->GetMessagePrefix()) + ", '" + text +
                                    "' : Invalid value format. Using default.";
        Log(1, message.c_str());
        return false;
    }
    converter.SetValueFormat(text);
    return true;
}

bool CSkinModelFactory::ReadValueFormat(CParamValueToText& converter,
                                        const IConstNamedAttributes& attributes,
                                        const char* prefix) {
    // The result is dropped on purpose of the return value below: a refused format is only a
    // warning and the element still loads with the format the converter had.
    if (const char* format = attributes.GetAttribute(Prefixed(prefix, "value_format").c_str()))
        ApplyValueFormat(converter, format);
    // Unlike the format, this and the settings below are written even when their attributes are
    // absent, so they replace whatever the converter was created with.
    converter.SetValueSuffix(attributes.IsAttributeTrue(Prefixed(prefix, "value_suffix").c_str()));
    converter.SetDropTrailingZeros(
        attributes.IsAttributeTrue(Prefixed(prefix, "drop_trailing_zeros").c_str()));
    // -1 is what the converter receives when the attribute is absent.
    converter.SetSignificantDigits(
        attributes.GetIntAttribute(Prefixed(prefix, "significant_digits").c_str(), -1));
    converter.SetAddSpaceAfterValue(
        attributes.IsAttributeTrue(Prefixed(prefix, "add_space_after_value").c_str()));
    return true;
}

// The content is changed only if the attribute exists; the number settings go to the converter
// held inside this one.
bool CSkinModelFactory::ReadParamDataToText(DataModel::Objects::CParamDataToText& converter,
                                            const IConstNamedAttributes& attributes,
                                            const char* prefix) {
    if (const char* content = attributes.GetAttribute(Prefixed(prefix, "content").c_str()))
        converter.SetContent(content);
    return ReadValueFormat(converter.m_valueConverter, attributes, prefix);
}

bool CSkinModelFactory::ReadStringInfo(DataModel::Objects::IStringInfo& info,
                                       const IConstNamedAttributes& attributes,
                                       const char* prefix) {
    const bool result = ReadObjectInfo(info, attributes, prefix);
    if (const char* text = attributes.GetAttribute("default"))
        info.SetDefault(text);
    return result;
}

// Returns false if the attribute was refused, and then leaves the value alone, so a caller can
// write the value back in either case.
bool CSkinModelFactory::ReadBound(const IConstNamedAttributes& attributes, const char* name,
                                  double& value) {
    // Starts from the current value and works on a copy, so that a reading that fails halfway
    // cannot reach the caller's variable.
    double number = value;
    if (!m_reader->GetDoubleAttributeOrFormula(attributes, name, number))
        return false;
    // A range or a default that is not finite ("inf", "1/0") would make a description whose
    // minimum passes its maximum: refused as an invalid formula, the value kept.
    if (!std::isfinite(number)) {
        const std::string message = "Line " + std::to_string(m_reader->GetCurrentLine()) + ":'" +
                                    attributes.GetAttribute(name) + "' is an invalid formula.";
        Log(0, message.c_str());
        return false;
    }
    value = number;
    return true;
}

// The order matters: the type comes first because it may reset the range, then the bounds, then
// the texts, which are numbered from the minimum, and last a default given as text, which needs
// those texts. Faults are collected in the result while the reading goes on.
bool CSkinModelFactory::ReadParamInfo(IParamInfo& info, const IConstNamedAttributes& attributes,
                                      const char* prefix) {
    const std::string typeName = Prefixed(prefix, "type");
    const bool enumeration = attributes.HasAttributeValue(typeName.c_str(), "enumeration");
    if (attributes.HasAttributeValue(typeName.c_str(), "boolean"))
        info.SetType(0);
    else if (enumeration || attributes.HasAttributeValue(typeName.c_str(), "integer"))
        info.SetType(1);
    // These types start from the range 0 to 1, but explicit "min" and "max" attributes read below
    // still override it.
    if (info.GetType() == 0 || info.GetType() == 3) {
        info.SetMin(0);
        info.SetMax(1);
    }
    const std::string maxName = Prefixed(prefix, "max");
    // Remembered here because the description cannot tell later whether its maximum came from the
    // attribute; only an explicit maximum can contradict the enumeration list.
    const bool maxGiven = attributes.GetAttribute(maxName.c_str()) != nullptr;
    // Numbers or constant formulas; one that is not finite is refused and the value kept.
    bool numbers = true;
    double value = info.GetMax();
    // The call stands to the left of && so that it runs even after an earlier failure; with the
    // operands swapped, later bounds would be neither read nor reported.
    numbers = ReadBound(attributes, maxName.c_str(), value) && numbers;
    info.SetMax(value);
    value = info.GetMin();
    numbers = ReadBound(attributes, Prefixed(prefix, "min").c_str(), value) && numbers;
    info.SetMin(value);
    // With "enum_values" present the default may be a text such as "On", which is no formula.
    // ReadNumber is used in that case, so such a text is not counted as an invalid bound.
    value = info.GetDefault();
    const std::string defaultName = Prefixed(prefix, "default");
    // A default written as a value text is read after the texts exist.
    if (!attributes.GetAttribute(Prefixed(prefix, "enum_values").c_str()))
        numbers = ReadBound(attributes, defaultName.c_str(), value) && numbers;
    else
        value = ReadNumber(attributes, defaultName, value);
    info.SetDefault(value);
    info.SetUnit(attributes.GetAttribute(Prefixed(prefix, "unit").c_str()));

    bool result = ReadObjectInfo(info, attributes, prefix) && numbers;

    const Core::CCharString enumValuesName =
        RequiredSubObjectName(attributes, prefix, "enum_values");
    const Core::CCharString valueFormatName =
        RequiredSubObjectName(attributes, prefix, "value_format");
    const Core::CCharString minName = RequiredSubObjectName(attributes, prefix, "min");
    const char* enumValues = attributes.GetAttribute(Prefixed(prefix, "enum_values").c_str());
    const bool caseSensitive =
        attributes.IsAttributeTrue(Prefixed(prefix, "case_sensitive").c_str());

    // When none of the three sub-objects is exposed, the texts stay fixed and a plain converter is
    // enough. One exposed name is sufficient to take the other branch; the name of "min" serves
    // only for this choice and is not passed on.
    if (enumValuesName.IsEmpty() && valueFormatName.IsEmpty() && minName.IsEmpty()) {
        if (enumeration) {
            // The first text belongs to the minimum, cut to a whole number. "Low;Mid;High" with a
            // minimum of 2 stands for 2, 3 and 4.
            auto* texts =
                new CEnumToText(enumValues ? enumValues : "", static_cast<int>(info.GetMin()));
            texts->SetCaseSensitive(caseSensitive);
            info.SetValueToText(texts, true);
            const int count = CountSeparators(enumValues);
            // A mismatch is only a warning, because the list decides: with the range 0 to 5 and
            // "Off;On" the count is 1, so the warning is logged and the maximum becomes 1.
            if (maxGiven && info.GetMax() - info.GetMin() != count)
                Log(1, kEnumerationRangeWarning);
            info.SetMax(info.GetMin() + count);
        } else {
            // "%.1f" is the format that stays if the attribute is missing or refused.
            auto* converter = new CParamValueToText("%.1f", false, "{value}");
            ReadValueFormat(*converter, attributes, prefix);
            info.SetValueToText(converter, true);
        }
    } else {
        result = ReadDynamicValueTexts(info, attributes, prefix, enumValuesName, valueFormatName,
                                       maxGiven) &&
                 result;
    }

    // A default written as one of the value texts ("On" for "Off;On").
    const char* defaultText = attributes.GetAttribute(Prefixed(prefix, "default").c_str());
    if (enumValues && defaultText && info.GetValueToText()) {
        double value = 0;
        // For "Off;On" from 0, the default "On" becomes 1. A text that is not found keeps the
        // numeric default set earlier.
        if (info.GetValueToText()->TextToValue(defaultText, value))
            info.SetDefault(value);
    }
    return result;
}

// Used when the list, the format or the minimum is exposed. The converter formats numbers, the
// builder makes the parameter's texts from the list with it, and both are then tied to the model.
// The description must already hold its minimum and maximum, since the list's range is worked out
// from them.
bool CSkinModelFactory::ReadDynamicValueTexts(IParamInfo& info,
                                              const IConstNamedAttributes& attributes,
                                              const char* prefix,
                                              const Core::CCharString& enumValuesName,
                                              const Core::CCharString& valueFormatName,
                                              bool maxGiven) {
    auto* converter = new CParamValueToText("%.1f", false, "{value}");
    ReadValueFormat(*converter, attributes, prefix);
    auto* builder = new DataModel::Objects::CParamTextEnumValueBuilderString(&info, converter);
    builder->SetCaseSensitive(
        attributes.IsAttributeTrue(Prefixed(prefix, "case_sensitive").c_str()));
    if (const char* outOfBounds = attributes.GetAttribute("out_of_bounds_value"))
        builder->SetOutOfBoundsText(outOfBounds);
    const char* enumValues = attributes.GetAttribute(Prefixed(prefix, "enum_values").c_str());
    // The list is used only for an enumeration; for other types "enum_values" is not given to the
    // builder here.
    if (attributes.HasAttributeValue(Prefixed(prefix, "type").c_str(), "enumeration") &&
        enumValues) {
        const int count = CountSeparators(enumValues);
        if (maxGiven && info.GetMax() - info.GetMin() != count)
            Log(1, kEnumerationRangeWarning);
        // The range is settled before the builder gets the list, because the builder works on this
        // same description.
        info.SetMax(info.GetMin() + count);
        builder->SetValue(enumValues);
    }
    // The cast selects the description of the list string itself, which is separate from info, the
    // description of the parameter.
    DataModel::Objects::CStringInfo& listInfo =
        static_cast<DataModel::Objects::CCaptureString&>(*builder).m_info;
    // Set before the attributes are read, so that "enum_values.name" can replace it.
    listInfo.SetName("Enum Values");

    bool result = true;
    // The builder goes to the model in both branches: as a published string if its path is
    // exposed, otherwise merely as an owned object, so that it remains after this method returns.
    if (!enumValuesName.IsEmpty()) {
        result = ReadSubObjectInfo(listInfo, attributes, Prefixed(prefix, "enum_values").c_str());
        result =
            m_targetModel->AddString(enumValuesName, builder, m_requiredObjects, true) && result;
    } else {
        AddOwnedObject(*m_targetModel, builder);
    }

    if (!valueFormatName.IsEmpty()) {
        // Works on the same converter as the builder, so a format written through this string is
        // the one used when the texts are rebuilt.
        auto* format = new CValueFormatString(*converter, *m_targetModel);
        // The path is the fallback name; a "value_format.name" attribute read next replaces it.
        format->GetEditableInfo().SetName(valueFormatName);
        result = ReadSubObjectInfo(format->GetEditableInfo(), attributes,
                                   Prefixed(prefix, "value_format").c_str()) &&
                 result;
        // Takes the format really in force, after ReadValueFormat has accepted or refused the
        // attribute.
        format->GetEditableInfo().SetDefault(converter->GetValueFormat());
        result =
            m_targetModel->AddString(valueFormatName, format, m_requiredObjects, true) && result;
        // Completes the chain: a change of the format string raises its event, the callback helper
        // runs this command, and the command sets the list again. Command and helper are both
        // handed to the model because they must outlast this method.
        auto* rebuild = new CRebuildValueTexts(*builder);
        AddOwnedObject(*m_targetModel, rebuild);
        AddOwnedObject(*m_targetModel, new CoreUtilities::CCallbackHelper(
                                           format->GetValueChangedEvent(), *rebuild));
    }
    return result;
}

// Publishes a two-state value as a sub-object if its path is exposed; otherwise it does nothing
// and reports success. The maker is called at most once, and before this method returns, so
// lambdas that capture by reference are fine here.
bool CSkinModelFactory::PublishSwitch(const IConstNamedAttributes& attributes, const char* prefix,
                                      const char* name, bool on, const char* texts,
                                      const SwitchMaker& make) {
    const Core::CCharString path = RequiredSubObjectName(attributes, prefix, name);
    if (path.IsEmpty())
        return true;
    CParamInfo info(0, 0, 1, on ? 1 : 0, path);
    const bool result = ReadSubObjectInfo(info, attributes, Prefixed(prefix, name).c_str());
    // Range, texts, default and type are set after the attributes, so they stay those of a switch
    // whatever the element says. The first text stands for 0 and the second for 1, so callers put
    // the "off" text first.
    info.SetMin(0);
    info.SetMax(1);
    info.SetValueToText(new CEnumToText(texts, 0), true);
    info.SetDefault(on ? 1 : 0);
    info.SetType(0);
    // The description is a local variable, so the maker must not keep a reference to it. AddParam
    // is left of && and runs even if the loader attributes had a fault.
    return m_targetModel->AddParam(path, make(info), m_requiredObjects, true) && result;
}

bool CSkinModelFactory::ExposeEnabled(Core::IEnable& object,
                                      const IConstNamedAttributes& attributes, const char* prefix) {
    // Enabled is the normal state: only an attribute that reads as false turns the object off. The
    // state is then read back from the object, so the switch shows what the object accepted.
    object.SetEnabled(!attributes.IsAttributeFalse(Prefixed(prefix, "enabled").c_str()));
    return PublishSwitch(
        attributes, prefix, "enabled", object.IsEnabled(), "disabled;enabled",
        [&](const IConstParamInfo& info) { return CreateEnabledParam(object, info); });
}

bool CSkinModelFactory::ExposeReverse(DataModel::IReverse& object,
                                      const IConstNamedAttributes& attributes, const char* prefix) {
    // The opposite rule to "enabled": the object is reversed only if the attribute reads as true.
    object.SetReverse(attributes.IsAttributeTrue(Prefixed(prefix, "reverse").c_str()));
    return PublishSwitch(
        attributes, prefix, "reverse", object.IsReversed(), "normal;reverse",
        [&](const IConstParamInfo& info) { return CreateReverseParam(object, info); });
}

bool CSkinModelFactory::ExposeRefreshTime(Core::IRefreshTime& object,
                                          const IConstNamedAttributes& attributes,
                                          const char* name) {
    if (!name)
        name = "refresh_time_ms";
    // Taken before the attribute is applied. It is the fallback for a missing attribute and also
    // the first default of the published parameter: an object at 50 with the attribute 200 runs at
    // 200, while the default starts as 50.
    const int period = object.GetRefreshTime();
    object.SetRefreshTime(attributes.GetIntAttribute(name, period));
    const Core::CCharString path = RequiredSubObjectName(attributes, nullptr, name);
    if (path.IsEmpty())
        return true;
    CParamInfo info(2, 0, 1000000, period, path, "ms");
    // Unlike the switches, this one lets the attributes change its range and default, for instance
    // with "refresh_time_ms.max".
    const bool result = ReadSubParamInfo(info, attributes, name);
    info.SetType(1);
    return m_targetModel->AddParam(path, CreateRefreshTimeParam(object, info), m_requiredObjects,
                                   true) &&
           result;
}

} // namespace Tovik::AppEngine
