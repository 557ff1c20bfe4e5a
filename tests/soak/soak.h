#pragma once
// What every soak shares: how long it runs, what the platform holds, and a flatness check for
// readings taken across the run.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "gdi_state.h" // the GDI objects and DCs of win32's platform context

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef SOAK_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

namespace soak {

// Ticks (or frames) to run: --ticks=N on the command line, else STARFALL_SOAK_TICKS, else
// 100,000 (soak_main.cpp).
long ticks();

// The resident set now, in bytes: the second field of /proc/self/statm.
inline long resident_bytes() {
    long size = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// The memory a run is judged by: the resident size, except under AddressSanitizer, whose
// quarantine keeps freed blocks resident until it holds a quarter of a gigabyte, so that the
// resident size climbs for a long time in a run that holds nothing more; there it is the bytes
// the program holds allocated.
#ifdef SOAK_ADDRESS_SANITIZER
inline constexpr const char* kMemory = "allocated";
inline long memory_bytes() {
    return long(__sanitizer_get_current_allocated_bytes());
}
#else
inline constexpr const char* kMemory = "resident";
inline long memory_bytes() {
    return resident_bytes();
}
#endif

// GDI objects and device contexts alive, the stock objects left out.
struct PlatformObjects {
    std::size_t gdi = 0, dcs = 0;
    friend bool operator==(const PlatformObjects&, const PlatformObjects&) = default;
};

inline PlatformObjects platform_objects() {
    const win32::detail::GdiState& c = win32::detail::gdi();
    PlatformObjects n;
    const auto count = [&](const auto& table) {
        for (const auto& [handle, object] : table) {
            n.gdi += object->stock ? 0 : 1;
        }
    };
    count(c.bitmaps);
    count(c.fonts);
    count(c.brushes);
    n.dcs = c.dcs.size();
    return n;
}

inline std::string describe(const PlatformObjects& n) {
    return std::to_string(n.gdi) + " GDI objects, " + std::to_string(n.dcs) + " DCs";
}

// Readings taken at even steps through a run once it has warmed up. The run is flat when the
// largest reading of the last quarter exceeds the largest of the first quarter by no more than a
// margin: what grows for ever shows, the allocator's and caches' ups and downs do not.
class Flatness {
  public:
    // A reading every `every` ticks from `warm_up` on.
    Flatness(long warm_up, long every) : warm_up_(warm_up), every_(std::max(every, 1L)) {}

    bool due(long tick) const { return tick >= warm_up_ && (tick - warm_up_) % every_ == 0; }
    void add(long value) { readings_.push_back(value); }

    // Empty when flat, else what grew; fewer than eight readings are not enough to tell.
    std::string growth(long margin, const char* unit) const {
        if (readings_.size() < 8) {
            return "only " + std::to_string(readings_.size()) + " readings";
        }
        const std::size_t q = readings_.size() / 4;
        const long first = *std::max_element(readings_.begin(), readings_.begin() + q);
        const long last = *std::max_element(readings_.end() - q, readings_.end());
        if (last <= first + margin) {
            return {};
        }
        return "the last quarter's largest reading is " + std::to_string(last) + " " + unit +
               ", the first's " + std::to_string(first) + " " + unit + " (margin " +
               std::to_string(margin) + ")";
    }
    long first() const { return readings_.empty() ? 0 : readings_.front(); }
    long last() const { return readings_.empty() ? 0 : readings_.back(); }

  private:
    long warm_up_, every_;
    std::vector<long> readings_;
};

// The memory and the platform's objects, read together through a run.
struct Readings {
    Readings(long ticks)
        : memory(ticks / 10, std::max(ticks / 400, 1L)), objects(ticks / 10, ticks / 400) {}

    void take(long tick) {
        if (memory.due(tick)) {
            memory.add(memory_bytes());
            const PlatformObjects n = platform_objects();
            objects.add(long(n.gdi + n.dcs));
        }
    }

    // Empty when neither the memory (within 2 MiB) nor the objects grew.
    std::string growth() const {
        std::string why;
        if (std::string r = memory.growth(2 << 20, (std::string("bytes ") + kMemory).c_str());
            !r.empty()) {
            why += r + "; ";
        }
        if (std::string o = objects.growth(0, "GDI objects and DCs"); !o.empty()) {
            why += o;
        }
        return why;
    }

    // What the memory was after the warm-up and at the end, for the log.
    std::string memory_span() const {
        char text[96];
        std::snprintf(text, sizeof text, "%.1f MiB, then %.1f MiB %s", memory.first() / 1048576.0,
                      memory.last() / 1048576.0, kMemory);
        return text;
    }

    Flatness memory, objects;
};

} // namespace soak
