/*
 * Converts a card's screen settings between the card row, the ScreenParams record, the 'G' and 'M'
 * payloads and the card's 'g' and 'm' replies. Scan types are kept as indices into a table of code
 * characters, and ScanCodeOf and ScanIndexOf translate in both directions. The read-back functions
 * take a copy of the current parameters and return it updated only when every checked field is in
 * range, so a partly sensible reply changes nothing.
 */
#include "screenparams.h"

#include <algorithm>

namespace qv {

namespace {
// One code character per scan type, indexed by scanmode; the extra element holds the literal's
// terminator.
constexpr char kScanCodes[kScanTypeCount + 1] = "0123456789abcdefghijklmnoqr";
} // namespace

char ScanCodeOf(int index)
{
    // An index outside the table gives 0, which ScreenPayloadOf replaces with the first code.
    return index >= 0 && index < kScanTypeCount ? kScanCodes[index] : char(0);
}

int ScanIndexOf(char code)
{
    for (int i = 0; i < kScanTypeCount; ++i)
        if (kScanCodes[i] == code)
            return i;
    return -1;
}

int TruncateWidth(int width)
{
    // Clamps into the allowed range, then rounds down to a multiple of the step.
    return std::clamp(width, kMinScreenWidth, kMaxScreenWidth) / kScreenWidthStep * kScreenWidthStep;
}

int TruncateHeight(int height)
{
    return std::clamp(height, kMinScreenHeight, kMaxScreenHeight) / kScreenHeightStep * kScreenHeightStep;
}

ScreenParams ScreenParamsOf(const CardRow& row)
{
    ScreenParams p;
    p.controllerModel = row.controllerModel;
    p.width = row.width;
    p.height = row.height;
    p.oe = row.oe;
    p.color = row.color;
    p.scanmode = row.scanmode;
    p.mirror = row.mirror;
    p.turnover = row.turnover;
    p.use138 = row.use138;
    p.displaySpeedLevel = row.displaySpeedLevel;
    p.stayTimeLevel = row.stayTimeLevel;
    p.exitSpeedLevel = row.exitSpeedLevel;
    p.rotatingBorderSpeed = row.rotatingBorderSpeed;
    p.lineBorderSpeed = row.lineBorderSpeed;
    return p;
}

cmd::ScreenParamsPayload ScreenPayloadOf(const ScreenParams& p)
{
    cmd::ScreenParamsPayload payload;
    payload.width = p.width;
    payload.height = p.height;
    // Any colour other than 1 is sent as single colour, and any nonzero oe as active high.
    payload.colour = p.color == 1 ? 1 : 0;
    payload.inversion = p.turnover;
    payload.oe = p.oe == 0 ? 0 : 1;
    const char code = ScanCodeOf(p.scanmode);
    payload.scanCode = code ? code : ScanCodeOf(0);
    payload.mirror = p.mirror;
    payload.decoder = p.use138;
    return payload;
}

std::array<int, 5> SpeedLevelsOf(const ScreenParams& p)
{
    std::array<int, 5> levels{p.displaySpeedLevel, p.stayTimeLevel, p.exitSpeedLevel, p.rotatingBorderSpeed, p.lineBorderSpeed};
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i] < kMinSpeedLevel || levels[i] > kMaxSpeedLevel)
            levels[i] = kDefaultSpeedLevels[i];
    return levels;
}

void SetSpeedLevels(ScreenParams& p, const std::array<int, 5>& l)
{
    p.displaySpeedLevel = l[0];
    p.stayTimeLevel = l[1];
    p.exitSpeedLevel = l[2];
    p.rotatingBorderSpeed = l[3];
    p.lineBorderSpeed = l[4];
}

std::optional<ScreenParams> ApplyScreenReadBack(ScreenParams p, const ScreenParamsReply& r)
{
    const int width = r.widthDiv8 * 8;
    const int height = r.heightDiv8 * 8;
    // Digit characters become numbers, so '1' gives 1; a non-digit falls outside 0 to 1 and the
    // reply is rejected.
    const int colour = r.colour - '0';
    const int oe = r.oe - '0';
    const int scan = ScanIndexOf(r.scanCode);
    if (width < kMinScreenWidth || width > kMaxScreenWidth || height < kMinScreenHeight || height > kMaxScreenHeight ||
        colour < 0 || colour > 1 || oe < 0 || oe > 1 || scan < 0)
        return std::nullopt;
    p.width = width;
    p.height = height;
    p.color = colour;
    p.turnover = r.inversion == '1';
    p.oe = oe;
    p.scanmode = scan;
    p.mirror = r.mirror == '1';
    // The reply's decoder digit is '0' when the decoder is present.
    p.use138 = r.decoder == '0';
    return p;
}

std::optional<ScreenParams> ApplySpeedReadBack(ScreenParams p, const std::array<int, 5>& levels)
{
    // A single level out of range rejects the whole reply, unlike SpeedLevelsOf, which repairs
    // each level on its own.
    for (int level : levels)
        if (level < kMinSpeedLevel || level > kMaxSpeedLevel)
            return std::nullopt;
    SetSpeedLevels(p, levels);
    return p;
}

} // namespace qv
