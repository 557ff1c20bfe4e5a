#pragma once
// Files read whole and files written whole, for the tools, the start-up code and the platform.
// Failures come back as one reason, as strerror words it ("No such file or directory", "Input/
// output error"), never as an exception or an abort.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// The bytes of a regular file, at most `limit` of them. Anything else (a folder, a fifo, a
// device) is refused unopened for reading: it could block or never end. Nullopt, with the
// reason in `error`, when the file cannot be read whole.
std::optional<std::vector<std::uint8_t>> read_regular(const std::string& path, std::size_t limit,
                                                      std::string& error);

// A file of a fresh name beside `path` (".NAME-XXXXXX" in its folder), open for writing and
// created with mode 0666, so that the umask decides its permissions as it does for any file a
// user's program writes. Removed when destroyed unless kept by link_to or rename_to, and by
// remove_new_files when the process dies of a signal meanwhile.
class NewFile {
  public:
    // Check ok() (or error()) after making one.
    explicit NewFile(const std::string& beside);
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    // The reason of the first failure, as strerror words it.
    const std::string& error() const { return error_; }
    int fd() const { return fd_; }
    const std::string& name() const { return name_; }

    // Appends bytes; false (and the file stays failed) on the first write that fails.
    bool write(std::span<const std::uint8_t> bytes);
    // Writes bytes at an offset already written, as a header patched at the end.
    bool write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes);

    // Closes the file and gives it its final name: link_to never replaces anything there
    // (EEXIST when something is, a dangling symbolic link included); rename_to replaces a
    // regular file. On success the temporary name is gone and the file is no longer ours.
    bool link_to(const std::string& path);
    bool rename_to(const std::string& path);

  private:
    bool put(std::span<const std::uint8_t> bytes, const std::uint64_t* offset);
    bool fail();
    bool close_file();

    int fd_ = -1;
    std::string name_;
    int slot_ = -1; // where the signal handlers find the name
    std::string error_;
};

// Why `path` must not be replaced by a new file, or nullopt when it may: what is there is not a
// regular file, or is a regular file its user may not write (a file with no write permission at
// all is refused to the superuser too, as cp and rm treat it as protected).
std::optional<std::string> refuses_replacing(const std::string& path);

// Bytes from outside (a file name, a line of a file, an argument) as a message shows them:
// printable ASCII as itself and any other byte as \xNN, so that no message carries a terminal
// escape. Past `limit` characters the rest is cut and "..." stands for it.
std::string shown(std::string_view bytes, std::size_t limit = std::string_view::npos);

// SIGINT, SIGTERM, SIGHUP and SIGXFSZ (a file-size limit reached) remove the NewFiles that
// exist, then end the process as the signal would: an interrupted writer leaves nothing half
// written behind. A signal ignored when this is called stays ignored, as nohup and `trap ''`
// mean it: with SIGXFSZ ignored, a write past the limit fails and says so.
void remove_new_files_on_fatal_signals();
// Removes the NewFiles that exist; safe in a signal handler, for one that ends the process.
void remove_new_files() noexcept;

} // namespace files
