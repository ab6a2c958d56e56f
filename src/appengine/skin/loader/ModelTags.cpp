/*
 * Holds the constant table of texts that the loader reads by index instead of spelling out names.
 * The element names come first, in the order of the EModelElement enumerators, then the attribute
 * names and values, then the language version in the last slot. The loader takes its root element
 * name and a version variable from here.
 */
#include "appengine/skin/loader/ModelTags.h"

namespace Tovik::AppEngine {

// Position is the contract: an entry inserted, removed or moved shifts the meaning of later
// indexes, so the header's counts and enum must change with it. Too many texts fail to compile,
// but too few leave null pointers at the end, starting with the version slot. A repeated text
// still takes its own slot, as "duration_ms" does at 49 and 97.
const char* const kModelTags[kModelTagCount] = {
    // Elements.
    "MODEL", "PARAM", "PARAM_ANIMATOR", "CURVE", "SURFACE", "STRING", "PROPERTY", "GROUP",
    "FORMULA_CURVE", "CURVE_FROM_PARAM_OVER_TIME", "FORMULA_PARAM", "FORMULA_SURFACE",
    "SURFACE_FROM_CURVE_OVER_TIME", "PERSISTENT_OBJECTS", "EXPOSED_OBJECTS", "REQUIRED_OBJECTS",
    "FUNCTION_INVOKE_ACTION", "ACTION", "ACTION_TRIGGER", "TIMER", "PARAM_LINK", "PARAM_MULTI_LINK",
    "PARAM_CONNECTION", "PARAM_TO_STRING_LINK", "PARAM_ANIMATED_LINK", "CURVE_LINK",
    "CURVE_MULTI_LINK", "STRING_LINK", "STRING_MULTI_LINK", "SURFACE_LINK", "PROPERTY_LINK",
    "COLLECTION", "FOREACH", "SCRIPT", "SCRIPT_OBJECT_CLASS", "WORKER_MODEL", "PERSISTENT_PARAMS",
    "CURVE_VALUE_PARAM", "SURFACE_VALUE_PARAM",
    // Attribute names and values.
    "true", "always", "false", "never", "modify", "diff", "id", "response_curve", "reverse",
    "refresh_time_ms", "duration_ms", "param_id", "x_param_id", "y_param_id", "curve_id",
    "surface_id", "action_id", "event_id", "event_ids", "name", "comment", "from", "to", "enabled",
    "alive", "id1", "id2", "param_ids", "object_ids", "object_aliases", "mux_function", "type",
    "min", "max", "default", "unit", "persistent", "exposed", "enum_values", "paused",
    "value_suffix", "drop_trailing_zeros", "add_space_after_value", "normalized",
    "trigger_condition", "mode", "capture_enabled", "constraint", "trigger_min", "trigger_max",
    "separator", "formula", "variable", "x_variable", "y_variable", "value_format", "content",
    "count", "duration_ms", "significant_digits", "collection_id", "item_name", "condition_formula",
    "async", "case_sensitive", "src", "requires", "preprocess", "locked", "lock_context",
    "persistence_context", "script",
    // The language version.
    "2.7.4"};

} // namespace Tovik::AppEngine
