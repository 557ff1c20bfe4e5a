// The whole program on the virtual-clock host: set-up, keys, set-up failures, activation, the
// hidden pointer and a golden frame. Each run is a forked child calling WinMain.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "harness.h"

namespace {

using namespace glimmer_test;

// Runs WinMain from start to exit on a virtual clock and checks what the run left: exit status,
// output, message boxes, DirectDraw calls, flip times, cursor calls and the last frame. A
// Scenario's script schedules keys, mouse and focus events or injects faults before WinMain
// starts, and run_program turns the outcome into named texts for the tests to compare. WinMain
// returns when the program ends, so a script whose set-up succeeds has to schedule a key that ends
// it.
struct Scenario {
    host::VirtualClockConfig config;
    // Called in the child before WinMain, when the platform and the DirectDraw session are already
    // open, so it may use session(). When empty, nothing is scheduled.
    std::function<void(support::TestHost&)> script;
    bool dump = false; // GLIMMER_TEST_DUMP=path.ppm writes the last frame shown
};

// The body runs in the forked child, so glimmer's globals are fresh in each run and the test sees
// only the texts stored in o. A text that was not stored reads as empty, which is how the tests
// recognise a run without message boxes.
Obs run_program(const Scenario& r) {
    return isolated([&](Obs& o) {
        auto& h = fresh_platform(r.config);
        StdoutCapture out;
        if (r.script) {
            r.script(h);
        }
        const int status =
            WinMain(win32::instance(), nullptr, const_cast<LPSTR>(""), SW_SHOWNORMAL);
        o["status"] = std::to_string(status);
        o["stdout"] = out.text();
        for (const auto& b : h.message_boxes()) {
            o["boxes"] += b.caption + "|" + b.text + "\n";
        }
        o["calls"] = calls_since(0);
        o["flips"] = std::to_string(session().flip_count());
        for (std::uint64_t t : session().flip_times()) {
            o["flip_times"] += std::to_string(t) + " ";
        }
        o["left"] = std::to_string(session().live_objects());
        o["windows"] = std::to_string(h.windows().size());
        o["windows_created"] = std::to_string(h.windows_created());
        for (bool v : h.cursor_calls()) {
            o["cursor_calls"] += v ? "shown " : "hidden ";
        }
        o["cursor_visible"] = h.cursor_visible() ? "yes" : "no";
        const raster::Surface& frame = h.last_exclusive_frame();
        char sum[32];
        // A fixed 16 hex digits, so that leading zeros stay in the compared text.
        std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(checksum(frame)));
        o["frame"] = sum;
        o["frame_size"] = std::to_string(frame.width()) + "x" + std::to_string(frame.height());
        o["now"] = std::to_string(h.now_ms());
        for (const auto& line : h.debug_lines()) {
            o["debug"] += line;
        }
        // Where sprite 0 was drawn in each frame: the first keyed blit after each background.
        bool next_is_sprite0 = false;
        for (const auto& b : session().blt_calls()) {
            // A background blit opens a frame. The flag stays set over failed keyed blits, so a
            // busy attempt is skipped and the position kept is that of the blit that succeeded. A
            // frame abandoned at its background adds nothing.
            if (b.flags == DDBLTFAST_NOCOLORKEY) {
                next_is_sprite0 = true;
            } else if (next_is_sprite0 && b.result == DD_OK) {
                o["sprite0"] += std::to_string(b.x) + "," + std::to_string(b.y) + " ";
                next_is_sprite0 = false;
            }
        }
        if (r.dump && std::getenv("GLIMMER_TEST_DUMP") && !frame.empty()) {
            // For a person to look at the golden frame: a plain PPM.
            FILE* f = std::fopen(std::getenv("GLIMMER_TEST_DUMP"), "wb");
            if (f) {
                // The header is followed by three bytes per pixel, 640 * 480 * 3 = 921,600 for a
                // full screen, so each 16-bit pixel is first converted to separate colour
                // channels.
                std::fprintf(f, "P6 %d %d 255\n", frame.width(), frame.height());
                for (int y = 0; y < frame.height(); ++y) {
                    for (int x = 0; x < frame.width(); ++x) {
                        std::uint32_t p = 0;
                        raster::get_pixel(frame, x, y, p);
                        const raster::Rgb c = raster::rgb_from_pixel(frame, p);
                        std::fputc(c.r, f);
                        std::fputc(c.g, f);
                        std::fputc(c.b, f);
                    }
                }
                std::fclose(f);
            }
        }
    });
}

