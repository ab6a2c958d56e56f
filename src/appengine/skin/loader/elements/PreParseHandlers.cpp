// The pre-parse pass: before the build pass, every model element records the names of the
// objects it refers to (the required objects) and those it offers to scripts and to an outer
// model (the exposed objects). No object is created.

#include "appengine/skin/loader/SkinModelFactory.h"

namespace Tovik::AppEngine {

using Containers::IConstNamedAttributes;

// An element marked exposed or persistent has to be built even if no other element refers to it,
// so its own id is put among the required objects. With persistent alone it goes no further; only
// exposed also enters it in the list offered outside.
void CSkinModelFactory::PreParseCommon(const IConstNamedAttributes& attributes) {
    const bool exposed = attributes.IsAttributeTrue("exposed");
    if (!exposed && !attributes.IsAttributeTrue("persistent"))
        return;
    RequireAttributeObject(attributes, "id");
    // There may be no list of exposed objects. The id has been made required by then, so the
    // element is built in either case.
    if (exposed && m_exposedObjects) {
        if (const char* id = attributes.GetAttribute("id"))
            m_exposedObjects->Expose(id);
    }
}

// The names enter both sets: being required gets the objects built, being exposed offers them to
// scripts and the outer model. Offering a name without requiring it would leave nothing behind it,
// since the build pass skips ids that are not required.
void CSkinModelFactory::RequireAndExpose(const char* list) {
    AddRequiredObjects(list);
    if (m_exposedObjects)
        AddRequiredObjects(list, m_exposedObjects);
}

bool CSkinModelFactory::PreParseModelName(const IConstNamedAttributes& attributes) {
    // ApplyModelOptions sets the same name again in the build pass; setting it here makes it
    // available during this pass.
    if (const char* id = attributes.GetAttribute("id"))
        m_targetModel->SetName(id);
    return true;
}

// For elements that refer to no other object, only the element's own flags matter. Like the other
// handlers of this pass it returns true, so nothing found here stops the pre-parse.
bool CSkinModelFactory::PreParseObject(const IConstNamedAttributes& attributes) {
    PreParseCommon(attributes);
    return true;
}

bool CSkinModelFactory::PreParseParamSource(const IConstNamedAttributes& attributes) {
    // The source is required even if this element itself turns out not to be. At this point it is
    // not yet known whether a later element will ask for it.
    RequireAttributeObject(attributes, "param_id");
    PreParseCommon(attributes);
    return true;
}

bool CSkinModelFactory::PreParseCurveSource(const IConstNamedAttributes& attributes) {
    RequireAttributeObject(attributes, "curve_id");
    PreParseCommon(attributes);
    return true;
}

// The value depends on the curve and on the parameter that gives the x position, so both must be
// built.
bool CSkinModelFactory::PreParseCurveValueParam(const IConstNamedAttributes& attributes) {
    RequireAttributeObject(attributes, "curve_id");
    RequireAttributeObject(attributes, "x_param_id");
    PreParseCommon(attributes);
    return true;
}

bool CSkinModelFactory::PreParseSurfaceValueParam(const IConstNamedAttributes& attributes) {
    RequireAttributeObject(attributes, "surface_id");
    RequireAttributeObject(attributes, "x_param_id");
    RequireAttributeObject(attributes, "y_param_id");
    PreParseCommon(attributes);
    return true;
}

// The members are required but not exposed. exposed="true" on a group offers the id of the group,
// not the ids in its list.
bool CSkinModelFactory::PreParseGroup(const IConstNamedAttributes& attributes) {
    AddRequiredObjects(attributes.GetAttribute("object_ids"));
    PreParseCommon(attributes);
    return true;
}

// Here the listed objects themselves are offered, which is why both sets are filled, unlike in
// PreParseGroup.
bool CSkinModelFactory::PreParseExposedObjects(const IConstNamedAttributes& attributes) {
    RequireAndExpose(attributes.GetAttribute("object_ids"));
    return true;
}

bool CSkinModelFactory::PreParseObjectLists(const IConstNamedAttributes& attributes) {
    // Both attributes are read, so the names count whichever of the two holds them.
    AddRequiredObjects(attributes.GetAttribute("object_ids"));
    AddRequiredObjects(attributes.GetAttribute("param_ids"));
    return true;
}

bool CSkinModelFactory::PreParseStringSelector(const IConstNamedAttributes& attributes) {
    AddRequiredObjects(attributes.GetAttribute("string_ids"));
    AddRequiredObjects(attributes.GetAttribute("param_ids"));
    return true;
}

bool CSkinModelFactory::PreParseLink(const IConstNamedAttributes& attributes) {
    const char* from = nullptr;
    const char* to = nullptr;
    // A link without both ends is reported here and refused in the build pass.
    if (ReadLinkIds(attributes, from, to)) {
        // Expose on the required set means "build this": StartParam and its siblings ask the same
        // set through IsExposed. Each end of a link is a single id and is entered as it stands.
        m_requiredObjects->Expose(from);
        m_requiredObjects->Expose(to);
    }
    return true;
}

// Each end may list several ids, so both go through AddRequiredObjects instead of being entered as
// one name.
bool CSkinModelFactory::PreParseMultiLink(const IConstNamedAttributes& attributes) {
    const char* from = nullptr;
    const char* to = nullptr;
    if (ReadLinkIds(attributes, from, to)) {
        AddRequiredObjects(from);
        AddRequiredObjects(to);
    }
    return true;
}

bool CSkinModelFactory::PreParseConnection(const IConstNamedAttributes& attributes) {
    const char* id1 = nullptr;
    const char* id2 = nullptr;
    // If the ids cannot be read, neither is required, so half a connection does not cause an
    // object to be built.
    if (ReadConnectionIds(attributes, id1, id2)) {
        m_requiredObjects->Expose(id1);
        m_requiredObjects->Expose(id2);
    }
    return true;
}

bool CSkinModelFactory::PreParseFunctionInvokeAction(const IConstNamedAttributes& attributes) {
    // Of the functions, only OpenUrl adds a reference here, and only when its argument is an id.
    if (attributes.HasAttributeValue("function", "OpenUrl")) {
        const char* url = attributes.GetAttribute("arg_url");
        // A quoted text is the address itself, not the id of a string that holds it.
        if (url && !IsQuotedLiteral(url))
            m_requiredObjects->Expose(url);
    }
    return true;
}

bool CSkinModelFactory::PreParseRequiredIds(const IConstNamedAttributes& attributes) {
    // The names are exposed as well as required, because scripts can reach only what is exposed.
    RequireAndExpose(attributes.GetAttribute("requires"));
    return true;
}

} // namespace Tovik::AppEngine
