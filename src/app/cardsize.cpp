/*
 * Checks a card dimension against a rule's low, high and step, moves a value to the nearest size
 * the rule allows, and words the refusal for the first dimension that breaks its rule in the
 * operator's language.
 */
#include "cardsize.h"

#include "texts.h"

#include <QtGlobal>

namespace qv {

bool SizeAllowed(const SizeRule& rule, int value)
{
    return value >= rule.low && value <= rule.high && (value - rule.low) % rule.step == 0;
}

int NearestAllowedSize(const SizeRule& rule, int value)
{
    const int clamped = qBound(rule.low, value, rule.high);
    // Rounds down onto the step grid counted from low; with low 8, high 64, step 8 and value 21,
    // clamped is 21, below 16 and above 24, and 24 wins because 3 is less than 5; an exact tie
    // goes to above, since the test is strict.
    const int below = rule.low + (clamped - rule.low) / rule.step * rule.step;
    const int above = below + rule.step;
    if (above > rule.high)
        return below;
    return clamped - below < above - clamped ? below : above;
}

QString CardSizeRefusal(int width, int height, int language, const QString& widthName, const QString& heightName)
{
    const auto refusal = [language](const SizeRule& rule, const QString& name) {
        return Tr3(language, QStringLiteral("%1必须是 %2 到 %3 之间 %4 的倍数"),
                   QStringLiteral("%1必須是 %2 到 %3 之間 %4 的倍數"),
                   QStringLiteral("%1 must be %2 to %3 in steps of %4"))
            .arg(name)
            .arg(rule.low)
            .arg(rule.high)
            .arg(rule.step);
    };
    // Width is checked first, so only one refusal is returned even when both sizes are wrong; an
    // empty string means both pass.
    if (!SizeAllowed(kCardWidthRule, width))
        return refusal(kCardWidthRule, widthName);
    if (!SizeAllowed(kCardHeightRule, height))
        return refusal(kCardHeightRule, heightName);
    return {};
}

} // namespace qv
