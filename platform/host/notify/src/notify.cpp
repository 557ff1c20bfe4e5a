/*
 * Sends one desktop notification over the user's existing session bus and reports whether it was
 * handed over. The bus address is settled first, from the environment or from a socket in the
 * runtime directory, and an empty address ends the attempt. The texts are then made valid UTF-8, a
 * private connection is authenticated and introduced with Hello, and only then is the Notify call
 * built, queued and flushed. Each step relies on the one before it, and a failure returns false.
 * Connection and messages belong to local owners, so an early return releases them too.
 */
#include "host/notify.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <sys/stat.h>

#include <dbus/dbus.h>

namespace host {
namespace {

// One allowance shared by authentication and Hello, not granted to each.
constexpr std::chrono::milliseconds kTimeout{500};

// An unset variable and an empty one come back alike, so callers test only for empty.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

} // namespace

// A set DBUS_SESSION_BUS_ADDRESS decides alone: if it cannot be parsed or is refused, the result
// is empty and the runtime directory is not tried.
std::string session_bus_address() {
    const std::string named = env("DBUS_SESSION_BUS_ADDRESS");
    if (!named.empty()) {
        // libdbus would start a bus for "autolaunch:" and a program for "unixexec:".
        DBusError error;
        dbus_error_init(&error);
        DBusAddressEntry** entries = nullptr;
        int count = 0;
        if (!dbus_parse_address(named.c_str(), &entries, &count, &error)) {
            dbus_error_free(&error);
            return {};
        }
        // An address may list several entries, which libdbus tries in turn, so one non-socket
        // entry refuses the whole list: "unix:path=/a;autolaunch:" gives an empty result.
        bool sockets = count > 0;
        for (int i = 0; i < count; ++i) {
            const std::string method = dbus_address_entry_get_method(entries[i]);
            sockets = sockets && (method == "unix" || method == "tcp" || method == "nonce-tcp");
        }
        dbus_address_entries_free(entries);
        return sockets ? named : std::string();
    }
    // Where systemd's user session keeps the bus, with no address in the environment.
    const std::string runtime = env("XDG_RUNTIME_DIR");
    // A relative directory would be resolved against whatever the working directory happens to be,
    // so it counts as none.
    if (runtime.empty() || runtime[0] != '/') {
        return {};
    }
    const std::string path = runtime + "/bus";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
        return {};
    }
    // Commas, semicolons and the like have a meaning in an address, so the path is escaped: a
    // space becomes %20. The result is libdbus's memory, copied into the string before dbus_free.
    char* escaped = dbus_address_escape_value(path.c_str());
    if (escaped == nullptr) {
        return {};
    }
    std::string address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return address;
}

