// The application on a store whose damage the quick check at opening lets through: the read that
// meets it is told to the operator, and nothing is written to the file, not even the clean mark.
#include "mainformfixture.h"

#include "support/indexdamage.h"
#include "support/documents.h"
#include "support/storedigest.h"

#include <QFile>

class TestDamageApp : public QObject
{
    Q_OBJECT
private slots:
    void damagedIndexIsToldAndNothingWritten();
    void damageFoundBesideTheWindowIsTold();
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

// The application checks a store closed cleanly while its window comes up: damage the quick check
// at opening would have refused (an overflow page pointing nowhere, in a document the window does
// not read) no longer keeps the window away, and is told once; nothing is written.
void TestDamageApp::damageFoundBesideTheWindowIsTold()
{
    qvtest::MainFixture s(3);
    const int card = qvtest::addCard(s.store(), QStringLiteral("A"));
    qv::ProgramRow big = qvtest::pageProgramRow(QStringLiteral("big"), 0, QByteArray(40000, 'x'));
    big.cardId = card;
    big.frame = 1;
    QVERIFY(s.store().insertProgram(big, qv::ProgramColumns::RichText) > 0);
    s.f.store.reset();
    const QString path = s.f.path();
    const int pageSize = qvtest::rawScalar(path, QStringLiteral("PRAGMA page_size")).toInt();
    {
        // The file's last page is the document's last overflow page: it now names a page that
        // does not exist as the next one.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(file.size() - pageSize));
        QVERIFY(file.write(QByteArray::fromHex("7fffffff")) == 4);
    }
    const QByteArray damaged = qvtest::fileDigest(path);
    qv::StoreError refused;
    QVERIFY(!qv::ProjectStore::Open(path, &refused));
    QCOMPARE(refused.kind, qv::StoreError::Damaged);

    qv::StoreError error;
    s.f.store = qv::ProjectStore::Open(path, &error, QLocale::system(), qv::StoreFile::Check::InBackground);
    QVERIFY(s.f.store);
    s.show();
    QTRY_VERIFY(s.store().damaged());
    QStringList shown;
    QTRY_VERIFY(!(shown += qv::Messages::takeShown()).isEmpty());
    QTest::qWait(250);
    shown += qv::Messages::takeShown();
    QCOMPARE(shown, QStringList{qv::DescribeStoreError(s.store().damage(), 3)});
    // A change asked for now is refused.
    QVERIFY(!s.store().prepareForWriting());
    s.main.reset();
    s.f.store.reset();
    QCOMPARE(qvtest::fileDigest(path), damaged);
}

QTEST_MAIN(TestDamageApp)
#include "test_damage_app.moc"
