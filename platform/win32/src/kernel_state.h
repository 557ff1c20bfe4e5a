#pragma once
// KERNEL's part of the platform context: the handles given to the program's resources, the files
// it has open, and the generator of the C runtime the program gets from us (runtime.cpp).

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>

#include "handles.h"
#include "win32.h"

namespace res {
struct Entry;
}

namespace win32::detail {

struct OpenFile {
    int fd = -1;
};

struct KernelState {
    KernelState() = default;
    ~KernelState(); // closes the files still open
    KernelState(const KernelState&) = delete;
    KernelState& operator=(const KernelState&) = delete;

    std::unordered_map<std::uintptr_t, const res::Entry*> resource_infos; // HRSRC
    std::unordered_map<std::uintptr_t, const res::Entry*> resource_data;  // HGLOBAL
    std::map<const res::Entry*, std::uintptr_t> info_of_entry, data_of_entry;

    std::map<int, OpenFile> files;
    int next_file = 1;

    std::uint64_t random_state = 1;
    std::optional<unsigned> fixed_seed; // srand takes this whatever it is given
};

// KERNEL's state in the current context.
KernelState& kernel();

// The program's resource of a numbered type, named by MAKEINTRESOURCE, "#123" or a text.
const res::Entry* find_resource(LPCSTR name, std::uint16_t type);

} // namespace win32::detail
