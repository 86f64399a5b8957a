// The store survives a writer killed at any moment: saves of text and rich-text programs through
// the editors' own save functions, renumberings and deletions through the store, each killed many
// times at random moments. After every kill the store opens, checks whole, and every program left
// in it is one that some save wrote completely.
//
// The writer is this binary started again with QV_STOREKILL_WRITER set. It prints "R" once the
// store is open, then "B <n> <kind> ..." before each write and "E <n> ..." after it, so the
// checker knows which operation a kill interrupted. Every program names the digest and length of
// its stored content, and the first paragraph of its text is the digest of the rest: a torn row
// and a document that no longer decodes to what was typed are both seen.
#include "admin/numbering.h"
#include "editors/documentformat.h"
#include "editors/pagelayout.h"
#include "editors/richprogram.h"
#include "editors/textprogram.h"
#include "encode/programstream.h"
#include "store/projectstore.h"
#include "support/storedigest.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QUuid>

#include <unistd.h>

using namespace qv;

namespace {

constexpr int kCards = 3;
constexpr int kProgramsPerCard = 14;

QString hashOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16));
}

// "T <digest> <length>" or "R <digest> <length>" of the stored content.
QString nameFor(char kind, const QByteArray& content)
{
    return QStringLiteral("%1 %2 %3").arg(QChar::fromLatin1(kind), hashOf(content)).arg(content.size());
}

