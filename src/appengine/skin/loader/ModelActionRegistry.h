#pragma once

#include <cstddef>

namespace Tovik::AppEngine {

class ICustomActionFactory;

// The built-in model action types that every skin model loader offers. The floor that builds
// those actions sits above the loader, so it fills this table when the library loads and each
// loader makes its own factories from it at construction (owned by the loader).
//
// Registration happens during library load only (static initialisation, one thread); reading
// happens afterwards from any thread, without a lock. Entries keep their registration order.

using ModelActionFactoryMaker = ICustomActionFactory* (*)();

// Adds a type name (kept as given: a text that lives as long as the library, such as a literal)
// and the function that makes its factory. A null or empty name, a null maker, a name already
// registered or a full table (sixteen entries) is refused (false).
bool RegisterModelActionFactory(const char* name, ModelActionFactoryMaker maker);

std::size_t GetModelActionFactoryCount();
// The name and maker of entry index (in registration order); null for an index out of range.
const char* GetModelActionFactoryName(std::size_t index);
ModelActionFactoryMaker GetModelActionFactoryMaker(std::size_t index);

} // namespace Tovik::AppEngine
