#pragma once

#include <QString>
#include <QTest>

namespace qvtest {

// A "name" column of names an operator may type that must come back exactly as typed: quotes and
// SQL, LIKE's wildcards, backslashes, characters beyond the BMP and a very long one.
inline void addAwkwardNameRows()
{
    QTest::addColumn<QString>("name");
    QTest::addRow("quotes and SQL") << QStringLiteral("a'b\"c; DROP TABLE items;--");
    QTest::addRow("percent") << QStringLiteral("%");
    QTest::addRow("underscore") << QStringLiteral("_");
    QTest::addRow("backslash") << QStringLiteral("a\\b\\");
    QTest::addRow("emoji") << QStringLiteral("站台 😀🚌");
    QTest::addRow("1000 characters") << QString(500, QChar(0x540D)) + QString(500, u'n');
}

} // namespace qvtest