// Stops at the end or at the first thing that is not a number, so the trailing space in flip_times
// does no harm and an empty text gives an empty vector.
std::vector<std::uint64_t> numbers(const std::string& s) {
    std::vector<std::uint64_t> v;
    std::istringstream in(s);
    std::uint64_t n;
    while (in >> n) {
        v.push_back(n);
    }
    return v;
}

Scenario escape_at(std::uint64_t t) {
    Scenario r;
    // t is captured by value because the script runs after this function has returned.
    r.script = [t](support::TestHost& h) { h.at(t, host::script::key_down(VK_ESCAPE)); };
    return r;
}

TEST(Program, SetsUpInOrderAndRuns) {
    Obs o = run_program(escape_at(500));
    EXPECT_EQ(o["status"], "0");
    const std::string calls = o["calls"];
    // Create, exclusive level, mode, primary, back buffer, palette (attached, refused in 16 bits),
    // then the atlas surface (restored, drawn through a DC) and its key (DC, lock, DC, key).
    EXPECT_EQ(
        calls.substr(0, calls.find(" BltFast")),
        "DirectDrawCreate SetCooperativeLevel SetDisplayMode CreateSurface GetAttachedSurface "
        "CreatePalette SetPalette CreateSurface Restore GetDC GetDC Lock GetDC SetColorKey");
    EXPECT_EQ(o["boxes"], "");
    EXPECT_EQ(o["frame_size"], "640x480");
    // 500 ms at 60 Hz is about 30 frames; the bound leaves some slack.
    EXPECT_GT(std::stoi(o["flips"]), 25);
    EXPECT_EQ(o["left"], "0");
    EXPECT_EQ(o["windows"], "0");
}

