/*
 * Maps entry-effect codes to transition kinds and builds single frames of a transition pixel by
 * pixel. ComposeTransitionFrame brings both pages to RGB32 at the new page's size and clamps the
 * percentage. It then asks Pick, for each output pixel, which page to copy from and at which
 * coordinates. Pick turns the percentage into the columns and rows of the new page in view and
 * applies each kind's geometry. No state is kept between frames, so callers drive the percentage
 * themselves.
 */
#include "encode/transition.h"

#include <algorithm>

namespace qv {

// Only the listed lowercase characters are matched: '2' and 'f' share PushLeft, and an uppercase
// letter or any other code gives Immediate.
TransitionKind TransitionForCode(QChar code)
{
    switch (code.unicode()) {
    case '2':
    case 'f':
        return TransitionKind::PushLeft;
    case '3':
        return TransitionKind::SlideFromBottom;
    case '4':
        return TransitionKind::SlideFromTop;
    case '5':
        return TransitionKind::RevealFromBottom;
    case '6':
        return TransitionKind::RevealFromTop;
    case '7':
        return TransitionKind::RevealFromLeft;
    case '8':
        return TransitionKind::RevealFromRight;
    case '9':
        return TransitionKind::RevealFromMiddle;
    case 'a':
        return TransitionKind::RevealFromSides;
    case 'b':
        return TransitionKind::BlindsHorizontalSlats;
    case 'c':
        return TransitionKind::BlindsVerticalSlats;
    case 'd':
        return TransitionKind::RevealFromCentreLine;
    case 'e':
        return TransitionKind::SlideFromTopAndBottom;
    case 'g':
        return TransitionKind::PushUp;
    case 'k':
        return TransitionKind::ExpandFromTop;
    default:
        return TransitionKind::Immediate;
    }
}

bool IsAnimated(TransitionKind kind)
{
    return kind != TransitionKind::Immediate;
}

namespace {

// Where the pixel of the frame comes from: the old or the new page, at which coordinates.
struct Source
{
    bool fromNew;
    int x;
    int y;
};

Source Old(int x, int y)
{
    return {false, x, y};
}
Source New(int x, int y)
{
    return {true, x, y};
}

Source Pick(TransitionKind kind, int x, int y, int w, int h, int p)
{
    // Integer division rounds down: at w = 512 and p = 33, ax = 16896 / 100 = 168. Only at p = 100
    // does ax reach w (and ay reach h).
    const int ax = w * p / 100; // columns of the new page in view
    const int ay = h * p / 100; // rows of the new page in view
    switch (kind) {
    case TransitionKind::Immediate:
        // Any percentage above 0 shows the whole new page.
        return p > 0 ? New(x, y) : Old(x, y);
    case TransitionKind::PushLeft:
        // The old page shifts left by ax. With w = 512 and ax = 168, columns 0…343 read old
        // columns 168…511, and columns 344…511 read new columns 0…167.
        return x < w - ax ? Old(x + ax, y) : New(x - (w - ax), y);
    case TransitionKind::SlideFromBottom:
        // A slide offsets the source row so that the new page's top edge rides the moving
        // boundary; a reveal (85, 87) reads the new page in place.
        return y >= h - ay ? New(x, y - (h - ay)) : Old(x, y);
    case TransitionKind::SlideFromTop:
        return y < ay ? New(x, y + (h - ay)) : Old(x, y);
    case TransitionKind::RevealFromBottom:
        return y >= h - ay ? New(x, y) : Old(x, y);
    case TransitionKind::RevealFromTop:
        return y < ay ? New(x, y) : Old(x, y);
    case TransitionKind::RevealFromLeft:
        return x < ax ? New(x, y) : Old(x, y);
    case TransitionKind::RevealFromRight:
        return x >= w - ax ? New(x, y) : Old(x, y);
    case TransitionKind::RevealFromMiddle: {
        // At w = 512 and ax = 101, left = 205, so columns 205…305 show the new page.
        const int left = (w - ax) / 2;
        return x >= left && x < left + ax ? New(x, y) : Old(x, y);
    }
    case TransitionKind::RevealFromSides: {
        // The left band takes the odd column so that both bands together cover the width at 100 %.
        const int left = (ax + 1) / 2;
        const int right = ax / 2;
        return x < left || x >= w - right ? New(x, y) : Old(x, y);
    }
    case TransitionKind::BlindsHorizontalSlats:
        // With kBlindSlat = 8 and p = 50, rows 0…3 of each 8-row slat show the new page. At p = 99
        // there are still only 7 rows; all 8 appear only at 100.
        return y % kBlindSlat < kBlindSlat * p / 100 ? New(x, y) : Old(x, y);
    case TransitionKind::BlindsVerticalSlats:
        return x % kBlindSlat < kBlindSlat * p / 100 ? New(x, y) : Old(x, y);
    case TransitionKind::RevealFromCentreLine: {
        const int top = (h - ay) / 2;
        return y >= top && y < top + ay ? New(x, y) : Old(x, y);
    }
    case TransitionKind::SlideFromTopAndBottom: {
        const int topHalf = h / 2;
        const int bottomHalf = h - topHalf;
        // At h = 64 and p = 25, topShift = 32 − 8 = 24. Rows 0…7 then read new rows 24…31, the
        // lowest part of the new top half.
        const int topShift = topHalf - topHalf * p / 100;          // how far the top half is still above
        const int bottomShift = bottomHalf - bottomHalf * p / 100; // how far the bottom half is still below
        if (y < topHalf - topShift)
            return New(x, y + topShift);
        if (y >= topHalf + bottomShift)
            return New(x, y - bottomShift);
        return Old(x, y);
    }
    case TransitionKind::PushUp:
        return y < h - ay ? Old(x, y + ay) : New(x, y - (h - ay));
    case TransitionKind::ExpandFromTop:
        // y < ay implies ay ≥ 1, so the division is defined, and y·h/ay stays below h. At h = 64
        // and ay = 16, row 3 reads new row 12.
        return y < ay ? New(x, y * h / ay) : Old(x, y);
    }
    return New(x, y);
}

} // namespace

QImage ComposeTransitionFrame(TransitionKind kind, const QImage& oldPage, const QImage& newPage, int percent)
{
    if (newPage.isNull())
        return {};
    const QImage next = newPage.convertToFormat(QImage::Format_RGB32);
    const int w = next.width();
    const int h = next.height();

    QImage prev;
    if (oldPage.isNull()) {
        prev = QImage(w, h, QImage::Format_RGB32);
        prev.fill(Qt::black);
    } else {
        prev = oldPage.convertToFormat(QImage::Format_RGB32);
        if (prev.size() != next.size())
            prev = prev.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }

    const int p = std::clamp(percent, 0, 100);
    QImage frame(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const Source s = Pick(kind, x, y, w, h, p);
            const QImage& from = s.fromNew ? next : prev;
            // Reading a scanline as QRgb relies on both images being RGB32.
            out[x] = reinterpret_cast<const QRgb*>(from.constScanLine(s.y))[s.x];
        }
    }
    return frame;
}

} // namespace qv
