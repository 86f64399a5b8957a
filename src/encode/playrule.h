#pragma once

namespace qv {

// How the card plays the screens of its programs, and with it the preview: a screen, once it has
// come in, stays for the program's stay value in seconds; then the next screen comes in; after
// the last one the first comes again, for ever. The virtual card's player and the preview window
// both ask here, so the operator watches the sign's own rhythm.

// A stay of 0 passes straight on to the next screen on the card; a screen held for no time at all
// could not be seen, and a timer of zero would spin, so it stays for one short flash.
inline constexpr int kFlashStayMs = 200;

constexpr int ScreenStayMs(int stay)
{
    return stay > 0 ? stay * 1000 : kFlashStayMs;
}

// The screen after `current` in a loop of `count` screens.
constexpr int NextScreen(int current, int count)
{
    return count > 0 ? (current + 1) % count : 0;
}

} // namespace qv
