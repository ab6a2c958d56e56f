#pragma once

// How many effect objects (effect parameters and effect GUIs) the library has handed out and not
// yet seen destroyed; the unload entry answers from it. Thread-safe.
namespace AAX_LiveObjects {
void Created();
void Destroyed();
int Count();
} // namespace AAX_LiveObjects