namespace {

// The text as valid UTF-8, with U+FFFD for each byte that is not part of a valid sequence: a path
// may hold any bytes, and libdbus refuses, by default by ending the process, any string that is
// not UTF-8.
std::string valid_utf8(std::string_view s) {
    // The least code point that needs each length, indexed by length. It turns away overlong
    // forms: C0 AF decodes to 0x2F, below 0x80, so each of its two bytes becomes U+FFFD.
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one.
        const std::size_t length = c < 0x80           ? 1
                                   : (c >> 5) == 0x6  ? 2
                                   : (c >> 4) == 0xE  ? 3
                                   : (c >> 3) == 0x1E ? 4
                                                      : 0;
        bool ok = length != 0 && length <= s.size() - i;
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. Each
        // following byte adds six bits, so E2 82 AC goes 0x2, 0x82, 0x20AC.
        std::uint32_t point = length > 1 ? c & (0x7Fu >> length) : c;
        for (std::size_t k = 1; ok && k < length; ++k) {
            const unsigned next = static_cast<unsigned char>(s[i + k]);
            ok = (next & 0xC0) == 0x80;
            point = point << 6 | (next & 0x3F);
        }
        ok = ok && point >= kLeast[length] && point <= 0x10FFFF &&
             !(point >= 0xD800 && point <= 0xDFFF);
        if (ok) {
            out.append(s.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            // Only one byte is passed over, so a good character behind a broken lead survives: E2
            // 41 gives U+FFFD and then "A".
            ++i;
        }
    }
    return out;
}

// A private connection has to be closed before its last reference is dropped; a shared one must
// not be closed this way.
struct CloseConnection {
    void operator()(DBusConnection* c) const {
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
};
struct UnrefMessage {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Connection = std::unique_ptr<DBusConnection, CloseConnection>;
using Message = std::unique_ptr<DBusMessage, UnrefMessage>;

// Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout).
bool append_notification(DBusMessage* m, const std::string& program, const std::string& icon,
                         const std::string& summary, const std::string& body) {
    // libdbus takes the address of each value, for a string the address of its pointer, hence
    // these named locals.
    const char* app = program.c_str();
    const char* icon_name = icon.c_str();
    const char* summary_text = summary.c_str();
    const char* body_text = body.c_str();
    const char* entry_key = "desktop-entry";
    // Zero asks for a new notification instead of replacing an earlier one.
    const dbus_uint32_t replaces = 0;
    const dbus_int32_t expire = -1; // as the server chooses
    DBusMessageIter args, actions, hints, entry, value;
    dbus_message_iter_init_append(m, &args);
    // The order of the appends is the call's signature, so the empty actions array must be there
    // too. Containers close innermost first, and the chain stops at the first append that fails,
    // after which the message is not to be sent.
    return dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &app) &&
           dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces) &&
           dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &icon_name) &&
           dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &summary_text) &&
           dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &body_text) &&
           dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &actions) &&
           dbus_message_iter_close_container(&args, &actions) &&
           dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints) &&
           dbus_message_iter_open_container(&hints, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
           dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &entry_key) &&
           dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &value) &&
           dbus_message_iter_append_basic(&value, DBUS_TYPE_STRING, &app) &&
           dbus_message_iter_close_container(&entry, &value) &&
           dbus_message_iter_close_container(&hints, &entry) &&
           dbus_message_iter_close_container(&args, &hints) &&
           dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &expire);
}

} // namespace

bool notify(std::string_view program, std::string_view icon, std::string_view summary,
            std::string_view body) {
    const std::string address = session_bus_address();
    if (address.empty()) {
        return false;
    }
    const std::string texts[] = {valid_utf8(program), valid_utf8(icon), valid_utf8(summary),
                                 valid_utf8(body)};
    for (const std::string& t : texts) {
        if (!dbus_validate_utf8(t.c_str(), nullptr)) {
            return false;
        }
    }
    DBusError error;
    dbus_error_init(&error);
    // Private, so that closing it on return cannot cut off other users of libdbus in this process.
    const Connection bus(dbus_connection_open_private(address.c_str(), &error));
    dbus_error_free(&error);
    if (!bus) {
        return false;
    }
    // Losing the bus must not make libdbus exit the whole program.
    dbus_connection_set_exit_on_disconnect(bus.get(), FALSE);
    // The bus has half a second in all to take us in. libdbus waits without end for the
    // authentication that a message's send waits on, so that is driven here, a step at a time.
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    const auto left = [&] {
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(
                       deadline - std::chrono::steady_clock::now())
                       .count());
    };
    while (!dbus_connection_get_is_authenticated(bus.get())) {
        if (!dbus_connection_get_is_connected(bus.get()) || left() <= 0 ||
            !dbus_connection_read_write(bus.get(), left())) {
            return false;
        }
    }
    // The bus's Hello, with what is left of that time: dbus_bus_register would wait 25 s.
    const Message hello(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                     DBUS_INTERFACE_DBUS, "Hello"));
    if (!hello) {
        return false;
    }
    // The bus expects Hello before any other message. A timeout of -1 would mean libdbus's long
    // default, so a spent allowance is passed as 1 ms.
    const Message welcome(dbus_connection_send_with_reply_and_block(bus.get(), hello.get(),
                                                                    std::max(left(), 1), &error));
    dbus_error_free(&error);
    if (!welcome) {
        return false;
    }
    const Message call(dbus_message_new_method_call("org.freedesktop.Notifications",
                                                    "/org/freedesktop/Notifications",
                                                    "org.freedesktop.Notifications", "Notify"));
    if (!call || !append_notification(call.get(), texts[0], texts[1], texts[2], texts[3])) {
        return false;
    }
    // The answer (the notification's number) is of no use here: nothing waits for it.
    dbus_message_set_no_reply(call.get(), TRUE);
    // Sending only queues the message; the flush writes it out before the connection is closed on
    // return.
    if (!dbus_connection_send(bus.get(), call.get(), nullptr)) {
        return false;
    }
    dbus_connection_flush(bus.get());
    return true;
}

} // namespace host
