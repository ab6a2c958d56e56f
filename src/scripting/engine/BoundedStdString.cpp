#include "scripting/engine/BoundedStdString.h"

#include "scripting/engine/ArrayFactories.h"
#include "scripting/engine/RunBudget.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptstdstring.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

namespace {

// Whether the calling script may have a string operation hold this many bytes more at once; a
// refusal raises the exception of a failed allocation in the script that asked.
bool MayTake(std::size_t bytes) {
    if (!RefusesBoundedScriptRequest(bytes))
        return true;
    if (asIScriptContext* context = asGetActiveContext())
        context->SetException("Out of memory");
    return false;
}

// What growing a string in place to `size` asks of the allocator: nothing within its capacity,
// else at least twice the capacity (the standard library's growth).
std::size_t GrowthRequest(const std::string& text, std::size_t size) {
    return size <= text.capacity() ? 0 : std::max(size, 2 * text.capacity());
}

// The most that a number's text adds (a double written in full has over 300 digits).
constexpr std::size_t kNumberTextBytes = 512;
std::size_t TextBytes(const std::string& text) {
    return text.size();
}
template <typename Number>
std::size_t TextBytes(Number) {
    return kNumberTextBytes;
}

// A new string that the add-on builds passes through a buffer and is copied out of it: it holds
// about twice its size at once. formatFloat's text passes through formatting buffers as well:
// about six times its size at once.
constexpr std::size_t kBuiltCopies = 2;
constexpr std::size_t kFormattedFloatCopies = 6;

// The add-on's function of a weighed operation, called once the request was allowed: one per
// operation and signature, the same for every engine of the process (each Init stores it again).
template <typename Operation, typename Function>
std::atomic<Function> g_addOnFunction{nullptr};

template <typename Operation, typename Function>
Function AddOn() {
    return g_addOnFunction<Operation, Function>.load(std::memory_order_acquire);
}

template <typename Operation, typename Function>
void KeepAddOn(asFUNCTION_t function) {
    g_addOnFunction<Operation, Function>.store(reinterpret_cast<Function>(function),
                                               std::memory_order_release);
}

struct SCopy;
struct SAddAssign;
struct SAdd;
struct SAddReversed;
struct SResize;
struct SInsert;
struct SSubstr;
struct SFormat;
struct SJoin;

// The weighed forms, each with the native signature of the add-on's function it stands for.

void CopyConstruct(const std::string& other, std::string* self) {
    if (!MayTake(other.size())) {
        new (self) std::string();
        return;
    }
    AddOn<SCopy, void (*)(const std::string&, std::string*)>()(other, self);
}

// The add-on registers the standard library's copy assignment itself.
std::string& Assign(const std::string& other, std::string& self) {
    if (MayTake(GrowthRequest(self, other.size())))
        self = other;
    return self;
}

template <typename Value>
std::string& AddAssign(Value value, std::string& self) {
    if (!MayTake(GrowthRequest(self, self.size() + TextBytes(value))))
        return self;
    return AddOn<SAddAssign, std::string& (*)(Value, std::string&)>()(value, self);
}

template <typename Value>
std::string Add(const std::string& self, Value value) {
    if (!MayTake(kBuiltCopies * (self.size() + TextBytes(value))))
        return {};
    return AddOn<SAdd, std::string (*)(const std::string&, Value)>()(self, value);
}

template <typename Number>
std::string AddReversed(Number value, const std::string& self) {
    if (!MayTake(kBuiltCopies * (self.size() + TextBytes(value))))
        return {};
    return AddOn<SAddReversed, std::string (*)(Number, const std::string&)>()(value, self);
}

void Resize(asUINT size, std::string& self) {
    if (MayTake(GrowthRequest(self, size)))
        AddOn<SResize, void (*)(asUINT, std::string&)>()(size, self);
}

void Insert(asUINT position, const std::string& other, std::string& self) {
    if (MayTake(GrowthRequest(self, self.size() + other.size())))
        AddOn<SInsert, void (*)(asUINT, const std::string&, std::string&)>()(position, other, self);
}

std::string Substr(asUINT start, int count, const std::string& self) {
    const std::size_t rest = start < self.size() ? self.size() - start : 0;
    const std::size_t size = count < 0 ? rest : std::min(rest, static_cast<std::size_t>(count));
    if (!MayTake(kBuiltCopies * size))
        return {};
    return AddOn<SSubstr, std::string (*)(asUINT, int, const std::string&)>()(start, count, self);
}

template <typename Integer>
std::string FormatInteger(Integer value, const std::string& options, asUINT width) {
    if (!MayTake(kBuiltCopies * (std::size_t{width} + kNumberTextBytes)))
        return {};
    return AddOn<SFormat, std::string (*)(Integer, const std::string&, asUINT)>()(value, options,
                                                                                  width);
}

std::string FormatFloat(double value, const std::string& options, asUINT width, asUINT precision) {
    const std::size_t text = std::size_t{width} + precision + kNumberTextBytes;
    if (!MayTake(kFormattedFloatCopies * text))
        return {};
    return AddOn<SFormat, std::string (*)(double, const std::string&, asUINT, asUINT)>()(
        value, options, width, precision);
}

std::string Join(const CScriptArray& parts, const std::string& delimiter) {
    std::size_t size = 0;
    for (asUINT i = 0; i < parts.GetSize(); ++i)
        size += static_cast<const std::string*>(parts.At(i))->size() + delimiter.size();
    if (!MayTake(kBuiltCopies * size))
        return {};
    return AddOn<SJoin, std::string (*)(const CScriptArray&, const std::string&)>()(parts,
                                                                                    delimiter);
}

enum class EKind { Constructor, Method, Global };

// One registration of the add-ons that is replaced by its weighed form.
struct SWeighedOperation {
    EKind kind;
    std::string declaration; // as the add-on writes it
    asDWORD addOnConvention;
    asSFuncPtr weighed;
    asDWORD convention;
    // Stores the add-on's function for the weighed form; null when the form does the work.
    void (*keep)(asFUNCTION_t);
};

template <typename Number>
void AddNumberOperations(std::vector<SWeighedOperation>& all, const std::string& type) {
    all.push_back({EKind::Method, "string &opAddAssign(" + type + ")", asCALL_CDECL_OBJLAST,
                   asFUNCTION(AddAssign<Number>), asCALL_CDECL_OBJLAST,
                   KeepAddOn<SAddAssign, std::string& (*)(Number, std::string&)>});
    all.push_back({EKind::Method, "string opAdd(" + type + ") const", asCALL_CDECL_OBJFIRST,
                   asFUNCTION(Add<Number>), asCALL_CDECL_OBJFIRST,
                   KeepAddOn<SAdd, std::string (*)(const std::string&, Number)>});
    all.push_back({EKind::Method, "string opAdd_r(" + type + ") const", asCALL_CDECL_OBJLAST,
                   asFUNCTION(AddReversed<Number>), asCALL_CDECL_OBJLAST,
                   KeepAddOn<SAddReversed, std::string (*)(Number, const std::string&)>});
}

const std::vector<SWeighedOperation>& WeighedOperations() {
    static const std::vector<SWeighedOperation> all = [] {
        using Text = const std::string&;
        std::vector<SWeighedOperation> made = {
            {EKind::Constructor, "void f(const string &in)", asCALL_CDECL_OBJLAST,
             asFUNCTION(CopyConstruct), asCALL_CDECL_OBJLAST,
             KeepAddOn<SCopy, void (*)(Text, std::string*)>},
            {EKind::Method, "string &opAssign(const string &in)", asCALL_THISCALL,
             asFUNCTION(Assign), asCALL_CDECL_OBJLAST, nullptr},
            {EKind::Method, "string &opAddAssign(const string &in)", asCALL_CDECL_OBJLAST,
             asFUNCTION(AddAssign<Text>), asCALL_CDECL_OBJLAST,
             KeepAddOn<SAddAssign, std::string& (*)(Text, std::string&)>},
            {EKind::Method, "string opAdd(const string &in) const", asCALL_CDECL_OBJFIRST,
             asFUNCTION(Add<Text>), asCALL_CDECL_OBJFIRST,
             KeepAddOn<SAdd, std::string (*)(Text, Text)>},
            {EKind::Method, "void resize(uint)", asCALL_CDECL_OBJLAST, asFUNCTION(Resize),
             asCALL_CDECL_OBJLAST, KeepAddOn<SResize, void (*)(asUINT, std::string&)>},
            {EKind::Method, "string substr(uint start = 0, int count = -1) const",
             asCALL_CDECL_OBJLAST, asFUNCTION(Substr), asCALL_CDECL_OBJLAST,
             KeepAddOn<SSubstr, std::string (*)(asUINT, int, Text)>},
            {EKind::Method, "void insert(uint pos, const string &in other)", asCALL_CDECL_OBJLAST,
             asFUNCTION(Insert), asCALL_CDECL_OBJLAST,
             KeepAddOn<SInsert, void (*)(asUINT, Text, std::string&)>},
            {EKind::Global,
             "string formatInt(int64 val, const string &in options = \"\", uint width = 0)",
             asCALL_CDECL, asFUNCTION(FormatInteger<asINT64>), asCALL_CDECL,
             KeepAddOn<SFormat, std::string (*)(asINT64, Text, asUINT)>},
            {EKind::Global,
             "string formatUInt(uint64 val, const string &in options = \"\", uint width = 0)",
             asCALL_CDECL, asFUNCTION(FormatInteger<asQWORD>), asCALL_CDECL,
             KeepAddOn<SFormat, std::string (*)(asQWORD, Text, asUINT)>},
            {EKind::Global,
             "string formatFloat(double val, const string &in options = \"\", uint width = 0, uint "
             "precision = 0)",
             asCALL_CDECL, asFUNCTION(FormatFloat), asCALL_CDECL,
             KeepAddOn<SFormat, std::string (*)(double, Text, asUINT, asUINT)>},
            {EKind::Global, "string join(const array<string> &in, const string &in)", asCALL_CDECL,
             asFUNCTION(Join), asCALL_CDECL,
             KeepAddOn<SJoin, std::string (*)(const CScriptArray&, Text)>},
        };
        AddNumberOperations<double>(made, "double");
        AddNumberOperations<float>(made, "float");
        AddNumberOperations<asINT64>(made, "int64");
        AddNumberOperations<asQWORD>(made, "uint64");
        AddNumberOperations<bool>(made, "bool");
        return made;
    }();
    return all;
}

// An engine that the add-ons register through: it hands every call to the real engine, but
// registers the weighed form in place of each of the add-on's functions that it stands for.
class CWeighingRegistrar final : public asIScriptEngine {
public:
    explicit CWeighingRegistrar(asIScriptEngine& engine)
        : m_engine(engine) {}
    ~CWeighingRegistrar() override = default;
    CWeighingRegistrar(const CWeighingRegistrar&) = delete;
    CWeighingRegistrar& operator=(const CWeighingRegistrar&) = delete;

