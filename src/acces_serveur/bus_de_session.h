#pragma once

// The desktop session's D-Bus session bus, on Linux: whether there is one to ask, and keeping libdbus from
// starting one of its own when there is none.

// An address given (DBUS_SESSION_BUS_ADDRESS) or the user's bus socket in $XDG_RUNTIME_DIR. Without one,
// asking for the session bus makes libdbus start a bus of its own through dbus-launch (under X), which
// outlives the program and has no screen saver, secret store or screen reader on it. False elsewhere.
bool busDeSession();

// Without a session bus, the first D-Bus call of anyone in the process (Qt's accessibility bridge, at the
// first accessible name) would do just that: ten milliseconds before the first frame, and a bus left
// running. This points the session's address at nothing instead, so such calls fail at once. Returns
// whether it did. Nothing elsewhere.
bool sansBusDeSessionLance();
