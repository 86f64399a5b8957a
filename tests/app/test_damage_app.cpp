// The application on a store whose damage the quick check at opening lets through: the read that
// meets it is told to the operator, and nothing is written to the file, not even the clean mark.
#include "mainformfixture.h"

#include "support/indexdamage.h"
#include "support/storedigest.h"

class TestDamageApp : public QObject
{
    Q_OBJECT
private slots:
    void damagedIndexIsToldAndNothingWritten();
};

void TestDamageApp::damagedIndexIsToldAndNothingWritten()
{
    qvtest::MainFixture s(3);
    const int card = qvtest::addCard(s.store(), QStringLiteral("A"));
    for (int i = 0; i < 5; ++i)
        QVERIFY(qvtest::addProgram(s.store(), card, i, 1) > 0);
    s.f.store.reset();
    const QString path = s.f.path();
    const int pageSize = qvtest::rawScalar(path, QStringLiteral("PRAGMA page_size")).toInt();
    const int indexPage =
        qvtest::rawScalar(path, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'items_by_card'"))
            .toInt();
    QVERIFY(qvtest::PointIndexEntryAtRowZero(path, pageSize, indexPage, 2));
    QCOMPARE(qvtest::rawScalar(path, QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
    const QByteArray damaged = qvtest::fileDigest(path);

    qv::StoreError error;
    s.f.store = qv::ProjectStore::Open(path, &error);
    QVERIFY(s.f.store);
    s.show(); // the card tree reads the card's programs
    QTRY_VERIFY(s.store().damaged());
    QStringList shown;
    QTRY_VERIFY(!(shown += qv::Messages::takeShown()).isEmpty());
    QTest::qWait(50);
    shown += qv::Messages::takeShown();
    QCOMPARE(shown, QStringList{qv::DescribeStoreError(s.store().damage(), 3)});
    // Shown once, however many reads meet the damage after it.
    s.store().programsForTree(card);
    QTest::qWait(50);
    QCOMPARE(qv::Messages::takeShown(), QStringList());

    s.main.reset();
    s.f.store.reset();
    QCOMPARE(qvtest::fileDigest(path), damaged);
}

QTEST_MAIN(TestDamageApp)
#include "test_damage_app.moc"
