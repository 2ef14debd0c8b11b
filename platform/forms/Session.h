// Whether a program's windows have a screen to go to, asked before its Qt application exists:
// without one, Qt would end the program by SIGABRT with a hint about reinstalling it.
//
// The check follows the platform Qt is about to take: each of QT_QPA_PLATFORM's names in turn
// ("xcb" needs an X display that opens, "wayland" a compositor that answers on its socket,
// offscreen, minimal and every other platform need none and are Qt's own to judge); without
// QT_QPA_PLATFORM, the X display of DISPLAY, else the Wayland display of WAYLAND_DISPLAY, which
// the program is then told to take, so that Qt does not look for an X server by its default.
#pragma once

#include <string>

namespace vix::forms {

// The exit code of a windowed program that found no session to show its windows in.
inline constexpr int kNoSessionExitCode = 2;

// Empty when the program's windows can be shown; otherwise what is missing, in one line
// ("neither DISPLAY nor WAYLAND_DISPLAY is set", "the X display DISPLAY=:7 cannot be opened").
std::string missingSession();

// Without a session: "<program>: no display for its windows: <what is missing>" on standard
// error, and the process ends at once with kNoSessionExitCode, before anything of Qt is made.
void requireSession();

}  // namespace vix::forms