void say(const QByteArray& line)
{
    const QByteArray out = line + '\n';
    // Unbuffered: what was said before the kill is what the checker reads.
    qsizetype done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(1, out.constData() + done, size_t(out.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

// Random text of Latin letters, digits, blanks and Chinese, in `paragraphs` paragraphs.
QStringList randomParagraphs(QRandomGenerator& rng, int paragraphs, int maxLength)
{
    QStringList out;
    for (int p = 0; p < paragraphs; ++p) {
        QString s;
        const int length = 1 + int(rng.bounded(maxLength));
        for (int i = 0; i < length; ++i) {
            switch (rng.bounded(4)) {
            case 0:
                s += QChar(u'a' + rng.bounded(26));
                break;
            case 1:
                s += QChar(u'0' + rng.bounded(10));
                break;
            case 2:
                s += QChar(0x4e00 + rng.bounded(0x800));
                break;
            default:
                s += i ? QChar(u' ') : QChar(u'x');
            }
        }
        out.append(s);
    }
    return out;
}

// The body's first paragraph is the digest of the rest.
QStringList selfChecking(const QStringList& body)
{
    return QStringList{hashOf(body.join(u'\n').toUtf8())} + body;
}

QString selfCheckFault(const QString& plain)
{
    const qsizetype cut = plain.indexOf(u'\n');
    if (cut < 0)
        return QStringLiteral("the text has no body");
    if (plain.left(cut) != hashOf(plain.mid(cut + 1).toUtf8()))
        return QStringLiteral("the text does not match its digest");
    return {};
}

QByteArray textContent(QRandomGenerator& rng, int colour, int font)
{
    QTextDocument typed;
    QTextCursor(&typed).insertText(selfChecking(randomParagraphs(rng, 1 + int(rng.bounded(6)), 900)).join(u'\n'));
    return TextProgramContent(typed, colour, font);
}

// A document as the rich-text editor holds one: the editor's defaults, runs of other sizes,
// weights and colours.
QByteArray richContent(QRandomGenerator& rng)
{
    QTextDocument doc;
    ApplyEditorDefaults(&doc);
    const QStringList paragraphs = selfChecking(randomParagraphs(rng, 1 + int(rng.bounded(4)), 60));
    QTextCursor cursor(&doc);
    for (int p = 0; p < paragraphs.size(); ++p) {
        if (p)
            cursor.insertBlock();
        QTextCharFormat f = NormalTextStyle();
        f.setFontPointSize(9 + rng.bounded(12));
        f.setFontWeight(rng.bounded(2) ? QFont::Bold : QFont::Normal);
        f.setForeground(RichTextColour(int(rng.bounded(3))));
        cursor.insertText(paragraphs[p], f);
    }
    return SaveDocument(doc);
}

int pagesOf(const QByteArray& content, const ProgramRow& row, const CardGeometryCode& card, QString* error)
{
    QTextDocument doc;
    if (!LoadDocument(content, &doc, error))
        return -1;
    return CountPages(doc, PageSettingsFor(row, card), error);
}

// ---- the writer

int runWriter(const QString& path, quint64 seed)
{
    StoreError error;
    auto store = ProjectStore::Open(path, &error);
    if (!store) {
        say("F " + DescribeStoreError(error, 3).toUtf8());
        return 4;
    }
    say("R");
    QRandomGenerator rng(seed);
    for (int n = 0;; ++n) {
        const QByteArray tag = QByteArray::number(n);
        QList<CardRow> cards = store->cards();
        if (cards.size() < kCards) {
            say("B " + tag + " card-add");
            NewCard c;
            c.name = QStringLiteral("k%1").arg(seed % 100000);
            c.width = 128;
            c.height = 32;
            say("E " + tag + " " + QByteArray::number(store->addCard(c)));
            continue;
        }
        const CardRow card = cards.at(int(rng.bounded(cards.size())));
        const QList<ProgramRow> programs = store->programsOfCard(card.id);
        const ProgramRow* some = programs.isEmpty() ? nullptr : &programs.at(int(rng.bounded(programs.size())));
        const QByteArray cardTag = QByteArray::number(card.id);
        const int roll = int(rng.bounded(100));
        if (roll < 3) {
            say("B " + tag + " card-delete " + cardTag + " " + QByteArray::number(programs.size()));
            say("E " + tag + " " + QByteArray(store->deleteCard(card.id) ? "ok" : "failed"));
        } else if (some && (roll < 15 || programs.size() >= kProgramsPerCard)) {
            say("B " + tag + " program-delete " + QByteArray::number(some->id) + " " + cardTag);
            say("E " + tag + " " + QByteArray(store->deleteProgram(some->id) ? "ok" : "failed"));
        } else if (some && roll < 30) {
            const int to = int(rng.bounded(kHighestProgramNumber + 1));
            if (CheckRenumber(*store, some->id, to) != RenumberVerdict::Accepted)
                continue;
            // The card last acknowledged something in the new slots; a renumbering forgets it.
            say("B " + tag + " mark " + cardTag + " " + QByteArray::number(to));
            store->recordSentBlock(card.id, to, QByteArray(20, 'd'), QByteArrayLiteral("earlier"));
            store->flushSentBlocks();
            say("E " + tag + " ok");
            const QByteArray next = tag + 'r';
            say("B " + next + " renumber " + QByteArray::number(some->id) + " " + QByteArray::number(some->item) + " " +
                QByteArray::number(to) + " " + QByteArray::number(std::max(1, some->frame)));
            say("E " + next + " " + QByteArray::number(int(Renumber(*store, some->id, to))));
        } else if (roll < 65) {
            const bool update = some && some->type == TextProgram && rng.bounded(3) == 0;
            TextProgramValues v;
            v.color = int(rng.bounded(3));
            v.font = rng.bounded(2) ? '1' : '0';
            v.content = textContent(rng, v.color, v.font);
            v.name = nameFor('T', v.content);
            const int id = update ? some->id : -1;
            say("B " + tag + " text " + QByteArray::number(id) + " " + cardTag);
            const TextSaveResult r = SaveTextProgram(*store, id, card.id, update ? some->item : 0, v);
            say("E " + tag + " " + QByteArray::number(int(r.status)) + " " + QByteArray::number(r.programId) + " " +
                v.name.toUtf8());
        } else {
            const bool update = some && some->type == RichTextProgram && rng.bounded(3) == 0;
            RichProgramValues v;
            v.valign = int(rng.bounded(3));
            v.marginLeft = int(rng.bounded(4));
            v.content = richContent(rng);
            v.name = nameFor('R', v.content);
            const auto geometry = ReadCardGeometry(*store, card.id);
            QString why;
            const int pages = geometry ? pagesOf(v.content, RichProgramRow(card.id, 0, 1, v), *geometry, &why) : -1;
            if (pages < 0) {
                say("X the writer could not lay out its own document: " + why.toUtf8());
                return 5;
            }
            const int id = update ? some->id : -1;
            say("B " + tag + " rich " + QByteArray::number(id) + " " + cardTag);
            const RichSaveResult r = SaveRichProgram(*store, id, card.id, update ? some->item : 0, pages, v);
            say("E " + tag + " " + QByteArray::number(int(r.status)) + " " + QByteArray::number(r.programId) + " " +
                v.name.toUtf8());
        }
    }
}

// ---- the checker

using qvtest::rawScalar;

// What the writer said before it was killed.
struct Transcript
{
    QList<QByteArrayList> begun;             // "B" lines, split, in order
    QHash<QByteArray, QByteArrayList> ended; // the "E" line of each operation number, split
    QByteArray fault;                        // an "F" or "X" line
    QByteArray tail;                         // the last lines, for the failure message

    explicit Transcript(const QByteArray& out)
    {
        const QByteArrayList lines = out.split('\n');
        for (const QByteArray& line : lines) {
            const QByteArrayList w = line.split(' ');
            if (w.first() == "B" && w.size() > 2)
                begun.append(w);
            else if (w.first() == "E" && w.size() > 2)
                ended.insert(w.at(1), w);
            else if (w.first() == "F" || w.first() == "X")
                fault = line;
        }
        tail = lines.mid(std::max<qsizetype>(0, lines.size() - 6)).join(" | ");
    }
    // The operation the kill interrupted, "B n kind args...": begun and not ended.
    const QByteArrayList* interrupted() const
    {
        return begun.isEmpty() || ended.contains(begun.last().at(1)) ? nullptr : &begun.last();
    }
};

} // namespace

class TestStoreKills : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void killedWritersLeaveEveryProgramWhole();

private:
    // Empty when the store at `path` holds what it must after the kill of a writer that said `t`.
    QString checkStore(const QString& path, const Transcript& t);

    QHash<QString, int> m_pages; // rich program name -> page count, laid out once
};

void TestStoreKills::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

QString TestStoreKills::checkStore(const QString& path, const Transcript& t)
{
    StoreError error;
    auto store = ProjectStore::Open(path, &error);
    if (!store)
        return QStringLiteral("the store does not open: ") + DescribeStoreError(error, 3);

    const QByteArrayList* cut = t.interrupted();

    const QList<CardRow> cards = store->cards();
    QSet<int> cardIds;
    for (const CardRow& c : cards)
        cardIds.insert(c.id);
    for (const CardRow& card : cards) {
        const QList<ProgramRow> programs = store->programsOfCard(card.id);
        const auto geometry = ReadCardGeometry(*store, card.id);
        if (!geometry)
            return QStringLiteral("card %1 has no geometry").arg(card.id);
        int reach = -1;
        for (const ProgramRow& p : programs) {
            const QString who = QStringLiteral("program %1 “%2” of card %3").arg(p.id).arg(p.name).arg(card.id);
            // One program per slot: each starts after the last slot of the one before.
            if (p.item <= reach)
                return who + QStringLiteral(" starts at slot %1 inside the program before it").arg(p.item);
            reach = p.item + std::max(1, p.frame) - 1;
            const QStringList n = p.name.split(u' ');
            if (n.size() != 3 || (n[0] != u"T" && n[0] != u"R"))
                return who + QStringLiteral(": a name no save wrote");
            if (n[2].toInt() != p.content.size() || n[1] != hashOf(p.content))
                return who + QStringLiteral(": the content is torn (%1 bytes)").arg(p.content.size());
            const bool text = n[0] == u"T";
            if (p.type != (text ? TextProgram : RichTextProgram) || p.filetype != (text ? TextFile : PagesFile))
                return who + QStringLiteral(": type %1 / file type %2").arg(p.type).arg(p.filetype);
            // It decodes through the editors' loader to the text that was typed.
            QTextDocument doc;
            QString why;
            if (!LoadDocument(p.content, &doc, &why))
                return who + QStringLiteral(" does not load: ") + why;
            why = selfCheckFault(doc.toPlainText());
            if (!why.isEmpty())
                return who + u' ' + why;
            if (text && p.frame != 1)
                return who + QStringLiteral(": a text program over %1 slots").arg(p.frame);
            if (!text) {
                auto it = m_pages.find(p.name);
                if (it == m_pages.end())
                    it = m_pages.insert(p.name, pagesOf(p.content, p, *geometry, &why));
                if (*it != p.frame)
                    return who + QStringLiteral(": %1 pages stored for %2 laid out").arg(p.frame).arg(*it);
            }
        }
    }

    if (cut) {
        const QByteArray kind = cut->at(2);
        if (kind == "renumber" && cut->size() == 7) {
            const int id = cut->at(3).toInt();
            const int from = cut->at(4).toInt();
            const int to = cut->at(5).toInt();
            const int frames = cut->at(6).toInt();
            const auto p = store->program(id);
            if (!p)
                return QStringLiteral("the renumbered program %1 is gone").arg(id);
            if (p->item != from && p->item != to)
                return QStringLiteral("program %1 renumbered %2 → %3 is at %4").arg(id).arg(from).arg(to).arg(p->item);
            // All or nothing: under its new number, nothing the card held there is still believed.
            if (p->item == to)
                for (const SentBlock& b : store->sentBlocks(p->cardId))
                    if (b.slot >= to && b.slot < to + frames)
                        return QStringLiteral("program %1 renumbered %2 → %3, but slot %4 still counts as sent")
                            .arg(id)
                            .arg(from)
                            .arg(to)
                            .arg(b.slot);
        } else if (kind == "card-delete" && cut->size() == 5) {
            const int id = cut->at(3).toInt();
            if (cardIds.contains(id) && store->programsOfCard(id).size() != cut->at(4).toInt())
                return QStringLiteral("card %1 half deleted: %2 of its %3 programs left")
                    .arg(id)
                    .arg(store->programsOfCard(id).size())
                    .arg(cut->at(4).toInt());
        }
    }

    // What the writer finished stays: the last save it completed of each program, and every
    // deletion it completed. Ids come back when the highest one is deleted, so each later use of an
    // id starts its story afresh.
    QHash<int, QString> saved; // program -> name of its last completed save
    QHash<int, int> cardOf;    // program -> card
    QSet<int> deleted, deletedCards;
    for (const QByteArrayList& b : t.begun) {
        const QByteArrayList e = t.ended.value(b.at(1));
        const QByteArray kind = b.at(2);
        if (kind == "card-add" && e.size() == 3) {
            deletedCards.remove(e.at(2).toInt());
        } else if ((kind == "text" || kind == "rich") && e.size() == 5 && e.at(2) == "0") {
            const int id = e.at(3).toInt();
            saved.insert(id, QString::fromUtf8(e.at(4)));
            cardOf.insert(id, b.at(4).toInt());
            deleted.remove(id);
        } else if (kind == "program-delete" && e.size() == 3 && e.at(2) == "ok") {
            deleted.insert(b.at(3).toInt());
            saved.remove(b.at(3).toInt());
        } else if (kind == "card-delete" && e.size() == 3 && e.at(2) == "ok") {
            const int card = b.at(3).toInt();
            deletedCards.insert(card);
            for (auto it = cardOf.cbegin(); it != cardOf.cend(); ++it)
                if (it.value() == card)
                    saved.remove(it.key());
        }
    }
    for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
        const int id = it.key();
        // The interrupted operation may have replaced or deleted it since.
        if (cut && ((cut->at(2) == "text" || cut->at(2) == "rich" || cut->at(2) == "program-delete")
                        ? cut->at(3).toInt() == id
                        : cut->at(2) == "card-delete" && cut->at(3).toInt() == cardOf.value(id)))
            continue;
        const auto p = store->program(id);
        if (!p)
            return QStringLiteral("program %1 saved as “%2” is gone").arg(id).arg(it.value());
        if (p->name != it.value())
            return QStringLiteral("program %1 saved as “%2” reads “%3”").arg(id).arg(it.value(), p->name);
    }
    // An interrupted insert may have taken the highest id again, which a deletion had freed.
    int highestProgram = -1;
    for (const CardRow& c : cards)
        for (const ProgramRow& p : store->programsOfCard(c.id))
            highestProgram = std::max(highestProgram, p.id);
    const bool inserting = cut && (cut->at(2) == "text" || cut->at(2) == "rich") && cut->at(3) == "-1";
    for (int id : deleted)
        if (store->program(id) && !(inserting && id == highestProgram))
            return QStringLiteral("deleted program %1 is back").arg(id);
    const bool addingCard = cut && cut->at(2) == "card-add";
    for (int id : deletedCards)
        if (cardIds.contains(id) && !(addingCard && id == *std::max_element(cardIds.cbegin(), cardIds.cend())))
            return QStringLiteral("deleted card %1 is back").arg(id);
    store.reset();

    const QString integrity = rawScalar(path, QStringLiteral("PRAGMA integrity_check")).toString();
    if (integrity != u"ok")
        return QStringLiteral("integrity check: ") + integrity;
    // No program and no acknowledged block outlives its card.
    const int orphans = rawScalar(path, QStringLiteral("SELECT (SELECT COUNT(*) FROM items WHERE card NOT IN "
                                                       "(SELECT id FROM cards)) + (SELECT COUNT(*) FROM sent_blocks "
                                                       "WHERE card NOT IN (SELECT id FROM cards))"))
                            .toInt();
    if (orphans)
        return QStringLiteral("%1 rows of deleted cards left").arg(orphans);
    return {};
}

