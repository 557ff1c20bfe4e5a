#pragma once
// A word to the user through the desktop's notification service (org.freedesktop.Notifications
// on the session bus), where there is one: a program started from the menu has no terminal to
// show its standard error. The SDL host tells where a screenshot went.

#include <string>
#include <string_view>

namespace host {

// The session bus's address where one is already there and reached over a socket (the one
// DBUS_SESSION_BUS_ADDRESS names, else $XDG_RUNTIME_DIR/bus); empty where there is none, or where
// the address would start a process ("autolaunch:", "unixexec:").
std::string session_bus_address();

// Sends the notification without waiting for the service: true when it went out on the bus.
// Only a session bus that is already there is used, the one DBUS_SESSION_BUS_ADDRESS names (over
// a socket: an address that would start a process is not followed), else $XDG_RUNTIME_DIR/bus;
// none is ever started, and a bus that does not answer within half a second is given up.
// `program` names the sender (and its desktop entry); `icon` is an icon name or path.
bool notify(std::string_view program, std::string_view icon, std::string_view summary,
            std::string_view body);

} // namespace host