    // How many of the weighed operations were registered in their weighed form.
    std::size_t Replaced() const { return m_replaced; }
    // How many of the array add-on's factories were registered in their form that returns no
    // array once making it raised (ArrayFactories.h).
    int ArrayFactories() const { return m_arrayFactories; }

    int RegisterGlobalFunction(const char* declaration, const asSFuncPtr& function,
                               asDWORD convention, void* auxiliary) override {
        if (const SWeighedOperation* weighed =
                Replace(EKind::Global, declaration, function, convention))
            return m_engine.RegisterGlobalFunction(declaration, weighed->weighed,
                                                   weighed->convention);
        return m_engine.RegisterGlobalFunction(declaration, function, convention, auxiliary);
    }
    int RegisterObjectMethod(const char* object, const char* declaration,
                             const asSFuncPtr& function, asDWORD convention, void* auxiliary,
                             int compositeOffset, bool isCompositeIndirect) override {
        if (std::strcmp(object, "string") == 0) {
            if (const SWeighedOperation* weighed =
                    Replace(EKind::Method, declaration, function, convention))
                return m_engine.RegisterObjectMethod(object, declaration, weighed->weighed,
                                                     weighed->convention);
        }
        return m_engine.RegisterObjectMethod(object, declaration, function, convention, auxiliary,
                                             compositeOffset, isCompositeIndirect);
    }
    int RegisterObjectBehaviour(const char* object, asEBehaviours behaviour,
                                const char* declaration, const asSFuncPtr& function,
                                asDWORD convention, void* auxiliary, int compositeOffset,
                                bool isCompositeIndirect) override {
        if (std::strcmp(object, "array<T>") == 0 && convention == asCALL_CDECL &&
            (behaviour == asBEHAVE_FACTORY || behaviour == asBEHAVE_LIST_FACTORY)) {
            if (const asSFuncPtr* factory = FindArrayFactory(declaration)) {
                ++m_arrayFactories;
                return m_engine.RegisterObjectBehaviour(object, behaviour, declaration, *factory,
                                                        convention);
            }
        }
        if (std::strcmp(object, "string") == 0 && behaviour == asBEHAVE_CONSTRUCT) {
            if (const SWeighedOperation* weighed =
                    Replace(EKind::Constructor, declaration, function, convention))
                return m_engine.RegisterObjectBehaviour(object, behaviour, declaration,
                                                        weighed->weighed, weighed->convention);
        }
        return m_engine.RegisterObjectBehaviour(object, behaviour, declaration, function,
                                                convention, auxiliary, compositeOffset,
                                                isCompositeIndirect);
    }

