/*
 * Stands between code that registers a script interface and the real engine, and may swap the
 * native function on the way. A global function or method is first offered to Replace, which a
 * derived class overrides, then to FindGuardedForm, and is otherwise registered as it came; a
 * behaviour is offered to CGarbageChains before these. The first that answers wins, so one
 * registration adds to at most one of the two counters. Everything else is forwarded to the same
 * engine, so settings made through this object, such as the namespace or access mask, hold for the
 * registrations that follow.
 */
#pragma once

#include "scripting/engine/GarbageChains.h"
#include "scripting/engine/RaisedReturns.h"

#include <angelscript.h>

#include <cstddef>
#include <optional>

namespace Tovik::AngelScriptEngine {

// An engine that add-ons and the API groups register through: it hands every call to the real
// engine, but registers another function in place of each function that Replace answers for, so
// that a call that could take time or memory in proportion to its input is weighed against the
// run's budget first; and every other registration that returns a handle in the form that
// releases what it returned once it raised (RaisedReturns.h). Registration only; engine-internal.
class CReplacingRegistrar : public AngelScript::asIScriptEngine {
public:
    using EKind = ERegistrationKind;
    // Has no auxiliary pointer: a replacement is registered without the one the caller passed, so
    // it has to work without it.
    struct SReplacement {
        AngelScript::asSFuncPtr function;
        AngelScript::asDWORD convention;
    };

    // Keeps a plain reference and takes no count on the engine, which therefore has to outlive
    // this object.
    explicit CReplacingRegistrar(AngelScript::asIScriptEngine& engine)
        : m_engine(engine) {}
    // Leaves the engine's reference count alone, in keeping with the constructor, which took no
    // reference.
    ~CReplacingRegistrar() override = default;
    // A copy would forward to the same engine but count its registrations apart, and neither
    // object would then know the totals.
    CReplacingRegistrar(const CReplacingRegistrar&) = delete;
    CReplacingRegistrar& operator=(const CReplacingRegistrar&) = delete;

    // How many registrations were replaced.
    std::size_t Replaced() const { return m_replaced; }
    // How many were registered in their guarded form.
    std::size_t Guarded() const { return m_guarded; }

