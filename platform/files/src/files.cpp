/*
 * Reads whole files into memory, and writes new ones under a temporary name that gives way to the
 * final one only after the file has closed without error. A NewFile claims a slot in a fixed
 * table, creates its file, takes bytes through put and ends in link_to or rename_to, or else in
 * its destructor, which removes it. The signal handler shares the slot table and unlinks the armed
 * names before the process dies. A NewFile keeps its first failure as text, and later writes and
 * namings then return false.
 */
#include "files/files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace files {
namespace {

std::string reason(int error) {
    return std::strerror(error);
}

// The names of the NewFiles that exist, where a signal handler can read them: a slot is claimed,
// its name written, and only then marked armed.
struct Slot {
    std::atomic<int> state{0}; // 0 free, 1 being written, 2 armed
    char name[PATH_MAX] = {};
};
Slot g_slots[8];
// The handler can interrupt a thread at any instruction, so a state guarded by a hidden lock could
// deadlock it.
static_assert(std::atomic<int>::is_always_lock_free);

// Returns the slot's index, or -1 when the name and its terminator do not fit or all eight slots
// are taken; the constructor tells the two apart by the name's length.
int claim_slot(const std::string& name) {
    if (name.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < int(std::size(g_slots)); ++i) {
        int free = 0;
        // Of two threads after the same free slot one wins the exchange, and the other moves on to
        // the next.
        if (g_slots[i].state.compare_exchange_strong(free, 1)) {
            std::memcpy(g_slots[i].name, name.c_str(), name.size() + 1);
            g_slots[i].state.store(2);
            return i;
        }
    }
    return -1;
}

// Resets the caller's index too, so that releasing again, as the destructor does after link_to,
// cannot free a slot another file has claimed since.
void release_slot(int& slot) {
    if (slot >= 0)
        g_slots[slot].state.store(0);
    slot = -1;
}

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

// The default action must be back before raise, or the signal would lead here again. It is blocked
// while its handler runs, so the raised one takes effect on return and the parent sees a death by
// that signal.
extern "C" void remove_and_die(int signal) {
    remove_new_files();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}

// Six letters and digits; the clock and a counter stand in where the kernel gives no entropy.
std::string random_suffix() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned counter = 0;
    unsigned char bytes[6] = {};
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        const unsigned long long mix = (unsigned long long)getpid() * 2654435761u + ++counter;
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(mix >> (8 * i));
    }
    std::string out;
    // The divisor is 62, the terminator left out: a byte of 200 gives 200 % 62 = 14, the letter O.
    for (unsigned char b : bytes)
        out += kLetters[b % (sizeof kLetters - 1)];
    return out;
}

} // namespace

std::optional<std::vector<std::uint8_t>> read_regular(const std::string& path, std::size_t limit,
                                                      std::string& error) {
    // Not blocking on the open: a fifo planted at the name must not hang the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = reason(errno);
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::vector<std::uint8_t>> out;
    // Asks the open descriptor, not the path, so the file checked is the one read even if the name
    // is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        error = reason(errno);
    } else if (S_ISDIR(st.st_mode)) {
        error = reason(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
    } else if (std::uint64_t(st.st_size) > limit) {
        error = reason(EFBIG);
    } else {
        // The size is a hint only: files under /proc say 0 and have more.
        const std::size_t cap = limit == SIZE_MAX ? limit : limit + 1;
        // With the spare byte, a file of the reported size reaches its end without the buffer
        // growing.
        std::vector<std::uint8_t> bytes(std::size_t(st.st_size) + 1);
        std::size_t got = 0;
        for (;;) {
            // With a limit of 10 and a reported size of 0, the buffer starts at 1 byte and grows
            // to min(11, 4096) = 11. Ten bytes then end in a read of 0 and succeed; an eleventh
            // fills the buffer and stops the loop.
            if (got == bytes.size()) {
                if (bytes.size() > limit)
                    break;
                bytes.resize(std::min(cap, std::max<std::size_t>(bytes.size() * 2, 4096)));
            }
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = reason(errno);
                break;
            }
            if (n == 0) {
                bytes.resize(got);
                out = std::move(bytes);
                break;
            }
            got += std::size_t(n);
        }
        if (!out && error.empty())
            error = reason(EFBIG);
    }
    ::close(fd);
    return out;
}

