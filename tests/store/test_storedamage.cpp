// Damage that appears while a store is open: the read that meets it is an error, not the end of
// the rows, and from then on the store takes no write and is never marked as closed cleanly.
#include "support/indexdamage.h"
#include "support/storedigest.h"
#include "support/storefixture.h"

using namespace qv;

class TestStoreDamage : public QObject
{
    Q_OBJECT
private slots:
    void damageMetWhileOpenStopsEveryWrite();
};

void TestStoreDamage::damageMetWhileOpenStopsEveryWrite()
{
    qvtest::StoreFixture f;
    const int card = qvtest::addCard(*f.store, QStringLiteral("A"));
    for (int i = 0; i < 30; ++i)
        QVERIFY(qvtest::addProgram(*f.store, card, i, 1) > 0);
    QCOMPARE(f.store->programsOfCard(card).size(), 30);

    // Another writer (or the disk) breaks the index of programs by card under the open store: its
    // eleventh entry now names a row that does not exist.
    const int pageSize = qvtest::rawScalar(f.path(), QStringLiteral("PRAGMA page_size")).toInt();
    const int indexPage =
        qvtest::rawScalar(f.path(), QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'items_by_card'"))
            .toInt();
    // The writes so far wait in the write-ahead log: into the file with them first, so the broken
    // page is the one every later read finds.
    qvtest::rawScalar(f.path(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    QVERIFY(qvtest::PointIndexEntryAtRowZero(f.path(), pageSize, indexPage, 10));
    const QByteArray damaged = qvtest::fileDigest(f.path());

    // Ten rows came before the broken entry; none of them may pass for the card's programs.
    QCOMPARE(f.store->programsOfCard(card).size(), 0);
    QVERIFY(f.store->damaged());
    QCOMPARE(f.store->damage().kind, StoreError::DamagedInUse);
    QVERIFY(DescribeStoreError(f.store->damage(), 3).contains(QStringLiteral("is damaged")));

    QCOMPARE(qvtest::addCard(*f.store, QStringLiteral("B")), -1);
    QVERIFY2(f.store->lastError().contains(QStringLiteral("is damaged")), qPrintable(f.store->lastError()));
    QVERIFY(!f.store->renameCard(card, QStringLiteral("C")));
    QVERIFY(!f.store->deleteCard(card));
    QVERIFY(!f.store->prepareForWriting());
    f.store.reset();

    // Not even the clean mark: the next opener checks the whole file and refuses it.
    QCOMPARE(qvtest::fileDigest(f.path()), damaged);
    QCOMPARE(
        qvtest::rawScalar(f.path(), QStringLiteral("SELECT value FROM meta WHERE key = 'closed_cleanly'")).toString(),
        QStringLiteral("0"));
    StoreError error;
    QVERIFY(!ProjectStore::Open(f.path(), &error));
    QCOMPARE(error.kind, StoreError::Damaged);
    QCOMPARE(qvtest::fileDigest(f.path()), damaged);
}

QTEST_GUILESS_MAIN(TestStoreDamage)
#include "test_storedamage.moc"
