#pragma once

// Which sanitizer the code is compiled under. GCC says so with its own macros; Clang answers only
// through __has_feature.

#if defined(__SANITIZE_ADDRESS__)
#define TOVIK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVIK_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef TOVIK_ADDRESS_SANITIZER
#define TOVIK_ADDRESS_SANITIZER 0
#endif

#if defined(__SANITIZE_THREAD__)
#define TOVIK_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TOVIK_THREAD_SANITIZER 1
#endif
#endif
#ifndef TOVIK_THREAD_SANITIZER
#define TOVIK_THREAD_SANITIZER 0
#endif
