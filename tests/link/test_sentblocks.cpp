// What each card holds: the record of acknowledged blocks, what clears it, and the changed mark
// built on it.
#include "support/documents.h"
#include "support/storefixture.h"

#include "admin/numbering.h"
#include "editors/textprogram.h"
#include "encode/sentstate.h"
#include "link/transferservice.h"

#include <QImage>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using qv::SentState;

class TestSentBlocks : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void recordFollowsAcknowledgedBlocksOnly();
    void pageProgramAcrossSlots();
    void pictureProgramMarks();
    void editsRenamesAndRenumbering();
    void clearingForgetsTheRightSlots_data();
    void clearingForgetsTheRightSlots();
    void olderStoreGetsTheTable();

private:
    int textProgram(const QString& name, const QString& text);
    void setText(int programId, const QString& text);
    // Sends one program and lets the card acknowledge (or not) each block written.
    bool send(int programId, bool acknowledge);

    std::unique_ptr<qvtest::StoreFixture> m_store;
    std::unique_ptr<qv::TransferService> m_transfers;
    QList<QByteArray> m_written;
    int m_card = -1;
    bool m_acknowledge = true;
};

void TestSentBlocks::init()
{
    m_store = std::make_unique<qvtest::StoreFixture>();
    m_card = qvtest::addCard(*m_store->store, QStringLiteral("A"), 64, 16);
    m_transfers = std::make_unique<qv::TransferService>(m_store->store.get());
    m_transfers->ackTimeoutMs = 100;
    m_written.clear();
    m_transfers->writeBlock = [this](const QByteArray& frame) {
        m_written.append(frame);
        // The card answers after the block is written, from the event loop.
        if (m_acknowledge)
            QTimer::singleShot(0, m_transfers.get(),
                               [this, slot = quint8(frame[qv::kBlockSlotAt])] { m_transfers->acknowledge(slot); });
        return true;
    };
    m_transfers->sendScreen = [](char) { return true; };
}

int TestSentBlocks::textProgram(const QString& name, const QString& text)
{
    qv::TextProgramValues v;
    v.name = name;
    v.content = qvtest::documentOf({text});
    const int slot = m_store->store->newProgramSlot(m_card, 1);
    return qv::SaveTextProgram(*m_store->store, -1, m_card, slot, v).programId;
}

void TestSentBlocks::setText(int programId, const QString& text)
{
    qv::ProgramRow row = *m_store->store->program(programId);
    row.content = qvtest::documentOf({text});
    QVERIFY(m_store->store->updateProgram(row, qv::ProgramColumns::Text));
}

bool TestSentBlocks::send(int programId, bool acknowledge)
{
    m_acknowledge = acknowledge;
    qv::ProgramTransferJob* job = m_transfers->sendProgram(programId);
    if (!job)
        return false;
    QSignalSpy done(job, &qv::ProgramTransferJob::finished);
    return done.wait(2000) && done.first().first().toBool();
}

void TestSentBlocks::recordFollowsAcknowledgedBlocksOnly()
{
    qv::ProjectStore& store = *m_store->store;
    const int a = textProgram(QStringLiteral("a"), QStringLiteral("first"));
    const int b = textProgram(QStringLiteral("b"), QStringLiteral("second"));
    QCOMPARE(ProgramSentState(store, a), SentState::NeverSent);

    QVERIFY(send(a, true));
    const QList<qv::SentBlock> held = store.sentBlocks(m_card);
    QCOMPARE(held.size(), 1);
    QCOMPARE(held.first().slot, store.program(a)->item);
    // The digest is of exactly the bytes that went on the wire.
    QCOMPARE(held.first().digest, qv::BlockDigest(m_written.last()));
    QCOMPARE(ProgramSentState(store, a), SentState::Current);
    QCOMPARE(ProgramSentState(store, b), SentState::NeverSent);

    // Edited and sent again, but the card never acknowledges: the old digest stays, and so does
    // the mark.
    setText(a, QStringLiteral("edited"));
    QCOMPARE(ProgramSentState(store, a), SentState::Changed);
    QVERIFY(!send(a, false));
    QCOMPARE(store.sentBlocks(m_card).first().digest, held.first().digest);
    QCOMPARE(ProgramSentState(store, a), SentState::Changed);

    // Its late answer, when it comes, is not taken for a block the card acknowledged.
    m_transfers->acknowledge(quint16(store.program(a)->item));
    QCOMPARE(store.sentBlocks(m_card).first().digest, held.first().digest);

    // Sending it with an answer clears the mark.
    QVERIFY(send(a, true));
    QCOMPARE(ProgramSentState(store, a), SentState::Current);
    QVERIFY(store.sentBlocks(m_card).first().digest != held.first().digest);
}

