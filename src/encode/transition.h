#pragma once

#include <QChar>
#include <QImage>

namespace qv {

// How the preview brings a page in. Each entry-effect code that the preview imitates maps to one
// of these; every other code changes the page at once.
enum class TransitionKind {
    Immediate,             // page changes at once ('0' random, '1' immediate and anything unknown)
    PushLeft,              // '2', 'f': the new page pushes the old one out to the left
    SlideFromBottom,       // '3': the new page slides in over the old one from the bottom
    SlideFromTop,          // '4': the new page slides in over the old one from the top
    RevealFromBottom,      // '5': the new page is uncovered from the bottom edge upward
    RevealFromTop,         // '6': the new page is uncovered from the top edge downward
    RevealFromLeft,        // '7'
    RevealFromRight,       // '8'
    RevealFromMiddle,      // '9': a band centred on the vertical middle line widens outward
    RevealFromSides,       // 'a': bands at both sides widen inward
    BlindsHorizontalSlats, // 'b': horizontal slats, each opening downward
    BlindsVerticalSlats,   // 'c': vertical slats, each opening to the right
    RevealFromCentreLine,  // 'd': a band centred on the horizontal middle line grows up and down
    SlideFromTopAndBottom, // 'e': top half slides down, bottom half slides up, meeting in the middle
    PushUp,                // 'g': the new page pushes the old one out upward
    ExpandFromTop,         // 'k': the new page grows down from the top edge, stretched to the height shown
};

// Thickness of one slat of the blinds, in page pixels (one LED each).
inline constexpr int kBlindSlat = 8;

TransitionKind TransitionForCode(QChar code);

// Whether the kind is animated in steps (false only for Immediate).
bool IsAnimated(TransitionKind kind);

// The frame shown at `percent` (0 … 100, clamped) of the transition from `oldPage` to `newPage`.
// The frame has the size of `newPage`; an old page of another size is stretched to it (nearest
// pixel), a null old page counts as black. At 0 % the frame is the old page, at 100 % exactly
// the new one. Pure pixel arithmetic, so the result is the same on every platform.
QImage ComposeTransitionFrame(TransitionKind kind, const QImage& oldPage, const QImage& newPage, int percent);

} // namespace qv
