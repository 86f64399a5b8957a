#pragma once

#include <QString>

class QDataStream;
class QFont;
class QTextFormat;

namespace qv {

// Text formats in the document container. Qt's own QTextFormat streaming reads arbitrary QVariant
// types, and some of Qt's readers crash on damaged data; here only the value types text formats
// use are written and read back, each with a type tag, so damage is a refusal, never a crash.
void WriteFormat(QDataStream& out, const QTextFormat& format);
// False when the data is damaged (the stream's status tells early ends).
bool ReadFormat(QDataStream& in, QTextFormat* format);

void WriteFont(QDataStream& out, const QFont& font);
bool ReadFont(QDataStream& in, QFont* font);

} // namespace qv
