#pragma once
// The `programs:` list of an XScreenSaver settings file (~/.xscreensaver), edited as text: entries
// are added at its end and removed where they are, and every other byte of the file is kept, so
// that the user's own settings, comments and layout stay as they were.
//
// The list is an X resource value: lines joined by a backslash at their end, entries separated by
// the two characters \n, each entry `[-] [VISUAL:] ["Name"] command args`.

#include <string>
#include <string_view>
#include <vector>

namespace saverlist {

struct Program {
    std::string name; // shown in the settings dialog: "Skiff"
    std::string path; // the executable: "/usr/games/skiff"
};

struct Edit {
    std::string error;                // why the file was left as it is; empty on success
    std::string text;                 // the file as it is to be written
    std::vector<std::string> changed; // names of the programs added or removed
};

// The file name of an entry's command: "skiff" for `- GL: "Skiff" /usr/games/skiff --root`;
// empty for an entry with no command.
std::string command_name(std::string_view entry);

// The entries of the file's programs list as written, without the space around them; none when
// it has no list.
std::vector<std::string> listed_entries(std::string_view file);

// Adds each program whose file name no entry's command has yet, at the list's end (so that the
// positions `selected:` counts stay as they are); a file without a list gets one at its end.
Edit add_programs(std::string_view file, const std::vector<Program>& programs);

// Removes every entry whose command's file name is a program's, enabled or not. A list left empty
// goes with its lines, as if it had never been written.
Edit remove_programs(std::string_view file, const std::vector<Program>& programs);

// The program's entry: its name in quotes, then its path, quoted for the shell where it needs it,
// and --root.
std::string entry_for(const Program& program);

} // namespace saverlist
