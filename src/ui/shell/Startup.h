#pragma once

#include <functional>

class FrmMain;

// The program's entry: the splash, then the main window over the catalogue's
// session. Returns the main window once it is shown (it owns the session),
// or nullptr when the start-up stopped; the caller runs the event loop.
FrmMain *Main();

// How long the splash stays up, in milliseconds.
inline constexpr int kSplashMilliseconds = 2000;

namespace startup {
// The steps of Main that others may want to see happen, in their order.
enum class Step { SplashShown, SplashHidden, MainLoadBegins, MainShown };
// Told of each step as Main reaches it; tests use it to time the start-up.
inline std::function<void(Step)> observer;
} // namespace startup
