#pragma once
// The program's linked resource table. tools/rc compiles a resource description into a source
// file whose static initialiser registers its table here; KERNEL's FindResourceA, LoadResource
// and LockResource sit on this lookup. It is the executable image's data, not the platform
// context's: it is there before main, before any context, and a program never changes it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace res {

constexpr std::uint16_t kTypeBitmap = 2; // RT_BITMAP

struct Entry {
    const char* name;   // null for a numeric identifier
    std::uint16_t id;   // the identifier when name is null
    std::uint16_t type; // kTypeBitmap
    const std::uint8_t* data;
    std::size_t size;
};

// Adds a table; called by the generated source before main. Later tables are searched first.
void register_table(std::span<const Entry> entries);
// Removes every table: the tests' one way to link other tables in the image's place, with
// register_table.
void clear();

// Name lookups ignore case, as the platform's do. Null when there is no such resource.
const Entry* find(std::string_view name, std::uint16_t type);
const Entry* find(std::uint16_t id, std::uint16_t type);

} // namespace res
