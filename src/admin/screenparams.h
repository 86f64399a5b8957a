#pragma once

#include "admin/payloads.h"
#include "admin/replies.h"
#include "store/storetypes.h"

#include <array>
#include <optional>

namespace qv {

// The panel geometry and wiring a card is told, as the screen-parameter dialog edits them and the
// card's row keeps them (list entries as indexes, the scan type as its entry index).
inline constexpr int kScanTypeCount = 27;
inline constexpr int kMinScreenWidth = 16;
inline constexpr int kMaxScreenWidth = 2032;
inline constexpr int kScreenWidthStep = 16;
inline constexpr int kMinScreenHeight = 16;
inline constexpr int kMaxScreenHeight = 512;
inline constexpr int kScreenHeightStep = 8;
inline constexpr int kMinSpeedLevel = 1;
inline constexpr int kMaxSpeedLevel = 30;
// The levels a card starts with, in the order 'M' carries them.
inline constexpr std::array<int, 5> kDefaultSpeedLevels{1, 1, 1, 5, 3};

// The character the card knows a scan type by (entry 25 is 'q': there is no 'p'); 0 for an index
// outside the list.
char ScanCodeOf(int index);
// The entry of a scan code; -1 when the card sent one no entry has.
int ScanIndexOf(char code);

// Width and height as the dialog leaves them: kept within its ranges, then cut down to a whole
// number of steps (100 becomes 96 wide).
int TruncateWidth(int width);
int TruncateHeight(int height);

// The values of a card's row the dialog edits.
ScreenParams ScreenParamsOf(const CardRow& row);
// The 'G' payload of stored values.
cmd::ScreenParamsPayload ScreenPayloadOf(const ScreenParams& p);
// The five speed levels in the order 'M' and 'm' carry them. A level the card was never given (a
// row written before the screen-parameter dialog saved it holds 0) is the card's starting level:
// the dialog, the USB file and the CLI show and send the same levels.
std::array<int, 5> SpeedLevelsOf(const ScreenParams& p);
void SetSpeedLevels(ScreenParams& p, const std::array<int, 5>& levels);

// A 'g' read-back applied to `current`: geometry, colour, polarity, scan type and the three
// switches change, the card type and the speed levels never do. Nothing when a value has no place
// in the dialog (a width or height outside its range, a list digit or scan code no entry has).
std::optional<ScreenParams> ApplyScreenReadBack(ScreenParams current, const ScreenParamsReply& reply);
// An 'm' read-back: the five levels, or nothing when one lies outside 1 to 30.
std::optional<ScreenParams> ApplySpeedReadBack(ScreenParams current, const std::array<int, 5>& levels);

} // namespace qv