    // The result is the engine's own, a function id or a negative error, whichever form was
    // registered. The counters rise before the engine is called, so a registration that it rejects
    // is counted too. The overrides here declare no default arguments: a caller that wants the
    // library's defaults has to call through asIScriptEngine.
    int RegisterGlobalFunction(const char* declaration, const AngelScript::asSFuncPtr& function,
                               AngelScript::asDWORD convention, void* auxiliary) override {
        // The pointer is read within this statement only, so an override of Replace may answer
        // with an entry of a table it keeps.
        if (const SReplacement* replacement =
                Counted(Replace(EKind::Global, nullptr, declaration, function, convention)))
            return m_engine.RegisterGlobalFunction(declaration, replacement->function,
                                                   replacement->convention);
        // Has meaning only after Guard answered true, which is why it is read nowhere else.
        SGuardedForm form;
        if (Guard(EKind::Global, nullptr, declaration, function, convention, auxiliary, &form))
            return m_engine.RegisterGlobalFunction(declaration, form.function, form.convention,
                                                   form.auxiliary);
        return m_engine.RegisterGlobalFunction(declaration, function, convention, auxiliary);
    }
    int RegisterObjectMethod(const char* object, const char* declaration,
                             const AngelScript::asSFuncPtr& function,
                             AngelScript::asDWORD convention, void* auxiliary, int compositeOffset,
                             bool isCompositeIndirect) override {
        // Asked whatever the composite arguments are. A replacement is registered without them, so
        // it receives the registered object itself and has to reach a composite part on its own.
        if (const SReplacement* replacement =
                Counted(Replace(EKind::Method, object, declaration, function, convention)))
            return m_engine.RegisterObjectMethod(object, declaration, replacement->function,
                                                 replacement->convention);
        SGuardedForm form;
        // A guarded form is registered without an offset or indirection. A method of a composite
        // part would then be called with the outer object, so such a method keeps its own
        // registration.
        if (compositeOffset == 0 && !isCompositeIndirect &&
            Guard(EKind::Method, object, declaration, function, convention, auxiliary, &form))
            return m_engine.RegisterObjectMethod(object, declaration, form.function,
                                                 form.convention, form.auxiliary);
        return m_engine.RegisterObjectMethod(object, declaration, function, convention, auxiliary,
                                             compositeOffset, isCompositeIndirect);
    }
    int RegisterObjectBehaviour(const char* object, AngelScript::asEBehaviours behaviour,
                                const char* declaration, const AngelScript::asSFuncPtr& function,
                                AngelScript::asDWORD convention, void* auxiliary,
                                int compositeOffset, bool isCompositeIndirect) override {
        // A collection that ends chains puts off the containers' release of their references.
        if (AngelScript::asSFuncPtr putOff(0);
            CGarbageChains::PutOffForm(object, behaviour, convention, &putOff))
            return m_engine.RegisterObjectBehaviour(object, behaviour, declaration, putOff,
                                                    AngelScript::asCALL_CDECL_OBJLAST);
        // Behaviours without a kind, such as asBEHAVE_ADDREF, skip both steps and are registered
        // unchanged below.
        if (const std::optional<EKind> kind = KindOf(behaviour)) {
            if (const SReplacement* replacement =
                    Counted(Replace(*kind, object, declaration, function, convention)))
                return m_engine.RegisterObjectBehaviour(
                    object, behaviour, declaration, replacement->function, replacement->convention);
            SGuardedForm form;
            // The same limit as for methods: the guarded form has no way to carry a composite
            // offset.
            if (compositeOffset == 0 && !isCompositeIndirect &&
                Guard(*kind, object, declaration, function, convention, auxiliary, &form))
                return m_engine.RegisterObjectBehaviour(
                    object, behaviour, declaration, form.function, form.convention, form.auxiliary);
        }
        // Passes every argument on, the auxiliary pointer and the composite ones included, since
        // the add-on's function may depend on them.
        return m_engine.RegisterObjectBehaviour(object, behaviour, declaration, function,
                                                convention, auxiliary, compositeOffset,
                                                isCompositeIndirect);
    }