NewFile::NewFile(const std::string& beside) {
    const std::size_t slash = beside.rfind('/');
    // The folder keeps its slash: "out/a.bin" gives "out/" and "a.bin". Staying in that folder
    // keeps the later link or rename within one file system, which both need.
    const std::string folder = slash == std::string::npos ? "" : beside.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? beside : beside.substr(slash + 1);
    if (base.empty())
        base = "file";
    // Long names stay within NAME_MAX with the suffix.
    base = base.substr(0, 200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name_ = folder + "." + base + "-" + random_suffix();
        // Known to the signal handlers before it exists, so that no moment leaves it behind.
        slot_ = claim_slot(name_);
        if (slot_ < 0) {
            errno = name_.size() >= PATH_MAX ? ENAMETOOLONG : EMFILE;
            break;
        }
        // O_EXCL makes an existing name fail with EEXIST, which is the one failure worth another
        // suffix.
        fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd_ >= 0)
            return;
        const int failure = errno;
        release_slot(slot_);
        errno = failure;
        if (errno != EEXIST)
            break;
    }
    error_ = reason(errno);
    name_.clear();
}

NewFile::~NewFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!name_.empty())
        ::unlink(name_.c_str());
    release_slot(slot_);
}

// Call it straight after the failing call, while errno still holds the reason.
bool NewFile::fail() {
    if (error_.empty())
        error_ = reason(errno);
    return false;
}

// A null offset appends at the file position; otherwise pwrite leaves that position alone, so
// appending can go on after a patch. A short write is continued: 4 of 10 bytes taken at offset 100
// leave 6 for offset 104.
bool NewFile::put(std::span<const std::uint8_t> bytes, const std::uint64_t* offset) {
    if (fd_ < 0 || !error_.empty())
        return false;
    for (std::size_t done = 0; done < bytes.size();) {
        const std::uint8_t* from = bytes.data() + done;
        const std::size_t left = bytes.size() - done;
        const ssize_t n =
            offset ? ::pwrite(fd_, from, left, off_t(*offset + done)) : ::write(fd_, from, left);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a full disk, since retrying it could loop forever.
        if (n <= 0)
            return n == 0 ? (errno = ENOSPC, fail()) : fail();
        done += std::size_t(n);
    }
    return true;
}

bool NewFile::write(std::span<const std::uint8_t> bytes) {
    return put(bytes, nullptr);
}

bool NewFile::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    return put(bytes, &offset);
}

bool NewFile::close_file() {
    if (fd_ < 0 || !error_.empty())
        return false;
    // Forgotten before closing, so that the destructor cannot close the number again after a
    // failure here.
    const int fd = fd_;
    fd_ = -1;
    // A full disk or a quota may only show here.
    return ::close(fd) == 0 || fail();
}

bool NewFile::link_to(const std::string& path) {
    if (!close_file())
        return false;
    // A hard link fails when the name exists, so nothing there is ever replaced.
    if (::link(name_.c_str(), path.c_str()) != 0)
        return fail();
    ::unlink(name_.c_str());
    // An empty name tells the destructor there is nothing to remove. After a failed link the name
    // stays, and the destructor unlinks it.
    name_.clear();
    release_slot(slot_);
    return true;
}

bool NewFile::rename_to(const std::string& path) {
    if (!close_file())
        return false;
    if (::rename(name_.c_str(), path.c_str()) != 0)
        return fail();
    name_.clear();
    release_slot(slot_);
    return true;
}

std::optional<std::string> refuses_replacing(const std::string& path) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link counts as not regular, whatever it points
    // to.
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? std::nullopt : std::optional<std::string>(reason(errno));
    if (!S_ISREG(st.st_mode))
        return "is there and is not a regular file";
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return reason(errno);
    if ((st.st_mode & 0222) == 0)
        return "is write-protected";
    return std::nullopt;
}

std::string shown(std::string_view bytes, std::size_t limit) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const bool printable = b >= 0x20 && b < 0x7F;
        // An escape counts as 4 characters and is never split: with a limit of 4, "ab" and a
        // newline give "ab...", so the result can exceed the limit by those three dots.
        if (out.size() + (printable ? 1 : 4) > limit)
            return out + "...";
        if (printable) {
            out += c;
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

void remove_new_files_on_fatal_signals() {
    for (int signal : kFatalSignals) {
        struct sigaction old {};
        // The null action only asks for the current one, so an ignored signal is left untouched.
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
            struct sigaction action {};
            action.sa_handler = remove_and_die;
            sigemptyset(&action.sa_mask);
            sigaction(signal, &action, nullptr);
        }
    }
}

void remove_new_files() noexcept {
    // A slot in state 1 is passed over: its name may be half copied, and its file is not created
    // until it is armed.
    for (Slot& slot : g_slots)
        if (slot.state.load() == 2)
            ::unlink(slot.name);
}

} // namespace files