void TestStoreKills::killedWritersLeaveEveryProgramWhole()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("set.qvd"));
    const quint64 master = qEnvironmentVariableIsSet("QV_STOREKILL_SEED")
                               ? qEnvironmentVariable("QV_STOREKILL_SEED").toULongLong()
                               : QRandomGenerator::global()->generate64();
    const int runs =
        qEnvironmentVariableIntValue("QV_STOREKILL_RUNS") > 0 ? qEnvironmentVariableIntValue("QV_STOREKILL_RUNS") : 200;
    QRandomGenerator rng(master);
    int midOperation = 0;
    int operations = 0;
    QElapsedTimer clock;
    clock.start();
    for (int run = 0; run < runs; ++run) {
        const quint64 seed = rng.generate64();
        // Most kills come once the store is open; some while it opens (or, the first time, is made).
        const bool early = rng.bounded(10) == 0;
        const int delay = early ? 1 + int(rng.bounded(60)) : 20 + int(rng.bounded(281));
        const QString replay = QStringLiteral("run %1 of %2, writer seed %3, kill %4 ms after %5 "
                                              "(replay: QV_STOREKILL_SEED=%6)")
                                   .arg(run)
                                   .arg(runs)
                                   .arg(seed)
                                   .arg(delay)
                                   .arg(early ? QStringLiteral("start") : QStringLiteral("ready"))
                                   .arg(master);
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QV_STOREKILL_WRITER"), path);
        env.insert(QStringLiteral("QV_STOREKILL_WRITER_SEED"), QString::number(seed));
        writer.setProcessEnvironment(env);
        writer.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY2(writer.waitForStarted(), qPrintable(replay));
        QByteArray out;
        if (!early) {
            QElapsedTimer ready;
            ready.start();
            while (!out.startsWith("R\n") && !out.startsWith("F") && ready.elapsed() < 20000 &&
                   writer.state() == QProcess::Running)
                if (writer.waitForReadyRead(100))
                    out += writer.readAllStandardOutput();
            QVERIFY2(out.startsWith("R\n"),
                     qPrintable(replay + QStringLiteral(": the writer said ") + QString::fromUtf8(out.left(300))));
        }
        QThread::msleep(delay);
        QVERIFY2(writer.state() == QProcess::Running,
                 qPrintable(replay + QStringLiteral(": the writer ended by itself: ") +
                            QString::fromUtf8(out + writer.readAllStandardOutput()).right(300)));
        writer.kill();
        QVERIFY2(writer.waitForFinished(5000), qPrintable(replay));
        out += writer.readAllStandardOutput();
        const Transcript t(out);
        QVERIFY2(t.fault.isEmpty(), qPrintable(replay + u' ' + QString::fromUtf8(t.fault) + u' ' +
                                               QString::fromLocal8Bit(writer.readAllStandardError().right(600))));
        operations += int(t.begun.size());
        if (t.interrupted())
            ++midOperation;
        const QString fault = checkStore(path, t);
        QVERIFY2(fault.isEmpty(),
                 qPrintable(replay + QStringLiteral(": ") + fault + QStringLiteral("; the writer said: ") +
                            QString::fromUtf8(t.tail) + QStringLiteral("; and on stderr: ") +
                            QString::fromLocal8Bit(writer.readAllStandardError().right(600))));
    }
    qInfo("%d kills survived, %d of them in the middle of a write; %d writes begun; %lld ms", runs, midOperation,
          operations, clock.elapsed());
    // Most kills must land while the writer works, or the test proves little.
    QVERIFY2(operations > runs, qPrintable(QStringLiteral("only %1 writes in %2 runs").arg(operations).arg(runs)));
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString writer = qEnvironmentVariable("QV_STOREKILL_WRITER");
    if (!writer.isEmpty())
        return runWriter(writer, qEnvironmentVariable("QV_STOREKILL_WRITER_SEED").toULongLong());
    TestStoreKills test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_storekills.moc"