struct KeyCase {
    const char* name;
    int vk;
    bool ends;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class Keys : public testing::TestWithParam<KeyCase> {};

// The key under test goes down at 200 ms, and the mouse events after it must not end the run
// either. F12 at 1000 ms ends the cases whose key is ignored.
TEST_P(Keys, OnlyEscapeAndF12End) {
    const KeyCase c = GetParam();
    Scenario r;
    r.script = [c](support::TestHost& h) {
        h.at(200, host::script::key_down(c.vk));
        h.at(201, host::script::key_up(c.vk));
        h.at(205, host::script::mouse_move(50, 50));
        h.at(210, host::script::button_down(host::Button::Left, 50, 50, host::held::kLeft));
        h.at(215, host::script::button_up(host::Button::Left, 50, 50));
        h.at(1000, host::script::key_down(VK_F12));
    };
    Obs o = run_program(r);
    EXPECT_EQ(o["status"], "0");
    EXPECT_EQ(o["boxes"], "");
    const auto times = numbers(o["flip_times"]);
    ASSERT_FALSE(times.empty());
    if (c.ends) {
        // A 60 Hz interval is just under 17 ms, so a key at 200 ms leaves time for one more flip
        // at most.
        EXPECT_LE(times.back(), 217u);
    } else {
        EXPECT_GE(times.back(), 980u); // still drawing until F12
    }
    EXPECT_EQ(o["left"], "0");
}

INSTANTIATE_TEST_SUITE_P(
    Program, Keys,
    testing::Values(KeyCase{"Escape", VK_ESCAPE, true}, KeyCase{"F12", VK_F12, true},
                    KeyCase{"Space", VK_SPACE, false}, KeyCase{"Enter", VK_RETURN, false},
                    KeyCase{"F11", VK_F11, false}, KeyCase{"LetterQ", 'Q', false}),
    [](const testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

struct FailCase {
    const char* name;
    dt::Method method;
    // How many calls of method succeed before the one that fails.
    int skip;
};

void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}

class SetupFailure : public testing::TestWithParam<FailCase> {};

// A failed step must show the box, release what was already made and return 0. The box text is
// compared whole, so a second box would fail the test too.
TEST_P(SetupFailure, ShowsOneBoxAndEndsWithZero) {
    const FailCase c = GetParam();
    Scenario r;
    r.script = [c](support::TestHost& h) {
        session().fail_next(c.method, DDERR_GENERIC, 1, c.skip);
        h.at(500, host::script::key_down(VK_ESCAPE)); // never reached
    };
    Obs o = run_program(r);
    EXPECT_EQ(o["status"], "0");
    EXPECT_EQ(o["boxes"], "Starfall Crew|DirectDraw Init FAILED\n");
    EXPECT_EQ(o["flips"], "0");
    EXPECT_EQ(o["left"], "0") << "objects made before the failure are released";
    EXPECT_EQ(o["windows"], "0");
    EXPECT_EQ(o["windows_created"], "1");
    EXPECT_EQ(o["now"], "0"); // nothing ran after the failure
}

// CreateSurface is used twice in set-up: with skip 0 the primary surface fails, with skip 1 the
// primary succeeds and the atlas fails. The palette is not among these cases because set-up
// carries on without it.
INSTANTIATE_TEST_SUITE_P(
    Program, SetupFailure,
    testing::Values(FailCase{"Step4DirectDrawCreate", dt::Method::DirectDrawCreate, 0},
                    FailCase{"Step5CooperativeLevel", dt::Method::SetCooperativeLevel, 0},
                    FailCase{"Step6DisplayMode", dt::Method::SetDisplayMode, 0},
                    FailCase{"Step7Primary", dt::Method::CreateSurface, 0},
                    FailCase{"Step8BackBuffer", dt::Method::GetAttachedSurface, 0},
                    FailCase{"Step10Atlas", dt::Method::CreateSurface, 1}),
    [](const testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

// Set-up stops before DirectDrawCreate, so no call is recorded, and unlike a DirectDraw failure
// this one shows no box.
TEST(Program, NoWindowEndsQuietly) {
    Scenario r;
    r.script = [](support::TestHost& h) { h.set_create_window_fails(true); };
    Obs o = run_program(r);
    EXPECT_EQ(o["status"], "0");
    EXPECT_EQ(o["boxes"], "");
    EXPECT_EQ(o["calls"], "");
}

class IgnoredFailure : public testing::TestWithParam<FailCase> {};

// Set-up tolerates these failures; the palette is refused in 16 bits even in a normal run. More
// than 25 flips show that the loop kept drawing until Escape at 500 ms.
TEST_P(IgnoredFailure, GivesNoBoxAndTheProgramRuns) {
    const FailCase c = GetParam();
    Scenario r;
    r.script = [c](support::TestHost& h) {
        session().fail_next(c.method, DDERR_GENERIC, 1, c.skip);
        h.at(500, host::script::key_down(VK_ESCAPE));
    };
    Obs o = run_program(r);
    EXPECT_EQ(o["status"], "0");
    EXPECT_EQ(o["boxes"], "");
    EXPECT_GT(std::stoi(o["flips"]), 25);
    EXPECT_EQ(o["left"], "0");
}

INSTANTIATE_TEST_SUITE_P(Program, IgnoredFailure,
                         testing::Values(FailCase{"Palette", dt::Method::CreatePalette, 0},
                                         FailCase{"ColourKey", dt::Method::SetColorKey, 0},
                                         FailCase{"ColourKeyLock", dt::Method::Lock, 0}),
                         [](const testing::TestParamInfo<FailCase>& i) {
                             return std::string(i.param.name);
                         });

TEST(Program, DeactivationStopsDrawingAndReactivationRestoresAndResumes) {
    Scenario r;
    r.script = [](support::TestHost& h) {
        h.at(500, host::script::focus_lost());
        h.at(1500, host::script::focus_gained());
        h.at(2000, host::script::key_down(VK_ESCAPE));
    };
    Obs o = run_program(r);
    EXPECT_EQ(o["status"], "0");
    const auto times = numbers(o["flip_times"]);
    std::size_t before = 0, during = 0, after = 0;
    // The conditional selects a counter and the ++ raises it: a flip at 700 ms counts in during.
    for (auto t : times) {
        (t < 500 ? before : t < 1500 ? during : after)++;
    }
    EXPECT_GT(before, 25u);
    EXPECT_EQ(during, 0u);
    EXPECT_GT(after, 25u) << o["flip_times"];
    // The first frame after reactivation met the lost surfaces and restored them.
    const std::string calls = o["calls"];
    // The last BltFast in the pattern belongs to the next frame, so drawing went on once the atlas
    // was reloaded.
    EXPECT_NE(calls.find("BltFast Restore Restore Restore GetDC BltFast"), std::string::npos);
    // Sprite 0 carried on from where it stopped: every step is one move of 5 (or a bounce).
    const std::string s0 = o["sprite0"];
    std::istringstream in(s0);
    std::string p;
    int last = -1;
    while (in >> p) {
        const int x = std::stoi(p.substr(0, p.find(',')));
        if (last >= 0) {
            // Equal values come from a bounce, such as 573 drawn twice. A restart would show:
            // after about 30 frames x is near 433, and a jump back to 288 is neither 0 nor 5.
            EXPECT_TRUE(std::abs(x - last) == 5 || x == last) << last << " -> " << x;
        }
        last = x;
    }
    EXPECT_EQ(o["left"], "0");
}

TEST(Program, ThePointerIsHiddenOverTheWindow) {
    Scenario r;
    r.script = [](support::TestHost& h) {
        for (int i = 0; i < 10; ++i) {
            h.at(100 + 50 * i, host::script::mouse_move(10 * i, 20 * i));
        }
        h.at(400, host::script::button_down(host::Button::Right, 30, 30, host::held::kRight));
        h.at(1000, host::script::key_down(VK_ESCAPE));
    };
    Obs o = run_program(r);
    EXPECT_EQ(o["status"], "0");
    const std::string calls = o["cursor_calls"];
    // Checked first, because without a hidden call the search below would start at npos and pass
    // without proving anything.
    ASSERT_NE(calls.find("hidden"), std::string::npos) << calls;
    // Once hidden it is never shown again while the program runs.
    EXPECT_EQ(calls.find("shown", calls.find("hidden")), std::string::npos) << calls;
}

TEST(Program, BounceNoticesGoToStandardOutput) {
    Obs o = run_program(escape_at(3000));
    const std::string out = o["stdout"];
    // 3 s at 60 Hz is about 180 frames: sprite 0 has bounced on both axes, sprite 1 on y.
    EXPECT_NE(out.find("Reverse X"), std::string::npos);
    EXPECT_NE(out.find("Reverse Y"), std::string::npos);
    EXPECT_EQ(out.find('\n'), std::string::npos); // notices run together on one line
    std::string rest = out;
    while (!rest.empty()) {
        // rfind at position 0 tests for a prefix. A notice has 9 characters, so the text shrinks
        // by whole notices, and other output or a notice cut short stops the test here.
        ASSERT_TRUE(rest.rfind("Reverse X", 0) == 0 || rest.rfind("Reverse Y", 0) == 0) << rest;
        rest.erase(0, 9);
    }
}

// A change that alters the pixels of a frame shows up here, to be looked at, not re-recorded
// blindly (GLIMMER_TEST_DUMP=path.ppm writes the frame for a person to see).
TEST(Program, GoldenFrame) {
    Scenario r = escape_at(2000);
    r.dump = true;
    Obs o = run_program(r);
    // 2000 ms at 60 Hz. Count and size come before the checksum, so that a different number of
    // frames can be told from a frame drawn differently.
    EXPECT_EQ(o["flips"], "120");
    EXPECT_EQ(o["frame_size"], "640x480");
    EXPECT_EQ(o["frame"], "21f9c07a9b5fd998");
}

} // namespace
