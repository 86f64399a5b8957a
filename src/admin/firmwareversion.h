#pragma once

#include "link/commandjob.h"
#include "link/commands.h"

#include <QByteArray>
#include <QString>

namespace qv {

// The card's firmware version, as its screen-parameter reply carries it in its last three bytes.
struct FirmwareVersion
{
    int major = 0;
    int minor = 0;
    int build = 0;
    // "01.02.03", as the screen-parameter dialog shows it after "固件版本： ".
    QString text() const
    {
        const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
        return two(major) + u'.' + two(minor) + u'.' + two(build);
    }
};

// Reads the card's firmware version: 'g' FF, answered by 'g' with the version at offsets 20 to 22.
// The card has no command of its own for it; the screen-parameter read brings it along.
class FirmwareVersionRead : public CardRequest<FirmwareVersion>
{
public:
    FirmwareVersionRead(Link* link, int limitMs, QObject* parent = nullptr)
        : CardRequest(link, cmd::ReadScreenParams(), 'g', limitMs, parent)
    {}

protected:
    FirmwareVersion parse(const QByteArray& frame) const override
    {
        return {quint8(frame.at(20)), quint8(frame.at(21)), quint8(frame.at(22))};
    }
};

} // namespace qv
