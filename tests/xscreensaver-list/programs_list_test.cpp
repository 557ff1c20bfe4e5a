// The programs list of ~/.xscreensaver edited as text: the layouts the settings dialog and people
// write, what is added where, what is removed, and that nothing else in the file changes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "programs_list.h"

namespace {

using saverlist::Program;

// The order matters: an add writes its lines in this order. The path's last part, not the display
// name, is what an existing entry is matched on.
const std::vector<Program> kOurs = {
    {"Glimmer", "/usr/games/glimmer"}, {"Skiff", "/usr/games/skiff"}, {"Reel", "/usr/games/reel"}};
// Kept in the order of `kOurs`, since comparing two vectors compares them position by position.
const std::vector<std::string> kNames = {"Glimmer", "Skiff", "Reel"};

// The three lines an add writes, each continued on the next; `ends`: the last ends the list.
std::string our_lines(bool ends = false) {
    // In the file, `\\n\\\n` is a backslash and an n, which separate entries, then a backslash
    // before a real line feed, which continues the value. With `ends` false the last line is
    // continued too, so the caller has to supply the empty line that closes the list.
    return "\t\t\t\t\"Glimmer\" /usr/games/glimmer --root \\n\\\n"
           "\t\t\t\t\"Skiff\" /usr/games/skiff --root \\n\\\n"
           "\t\t\t\t\"Reel\" /usr/games/reel --root \\n" +
           std::string(ends ? "\n" : "\\\n");
}

// As xscreensaver-settings writes it: tabs, every entry continued, an empty line to end the list.
const std::string kDialog = "timeout:\t0:10:00\n"
                            "programs:\t\t\t\t\t\t\t\t      \\\n"
                            "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                            "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
                            "\n"
                            "\n"
                            "pointerHysteresis:  10\n";
// Our lines go before the first of the two empty lines, because that one ends the continued value;
// the second is plain spacing and stays. The removal test uses this text as its input and expects
// `kDialog` back, so the two must differ by `our_lines()` alone.
const std::string kDialogAdded = "timeout:\t0:10:00\n"
                                 "programs:\t\t\t\t\t\t\t\t      \\\n"
                                 "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                                 "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n" +
                                 our_lines() +
                                 "\n"
                                 "\n"
                                 "pointerHysteresis:  10\n";

struct Case {
    const char* what;
    std::string before, after;
};

TEST(ProgramsList, AddsAtTheListsEndWhateverItsLayout) {
    // How the old last entry is joined to ours depends on its ending. `maze --root` on one line
    // gains both the separator and the continuation, while `"B" b --root \n` already has the
    // separator and gains only the backslash. Where `lock: False` follows directly,
    // `our_lines(true)` ends the list without an empty line, so that setting is not drawn into the
    // value.
    const Case cases[] = {
        {"no file", "", "programs:\t\\\n" + our_lines() + "\n"},
        {"settings without a list", "timeout:\t0:10:00\nlock:\t\tFalse\n",
         "timeout:\t0:10:00\nlock:\t\tFalse\nprograms:\t\\\n" + our_lines() + "\n"},
        {"a last line without its line feed", "lock: False",
         "lock: False\nprograms:\t\\\n" + our_lines() + "\n"},
        {"the dialog's layout", kDialog, kDialogAdded},
        {"ended on an entry of its own, as the README shows it",
         "programs: \\\n  \"A\" a --root \\n\\\n  \"B\" b --root \\n\nlock: False\n",
         "programs: \\\n  \"A\" a --root \\n\\\n  \"B\" b --root \\n\\\n" + our_lines(true) +
             "lock: False\n"},
        {"one line", "programs: maze --root\nlock: False\n",
         "programs: maze --root \\n\\\n" + our_lines(true) + "lock: False\n"},
        {"an empty list", "programs:\nlock: False\n",
         "programs:\t\\\n" + our_lines(true) + "lock: False\n"},
        {"continued to the end of the file", "programs: \\\n  maze --root \\n\\",
         "programs: \\\n  maze --root \\n\\\n" + our_lines() + "\n"},
        {"only a comment that names a list", "# programs: maze --root\n",
         "# programs: maze --root\nprograms:\t\\\n" + our_lines() + "\n"},
        {"programs: inside another resource's value", "textLiteral: a \\\nprograms: b\n",
         "textLiteral: a \\\nprograms: b\nprograms:\t\\\n" + our_lines() + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const saverlist::Edit e = saverlist::add_programs(c.before, kOurs);
        // A failed ASSERT leaves the whole test, so the remaining cases do not run; a failed
        // EXPECT lets them go on.
        ASSERT_EQ(e.error, "");
        EXPECT_EQ(e.text, c.after);
        EXPECT_EQ(e.changed, kNames);
        // Once there, a second add changes nothing.
        const saverlist::Edit again = saverlist::add_programs(e.text, kOurs);
        EXPECT_EQ(again.text, e.text);
        EXPECT_TRUE(again.changed.empty());
    }
}

// An entry counts as present by its command's file name: `/opt/starfall/skiff` matches Skiff
// although it is called "My ships", and the quoted `'glimmer'` matches without a name or folder.
// Only Reel is left to add.
TEST(ProgramsList, AProgramListedInAnyFormIsLeftAsItIs) {
    // Disabled, with a visual, a name of the user's, another folder and options of the user's.
    const std::string before = "programs: \\\n"
                               "- GL: \"My ships\" /opt/starfall/skiff --root --seed=3 \\n\\\n"
                               "  'glimmer' --root \\n\\\n"
                               "\n";
    const saverlist::Edit e = saverlist::add_programs(before, kOurs);
    ASSERT_EQ(e.error, "");
    EXPECT_EQ(e.changed, std::vector<std::string>{"Reel"});
    EXPECT_EQ(e.text, "programs: \\\n"
                      "- GL: \"My ships\" /opt/starfall/skiff --root --seed=3 \\n\\\n"
                      "  'glimmer' --root \\n\\\n"
                      "\t\t\t\t\"Reel\" /usr/games/reel --root \\n\\\n"
                      "\n");
}

TEST(ProgramsList, RemovesOnlyOursAndTheLinesTheyLeaveEmpty) {
    // When ours closed the list, the entry before them has to lose its continuation, or `lock:
    // False` would become part of the value. When no entry is left, the `programs:` line and the
    // empty line that ended it go too. On a shared line only the entry and one separator are cut,
    // which is why two spaces remain before `lament`.
    const Case cases[] = {
        {"added to the dialog's layout", kDialogAdded, kDialog},
        {"added to a file without a list",
         "timeout:\t0:10:00\nprograms:\t\\\n" + our_lines() + "\nlock: False\n",
         "timeout:\t0:10:00\nlock: False\n"},
        {"the whole file", "programs:\t\\\n" + our_lines() + "\n", ""},
        {"the list's last line",
         "programs: \\\n  \"A\" a --root \\n\\\n  \"B\" b --root \\n\\\n" + our_lines(true) +
             "lock: False\n",
         "programs: \\\n  \"A\" a --root \\n\\\n  \"B\" b --root \\n\nlock: False\n"},
        {"disabled and between others, in the dialog's layout",
         "programs:\t\\\n\t\tmaze --root\t\\n\\\n-\t\t/usr/games/skiff --root\t\\n\\\n"
         "GL:\t\tsuperquadrics --root\t\\n\\\n\n",
         "programs:\t\\\n\t\tmaze --root\t\\n\\\nGL:\t\tsuperquadrics --root\t\\n\\\n\n"},
        {"sharing a line with others",
         "programs: maze --root \\n \"Reel\" reel --root \\n lament --root\n",
         "programs: maze --root \\n  lament --root\n"},
        {"last on a line shared with another", "programs: maze --root \\n reel --root\n",
         "programs: maze --root \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const saverlist::Edit e = saverlist::remove_programs(c.before, kOurs);
        ASSERT_EQ(e.error, "");
        EXPECT_EQ(e.text, c.after);
        // The cases remove either one program or all three, so only the fact of a change is
        // checked here.
        EXPECT_FALSE(e.changed.empty());
        const saverlist::Edit again = saverlist::remove_programs(e.text, kOurs);
        EXPECT_EQ(again.text, e.text);
        EXPECT_TRUE(again.changed.empty());
    }
}

TEST(ProgramsList, NothingOfOursLeavesTheFileAsItIs) {
    // `reelect` and `skiffle` begin with the names of two of our commands, so matching by prefix
    // instead of by whole name would remove them.
    for (const std::string& file : {std::string(), std::string("lock: False\n"), kDialog,
                                    std::string("programs: reelect --root \\n skiffle\n")}) {
        SCOPED_TRACE(file);
        const saverlist::Edit e = saverlist::remove_programs(file, kOurs);
        EXPECT_EQ(e.error, "");
        EXPECT_EQ(e.text, file);
        EXPECT_TRUE(e.changed.empty());
    }
}

TEST(ProgramsList, EntriesAndTheirCommands) {
    // The blanks around an entry are dropped, but its `- GL:` prefix and inner tabs are kept. The
    // separator after the last entry does not produce an empty one.
    EXPECT_EQ(saverlist::listed_entries(kDialog),
              (std::vector<std::string>{"maze --root", "- GL: \t\t\t\tsuperquadrics --root"}));
    EXPECT_EQ(saverlist::listed_entries("lock: False\n"), std::vector<std::string>{});
    // The disabling dash, the visual and the quoted name are skipped before the command is read,
    // and its folder is then dropped. A quoted path is one word despite its space, so `'/opt/my
    // games/reel'` gives `reel`. A name with no command after it gives an empty string.
    const std::pair<const char*, const char*> commands[] = {
        {"maze --root", "maze"},
        {"- GL: \t superquadrics --root", "superquadrics"},
        {"-\t\"Skiff\" /usr/games/skiff --root", "skiff"},
        {"default-n: \"My reel\" '/opt/my games/reel' --root", "reel"},
        {"\"Only a name\"", ""},
        {"", ""},
    };
    for (const auto& [entry, name] : commands) {
        EXPECT_EQ(saverlist::command_name(entry), name) << entry;
    }
    EXPECT_EQ(saverlist::entry_for({"Skiff", "/usr/games/skiff"}),
              "\"Skiff\" /usr/games/skiff --root");
    // A path with a space or an apostrophe is put in single quotes. Since an apostrophe cannot
    // stand inside them, `it's` becomes `it'\''s`: close the quotes, add an escaped apostrophe,
    // open them again.
    EXPECT_EQ(saverlist::entry_for({"Reel", "/opt/my games/it's/reel"}),
              "\"Reel\" '/opt/my games/it'\\''s/reel' --root");
}

} // namespace
