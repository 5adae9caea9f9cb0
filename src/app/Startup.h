#pragma once

// The program's entry: the splash, then the main window. Returns after the
// main window is shown; the caller runs the event loop.
void Main();

// How long the splash stays up, in milliseconds.
inline constexpr int kSplashMilliseconds = 2000;
