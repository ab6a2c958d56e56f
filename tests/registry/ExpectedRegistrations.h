/*
 * Builds the hand-written list of class and interface pairs that a test can hold the runtime's
 * class registry against. Each row starts as one Expect call, which joins the strings typed in the
 * row to facts taken from the C++ types themselves: the GUIDs they declare, the symbol name of
 * their registration flag and a typed way to destroy an object. LibraryRegistrations gathers the
 * rows into a vector. Nothing here reads the registry or compares anything; the rows are plain
 * data, and a factory is touched only when a caller invokes a row's destroy pointer.
 */
#pragma once

// The registrations the class registry must hold, with the exact strings of the registration
// table. When a factory-creatable class is built, add its row below (and include its header):
// the registration test fails while the registry holds a pair that is not listed, or lacks one
// that is (a class whose registration the library lost).

#include "appengine/actions/PCADataPropertyValue.h"
#include "appengine/skinui/subskin/SubSkinPersistentData.h"
#include "audio/dsp/functions/BiquadResponse.h"
#include "audio/dsp/functions/FilterCascadeGainResponse.h"
#include "audio/dsp/functions/MonoQuadResponse.h"
#include "audio/dsp/midi/MIDIRoutingTable.h"
#include "audio/plugin/DSPStateProperty.h"
#include "audio/pluginhost/BuiltInPluginPropertyValue.h"
#include "audio/pluginhost/mapping/ParamsMappingTable.h"
#include "audio/pluginhost/vst/VSTPluginPropertyValue.h"
#include "audio/pluginhost/vst3/VST3PluginPropertyValue.h"
#include "core/runtime/ObjectsFactory.h"
#include "datamodel/info/GenericPropertyValueWrapper.h"
#include "math/functions/BinaryFunctions.h"
#include "math/functions/Constant.h"
#include "math/functions/ConstantFunction.h"
#include "math/functions/DynamicPropertyValue.h"
#include "math/functions/EmptyDynamicPropertyValue.h"
#include "math/functions/Function.h"
#include "math/functions/FunctionComposition.h"
#include "math/functions/FunctionProxy.h"
#include "math/functions/FunctionsAggregate.h"
#include "math/functions/FunctionsCombination.h"
#include "math/functions/IfFunction.h"
#include "math/functions/SweptCurvesFunction.h"
#include "math/functions/SweptValues.h"
#include "math/functions/UnaryFunctions.h"
#include "serialization/DataBuffer.h"

#include <string>
#include <typeinfo>
#include <vector>

