/*
 * Supplies the tests with files to work on and with a way to show that a run left them alone. A
 * Scratch owns one folder, fills it through write and copy, and deletes it when it goes out of
 * scope. A test can take a snapshot of the folder before and after a run and compare the two maps.
 */
#pragma once
// A private scratch folder per test, removed afterwards, and a record of what a folder holds.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace rc_test {

// A file that cannot be opened gives an empty vector, the same as an empty file.
inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Scratch {
  public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "rc-test-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer. On failure path_ stays
        // empty, which the destructor checks before removing anything.
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~Scratch() {
        std::error_code ignored;
        if (!path_.empty()) {
            // The error_code overload reports a failed removal through its argument instead of
            // throwing out of a destructor.
            std::filesystem::remove_all(path_, ignored);
        }
    }
    // A copy would be a second owner and delete the folder while the first still uses it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::filesystem::path& path() const { return path_; }

    void write(const std::filesystem::path& relative, const std::string& bytes) const {
        std::filesystem::create_directories((path_ / relative).parent_path());
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // when write returns.
        std::ofstream(path_ / relative, std::ios::binary) << bytes;
    }
    void copy(const std::filesystem::path& from, const std::filesystem::path& relative) const {
        std::filesystem::create_directories((path_ / relative).parent_path());
        // Throws when the target already exists, so each name can be copied to only once.
        std::filesystem::copy_file(from, path_ / relative);
    }

  private:
    std::filesystem::path path_;
};

// Every entry under `root` as it stands, links not followed: its kind, then the bytes and
// modification time of a file, the target of a link, the device number of a device.
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string relative = entry.path().lexically_relative(root).string();
        struct stat st {};
        // lstat describes a link itself, where stat would describe its target.
        lstat(entry.path().c_str(), &st);
        std::string what;
        if (S_ISREG(st.st_mode)) {
            std::vector<std::uint8_t> bytes = read_bytes(entry.path());
            // The nanoseconds make a rewrite with identical bytes show up as a change.
            what = "file " + std::to_string(st.st_mtim.tv_sec) + "." +
                   std::to_string(st.st_mtim.tv_nsec) + " " +
                   std::string(bytes.begin(), bytes.end());
        } else if (S_ISLNK(st.st_mode)) {
            what = "link " + std::filesystem::read_symlink(entry.path()).string();
        } else if (S_ISDIR(st.st_mode)) {
            what = "folder";
        } else if (S_ISFIFO(st.st_mode)) {
            what = "fifo";
        } else {
            what = "device " + std::to_string(st.st_rdev);
        }
        entries[relative] = what;
    }
    return entries;
}

} // namespace rc_test
