#include "alarmtext.h"

#include "admin/payloads.h"
#include "encode/programstream.h"
#include "store/uitext.h"

namespace qv {

QByteArray AlarmTextBytesOf(const QString& text, QString* missing)
{
    // The card's code page is the one its text programs are sent in: the same characters are
    // missing, and listed the same way.
    QString lacking;
    QByteArray bytes = EncodeCardText(text, &lacking);
    if (missing)
        *missing = lacking;
    return bytes;
}

bool AlarmTextFits(const QString& text)
{
    return AlarmTextBytesOf(text).size() <= cmd::kAlarmTextMaxBytes;
}

QString AlarmTooLongText(int bytes, int language)
{
    return UiText("alarm.tooLong", language)
        .arg(bytes)
        .arg(cmd::kAlarmTextMaxBytes)
        .arg(cmd::kAlarmTextMaxBytes / 2);
}

} // namespace qv