namespace Tovik::Runtime::Testing {

// One expected registry entry, identified by class and interface together, since one class may be
// registered under several interfaces. It is an aggregate without constructors, and Expect fills
// it by position, so the order of the members is part of its contract. Five neighbouring members
// share the type const char*, so swapping two of them would still compile and would silently put a
// string in the wrong place. The row owns only flagSymbol; the typed strings are borrowed pointers
// to literals, which live as long as the program, so rows can be copied freely.
struct SExpectedRegistration {
    // Spelled as the registration table spells it, fully qualified from Tovik, and not derived
    // from the C++ type. The two can look different: the row for CFunctionPropertyValue carries
    // "Tovik::DataModel::Objects::GenericPropertyValueWrapper<Tovik::Math::IFunction>". The name
    // is no unique key either, because a class with two interfaces repeats it, as
    // CBuiltInPluginPropertyValue does in its two rows.
    const char* className;
    // The strings the table gives, and the ones the class and interface declare.
    const char* classGUID;
    // Second half of the key. The class GUID alone does not single out a row:
    // {3E2902C6-FFDD-448D-8848-B2BE23C77690} is listed once with
    // {1CB9A905-C305-400d-8779-1D74B17255AB} and once with {DED55871-A4C3-4ccf-856E-9EBFB0637FD9}.
    // The interface GUID alone does not either, as every Math::IFunction row shares one. A search
    // through the rows therefore has to match both strings.
    const char* interfaceGUID;
    // Comes from TClassGUID<C>::Value, so it follows the C++ type while classGUID follows the text
    // typed in the row. Keeping both lets a test notice when one was changed without the other. It
    // depends on C alone, so the two rows of CVSTPluginPropertyValue hold the same value here.
    // Compare it with classGUID by content, for instance with strcmp: both are const char*, and ==
    // would compare addresses.
    const char* declaredClassGUID;
    const char* declaredInterfaceGUID;
    // The library's exported flag TStaticFactory<C, I>::registered.
    std::string flagSymbol;
    // Deletes an object of the pair through TObjectFactory<C, I>::DestroyObject.
    bool (*destroy)(const char* interfaceGUID, void* object);
};

// The row of TStaticFactory<C, I>. Naming the flag through the type's mangled name keeps the test
// from instantiating the registration itself, which would hide a registration the library lost.
template <class C, class I>
SExpectedRegistration Expect(const char* className, const char* classGUID,
                             const char* interfaceGUID) {
    // Relies on the Itanium C++ ABI used by GCC and Clang, where name() returns the mangled type;
    // a compiler that returns readable text here would break the next step. The type is a template
    // inside a namespace, so its name is wrapped as N...E. typeid needs a complete type and so
    // instantiates the class TStaticFactory<C, I>, but that only declares its static members. The
    // definition of registered, with its initializer, would be instantiated if the code used the
    // member, which is why it must not be named as an expression here.
    std::string type = typeid(TStaticFactory<C, I>).name(); // "N...E"
    // Turns the type's name into that of its static member. A nested name ends in E, so the member
    // has to go in before that letter: drop the last E, append the member as length plus
    // identifier, close with E again, and prefix _Z, which marks a mangled symbol. For <char,
    // char>, "N...14TStaticFactoryIccEE" becomes "_ZN...14TStaticFactoryIccE10registeredE"; the E
    // that stays closes the template arguments. The 10 is the number of letters in "registered",
    // so renaming the member means changing both the text and the count.
    std::string flag = "_Z" + type.substr(0, type.size() - 1) + "10registeredE";
    return {className,
            classGUID,
            interfaceGUID,
            TClassGUID<C>::Value,
            TInterfaceGUID<I>::Value,
            flag,
            [](const char* guid, void* object) {
                // Runs only when destroy is called, so building the list does not ask for a
                // factory instance. The cast recovers the concrete factory type of this pair from
                // the pointer GetInstance returns, so that DestroyObject can be called through
                // TObjectFactory<C, I> itself. It is a run-time cast and depends on the type
                // information of TObjectFactory<C, I> matching that of the object behind the
                // pointer.
                auto* factory =
                    dynamic_cast<TObjectFactory<C, I>*>(TObjectFactory<C, I>::GetInstance());
                // Both arguments are forwarded as they came, and the factory's bool goes back to
                // the caller unchanged. The guid is the caller's and is not checked here against
                // the row's interfaceGUID, so the caller should pass the one belonging to this
                // row. A void* carries no type, so the compiler cannot notice an object of another
                // pair. That matters for a class with two rows: in C++ its two interface
                // subobjects may lie at different addresses, so a pointer obtained for one
                // interface must go to the destroy of that same row.
                return factory->DestroyObject(guid, object);
            }};
}

// Every pair the library registers while it loads.
inline std::vector<SExpectedRegistration> LibraryRegistrations() {
    // Each call builds a new vector, so a caller may sort or change its copy. Write one row per
    // pair, not per class: CBuiltInPluginPropertyValue, CVSTPluginPropertyValue and
    // CVST3PluginPropertyValue have two each, with the same name and class GUID. Where a type is
    // its own interface, as with char, float, double and CDataBuffer, the same GUID is given
    // twice. The same function under another template is another class: Difference has
    // {F95377FF-6828-4a2d-8CB9-2A63C47EA65D} in TFunctionsOperation and
    // {B32E9916-D75D-4a9f-B240-C07B49A87E16} in TBinaryFunction. Keep the mixed letter case of the
    // GUIDs, since these are strings and case counts in a plain comparison.
    return {
        Expect<Math::CConstantFunction, Math::IFunction>("Tovik::Math::CConstantFunction",
                                                         "{72E2E475-5248-41cb-BBE2-9E1F1E4BAF30}",
                                                         "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::CConstantBinaryFunction, Math::IBinaryFunction>(
            "Tovik::Math::CConstantBinaryFunction", "{D21815E0-885C-4996-B493-90E08E953055}",
            "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<DataModel::Objects::CFunctionPropertyValue,
               DataModel::Objects::IDynamicPropertyValue>(
            "Tovik::DataModel::Objects::GenericPropertyValueWrapper<Tovik::Math::IFunction>",
            "{60E838D9-DCCA-411A-ACB4-8467D45379C0}", "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}"),
        Expect<DataModel::Objects::CBinaryFunctionPropertyValue,
               DataModel::Objects::IDynamicPropertyValue>(
            "Tovik::DataModel::Objects::GenericPropertyValueWrapper<Tovik::Math::IBinaryFunction>",
            "{07CCE9DC-E06A-43B9-B552-9D297CC5ED98}", "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}"),
        Expect<DataModel::Objects::CEmptyDynamicPropertyValue,
               DataModel::Objects::IDynamicPropertyValue>(
            "Tovik::DataModel::Objects::CEmptyDynamicPropertyValue",
            "{161949FE-1A10-44e5-80F6-0B946CA65F5B}", "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}"),
        Expect<AppEngine::ModelActions::CPCADataPropertyValue,
               DataModel::Objects::IDynamicPropertyValue>(
            "Tovik::AppEngine::ModelActions::CPCADataPropertyValue",
            "{8A0BC79F-ADAB-4435-9537-FBEF9CBB138C}", "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}"),
        Expect<AppEngine::CSubSkinPersistentData, DataModel::Objects::IDynamicPropertyValue>(
            "Tovik::AppEngine::CSubSkinPersistentData", "{C01F507E-1AD7-494C-819F-CD269B04257B}",
            "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}"),
        Expect<Audio::MIDI::CMIDIRoutingTable, DataModel::Objects::IDynamicPropertyValue>(
            "Tovik::Audio::MIDI::CMIDIRoutingTable", "{8AEA2701-2745-4DF5-A676-A38410DC2723}",
            "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}"),
        Expect<Audio::Plugin::CDSPStatePropertyValue, DataModel::Objects::IDynamicPropertyValue>(
            "Tovik::Audio::Plugin::CDSPStatePropertyValue",
            "{05F50BE1-02C8-48A6-9340-CF3D48BBF570}", "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}"),
        Expect<Audio::PluginHost::CBuiltInPluginPropertyValue,
               Audio::PluginHost::IAudioPluginPropertyValue>(
            "Tovik::Audio::PluginHost::CBuiltInPluginPropertyValue",
            "{3E2902C6-FFDD-448D-8848-B2BE23C77690}", "{1CB9A905-C305-400d-8779-1D74B17255AB}"),
        Expect<Audio::PluginHost::CBuiltInPluginPropertyValue,
               DataModel::Objects::IDynamicPropertyValue>(
            "Tovik::Audio::PluginHost::CBuiltInPluginPropertyValue",
            "{3E2902C6-FFDD-448D-8848-B2BE23C77690}", "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}"),
        Expect<Audio::PluginHost::CParamsMappingTable, DataModel::Objects::IDynamicPropertyValue>(
            "Tovik::Audio::PluginHost::CParamsMappingTable",
            "{D0A22DA4-83B1-4dd4-A037-7509D066EE26}", "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}"),
        Expect<Audio::VSTHost::CVSTPluginPropertyValue,
               Audio::PluginHost::IAudioPluginPropertyValue>(
            "Tovik::Audio::VSTHost::CVSTPluginPropertyValue",
            "{37B3E375-2258-4189-8507-350088B68F4C}", "{1CB9A905-C305-400d-8779-1D74B17255AB}"),
        Expect<Audio::VSTHost::CVSTPluginPropertyValue, DataModel::Objects::IDynamicPropertyValue>(
            "Tovik::Audio::VSTHost::CVSTPluginPropertyValue",
            "{37B3E375-2258-4189-8507-350088B68F4C}", "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}"),
        Expect<Audio::VSTHost::CVSTPluginPropertyLoader,
               DataModel::Objects::IDynamicPropertyValueLoader>(
            "Tovik::Audio::VSTHost::CVSTPluginPropertyLoader",
            "{E7787AC0-ACF0-4D05-835B-2B2873E09513}", "{B65A11D7-5588-436B-9418-4E0C965068B1}"),
        Expect<Audio::VST3Host::CVST3PluginPropertyValue,
               Audio::PluginHost::IAudioPluginPropertyValue>(
            "Tovik::Audio::VST3Host::CVST3PluginPropertyValue",
            "{F3E2022D-A285-4F68-9D9A-9BD01C3C1479}", "{1CB9A905-C305-400d-8779-1D74B17255AB}"),
        Expect<Audio::VST3Host::CVST3PluginPropertyValue,
               DataModel::Objects::IDynamicPropertyValue>(
            "Tovik::Audio::VST3Host::CVST3PluginPropertyValue",
            "{F3E2022D-A285-4F68-9D9A-9BD01C3C1479}", "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}"),
        Expect<Audio::VST3Host::CVST3PluginPropertyLoader,
               DataModel::Objects::IDynamicPropertyValueLoader>(
            "Tovik::Audio::VST3Host::CVST3PluginPropertyLoader",
            "{5B0B1FE2-600B-465C-8475-406D0F298701}", "{B65A11D7-5588-436B-9418-4E0C965068B1}"),
        Expect<Math::CFunctionsComposition, Math::IFunction>(
            "Tovik::Math::CFunctionsComposition", "{C6B18AB7-10C4-46c3-975E-91255060ECA9}",
            "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::Abs>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Abs>",
            "{7D162F87-5903-4052-9DE6-1A40211A5812}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::Ceil>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Ceil>",
            "{BC7532AE-67AC-4498-9173-B49FBADBBCD8}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::Cos>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Cos>",
            "{8D84EA0E-1D78-4169-96A2-A6C37A8ACD46}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::Cosh>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Cosh>",
            "{83C7C189-D7BB-4b92-899F-892D82545E44}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::Exp>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Exp>",
            "{40211AEA-B310-4254-BE94-B7E5B99CE707}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::Floor>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Floor>",
            "{D40F8690-718C-4618-8C0F-0557C0DE4093}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::FromdB>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::FromdB>",
            "{18C4A2D7-BD79-486a-B12E-B21F32FBBF0F}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::Identity>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Identity>",
            "{83A9F6B1-2360-44f2-9EA2-C0A75A47A554}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::Log>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Log>",
            "{7367BBAB-A156-48b9-A512-4F1912C56839}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::Negate>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Negate>",
            "{69196412-EAD8-45aa-B0F6-BD128B2E5E8E}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::NormExp1>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::NormExp1>",
            "{8D0E0F88-5C79-4f48-AD24-1C6BE1A8904B}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::NormExp2>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::NormExp2>",
            "{47C095AC-4502-4b60-97D3-B3D3F3A7A87A}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::NormExp3>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::NormExp3>",
            "{F9CA1474-22AE-400b-AFC8-D9A077738A81}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::NormExp>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::NormExp>",
            "{FB1F81BF-F8E7-40ba-8EBE-403988A2E994}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::NormLog1>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::NormLog1>",
            "{10DF14BD-357A-4458-905B-369AD2FD8B21}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::NormLog2>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::NormLog2>",
            "{716AB1B3-FEA8-4dec-B3EA-99B1CCDF852D}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::NormLog3>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::NormLog3>",
            "{7F4CF089-3DF2-40e4-83F3-736603B40160}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::NormLog>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::NormLog>",
            "{94E073D9-BACD-49be-B08C-A70980F5E84E}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::NormSymSquare>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::NormSymSquare>",
            "{A5C847A7-CAE4-4950-AE75-F03245ACDAD9}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::NormSymSquareRoot>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::NormSymSquareRoot>",
            "{4C6119FA-911C-4C11-80D8-9BA9BBE844DA}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::Not>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Not>",
            "{F6D3F1CB-9FC7-414e-A0EF-A5D60928AC52}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::Round>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Round>",
            "{D5FB4F0A-614D-422e-877F-87FB9894ADCB}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::SignedSquare>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::SignedSquare>",
            "{9753A270-3E4D-48B8-AA98-37483A960268}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::SignedSquareRoot>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::SignedSquareRoot>",
            "{44A1E876-9610-4AF3-8684-D90A779E2E7B}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::Sin>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Sin>",
            "{50F1B4E0-13CD-42b1-AD49-4D63F0CF2432}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::Sinh>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Sinh>",
            "{07429AE8-D018-4df8-B2F3-C9534773818F}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::Square>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Square>",
            "{F31A0DDB-1670-420a-AA0B-4AED41271DBC}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::SquareRoot>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::SquareRoot>",
            "{9BA5267D-D300-4315-8C25-BDF46423F139}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::Tan>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Tan>",
            "{4E0F4888-B561-4e5a-9563-315B667D1E18}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::Tanh>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::Tanh>",
            "{37350F24-0D6A-43ac-BAF2-EC78838DA237}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunction<&Math::FunctionsLibrary::TodB>, Math::IFunction>(
            "Tovik::Math::TFunction<&Tovik::Math::FunctionsLibrary::TodB>",
            "{9C5BC273-DBD2-4900-B2C7-BAA8A4284487}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<char, char>("char", "{48317915-FFB3-43b3-BE98-21A9441D79C3}",
                           "{48317915-FFB3-43b3-BE98-21A9441D79C3}"),
        Expect<float, float>("float", "{D7393EC0-18C1-4733-B0B0-26C5E5CBFBE9}",
                             "{D7393EC0-18C1-4733-B0B0-26C5E5CBFBE9}"),
        Expect<double, double>("double", "{78341601-E4A6-4c98-88F4-79B2619C9AE1}",
                               "{78341601-E4A6-4c98-88F4-79B2619C9AE1}"),
        Expect<Serialization::CDataBuffer, Serialization::CDataBuffer>(
            "Tovik::Serialization::CDataBuffer", "{E39EF26D-BED5-40a7-8E3F-F563B4FC5CCE}",
            "{E39EF26D-BED5-40a7-8E3F-F563B4FC5CCE}"),
        Expect<Math::CBinaryFunctionsIf, Math::IBinaryFunction>(
            "Tovik::Math::CBinaryFunctionsIf", "{3CBEA486-8961-436A-8448-1A70D5E80E37}",
            "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::CConstantsIf, Math::IConstant>("Tovik::Math::CConstantsIf",
                                                    "{549EE09F-9F56-4242-88D7-AE4A6F915E8B}",
                                                    "{EAD44198-7EE3-4880-BC12-476597EF40AA}"),
        Expect<Math::CFunctionsIf, Math::IFunction>("Tovik::Math::CFunctionsIf",
                                                    "{73BD765D-A0CB-4069-8B58-A08ABA3A88F7}",
                                                    "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunctionsOperation<&Math::FunctionsLibrary::Sum>, Math::IFunction>(
            "Tovik::Math::TFunctionsOperation<&Tovik::Math::FunctionsLibrary::Sum>",
            "{B8280134-87FF-44ae-809E-1B645160B214}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunctionsOperation<&Math::FunctionsLibrary::Product>, Math::IFunction>(
            "Tovik::Math::TFunctionsOperation<&Tovik::Math::FunctionsLibrary::Product>",
            "{3D5E106B-C306-476c-8817-24E755168A5C}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunctionsOperation<&Math::FunctionsLibrary::Difference>, Math::IFunction>(
            "Tovik::Math::TFunctionsOperation<&Tovik::Math::FunctionsLibrary::Difference>",
            "{F95377FF-6828-4a2d-8CB9-2A63C47EA65D}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::TFunctionsOperation<&Math::FunctionsLibrary::Division>, Math::IFunction>(
            "Tovik::Math::TFunctionsOperation<&Tovik::Math::FunctionsLibrary::Division>",
            "{41B8F3B2-540C-4c85-B874-FFA435C71129}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::CConstant, Math::IConstant>("Tovik::Math::CConstant",
                                                 "{8794ACBA-1CC8-4ab8-902F-3A2C352E66CE}",
                                                 "{EAD44198-7EE3-4880-BC12-476597EF40AA}"),
        Expect<Math::CSweptValues, Math::IFunction>("Tovik::Math::CSweptValues",
                                                    "{852FDB81-5DDA-4440-9598-AF98A8CFBC3D}",
                                                    "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::CSweptCurvesFunction, Math::IBinaryFunction>(
            "Tovik::Math::CSweptCurvesFunction", "{D4E5AB2C-72BD-446e-BC18-BA7745DCA94A}",
            "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::And>, Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::And>",
            "{CB069C1A-0CF5-46e2-B43F-E0DDDCDC739F}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::Average>, Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Average>",
            "{9038848C-7E52-4f6e-AE4A-ED90434DA85A}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::BitValue>, Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::BitValue>",
            "{4DBEFED1-6F7A-4A1A-9611-87AC7CB54F66}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::Difference>, Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Difference>",
            "{B32E9916-D75D-4a9f-B240-C07B49A87E16}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::Distance>, Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Distance>",
            "{9704DD1D-629D-45ea-AB62-D54657D47EC9}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::Division>, Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Division>",
            "{B5669294-5F80-4c67-B405-5D4B61363532}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::Equality>, Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Equality>",
            "{63B8D979-D152-438a-87B6-B48231AA2B6E}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::GreaterThan>, Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::GreaterThan>",
            "{7C4EE5B2-03D0-4d5c-A040-35E565535C0A}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::GreaterThanEqual>,
               Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::GreaterThanEqual>",
            "{1840E00F-B2A7-46e7-B48B-79ECC2E61AEA}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::LowerThan>, Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::LowerThan>",
            "{A8DC6D2E-36B4-4c13-859A-A79594E40ABA}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::LowerThanEqual>,
               Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::LowerThanEqual>",
            "{AEE0F237-8EEC-43fc-B440-EFA3DC05AA2E}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::Max>, Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Max>",
            "{B48E24EF-CB0D-4bc6-B55E-370474A89CE7}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::Min>, Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Min>",
            "{95C6E20A-3D3C-4087-AE9E-33900A0BE55C}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::Module>, Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Module>",
            "{5300A115-1DD0-4694-B21A-6D6E1232AF8A}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::Modulo>, Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Modulo>",
            "{531FD5C1-F795-41af-8E20-BB3B4C1DAEA4}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::NotEqual>, Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::NotEqual>",
            "{BA4B3571-18B4-41af-90BE-C43889CFB186}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::Or>, Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Or>",
            "{31547569-62DE-4f2d-817B-E272ACD7E188}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::Power>, Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Power>",
            "{F9BD87B6-6B43-4678-BF35-84EB34DC47C2}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::Product>, Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Product>",
            "{6CD1764A-CCA1-4872-B522-E5D286388A08}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::Sum>, Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Sum>",
            "{A5E6BA89-DBC5-4659-BCAB-6CAD11C0FDB3}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::X>, Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::X>",
            "{665E9CCB-3130-40d1-A010-CF45501EF826}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::TBinaryFunction<&Math::FunctionsLibrary::Y>, Math::IBinaryFunction>(
            "Tovik::Math::TBinaryFunction<&Tovik::Math::FunctionsLibrary::Y>",
            "{5B8476AC-CC3B-4cd5-9F3B-3AB71CE7E2D0}", "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::CConstantsCombination, Math::IConstant>(
            "Tovik::Math::CConstantsCombination", "{5145420A-1DCF-449e-8AC4-0006CF96D0F2}",
            "{EAD44198-7EE3-4880-BC12-476597EF40AA}"),
        Expect<Math::CConstantComposition, Math::IConstant>(
            "Tovik::Math::CConstantComposition", "{83F37E7C-0ABF-4083-9F35-DD6310CC0951}",
            "{EAD44198-7EE3-4880-BC12-476597EF40AA}"),
        Expect<Math::CFunctionsCombination, Math::IFunction>(
            "Tovik::Math::CFunctionsCombination", "{FA439331-DF20-4e00-8922-1FEEE83F9B39}",
            "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::CFunctionProxy, Math::IFunction>("Tovik::Math::CFunctionProxy",
                                                      "{709DCE8B-8C2B-44c4-AF00-EF02D7F53121}",
                                                      "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Math::CBinaryFunctionsCombination, Math::IBinaryFunction>(
            "Tovik::Math::CBinaryFunctionsCombination", "{A8FBFEF4-0FFE-41a6-83AC-D8B94B84AABF}",
            "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::CBinaryFunctionComposition, Math::IBinaryFunction>(
            "Tovik::Math::CBinaryFunctionComposition", "{D9BEEC6F-C530-46c7-A19C-FF009E5E2C26}",
            "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Math::CBinaryFunctionProxy, Math::IBinaryFunction>(
            "Tovik::Math::CBinaryFunctionProxy", "{3F409A8F-20F5-4531-80DA-99441215C125}",
            "{C3FE0CFA-7AAC-413b-B803-A9B885B86EE1}"),
        Expect<Audio::DSP::Functions::CBiquadGain, Math::IFunction>(
            "Tovik::Audio::DSP::Functions::CBiquadGain", "{F5A5C4CC-51D6-49ec-A269-A3B2B1E8037E}",
            "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Audio::DSP::Functions::CBiquadPhaseShift, Math::IFunction>(
            "Tovik::Audio::DSP::Functions::CBiquadPhaseShift",
            "{EAC674E4-4C25-46bd-8D83-F9BB83604BA7}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Audio::DSP::Functions::CMonoQuadGain, Math::IFunction>(
            "Tovik::Audio::DSP::Functions::CMonoQuadGain", "{6B11EF2E-A2FC-461f-8775-5CAA554B2F35}",
            "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Audio::DSP::Functions::CMonoQuadPhaseShift, Math::IFunction>(
            "Tovik::Audio::DSP::Functions::CMonoQuadPhaseShift",
            "{48B0C70A-D795-4688-B588-A030C7283963}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
        Expect<Audio::DSP::Functions::CFilterCascadeGainResponse, Math::IFunction>(
            "Tovik::Audio::DSP::Functions::CFilterCascadeGainResponse",
            "{72AD14F5-FAB4-49ca-ADF7-1D4E49DA19FF}", "{EC7456EE-AA8C-421c-B49E-3E5CA6519665}"),
    };
}

} // namespace Tovik::Runtime::Testing
