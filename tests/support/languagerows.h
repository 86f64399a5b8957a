#pragma once

#include <QTest>

namespace qvtest {

// One row per interface language, in a column "language": 1 Simplified Chinese, 2 Traditional
// Chinese, 3 English.
inline void addLanguageRows()
{
    QTest::addColumn<int>("language");
    QTest::addRow("简体中文") << 1;
    QTest::addRow("繁體中文") << 2;
    QTest::addRow("English") << 3;
}

} // namespace qvtest
