// The desktop notification through a real bus: a private dbus-daemon, and the test's own
// connection standing in for the notification service. Where no bus is there, or the address
// would start one or a program, nothing is sent and no process is started.

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include "host/notify.h"

namespace {

namespace fs = std::filesystem;

// Children that ended while it is set: a fork anywhere in the process shows here.
volatile std::sig_atomic_t g_children_ended = 0;

// Runs as the SIGCHLD handler, so it touches nothing but a volatile sig_atomic_t. Children that
// end close together can share one signal: the count tells none from some, not how many.
void count_child(int) {
    g_children_ended = g_children_ended + 1;
}

// The environment variables a test sets, given back as they were.
class Environment {
  public:
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            // An empty optional stands for a variable that was not set, which is different from
            // one set to an empty string.
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        }
    }
    void set(const std::string& name, const char* value) {
        // The old value is copied before setenv or unsetenv runs, as either may invalidate the
        // pointer getenv returned.
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        value ? ::setenv(name.c_str(), value, 1) : ::unsetenv(name.c_str());
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The numbers and the flag start at values the tests do not expect (99 against 0, 0 against -1,
// false against true), so a field that parse() left unread fails the comparison.
struct Notification {
    std::string app, icon, summary, body, desktop_entry;
    dbus_uint32_t replaces = 99;
    dbus_int32_t expire = 0;
    std::size_t actions = 99;
    bool no_reply = false;
};

// A session bus of the test's own, with the notification service's name taken by the test.
class Bus {
  public:
    // Starts the daemon, reads its address from a pipe, then connects and takes the service's
    // name. A step that fails throws nothing: address_ stays empty or owned_ stays false, and
    // ready() tells the test.
    explicit Bus(const fs::path& dir) {
        int out[2];
        if (::pipe(out) != 0) {
            return;
        }
        const std::string listen = "--address=unix:path=" + (dir / "bus").string();
        // The daemon inherits the pipe's write end across fork and exec, and is told its
        // descriptor number to print the address to.
        const std::string print = "--print-address=" + std::to_string(out[1]);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(out[0]);
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
                     listen.c_str(), print.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The address may come in pieces, so reading goes on to the newline. With the parent's
        // write end closed, a daemon that could not be run gives end of file here instead of a
        // wait without end.
        char buffer[512];
        std::string line;
        for (ssize_t n; line.find('\n') == std::string::npos &&
                        (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
            line.append(buffer, std::size_t(n));
        }
        ::close(out[0]);
        address_ = line.substr(0, line.find('\n'));
        DBusError error;
        dbus_error_init(&error);
        // A private connection is shared with no other user of libdbus in this process, so the
        // destructor may close it. It must be registered with the bus before it can ask for a
        // name.
        service_ = dbus_connection_open_private(address_.c_str(), &error);
        if (service_ && dbus_bus_register(service_, &error)) {
            // Without queueing, the request either makes this connection the owner at once or
            // fails; it is never left waiting behind another owner.
            owned_ = dbus_bus_request_name(service_, "org.freedesktop.Notifications",
                                           DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                           &error) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
        }
        dbus_error_free(&error);
    }
    ~Bus() {
        // libdbus wants a private connection closed before its last reference is dropped.
        if (service_) {
            dbus_connection_close(service_);
            dbus_connection_unref(service_);
        }
        // The check also keeps -1 away from kill, where it would mean every process that may be
        // signalled. Reaping the daemon raises SIGCHLD too, but only after the test's last count.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool ready() const { return !address_.empty() && owned_; }
    const std::string& address() const { return address_; }

    // The next Notify call the service is sent; none within 10 s is a failure, not a timing.
    std::optional<Notification> next() {
        for (int i = 0; i < 100; ++i) {
            // Waits at most 100 ms for traffic, and 100 rounds make up the 10 s. The inner loop
            // then empties the queue, dropping other messages such as the bus's own signals.
            dbus_connection_read_write(service_, 100);
            while (DBusMessage* m = dbus_connection_pop_message(service_)) {
                std::optional<Notification> n;
                if (dbus_message_is_method_call(m, "org.freedesktop.Notifications", "Notify")) {
                    n = parse(m);
                }
                // The message can go before the result is returned because parse() has copied its
                // strings.
                dbus_message_unref(m);
                if (n) {
                    return n;
                }
            }
        }
        return std::nullopt;
    }

  private:
    static std::optional<Notification> parse(DBusMessage* m) {
        // The signature fixes the type and order of all eight arguments, which is why the reads
        // below need no type checks of their own, except inside the hints' variants.
        if (std::strcmp(dbus_message_get_signature(m), "susssasa{sv}i") != 0) {
            return std::nullopt;
        }
        Notification n;
        n.no_reply = dbus_message_get_no_reply(m);
        DBusMessageIter args;
        dbus_message_iter_init(m, &args);
        // Reads the string at args and steps past it, so the calls must follow the order of the
        // signature. The pointer belongs to the message, hence the copy into out.
        const auto text = [&](std::string& out) {
            const char* s = nullptr;
            dbus_message_iter_get_basic(&args, &s);
            out = s;
            dbus_message_iter_next(&args);
        };
        text(n.app);
        dbus_message_iter_get_basic(&args, &n.replaces);
        dbus_message_iter_next(&args);
        text(n.icon);
        text(n.summary);
        text(n.body);
        n.actions = std::size_t(dbus_message_iter_get_element_count(&args));
        dbus_message_iter_next(&args);
        DBusMessageIter hints, entry, value;
        // Three levels down: the array of hints, each key and value entry, and the variant that
        // wraps the value.
        dbus_message_iter_recurse(&args, &hints);
        while (dbus_message_iter_get_arg_type(&hints) == DBUS_TYPE_DICT_ENTRY) {
            dbus_message_iter_recurse(&hints, &entry);
            const char* key = nullptr;
            dbus_message_iter_get_basic(&entry, &key);
            dbus_message_iter_next(&entry);
            dbus_message_iter_recurse(&entry, &value);
            if (std::strcmp(key, "desktop-entry") == 0 &&
                dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_STRING) {
                const char* s = nullptr;
                dbus_message_iter_get_basic(&value, &s);
                n.desktop_entry = s;
            }
            dbus_message_iter_next(&hints);
        }
        // The loop moved only the inner iterator; args still stands on the hints array and has to
        // step over it to reach the expiry.
        dbus_message_iter_next(&args);
        dbus_message_iter_get_basic(&args, &n.expire);
        return n;
    }

    pid_t pid_ = -1;
    std::string address_;
    DBusConnection* service_ = nullptr;
    bool owned_ = false;
};

class Notify : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so it needs a string it can
        // change, and dir_ is taken from it afterwards.
        std::string templ = (fs::temp_directory_path() / "notify-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        struct sigaction sa {};
        sa.sa_handler = count_child;
        ::sigemptyset(&sa.sa_mask);
        ASSERT_EQ(::sigaction(SIGCHLD, &sa, &old_), 0);
        // Where libdbus would autolaunch a bus, it could: a display is named.
        env_.set("DISPLAY", ":0");
    }
    void TearDown() override {
        ::sigaction(SIGCHLD, &old_, nullptr);
        // With an error code, a folder that cannot be removed does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // notify() as the screenshot key calls it, with no process started meanwhile.
    bool notify_counting_children(std::string_view body = "saved to /tmp/x.png") {
        // Counting starts anew for each call, so a child that ended earlier in the test is not
        // blamed on this one.
        g_children_ended = 0;
        const bool sent = host::notify("skiff", "skiff", "Screenshot saved", body);
        // A bus or program started in the call would have ended in it, as libdbus waits for it.
        EXPECT_EQ(g_children_ended, 0) << "a process was started";
        return sent;
    }

    fs::path dir_;
    Environment env_;
    struct sigaction old_ {};
};

// Sender and service share one thread, and next() runs only after notify() has returned. A
// notify() that waited for a reply could not get one, so the true result and the no-reply flag go
// together.
TEST_F(Notify, GoesToTheServiceOnTheNamedBusWithoutWaitingForIt) {
    Bus bus(dir_);
    ASSERT_TRUE(bus.ready()) << "dbus-daemon is needed";
    env_.set("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
    // With no runtime folder, only the named address can lead to the bus.
    env_.set("XDG_RUNTIME_DIR", nullptr);
    ASSERT_TRUE(notify_counting_children("saved to /home/u/Pictures/skiff-20270103-001020.png"));
    const std::optional<Notification> n = bus.next();
    ASSERT_TRUE(n);
    EXPECT_EQ(n->app, "skiff");
    EXPECT_EQ(n->icon, "skiff");
    EXPECT_EQ(n->summary, "Screenshot saved");
    EXPECT_EQ(n->body, "saved to /home/u/Pictures/skiff-20270103-001020.png");
    EXPECT_EQ(n->desktop_entry, "skiff");
    EXPECT_EQ(n->replaces, 0u);
    EXPECT_EQ(n->actions, 0u);
    EXPECT_EQ(n->expire, -1);
    EXPECT_TRUE(n->no_reply);
}

TEST_F(Notify, FindsTheUserSessionsBusInTheRuntimeFolder) {
    Bus bus(dir_);
    ASSERT_TRUE(bus.ready()) << "dbus-daemon is needed";
    env_.set("DBUS_SESSION_BUS_ADDRESS", nullptr);
    // The daemon listens on the socket named bus inside dir_, so naming dir_ as the runtime folder
    // is enough to find it.
    env_.set("XDG_RUNTIME_DIR", dir_.c_str());
    ASSERT_TRUE(notify_counting_children());
    const std::optional<Notification> n = bus.next();
    ASSERT_TRUE(n);
    EXPECT_EQ(n->summary, "Screenshot saved");
}

TEST_F(Notify, TextThatIsNotUtf8IsSentWithReplacementCharacters) {
    Bus bus(dir_);
    ASSERT_TRUE(bus.ready()) << "dbus-daemon is needed";
    env_.set("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
    ASSERT_TRUE(
        notify_counting_children("/home/caf\xc3\xa9/\xff\xfe/\xed\xa0\x80/\xc0\xaf/x\xe2\x82"));
    const std::optional<Notification> n = bus.next();
    ASSERT_TRUE(n);
    // U+FFFD in UTF-8. Each rejected byte gives one: ff and fe two, the surrogate ed a0 80 three,
    // the overlong c0 af two, the cut-off e2 82 two. The valid c3 a9 stays as it is.
    const std::string r = "\xEF\xBF\xBD";
    EXPECT_EQ(n->body, "/home/caf\xc3\xa9/" + r + r + "/" + r + r + r + "/" + r + r + "/x" + r + r);
}

TEST_F(Notify, NoBusIsStartedAndNoProgramRun) {
    // A program that would tell it was run, for the address that names it.
    const fs::path marker = dir_ / "ran";
    const fs::path program = dir_ / "program";
    {
        FILE* f = std::fopen(program.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // The script leaves a file behind when run, which shows a start even if its end went
        // uncounted. It is closed before it is made executable, as a file open for writing cannot
        // be run.
        std::fprintf(f, "#!/bin/sh\ntouch '%s'\n", marker.c_str());
        std::fclose(f);
        fs::permissions(program, fs::perms::owner_all);
    }
    const std::string unixexec = "unixexec:path=" + program.string();
    const std::string not_a_socket = "unix:path=" + (dir_ / "nothing").string();
    // Address first, runtime folder second; null unsets the variable. The pairs hold bare
    // pointers, so the strings above must outlive the loop.
    const std::pair<const char*, const char*> cases[] = {
        {nullptr, nullptr},          // no address, no runtime folder
        {nullptr, dir_.c_str()},     // a runtime folder without a bus in it
        {"autolaunch:", nullptr},    // libdbus would start one
        {unixexec.c_str(), nullptr}, // libdbus would run the program
        {not_a_socket.c_str(), nullptr},
        {"not an address", nullptr},
    };
    for (const auto& [address, runtime] : cases) {
        SCOPED_TRACE(std::string(address ? address : "(no address)") + ", runtime folder " +
                     (runtime ? runtime : "(none)"));
        env_.set("DBUS_SESSION_BUS_ADDRESS", address);
        env_.set("XDG_RUNTIME_DIR", runtime);
        EXPECT_FALSE(notify_counting_children());
        EXPECT_FALSE(fs::exists(marker));
    }
}

TEST_F(Notify, ABusThatNeverAnswersIsGivenUp) {
    // A socket that takes connections into its backlog and never speaks.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    const std::string path = (dir_ / "silent").string();
    // Strictly less, because the copy below takes the terminating zero along. A long temporary
    // folder path stops the test here.
    ASSERT_LT(path.size(), sizeof sa.sun_path);
    std::memcpy(sa.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    // The kernel completes connections to a listening socket without an accept, so connecting
    // succeeds and it is the silence afterwards that notify() has to give up on.
    ASSERT_EQ(::listen(listener, 4), 0);
    env_.set("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str());
    EXPECT_FALSE(notify_counting_children());
    ::close(listener);
}

} // namespace
