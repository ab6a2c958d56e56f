#include "appengine/skin/reader/SkinParser.h"

namespace Tovik::AppEngine {

// The preprocessing directives every reader understands come with the directive handlers; until
// then a document's directives reach the loaders' handlers like any other tag.
void CSkinParser::RegisterDirectives() {}

} // namespace Tovik::AppEngine
