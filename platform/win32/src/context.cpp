// The platform's runs and their contexts: beginning and ending them, the current one, the
// process's handle counter and the layers' slots.

#include "context.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "host/headless.h"

namespace win32::detail {
namespace {

// The context of the run that began last and has not ended; null outside every run.
Context* g_current = nullptr;
// One counter for every context of the process, so that a handle never names two objects.
std::uintptr_t g_next_handle = 0x10000;

[[noreturn, gnu::cold]] void outside_every_run() {
    std::fputs("win32: a call outside every platform run (no win32::Platform began one)\n", stderr);
    std::abort();
}

// Internal, so that the accessors below take it inline: each is a load and a test.
Context& running() {
    if (!g_current) [[unlikely]]
        outside_every_run();
    return *g_current;
}

} // namespace

std::uintptr_t new_handle() {
    return g_next_handle++;
}

Context::~Context() {
    while (!slots.empty()) {
        std::unique_ptr<SlotBase> slot = std::move(slots.back().second);
        slots.pop_back();
        slot.reset();
    }
    for (auto& [h, w] : user.windows)
        if (w->host_id != 0)
            host.destroy_window(w->host_id);
}

Context& current() {
    return running();
}
UserState& user() {
    return running().user;
}
GdiState& gdi() {
    return running().gdi;
}
KernelState& kernel() {
    return running().kernel;
}

SlotBase* find_slot(const void* key) {
    for (auto& [k, slot] : current().slots)
        if (k == key)
            return slot.get();
    return nullptr;
}

SlotBase& keep_slot(const void* key, std::unique_ptr<SlotBase> slot) {
    return *current().slots.emplace_back(key, std::move(slot)).second;
}

} // namespace win32::detail

namespace win32 {

Platform::Platform(std::unique_ptr<host::Host> host)
    : host_(host ? std::move(host) : host::make_headless()),
      context_(std::make_unique<detail::Context>(*host_)),
      outer_(std::exchange(detail::g_current, context_.get())) {}

Platform::~Platform() {
    // The context ends while it is still the current one: what the layers above do as their
    // state ends works in it.
    context_.reset();
    detail::g_current = outer_;
}

host::Host& host() {
    return detail::current().host;
}

HINSTANCE instance() {
    // A fixed value, as a module's load address is.
    return reinterpret_cast<HINSTANCE>(std::uintptr_t(0x400000));
}

host::WindowId host_window(HWND window) {
    auto* w = detail::find_window(window);
    return w ? w->host_id : 0;
}

HWND window_from_host(host::WindowId id) {
    if (id == 0)
        return nullptr;
    for (auto& [h, w] : detail::user().windows)
        if (w->host_id == id && !w->destroying)
            return w->handle;
    return nullptr;
}

void on_activation(std::function<void(HWND, bool)> hook) {
    detail::user().activation_hook = std::move(hook);
}

void fix_random_seed(std::optional<unsigned> seed) {
    detail::kernel().fixed_seed = seed;
}

} // namespace win32
