// KERNEL: the tick count, the program's module and resources, plain file reads, debug output.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "kernel_state.h"
#include "res/res.h"
#include "win32/platform.h"

using namespace win32::detail;

namespace {

// A resource type or name: a number (MAKEINTRESOURCE or "#123") or a text.
struct ResId {
    bool numeric = false;
    std::uint16_t id = 0;
    std::string_view name;
};

// The tests must run in this order: a numbered id is a small value in pointer form, not an
// address, so s[0] may be read only once IS_INTRESOURCE has ruled that out. A null counts as
// number 0. The name is a view of the caller's text and is valid only as long as that text.
ResId res_id(LPCSTR s) {
    ResId r;
    if (IS_INTRESOURCE(s)) {
        r.numeric = true;
        r.id = std::uint16_t(reinterpret_cast<std::uintptr_t>(s));
    } else if (s[0] == '#') {
        r.numeric = true;
        // strtoul stops at the first character that is not a digit, so "#123" gives 123 and a bare
        // "#" gives 0. The cast keeps the low 16 bits: "#65537" gives 1.
        r.id = std::uint16_t(std::strtoul(s + 1, nullptr, 10));
    } else {
        r.name = s;
    }
    return r;
}

const res::Entry* entry_of(const std::unordered_map<std::uintptr_t, const res::Entry*>& m,
                           const void* h) {
    auto it = m.find(key(h));
    return it == m.end() ? nullptr : it->second;
}

// One handle per entry and kind, so that asking twice gives the same handle.
std::uintptr_t handle_of_entry(std::map<const res::Entry*, std::uintptr_t>& by_entry,
                               std::unordered_map<std::uintptr_t, const res::Entry*>& by_handle,
                               const res::Entry* e) {
    // try_emplace puts in a placeholder 0 only for an entry not seen before, so one lookup serves
    // both cases. Both maps are filled together; a handle missing from by_handle would not be
    // recognised later.
    auto [it, fresh] = by_entry.try_emplace(e, 0);
    if (fresh) {
        it->second = new_handle();
        by_handle[it->second] = e;
    }
    return it->second;
}

bool own_module(HMODULE m) {
    return !m || m == win32::instance();
}

} // namespace

namespace win32::detail {

const res::Entry* find_resource(LPCSTR name, std::uint16_t type) {
    const ResId n = res_id(name);
    return n.numeric ? res::find(n.id, type) : res::find(n.name, type);
}

} // namespace win32::detail

DWORD WINAPI GetTickCount() {
    // The cast keeps the low 32 bits, so the count wraps to 0 after 2^32 ms, about 49.7 days.
    // Unsigned differences stay right across one wrap.
    return DWORD(win32::host().now_ms());
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
    // The program is the only module.
    return name ? nullptr : win32::instance();
}

HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    if (!own_module(module) || !name || !type)
        return nullptr;
    const ResId t = res_id(type);
    if (!t.numeric)
        return nullptr; // every resource type the programs use is a numbered one
    const res::Entry* e = find_resource(name, t.id);
    if (!e)
        return nullptr;
    auto& k = kernel();
    // HRSRC and HGLOBAL have their own pairs of maps, so an HRSRC passed straight to LockResource
    // finds nothing: LoadResource has to come between.
    return handle_of<HRSRC>(handle_of_entry(k.info_of_entry, k.resource_infos, e));
}

HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC info) {
    auto& k = kernel();
    const res::Entry* e = entry_of(k.resource_infos, info);
    if (!own_module(module) || !e)
        return nullptr;
    return handle_of<HGLOBAL>(handle_of_entry(k.data_of_entry, k.resource_data, e));
}

LPVOID WINAPI LockResource(HGLOBAL data) {
    const res::Entry* e = entry_of(kernel().resource_data, data);
    // Resource bytes are read-only, as in a loaded image.
    return e ? const_cast<std::uint8_t*>(e->data) : nullptr;
}

DWORD WINAPI SizeofResource(HMODULE module, HRSRC info) {
    const res::Entry* e = entry_of(kernel().resource_infos, info);
    return own_module(module) && e ? DWORD(e->size) : 0;
}

HFILE WINAPI _lopen(LPCSTR path, int mode) {
    // Read-only: the programs never write files.
    if (!path || (mode & 3) != OF_READ)
        return HFILE_ERROR;
    // The path is rewritten in a copy because the caller's text is const. "data\a.bin" becomes
    // "data/a.bin"; letter case stays as given.
    std::string p(path);
    for (char& ch : p)
        if (ch == '\\')
            ch = '/';
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return HFILE_ERROR;
    struct stat st {};
    // O_RDONLY also opens directories, so anything but a regular file is turned away here.
    // Checking the descriptor rather than the path makes sure the answer is about the file that
    // was opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return HFILE_ERROR;
    }
    auto& k = kernel();
    const int h = k.next_file++;
    k.files[h] = OpenFile{fd};
    return h;
}

UINT WINAPI _lread(HFILE file, LPVOID buffer, UINT bytes) {
    auto& files = kernel().files;
    auto it = files.find(file);
    if (it == files.end() || (!buffer && bytes > 0))
        return UINT(HFILE_ERROR);
    auto* out = static_cast<std::uint8_t*>(buffer);
    UINT done = 0;
    // One read may bring less than was asked for, so the loop goes on until the buffer is full or
    // the file ends. With 30 bytes left and 100 requested, the first pass can bring 30, the next
    // read gives 0, and 30 is returned.
    while (done < bytes) {
        const ssize_t n = ::read(it->second.fd, out + done, bytes - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return UINT(HFILE_ERROR);
        }
        if (n == 0)
            break;
        done += UINT(n);
    }
    return done;
}

HFILE WINAPI _lclose(HFILE file) {
    auto& files = kernel().files;
    auto it = files.find(file);
    if (it == files.end())
        return HFILE_ERROR;
    ::close(it->second.fd);
    // Erasing the entry makes a second _lclose return HFILE_ERROR and keeps ~KernelState from
    // closing the same descriptor again.
    files.erase(it);
    return 0;
}

void WINAPI OutputDebugStringA(LPCSTR text) {
    if (text)
        win32::host().debug_output(text);
}