    // Everything else as the engine does it.
    int AddRef() const override { return m_engine.AddRef(); }
    // Gives back a reference to the engine, not to this object, which has no count of its own. Its
    // lifetime is that of the variable or owner that holds it.
    int Release() const override { return m_engine.Release(); }
    // Shuts down the real engine. After its last reference is gone, m_engine refers to nothing and
    // no further call may be made through this object.
    int ShutDownAndRelease() override { return m_engine.ShutDownAndRelease(); }
    // The property is set on the real engine and stays set after this object is gone.
    int SetEngineProperty(AngelScript::asEEngineProp property,
                          AngelScript::asPWORD value) override {
        return m_engine.SetEngineProperty(property, value);
    }
    AngelScript::asPWORD GetEngineProperty(AngelScript::asEEngineProp property) const override {
        return m_engine.GetEngineProperty(property);
    }
    // The callback is called by the engine and not by a script, so it is offered neither to
    // Replace nor to Guard.
    int SetMessageCallback(const AngelScript::asSFuncPtr& callback, void* obj,
                           AngelScript::asDWORD callConv) override {
        return m_engine.SetMessageCallback(callback, obj, callConv);
    }
    int ClearMessageCallback() override { return m_engine.ClearMessageCallback(); }
    int WriteMessage(const char* section, int row, int col, AngelScript::asEMsgType type,
                     const char* message) override {
        return m_engine.WriteMessage(section, row, col, type, message);
    }
    int SetJITCompiler(AngelScript::asIJITCompiler* compiler) override {
        return m_engine.SetJITCompiler(compiler);
    }
    AngelScript::asIJITCompiler* GetJITCompiler() const override {
        return m_engine.GetJITCompiler();
    }
    AngelScript::asUINT GetGlobalFunctionCount() const override {
        return m_engine.GetGlobalFunctionCount();
    }
    AngelScript::asIScriptFunction*
    GetGlobalFunctionByIndex(AngelScript::asUINT index) const override {
        return m_engine.GetGlobalFunctionByIndex(index);
    }
    AngelScript::asIScriptFunction*
    GetGlobalFunctionByDecl(const char* declaration) const override {
        return m_engine.GetGlobalFunctionByDecl(declaration);
    }
    // A property has no function to replace. The engine keeps the address, so the variable has to
    // live as long as scripts can reach it.
    int RegisterGlobalProperty(const char* declaration, void* pointer) override {
        return m_engine.RegisterGlobalProperty(declaration, pointer);
    }
    AngelScript::asUINT GetGlobalPropertyCount() const override {
        return m_engine.GetGlobalPropertyCount();
    }
    int GetGlobalPropertyByIndex(AngelScript::asUINT index, const char** name,
                                 const char** nameSpace, int* typeId, bool* isConst,
                                 const char** configGroup, void** pointer,
                                 AngelScript::asDWORD* accessMask) const override {
        return m_engine.GetGlobalPropertyByIndex(index, name, nameSpace, typeId, isConst,
                                                 configGroup, pointer, accessMask);
    }
    int GetGlobalPropertyIndexByName(const char* name) const override {
        return m_engine.GetGlobalPropertyIndexByName(name);
    }
    int GetGlobalPropertyIndexByDecl(const char* decl) const override {
        return m_engine.GetGlobalPropertyIndexByDecl(decl);
    }
    // Only the type is declared here; its behaviours and methods come in calls of their own, and
    // those are the ones that may be swapped.
    int RegisterObjectType(const char* obj, int byteSize, AngelScript::asDWORD flags) override {
        return m_engine.RegisterObjectType(obj, byteSize, flags);
    }
    // The offsets are used by the engine to reach the member directly, without a native call, so
    // there is nothing to guard.
    int RegisterObjectProperty(const char* obj, const char* declaration, int byteOffset,
                               int compositeOffset, bool isCompositeIndirect) override {
        return m_engine.RegisterObjectProperty(obj, declaration, byteOffset, compositeOffset,
                                               isCompositeIndirect);
    }
    int RegisterInterface(const char* name) override { return m_engine.RegisterInterface(name); }
    // An interface method is a declaration that script classes implement, so no native function
    // comes with it.
    int RegisterInterfaceMethod(const char* intf, const char* declaration) override {
        return m_engine.RegisterInterfaceMethod(intf, declaration);
    }
    AngelScript::asUINT GetObjectTypeCount() const override {
        return m_engine.GetObjectTypeCount();
    }
    AngelScript::asITypeInfo* GetObjectTypeByIndex(AngelScript::asUINT index) const override {
        return m_engine.GetObjectTypeByIndex(index);
    }
    // The factory is an object with virtual methods and not an asSFuncPtr, so making string
    // constants does not pass through Replace or Guard.
    int RegisterStringFactory(const char* datatype,
                              AngelScript::asIStringFactory* factory) override {
        return m_engine.RegisterStringFactory(datatype, factory);
    }
    int GetStringFactoryReturnTypeId(AngelScript::asDWORD* flags) const override {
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
    AngelScript::asUINT GetEnumCount() const override { return m_engine.GetEnumCount(); }
    AngelScript::asITypeInfo* GetEnumByIndex(AngelScript::asUINT index) const override {
        return m_engine.GetEnumByIndex(index);
    }
    // Declares a signature only. The functions that handles of this type later point at are not
    // seen here.
    int RegisterFuncdef(const char* decl) override { return m_engine.RegisterFuncdef(decl); }
    AngelScript::asUINT GetFuncdefCount() const override { return m_engine.GetFuncdefCount(); }
    AngelScript::asITypeInfo* GetFuncdefByIndex(AngelScript::asUINT index) const override {
        return m_engine.GetFuncdefByIndex(index);
    }
    int RegisterTypedef(const char* type, const char* decl) override {
        return m_engine.RegisterTypedef(type, decl);
    }
    AngelScript::asUINT GetTypedefCount() const override { return m_engine.GetTypedefCount(); }
    AngelScript::asITypeInfo* GetTypedefByIndex(AngelScript::asUINT index) const override {
        return m_engine.GetTypedefByIndex(index);
    }
    // Replaced and guarded forms join the open group just as the add-on's own would, because they
    // are registered with the same engine between the begin and the end.
    int BeginConfigGroup(const char* groupName) override {
        return m_engine.BeginConfigGroup(groupName);
    }
    int EndConfigGroup() override { return m_engine.EndConfigGroup(); }
    int RemoveConfigGroup(const char* groupName) override {
        return m_engine.RemoveConfigGroup(groupName);
    }
    // Answers the mask that was set before, which lets a caller put it back. The new mask holds
    // for what is registered afterwards, in whatever form.
    AngelScript::asDWORD SetDefaultAccessMask(AngelScript::asDWORD defaultMask) override {
        return m_engine.SetDefaultAccessMask(defaultMask);
    }
    // Replace is given the object and declaration as the caller wrote them, without this
    // namespace. An override that has to tell equal declarations in two namespaces apart can ask
    // GetDefaultNamespace.
    int SetDefaultNamespace(const char* nameSpace) override {
        return m_engine.SetDefaultNamespace(nameSpace);
    }
    const char* GetDefaultNamespace() const override { return m_engine.GetDefaultNamespace(); }
    AngelScript::asIScriptModule* GetModule(const char* module,
                                            AngelScript::asEGMFlags flag) override {
        return m_engine.GetModule(module, flag);
    }
    int DiscardModule(const char* module) override { return m_engine.DiscardModule(module); }
    AngelScript::asUINT GetModuleCount() const override { return m_engine.GetModuleCount(); }
    AngelScript::asIScriptModule* GetModuleByIndex(AngelScript::asUINT index) const override {
        return m_engine.GetModuleByIndex(index);
    }
    AngelScript::asIScriptFunction* GetFunctionById(int funcId) const override {
        return m_engine.GetFunctionById(funcId);
    }
    int GetTypeIdByDecl(const char* decl) const override { return m_engine.GetTypeIdByDecl(decl); }
    const char* GetTypeDeclaration(int typeId, bool includeNamespace) const override {
        return m_engine.GetTypeDeclaration(typeId, includeNamespace);
    }
    int GetSizeOfPrimitiveType(int typeId) const override {
        return m_engine.GetSizeOfPrimitiveType(typeId);
    }
    AngelScript::asITypeInfo* GetTypeInfoById(int typeId) const override {
        return m_engine.GetTypeInfoById(typeId);
    }
    AngelScript::asITypeInfo* GetTypeInfoByName(const char* name) const override {
        return m_engine.GetTypeInfoByName(name);
    }
    AngelScript::asITypeInfo* GetTypeInfoByDecl(const char* decl) const override {
        return m_engine.GetTypeInfoByDecl(decl);
    }
    // The context belongs to the real engine: its GetEngine answers that engine and not this
    // object, so nothing registered through it is replaced.
    AngelScript::asIScriptContext* CreateContext() override { return m_engine.CreateContext(); }
    void* CreateScriptObject(const AngelScript::asITypeInfo* type) override {
        return m_engine.CreateScriptObject(type);
    }
    void* CreateScriptObjectCopy(void* obj, const AngelScript::asITypeInfo* type) override {
        return m_engine.CreateScriptObjectCopy(obj, type);
    }
    void* CreateUninitializedScriptObject(const AngelScript::asITypeInfo* type) override {
        return m_engine.CreateUninitializedScriptObject(type);
    }
    // Forwarded without a count of the references it adds; the bounds in ReferenceBounds.h are not
    // applied at this point.
    AngelScript::asIScriptFunction* CreateDelegate(AngelScript::asIScriptFunction* func,
                                                   void* obj) override {
        return m_engine.CreateDelegate(func, obj);
    }
    int AssignScriptObject(void* dstObj, void* srcObj,
                           const AngelScript::asITypeInfo* type) override {
        return m_engine.AssignScriptObject(dstObj, srcObj, type);
    }
    // Returning a void call from a void function is valid C++, and lets these forwarding methods
    // share one form.
    void ReleaseScriptObject(void* obj, const AngelScript::asITypeInfo* type) override {
        return m_engine.ReleaseScriptObject(obj, type);
    }
    void AddRefScriptObject(void* obj, const AngelScript::asITypeInfo* type) override {
        return m_engine.AddRefScriptObject(obj, type);
    }
    int RefCastObject(void* obj, AngelScript::asITypeInfo* fromType,
                      AngelScript::asITypeInfo* toType, void** newPtr,
                      bool useOnlyImplicitCast) override {
        return m_engine.RefCastObject(obj, fromType, toType, newPtr, useOnlyImplicitCast);
    }
    AngelScript::asILockableSharedBool*
    GetWeakRefFlagOfScriptObject(void* obj, const AngelScript::asITypeInfo* type) const override {
        return m_engine.GetWeakRefFlagOfScriptObject(obj, type);
    }
    // Goes to the real engine, and so to the callbacks set with SetContextCallbacks, whether they
    // were set through this object or directly.
    AngelScript::asIScriptContext* RequestContext() override { return m_engine.RequestContext(); }
    void ReturnContext(AngelScript::asIScriptContext* ctx) override {
        return m_engine.ReturnContext(ctx);
    }
    int SetContextCallbacks(AngelScript::asREQUESTCONTEXTFUNC_t requestCtx,
                            AngelScript::asRETURNCONTEXTFUNC_t returnCtx, void* param) override {
        return m_engine.SetContextCallbacks(requestCtx, returnCtx, param);
    }
    AngelScript::asETokenClass ParseToken(const char* string, size_t stringLength,
                                          AngelScript::asUINT* tokenLength) const override {
        return m_engine.ParseToken(string, stringLength, tokenLength);
    }
    // Runs on the real engine's garbage, which includes objects that were not made through this
    // object.
    int GarbageCollect(AngelScript::asDWORD flags, AngelScript::asUINT numIterations) override {
        return m_engine.GarbageCollect(flags, numIterations);
    }
    void GetGCStatistics(AngelScript::asUINT* currentSize, AngelScript::asUINT* totalDestroyed,
                         AngelScript::asUINT* totalDetected, AngelScript::asUINT* newObjects,
                         AngelScript::asUINT* totalNewDestroyed) const override {
        return m_engine.GetGCStatistics(currentSize, totalDestroyed, totalDetected, newObjects,
                                        totalNewDestroyed);
    }
    // The collector is the real engine's, so an object reported here is found by a collection
    // started on either of the two.
    int NotifyGarbageCollectorOfNewObject(void* obj, AngelScript::asITypeInfo* type) override {
        return m_engine.NotifyGarbageCollectorOfNewObject(obj, type);
    }
    int GetObjectInGC(AngelScript::asUINT idx, AngelScript::asUINT* seqNbr, void** obj,
                      AngelScript::asITypeInfo** type) override {
        return m_engine.GetObjectInGC(idx, seqNbr, obj, type);
    }
    // Forwarded so that a container that enumerates its references with this object as the engine
    // still reports them to the collector that asked.
    void GCEnumCallback(void* reference) override { return m_engine.GCEnumCallback(reference); }
    void ForwardGCEnumReferences(void* ref, AngelScript::asITypeInfo* type) override {
        return m_engine.ForwardGCEnumReferences(ref, type);
    }
    void ForwardGCReleaseReferences(void* ref, AngelScript::asITypeInfo* type) override {
        return m_engine.ForwardGCReleaseReferences(ref, type);
    }
    void SetCircularRefDetectedCallback(AngelScript::asCIRCULARREFFUNC_t callback,
                                        void* param) override {
        return m_engine.SetCircularRefDetectedCallback(callback, param);
    }
    // The data is stored in the real engine under the given type: what is set through this object
    // can be read from the engine directly, and the other way round.
    void* SetUserData(void* data, AngelScript::asPWORD type) override {
        return m_engine.SetUserData(data, type);
    }
    void* GetUserData(AngelScript::asPWORD type) const override {
        return m_engine.GetUserData(type);
    }
    // The engine keeps the callback and may call it long after registration has ended, so it must
    // not rely on this object.
    void SetEngineUserDataCleanupCallback(AngelScript::asCLEANENGINEFUNC_t callback,
                                          AngelScript::asPWORD type) override {
        return m_engine.SetEngineUserDataCleanupCallback(callback, type);
    }
    void SetModuleUserDataCleanupCallback(AngelScript::asCLEANMODULEFUNC_t callback,
                                          AngelScript::asPWORD type) override {
        return m_engine.SetModuleUserDataCleanupCallback(callback, type);
    }
    void SetContextUserDataCleanupCallback(AngelScript::asCLEANCONTEXTFUNC_t callback,
                                           AngelScript::asPWORD type) override {
        return m_engine.SetContextUserDataCleanupCallback(callback, type);
    }
    void SetFunctionUserDataCleanupCallback(AngelScript::asCLEANFUNCTIONFUNC_t callback,
                                            AngelScript::asPWORD type) override {
        return m_engine.SetFunctionUserDataCleanupCallback(callback, type);
    }
    void SetTypeInfoUserDataCleanupCallback(AngelScript::asCLEANTYPEINFOFUNC_t callback,
                                            AngelScript::asPWORD type) override {
        return m_engine.SetTypeInfoUserDataCleanupCallback(callback, type);
    }
    void SetScriptObjectUserDataCleanupCallback(AngelScript::asCLEANSCRIPTOBJECTFUNC_t callback,
                                                AngelScript::asPWORD type) override {
        return m_engine.SetScriptObjectUserDataCleanupCallback(callback, type);
    }
    // Sets how exceptions thrown by native code are translated. It holds for replaced and guarded
    // functions too, since the real engine is the one that calls them.
    int SetTranslateAppExceptionCallback(AngelScript::asSFuncPtr callback, void* param,
                                         int callConv) override {
        return m_engine.SetTranslateAppExceptionCallback(callback, param, callConv);
    }

protected:
    // The function to register in place of the add-on's (of the object, null for a global
    // function), or null to register the add-on's own (in its guarded form where it needs one).
    virtual const SReplacement* Replace(EKind /*kind*/, const char* /*object*/,
                                        const char* /*declaration*/,
                                        const AngelScript::asSFuncPtr& /*function*/,
                                        AngelScript::asDWORD /*convention*/) {
        // By default nothing is replaced. An engine wrapped in this class itself still gets the
        // guarded forms and the behaviours that are put off.
        return nullptr;
    }

private:
    // The behaviours that may be replaced.
    static std::optional<EKind> KindOf(AngelScript::asEBehaviours behaviour) {
        // Decides which behaviours reach Replace and Guard at all: one that is added here is
        // offered to both, so each needs to know what to do with its kind.
        switch (behaviour) {
        case AngelScript::asBEHAVE_CONSTRUCT:
            return EKind::Constructor;
        case AngelScript::asBEHAVE_DESTRUCT:
            return EKind::Destructor;
        case AngelScript::asBEHAVE_FACTORY:
        // Both kinds of factory become Factory. An override of Replace that has to tell a list
        // factory from a plain one has only the declaration and the function to go by.
        case AngelScript::asBEHAVE_LIST_FACTORY:
            return EKind::Factory;
        case AngelScript::asBEHAVE_RELEASE:
            return EKind::Release;
        default:
            // No kind means no change: the garbage collector's behaviours, for instance, end here
            // unless CGarbageChains took them earlier.
            return std::nullopt;
        }
    }

    // Hands its argument back, so that a call to Replace can be counted within the condition that
    // tests it. Null passes through uncounted.
    const SReplacement* Counted(const SReplacement* replacement) {
        if (replacement)
            ++m_replaced;
        return replacement;
    }
    bool Guard(EKind kind, const char* object, const char* declaration,
               const AngelScript::asSFuncPtr& function, AngelScript::asDWORD convention,
               void* auxiliary, SGuardedForm* form) {
        // Passes the real engine and not this object, so that what the guarded form keeps with the
        // engine outlasts the registrar, and no registration made there comes back through these
        // overrides.
        if (!FindGuardedForm(m_engine, kind, object, declaration, function, convention, auxiliary,
                             form))
            return false;
        // Reached only when a form was found; a registration that needs none leaves the counter as
        // it was.
        ++m_guarded;
        return true;
    }

    // Not owned: it is neither retained nor released here, except where a caller asks for it
    // through AddRef or Release.
    AngelScript::asIScriptEngine& m_engine;
    // Both counters only rise, and cover the whole life of this object: a caller that wants the
    // number for one add-on has to take the difference or use a registrar for it alone.
    std::size_t m_replaced = 0;
    std::size_t m_guarded = 0;
};

} // namespace Tovik::AngelScriptEngine
