#include "store/slotmodel.h"

#include <QTest>

using qv::SlotEntry;

class TestSlotModel : public QObject
{
    Q_OBJECT
private slots:
    void allocate_data();
    void allocate();
    void countLimitsTheTable();
};

void TestSlotModel::allocate_data()
{
    QTest::addColumn<QList<SlotEntry>>("table");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("expected");

    const QList<SlotEntry> none;
    QTest::addRow("empty card, one page") << none << 1 << 0;
    QTest::addRow("empty card, 200 pages") << none << 200 << 0;
    QTest::addRow("empty card, 201 pages") << none << 201 << qv::kTooManyPages;

    const QList<SlotEntry> gap = {{0, 3}, {5, 1}};
    QTest::addRow("2 pages fill the gap 3-4") << gap << 2 << 3;
    QTest::addRow("3 pages go after the last") << gap << 3 << 6;

    const QList<SlotEntry> lateStart = {{4, 2}};
    QTest::addRow("4 pages fit before slot 4") << lateStart << 4 << 0;
    QTest::addRow("5 pages go after the last") << lateStart << 5 << 6;

    // The free run at the start is used only as a whole: 2 pages before a program at 4
    // still start at 0, but a gap further on is taken before a partial start run.
    const QList<SlotEntry> twoRuns = {{4, 1}, {10, 1}};
    QTest::addRow("start run taken whole") << twoRuns << 4 << 0;
    QTest::addRow("too big for start run, fits mid gap") << twoRuns << 5 << 5;

    const QList<SlotEntry> nearlyFull = {{0, 190}, {190, 8}};
    QTest::addRow("2 pages end exactly at 200") << nearlyFull << 2 << 198;
    QTest::addRow("3 pages overflow") << nearlyFull << 3 << qv::kSlotsExhausted;

    const QList<SlotEntry> full = {{0, 200}};
    QTest::addRow("full card") << full << 1 << qv::kSlotsExhausted;
    QTest::addRow("more than 200 pages on a used card") << QList<SlotEntry>{{0, 1}} << 201 << qv::kSlotsExhausted;

    // Programs moved by hand can sit in slot 200; nothing may follow them.
    QTest::addRow("last program at slot 200") << QList<SlotEntry>{{200, 1}} << 1 << 0;
    QTest::addRow("slot 199 free before a program at 200") << QList<SlotEntry>{{0, 199}, {200, 1}} << 1 << 199;
}

void TestSlotModel::allocate()
{
    QFETCH(QList<SlotEntry>, table);
    QFETCH(int, pages);
    QFETCH(int, expected);
    QCOMPARE(qv::AllocateSlot(table, int(table.size()), pages), expected);
}

void TestSlotModel::countLimitsTheTable()
{
    // Only the first `count` entries are the card's; the rest of the table is ignored.
    const QList<SlotEntry> table = {{0, 2}, {2, 198}};
    QCOMPARE(qv::AllocateSlot(table, 1, 3), 2);
    QCOMPARE(qv::AllocateSlot(table, 0, 3), 0);
    QCOMPARE(qv::AllocateSlot(table, 5, 1), qv::kSlotsExhausted);
}

QTEST_GUILESS_MAIN(TestSlotModel)
#include "test_slotmodel.moc"