void TestSentBlocks::pageProgramAcrossSlots()
{
    // A page program's blocks are recorded slot by slot: a transfer that stops after the first of
    // three pages leaves the program changed, not current.
    qv::ProjectStore& store = *m_store->store;
    qv::ProgramRow row;
    row.name = QStringLiteral("pages");
    row.cardId = m_card;
    row.item = 4;
    row.frame = 3;
    row.type = qv::RichTextProgram;
    row.filetype = qv::PagesFile;
    row.content = qvtest::documentOf({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    const int id = store.insertProgram(row, qv::ProgramColumns::RichText);
    QVERIFY(id > 0);
    qv::StoredProgram program;
    QVERIFY(ReadStoredProgram(store, id, &program).ok());
    QByteArray stream;
    QVERIFY(BuildProgramStream(program.row, program.card, &stream).ok());
    const int blocks = int(stream.size() / qv::kBlockSize);
    QVERIFY2(blocks >= 2, "the fixture must make several pages");

    const QByteArray key = qv::ProgramSourceKey(program.row, program.card);
    store.recordSentBlock(m_card, row.item, qv::BlockDigest(qv::BlockFrame(stream, 0)), key);
    QCOMPARE(ProgramSentState(store, id), SentState::Changed);
    for (int i = 1; i < blocks; ++i)
        store.recordSentBlock(m_card, row.item + i, qv::BlockDigest(qv::BlockFrame(stream, i)), key);
    QCOMPARE(ProgramSentState(store, id), SentState::Current);

    // Another card size draws other pages: what the card holds is no longer the program.
    qv::ScreenParams p;
    p.width = 128;
    p.height = 32;
    QVERIFY(store.updateScreenParams(m_card, p));
    QCOMPARE(ProgramSentState(store, id), SentState::Changed);
}

void TestSentBlocks::pictureProgramMarks()
{
    // Picture programs are marked like the others: never sent, current once acknowledged, changed
    // when the card's size draws their page differently.
    qv::ProjectStore& store = *m_store->store;
    QImage page(48, 12, QImage::Format_RGB32);
    page.fill(Qt::red);
    qv::ProgramRow picture = qvtest::pictureProgramRow(QStringLiteral("BMP"), 7, page);
    QVERIFY(!picture.content.isEmpty());
    picture.cardId = m_card;
    const int id = store.insertProgram(picture, qv::ProgramColumns::Image);
    QVERIFY(id > 0);
    QCOMPARE(ProgramSentState(store, id), SentState::NeverSent);

    QVERIFY(send(id, true));
    QCOMPARE(ProgramSentState(store, id), SentState::Current);
    const QList<qv::SentBlock> held = store.sentBlocks(m_card);
    QCOMPARE(ProgramSentState(store, qv::ProgramBrief{id, picture.name, 1, 7, qv::BmpFile}, held),
             SentState::Current);

    qv::ScreenParams p;
    p.width = 128;
    p.height = 32;
    QVERIFY(store.updateScreenParams(m_card, p));
    QCOMPARE(ProgramSentState(store, id), SentState::Changed);
}

void TestSentBlocks::editsRenamesAndRenumbering()
{
    qv::ProjectStore& store = *m_store->store;
    const int a = textProgram(QStringLiteral("a"), QStringLiteral("same"));
    QVERIFY(send(a, true));

    // A name is not on the card: renamed, the program is still what the card holds (the row's key
    // differs, the blocks decide).
    QVERIFY(store.renameProgram(a, QStringLiteral("renamed")));
    QCOMPARE(ProgramSentState(store, a), SentState::Current);
    // An edit undone is current again.
    setText(a, QStringLiteral("other"));
    QCOMPARE(ProgramSentState(store, a), SentState::Changed);
    setText(a, QStringLiteral("same"));
    QCOMPARE(ProgramSentState(store, a), SentState::Current);

    // Under a new number it was never sent, even where an old block of another program lies; the
    // card keeps it under the old number.
    const int oldItem = store.program(a)->item;
    store.recordSentBlock(m_card, 9, QByteArray(32, 'x'), QByteArray());
    QCOMPARE(qv::Renumber(store, a, 9), qv::RenumberVerdict::Accepted);
    QCOMPARE(ProgramSentState(store, a), SentState::NeverSent);
    const QList<qv::SentBlock> held = store.sentBlocks(m_card);
    QCOMPARE(held.size(), 1);
    QCOMPARE(held.first().slot, oldItem);
}

void TestSentBlocks::clearingForgetsTheRightSlots_data()
{
    QTest::addColumn<int>("card");  // 0 the first card, 1 the second, -1 every card
    QTest::addColumn<int>("first"); // -1: the whole card
    QTest::addColumn<int>("last");
    QTest::addColumn<QList<int>>("firstCardLeft");
    QTest::addColumn<QList<int>>("secondCardLeft");
    const QList<int> all{0, 1, 2, 5};
    QTest::newRow("erase 1-2 on the first card") << 0 << 1 << 2 << QList<int>{0, 5} << all;
    QTest::newRow("erase a slot nobody holds") << 0 << 3 << 4 << all << all;
    QTest::newRow("erase 5 on every card") << -1 << 5 << 5 << QList<int>{0, 1, 2} << QList<int>{0, 1, 2};
    QTest::newRow("clear the second card") << 1 << -1 << -1 << all << QList<int>{};
    QTest::newRow("clear every card") << -1 << -1 << -1 << QList<int>{} << QList<int>{};
}

void TestSentBlocks::clearingForgetsTheRightSlots()
{
    QFETCH(int, card);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QList<int>, firstCardLeft);
    QFETCH(QList<int>, secondCardLeft);
    qv::ProjectStore& store = *m_store->store;
    const int cards[] = {m_card, qvtest::addCard(store, QStringLiteral("B"))};
    for (int c : cards)
        for (int slot : {0, 1, 2, 5})
            store.recordSentBlock(c, slot, QByteArray(32, char(slot)), QByteArray());
    const int which = card < 0 ? -1 : cards[card];
    QVERIFY(first < 0 ? store.clearSentBlocks(which) : store.clearSentBlocks(which, first, last));
    auto heldSlots = [&store](int c) {
        QList<int> s;
        for (const qv::SentBlock& b : store.sentBlocks(c))
            s << b.slot;
        return s;
    };
    QCOMPARE(heldSlots(cards[0]), firstCardLeft);
    QCOMPARE(heldSlots(cards[1]), secondCardLeft);

    // A card deleted from the project takes its record with it.
    QVERIFY(store.deleteCard(cards[1]));
    QCOMPARE(heldSlots(cards[1]), QList<int>{});
}

void TestSentBlocks::olderStoreGetsTheTable()
{
    // A store made before the record was kept has no table; opening it adds one.
    const QString path = m_store->path();
    m_transfers.reset();
    m_store->store.reset();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("DROP TABLE \"sent_blocks\"")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
    qv::StoreError error;
    auto store = qv::ProjectStore::Open(path, &error);
    QVERIFY(store);
    QVERIFY(store->sentBlocks(m_card).isEmpty());
    store->recordSentBlock(m_card, 3, QByteArray(32, 'd'), QByteArray("k"));
    QCOMPARE(store->sentBlocks(m_card).size(), 1);
}

QTEST_MAIN(TestSentBlocks)
#include "test_sentblocks.moc"
