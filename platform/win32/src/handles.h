#pragma once
// Handles: numbers from one counter of the process that never repeats, looked up in per-kind
// tables, so that a stale or made-up handle finds nothing, also one kept from an ended context.

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace win32::detail {

// A number no handle of this process has had.
std::uintptr_t new_handle();

inline std::uintptr_t key(const void* handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}
template <class T> T handle_of(std::uintptr_t value) {
    return reinterpret_cast<T>(value);
}

template <class T> using Table = std::unordered_map<std::uintptr_t, std::unique_ptr<T>>;

// The object a handle names in a table of its kind; null when it names none.
template <class T> T* find_in(const Table<T>& objects, const void* handle) {
    auto it = objects.find(key(handle));
    return it == objects.end() ? nullptr : it->second.get();
}

} // namespace win32::detail
