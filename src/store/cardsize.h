#pragma once

#include <QString>

namespace qv {

// The sizes a card can drive: panels are built of 16-pixel modules, so each side is a multiple of
// 16 within the card's limits. The new-card dialog and `quorvex-cli card add` both ask here.
struct SizeRule
{
    int low;
    int high;
    int step;
};

inline constexpr SizeRule kCardWidthRule{32, 1536, 16};
inline constexpr SizeRule kCardHeightRule{16, 128, 16};

bool SizeAllowed(const SizeRule& rule, int value);

// The allowed value closest to `value`: clamped into the range, then to the nearer step (a value
// halfway between two steps goes up).
int NearestAllowedSize(const SizeRule& rule, int value);

// Why a card cannot be `width` × `height`: the first side that breaks its rule, called by the
// caller's name for it, in language 1 (Simplified Chinese), 2 (Traditional Chinese) or 3
// (English). Empty when both sides are allowed.
QString CardSizeRefusal(int width, int height, int language, const QString& widthName, const QString& heightName);

} // namespace qv
