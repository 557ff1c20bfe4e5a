#pragma once
// Basic types of the framework, as its users spell them.

#include <cstdint>

#include <win32.h>

typedef unsigned int uint;
typedef std::uint8_t uint8;
typedef std::uint16_t uint16;
typedef std::uint32_t uint32;
typedef std::int8_t int8;
typedef std::int16_t int16;
typedef std::int32_t int32;

// Whether an object owns the handle it wraps.
enum TAutoDelete { NoAutoDelete, AutoDelete };
