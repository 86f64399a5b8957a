// Where a rich-text program's save puts it: slot 0 on an empty card, the first fit otherwise, and
// a program that grows keeps its slot only while it does not run into the next one or past 200.
#include "editors/richprogram.h"
#include "support/storefixture.h"

#include <QTest>

using namespace qv;

class TestRichProgram : public QObject
{
    Q_OBJECT
private slots:
    void newProgramSlots();
    void growthRules_data();
    void growthRules();
};

void TestRichProgram::newProgramSlots()
{
    qvtest::StoreFixture f;
    ProjectStore& s = *f.store;
    const int card = qvtest::addCard(s, QStringLiteral("A"));
    RichProgramValues v;
    v.name = QStringLiteral("RTF");
    v.threshold = 77;
    v.singleLine = true;
    v.marginLeft = -100;

    // More pages than a card holds: refused before anything is stored.
    RichSaveResult r = SaveRichProgram(s, -1, card, 0, 201, v);
    QCOMPARE(r.status, RichSaveResult::BeyondLastSlot);
    QVERIFY(s.programsOfCard(card).isEmpty());

    r = SaveRichProgram(s, -1, card, 0, 3, v);
    QCOMPARE(r.status, RichSaveResult::Saved);
    QVERIFY(r.inserted);
    QCOMPARE(r.slot, 0);
    const auto row = s.program(r.programId);
    QVERIFY(row);
    QCOMPARE(row->type, int(RichTextProgram));
    QCOMPARE(row->filetype, int(PagesFile));
    QCOMPARE(row->frame, 3);
    QCOMPARE(row->threshold, 77);
    QCOMPARE(row->singleLine, true);
    QCOMPARE(row->marginLeft, -100);
    QCOMPARE(row->valign, 1);

    // The next one goes behind it; one that does not fit anywhere is refused as full.
    QCOMPARE(SaveRichProgram(s, -1, card, 0, 2, v).slot, 3);
    QCOMPARE(SaveRichProgram(s, -1, card, 0, 196, v).status, RichSaveResult::Full);
    QCOMPARE(s.programsOfCard(card).size(), 2);
}

void TestRichProgram::growthRules_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("otherSlot"); // -1: no other program
    QTest::addColumn<int>("otherFrame");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("expected"); // slot after the save

    // The other program behind it starts at slot 10.
    QTest::addRow("fewer pages stay") << 4 << 5 << 10 << 2 << 2 << int(RichSaveResult::Saved) << 4;
    QTest::addRow("same pages stay") << 4 << 5 << 10 << 2 << 5 << int(RichSaveResult::Saved) << 4;
    QTest::addRow("grown exactly to the next stays") << 4 << 5 << 10 << 2 << 6 << int(RichSaveResult::Saved) << 4;
    QTest::addRow("one past the next moves") << 4 << 5 << 10 << 2 << 7 << int(RichSaveResult::Saved) << 0;
    // It is the card's last program; another one sits at slot 0.
    QTest::addRow("last grown to 200 stays") << 190 << 2 << 0 << 1 << 10 << int(RichSaveResult::Saved) << 190;
    QTest::addRow("last grown to 201 moves") << 190 << 2 << 0 << 1 << 11 << int(RichSaveResult::Saved) << 1;
    QTest::addRow("alone grown to 200 stays") << 190 << 2 << -1 << 0 << 10 << int(RichSaveResult::Saved) << 190;
    QTest::addRow("alone past 200 refused") << 190 << 2 << -1 << 0 << 11 << int(RichSaveResult::BeyondLastSlot)
                                            << 190;
    QTest::addRow("no room anywhere") << 0 << 2 << 2 << 198 << 3 << int(RichSaveResult::Full) << 0;
}

void TestRichProgram::growthRules()
{
    QFETCH(int, slot);
    QFETCH(int, frame);
    QFETCH(int, otherSlot);
    QFETCH(int, otherFrame);
    QFETCH(int, pages);
    QFETCH(int, status);
    QFETCH(int, expected);

    qvtest::StoreFixture f;
    ProjectStore& s = *f.store;
    const int card = qvtest::addCard(s, QStringLiteral("A"));
    const int id = qvtest::addProgram(s, card, slot, frame, RichTextProgram);
    if (otherSlot >= 0)
        qvtest::addProgram(s, card, otherSlot, otherFrame, RichTextProgram);
    RichProgramValues v;
    v.name = QStringLiteral("grown");
    const RichSaveResult r = SaveRichProgram(s, id, card, slot, pages, v);
    QCOMPARE(int(r.status), status);
    const auto row = s.program(id);
    QVERIFY(row);
    QCOMPARE(row->item, expected);
    if (r.status == RichSaveResult::Saved) {
        QCOMPARE(r.slot, expected);
        QCOMPARE(row->frame, pages);
        QCOMPARE(row->name, QStringLiteral("grown"));
    } else {
        // Refused: the row is as it was.
        QCOMPARE(row->frame, frame);
        QVERIFY(row->name != QStringLiteral("grown"));
    }
}

QTEST_GUILESS_MAIN(TestRichProgram)
#include "test_richprogram.moc"