    // Everything else as the engine does it.
    int AddRef() const override { return m_engine.AddRef(); }
    int Release() const override { return m_engine.Release(); }
    int ShutDownAndRelease() override { return m_engine.ShutDownAndRelease(); }
    int SetEngineProperty(asEEngineProp property, asPWORD value) override {
        return m_engine.SetEngineProperty(property, value);
    }
    asPWORD GetEngineProperty(asEEngineProp property) const override {
        return m_engine.GetEngineProperty(property);
    }
    int SetMessageCallback(const asSFuncPtr& callback, void* obj, asDWORD callConv) override {
        return m_engine.SetMessageCallback(callback, obj, callConv);
    }
    int ClearMessageCallback() override { return m_engine.ClearMessageCallback(); }
    int WriteMessage(const char* section, int row, int col, asEMsgType type,
                     const char* message) override {
        return m_engine.WriteMessage(section, row, col, type, message);
    }
    int SetJITCompiler(asIJITCompiler* compiler) override {
        return m_engine.SetJITCompiler(compiler);
    }
    asIJITCompiler* GetJITCompiler() const override { return m_engine.GetJITCompiler(); }
    asUINT GetGlobalFunctionCount() const override { return m_engine.GetGlobalFunctionCount(); }
    asIScriptFunction* GetGlobalFunctionByIndex(asUINT index) const override {
        return m_engine.GetGlobalFunctionByIndex(index);
    }
    asIScriptFunction* GetGlobalFunctionByDecl(const char* declaration) const override {
        return m_engine.GetGlobalFunctionByDecl(declaration);
    }
    int RegisterGlobalProperty(const char* declaration, void* pointer) override {
        return m_engine.RegisterGlobalProperty(declaration, pointer);
    }
    asUINT GetGlobalPropertyCount() const override { return m_engine.GetGlobalPropertyCount(); }
    int GetGlobalPropertyByIndex(asUINT index, const char** name, const char** nameSpace,
                                 int* typeId, bool* isConst, const char** configGroup,
                                 void** pointer, asDWORD* accessMask) const override {
        return m_engine.GetGlobalPropertyByIndex(index, name, nameSpace, typeId, isConst,
                                                 configGroup, pointer, accessMask);
    }
    int GetGlobalPropertyIndexByName(const char* name) const override {
        return m_engine.GetGlobalPropertyIndexByName(name);
    }
    int GetGlobalPropertyIndexByDecl(const char* decl) const override {
        return m_engine.GetGlobalPropertyIndexByDecl(decl);
    }
    int RegisterObjectType(const char* obj, int byteSize, asDWORD flags) override {
        return m_engine.RegisterObjectType(obj, byteSize, flags);
    }
    int RegisterObjectProperty(const char* obj, const char* declaration, int byteOffset,
                               int compositeOffset, bool isCompositeIndirect) override {
        return m_engine.RegisterObjectProperty(obj, declaration, byteOffset, compositeOffset,
                                               isCompositeIndirect);
    }
    int RegisterInterface(const char* name) override { return m_engine.RegisterInterface(name); }
    int RegisterInterfaceMethod(const char* intf, const char* declaration) override {
        return m_engine.RegisterInterfaceMethod(intf, declaration);
    }
    asUINT GetObjectTypeCount() const override { return m_engine.GetObjectTypeCount(); }
    asITypeInfo* GetObjectTypeByIndex(asUINT index) const override {
        return m_engine.GetObjectTypeByIndex(index);
    }
    int RegisterStringFactory(const char* datatype, asIStringFactory* factory) override {
        return m_engine.RegisterStringFactory(datatype, factory);
    }
    int GetStringFactoryReturnTypeId(asDWORD* flags) const override {
        return m_engine.GetStringFactoryReturnTypeId(flags);
    }
    int RegisterDefaultArrayType(const char* type) override {
        return m_engine.RegisterDefaultArrayType(type);
    }
    int GetDefaultArrayTypeId() const override { return m_engine.GetDefaultArrayTypeId(); }
    int RegisterEnum(const char* type) override { return m_engine.RegisterEnum(type); }
    int RegisterEnumValue(const char* type, const char* name, int value) override {
        return m_engine.RegisterEnumValue(type, name, value);
    }
    asUINT GetEnumCount() const override { return m_engine.GetEnumCount(); }
    asITypeInfo* GetEnumByIndex(asUINT index) const override {
        return m_engine.GetEnumByIndex(index);
    }
    int RegisterFuncdef(const char* decl) override { return m_engine.RegisterFuncdef(decl); }
    asUINT GetFuncdefCount() const override { return m_engine.GetFuncdefCount(); }
    asITypeInfo* GetFuncdefByIndex(asUINT index) const override {
        return m_engine.GetFuncdefByIndex(index);
    }
    int RegisterTypedef(const char* type, const char* decl) override {
        return m_engine.RegisterTypedef(type, decl);
    }
    asUINT GetTypedefCount() const override { return m_engine.GetTypedefCount(); }
    asITypeInfo* GetTypedefByIndex(asUINT index) const override {
        return m_engine.GetTypedefByIndex(index);
    }
    int BeginConfigGroup(const char* groupName) override {
        return m_engine.BeginConfigGroup(groupName);
    }
    int EndConfigGroup() override { return m_engine.EndConfigGroup(); }
    int RemoveConfigGroup(const char* groupName) override {
        return m_engine.RemoveConfigGroup(groupName);
    }
    asDWORD SetDefaultAccessMask(asDWORD defaultMask) override {
        return m_engine.SetDefaultAccessMask(defaultMask);
    }
    int SetDefaultNamespace(const char* nameSpace) override {
        return m_engine.SetDefaultNamespace(nameSpace);
    }
    const char* GetDefaultNamespace() const override { return m_engine.GetDefaultNamespace(); }
    asIScriptModule* GetModule(const char* module, asEGMFlags flag) override {
        return m_engine.GetModule(module, flag);
    }
    int DiscardModule(const char* module) override { return m_engine.DiscardModule(module); }
    asUINT GetModuleCount() const override { return m_engine.GetModuleCount(); }
    asIScriptModule* GetModuleByIndex(asUINT index) const override {
        return m_engine.GetModuleByIndex(index);
    }
    asIScriptFunction* GetFunctionById(int funcId) const override {
        return m_engine.GetFunctionById(funcId);
    }
    int GetTypeIdByDecl(const char* decl) const override { return m_engine.GetTypeIdByDecl(decl); }
    const char* GetTypeDeclaration(int typeId, bool includeNamespace) const override {
        return m_engine.GetTypeDeclaration(typeId, includeNamespace);
    }
    int GetSizeOfPrimitiveType(int typeId) const override {
        return m_engine.GetSizeOfPrimitiveType(typeId);
    }
    asITypeInfo* GetTypeInfoById(int typeId) const override {
        return m_engine.GetTypeInfoById(typeId);
    }
    asITypeInfo* GetTypeInfoByName(const char* name) const override {
        return m_engine.GetTypeInfoByName(name);
    }
    asITypeInfo* GetTypeInfoByDecl(const char* decl) const override {
        return m_engine.GetTypeInfoByDecl(decl);
    }
    asIScriptContext* CreateContext() override { return m_engine.CreateContext(); }
    void* CreateScriptObject(const asITypeInfo* type) override {
        return m_engine.CreateScriptObject(type);
    }
    void* CreateScriptObjectCopy(void* obj, const asITypeInfo* type) override {
        return m_engine.CreateScriptObjectCopy(obj, type);
    }
    void* CreateUninitializedScriptObject(const asITypeInfo* type) override {
        return m_engine.CreateUninitializedScriptObject(type);
    }
    asIScriptFunction* CreateDelegate(asIScriptFunction* func, void* obj) override {
        return m_engine.CreateDelegate(func, obj);
    }
    int AssignScriptObject(void* dstObj, void* srcObj, const asITypeInfo* type) override {
        return m_engine.AssignScriptObject(dstObj, srcObj, type);
    }
    void ReleaseScriptObject(void* obj, const asITypeInfo* type) override {
        return m_engine.ReleaseScriptObject(obj, type);
    }
    void AddRefScriptObject(void* obj, const asITypeInfo* type) override {
        return m_engine.AddRefScriptObject(obj, type);
    }
    int RefCastObject(void* obj, asITypeInfo* fromType, asITypeInfo* toType, void** newPtr,
                      bool useOnlyImplicitCast) override {
        return m_engine.RefCastObject(obj, fromType, toType, newPtr, useOnlyImplicitCast);
    }
    asILockableSharedBool* GetWeakRefFlagOfScriptObject(void* obj,
                                                        const asITypeInfo* type) const override {
        return m_engine.GetWeakRefFlagOfScriptObject(obj, type);
    }
    asIScriptContext* RequestContext() override { return m_engine.RequestContext(); }
    void ReturnContext(asIScriptContext* ctx) override { return m_engine.ReturnContext(ctx); }
    int SetContextCallbacks(asREQUESTCONTEXTFUNC_t requestCtx, asRETURNCONTEXTFUNC_t returnCtx,
                            void* param) override {
        return m_engine.SetContextCallbacks(requestCtx, returnCtx, param);
    }
    asETokenClass ParseToken(const char* string, size_t stringLength,
                             asUINT* tokenLength) const override {
        return m_engine.ParseToken(string, stringLength, tokenLength);
    }
    int GarbageCollect(asDWORD flags, asUINT numIterations) override {
        return m_engine.GarbageCollect(flags, numIterations);
    }
    void GetGCStatistics(asUINT* currentSize, asUINT* totalDestroyed, asUINT* totalDetected,
                         asUINT* newObjects, asUINT* totalNewDestroyed) const override {
        return m_engine.GetGCStatistics(currentSize, totalDestroyed, totalDetected, newObjects,
                                        totalNewDestroyed);
    }
    int NotifyGarbageCollectorOfNewObject(void* obj, asITypeInfo* type) override {
        return m_engine.NotifyGarbageCollectorOfNewObject(obj, type);
    }
    int GetObjectInGC(asUINT idx, asUINT* seqNbr, void** obj, asITypeInfo** type) override {
        return m_engine.GetObjectInGC(idx, seqNbr, obj, type);
    }
    void GCEnumCallback(void* reference) override { return m_engine.GCEnumCallback(reference); }
    void ForwardGCEnumReferences(void* ref, asITypeInfo* type) override {
        return m_engine.ForwardGCEnumReferences(ref, type);
    }
    void ForwardGCReleaseReferences(void* ref, asITypeInfo* type) override {
        return m_engine.ForwardGCReleaseReferences(ref, type);
    }
    void SetCircularRefDetectedCallback(asCIRCULARREFFUNC_t callback, void* param) override {
        return m_engine.SetCircularRefDetectedCallback(callback, param);
    }
    void* SetUserData(void* data, asPWORD type) override {
        return m_engine.SetUserData(data, type);
    }
    void* GetUserData(asPWORD type) const override { return m_engine.GetUserData(type); }
    void SetEngineUserDataCleanupCallback(asCLEANENGINEFUNC_t callback, asPWORD type) override {
        return m_engine.SetEngineUserDataCleanupCallback(callback, type);
    }
    void SetModuleUserDataCleanupCallback(asCLEANMODULEFUNC_t callback, asPWORD type) override {
        return m_engine.SetModuleUserDataCleanupCallback(callback, type);
    }
    void SetContextUserDataCleanupCallback(asCLEANCONTEXTFUNC_t callback, asPWORD type) override {
        return m_engine.SetContextUserDataCleanupCallback(callback, type);
    }
    void SetFunctionUserDataCleanupCallback(asCLEANFUNCTIONFUNC_t callback, asPWORD type) override {
        return m_engine.SetFunctionUserDataCleanupCallback(callback, type);
    }
    void SetTypeInfoUserDataCleanupCallback(asCLEANTYPEINFOFUNC_t callback, asPWORD type) override {
        return m_engine.SetTypeInfoUserDataCleanupCallback(callback, type);
    }
    void SetScriptObjectUserDataCleanupCallback(asCLEANSCRIPTOBJECTFUNC_t callback,
                                                asPWORD type) override {
        return m_engine.SetScriptObjectUserDataCleanupCallback(callback, type);
    }
    int SetTranslateAppExceptionCallback(asSFuncPtr callback, void* param, int callConv) override {
        return m_engine.SetTranslateAppExceptionCallback(callback, param, callConv);
    }

private:
    // The weighed form of the add-on's registration, its function kept; null when the
    // registration is not one of them, or not in the form the weighed one stands for.
    const SWeighedOperation* Replace(EKind kind, const char* declaration,
                                     const asSFuncPtr& function, asDWORD convention) {
        for (const SWeighedOperation& weighed : WeighedOperations()) {
            if (weighed.kind != kind || weighed.declaration != declaration)
                continue;
            if (convention != weighed.addOnConvention)
                return nullptr;
            if (weighed.keep) {
                // A plain function's pointer (flag 2): only such a one can be called back here.
                if (function.flag != 2)
                    return nullptr;
                weighed.keep(function.ptr.f.func);
            }
            ++m_replaced;
            return &weighed;
        }
        return nullptr;
    }

    asIScriptEngine& m_engine;
    std::size_t m_replaced = 0;
    int m_arrayFactories = 0;
};

} // namespace

bool RegisterBoundedStdString(asIScriptEngine& engine) {
    CWeighingRegistrar registrar(engine);
    RegisterStdString(&registrar);
    // The string utilities need the array type; its memory is bounded by the library's functions.
    RegisterScriptArray(&registrar, true);
    RegisterStdStringUtils(&registrar);
    return registrar.Replaced() == WeighedOperations().size() &&
           registrar.ArrayFactories() == kArrayFactoryCount;
}

} // namespace Tovik::AngelScriptEngine
