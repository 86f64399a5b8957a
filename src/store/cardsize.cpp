/*
 * Checks card sides against their SizeRule, snaps a value to an allowed one, and words a refusal.
 */
#include "cardsize.h"

#include "uitext.h"

#include <QtGlobal>

namespace qv {

bool SizeAllowed(const SizeRule& rule, int value)
{
    return value >= rule.low && value <= rule.high && (value - rule.low) % rule.step == 0;
}

int NearestAllowedSize(const SizeRule& rule, int value)
{
    const int clamped = qBound(rule.low, value, rule.high);
    // With the width rule, 40 gives below 32 and above 48; 8 is not less than 8, so the halfway
    // value goes up to 48.
    const int below = rule.low + (clamped - rule.low) / rule.step * rule.step;
    const int above = below + rule.step;
    // 1540 clamps to 1536, which is below; above would be 1552, past high, so 1536 stays.
    if (above > rule.high)
        return below;
    return clamped - below < above - clamped ? below : above;
}

QString CardSizeRefusal(int width, int height, int language, const QString& widthName, const QString& heightName)
{
    const auto refusal = [language](const SizeRule& rule, const QString& name) {
        return UiText("card.sizeRefused", language).arg(name).arg(rule.low).arg(rule.high).arg(rule.step);
    };
    // Width is checked first, so when both sides break their rules only the width is named.
    if (!SizeAllowed(kCardWidthRule, width))
        return refusal(kCardWidthRule, widthName);
    if (!SizeAllowed(kCardHeightRule, height))
        return refusal(kCardHeightRule, heightName);
    return {};
}

} // namespace qv
