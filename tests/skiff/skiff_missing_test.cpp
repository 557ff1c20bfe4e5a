// skiff linked without picture 4: the constructor's load fails, and the framework's
// last-resort handler ends the program before any window exists.

#include "sprite_program.h"

namespace {

TEST(SkiffWithoutShip2, EndsThroughTheLastResortHandlerBeforeTheWindow) {
    ASSERT_NE(res::find(3, res::kTypeBitmap), nullptr);
    ASSERT_EQ(res::find(4, res::kTypeBitmap), nullptr);
    win32::reset_for_tests();
    host::ScriptedHost& h = host::ScriptedHost::install({});
    int status;
    {
        progtest::IgnoreLeaks partial_window;
        status = WinMain(win32::instance(), 0, const_cast<char*>(""), SW_SHOWNORMAL);
    }
    EXPECT_NE(status, 0);
    EXPECT_EQ(h.windows_created(), 0);
    ASSERT_EQ(h.message_boxes().size(), 1u);
    EXPECT_EQ(h.message_boxes()[0].caption, "Error");
    EXPECT_EQ(h.message_boxes()[0].text, "GDI failure: bitmap resource 4 could not be loaded");
    win32::reset_for_tests();
    host::release_current();
}

} // namespace
