/*
 * Tests the project store end to end. Most slots open a fresh store through StoreFixture, drive
 * ProjectStore's statements for cards, programs, slots, groups, settings and texts, and check the
 * results both through the API and with raw SQL run by rawScalar on the same file. The crash tests
 * start this same binary again as a child: main reads QV_TEST_WRITER or QV_TEST_ALLOCATOR first
 * and, when one is set, runs runWriter or runAllocator instead of the suite, so the parent can
 * kill it mid-write and then reopen the store. Other tests damage, truncate or lock the file by
 * hand and compare a digest of the file before and after a refused open, which shows the refusal
 * wrote nothing. The store location test changes environment variables and puts them back at its
 * end.
 */
#include "store/accesscode.h"
#include "store/storelocation.h"
#include "support/storedigest.h"
#include "support/storefixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <unistd.h>

using namespace qv;
using qvtest::StoreFixture;

namespace {

using qvtest::rawScalar;

// The child process of killDuringWrites: writes until it is killed.
int runWriter(const QString& path)
{
    // If the open fails, the child returns 4 at once. The parent then finds it no longer running,
    // and its QCOMPARE on the process state fails instead of killing a writer that never wrote.
    StoreError error;
    auto store = ProjectStore::Open(path, &error);
    if (!store)
        return 4;
    // The loop has no exit; round only makes each card's name differ. Every round adds a card,
    // fills it and deletes it, so a kill can land inside an insert or inside a card deletion.
    for (int round = 0;; ++round) {
        const int card = qvtest::addCard(*store, QStringLiteral("w%1").arg(round));
        for (int i = 0; i < 20; ++i) {
            ProgramRow p;
            p.cardId = card;
            p.item = i;
            p.frame = 1;
            p.type = TextProgram;
            // Every body in a round has a different size, from 20000 bytes for i = 0 up to 20000 +
            // 19 * 997 = 38943 for i = 19, filled with one letter, so a body cut short is
            // detectable.
            p.content = QByteArray(20000 + i * 997, char('a' + i % 26));
            // The parent's check compares length(content) with CAST(name AS INTEGER); any row
            // whose body did not land whole makes that count nonzero.
            p.name = QString::number(p.content.size()); // lets the checker see a torn body
            store->insertProgram(p, ProgramColumns::Text);
        }
        // The deletion of a card together with its twenty programs is the step the parent's orphan
        // query tests for being all or nothing.
        store->deleteCard(card);
    }
}

// The child process of the crash loop: through its own path to the store, waits for the store,
// adds programs in the slots the allocator gives, closes, and starts again, until it is killed.
int runAllocator(const QString& path)
{
    // Each round's store goes out of scope at the end of the loop body, which closes it and frees
    // the lock for the other child working through the other link.
    for (int round = 0;; ++round) {
        StoreError error;
        auto store = ProjectStore::Open(path, &error);
        if (!store) {
            // While the other child holds the store, Locked is the expected refusal. Any other
            // error ends the child with 4, which the parent sees as a process that is no longer
            // running.
            if (error.kind != StoreError::Locked)
                return 4;
            // A short pause before retrying keeps two children from spinning against each other's
            // lock.
            QThread::msleep(5);
            continue;
        }
        const QList<CardRow> cards = store->cards();
        // Both children take the first card, so they compete for slots on one card. A child adds
        // the card only when the store has none.
        const int card = cards.isEmpty() ? qvtest::addCard(*store, QStringLiteral("c")) : cards.first().id;
        for (int i = 0; i < 5; ++i) {
            // A negative slot makes the child delete every program of the card and leave the
            // round, so allocation can go on for as long as the child lives.
            const int slot = store->newProgramSlot(card, 1);
            if (slot < 0) {
                for (const ProgramRow& p : store->programsOfCard(card))
                    store->deleteProgram(p.id);
                break;
            }
            // Allocation and insert are separate calls. The parent's duplicate (card, item) query
            // after the kills is what checks that two processes never filled the same slot.
            qvtest::addProgram(*store, card, slot, 1);
        }
    }
}

} // namespace

// QTest runs the private slots in the order they are declared, and feeds the rows of each _data
// slot to the slot of the same name.
class TestProjectStore : public QObject
{
    Q_OBJECT
private slots:
    void freshStoreHasSeeds();
    void languageFollowsLocale_data();
    void languageFollowsLocale();
    void cardStatements();
    void newCardReadsZeroForDialogOnlyColumns();
    void programStatements();
    void slotTables();
    void deleteCardRemovesProgramsKeepsGroups();
    void groups();
    void settingsAndComm();
    void accessCodeIsKeptAsADigest();
    void accessCodeDigest_data();
    void accessCodeDigest();
    void textsAndEffects();
    void misspeltEffectNamesOfOlderStoresAreCorrected();
    void alarmNoteOfOlderStoresIsCorrected();
    void foreignFilesLeftUntouched_data();
    void foreignFilesLeftUntouched();
    void secondOpenIsRefused();
    void killDuringWritesKeepsStoreWhole();
    void compactKeepsEverything();
    void everyPathToOneFileSharesOneLock();
    void leftoverLockFilesAreTakenOver_data();
    void leftoverLockFilesAreTakenOver();
    void shortStoreIsRefusedBeforeAnyWrite_data();
    void shortStoreIsRefusedBeforeAnyWrite();
    void uncleanCloseLeadsToTheFullCheck();
    void openingTouchesNoOtherFile();
    void killsThroughTwoLinksLeaveNoDoubleSlot();
    void storeLocationFollowsTheInstall();
};

// A new store starts with its schema version, no cards, the seeded language rows, a hashed access
// code and one row of communication settings.
void TestProjectStore::freshStoreHasSeeds()
{
    StoreFixture f;
    QCOMPARE(f.store->schemaVersion(), ProjectStore::kSchemaVersion);
    QCOMPARE(f.store->cardCount(), 0);
    // Each call returns one window's texts in one language, numbered as in languageFollowsLocale,
    // so these sizes pin the seeded row counts.
    QCOMPARE(f.store->texts(QStringLiteral("主窗口"), 1).size(), 188);
    QCOMPARE(f.store->texts(QStringLiteral("文本"), 2).size(), 14);
    QCOMPARE(f.store->texts(QStringLiteral("RTF"), 3).size(), 62);
    // The setting holds a digest, not the code itself, so it is checked through AccessCodeMatches
    // rather than compared as text.
    QVERIFY(AccessCodeMatches(f.store->setting(QStringLiteral("访问码"))->toString(), QStringLiteral("574")));
    const CommSettings comm = f.store->commSettings();
    // No port chosen yet: nothing is opened for the operator until a port is chosen.
    QCOMPARE(comm.port, -1);
    QCOMPARE(comm.device, QString());
    // The rate code is stored as a character: int('6') is 54, which the transport tests map to
    // 57600 through RateForCode.
    QCOMPARE(comm.rateCode, int('6'));
    // The communication table keeps exactly one row.
    QCOMPARE(rawScalar(f.path(), QStringLiteral("SELECT COUNT(*) FROM \"通信\"")).toInt(), 1);
    // rawScalar reads the file over its own connection while the fixture's store is still open.
    QCOMPARE(rawScalar(f.path(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // No half-made file is left beside it.
    QVERIFY(!QFile::exists(f.path() + QStringLiteral(".new")));
}

// Both zh_CN and zh_SG map to 1, zh_TW and zh_HK map to 2, and the other locales tested map to 3.
void TestProjectStore::languageFollowsLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("language");
    QTest::addRow("zh_CN") << "zh_CN" << 1;
    QTest::addRow("zh_SG") << "zh_SG" << 1;
    QTest::addRow("zh_TW") << "zh_TW" << 2;
    QTest::addRow("zh_HK") << "zh_HK" << 2;
    QTest::addRow("en_US") << "en_US" << 3;
    QTest::addRow("de_DE") << "de_DE" << 3;
}

void TestProjectStore::languageFollowsLocale()
{
    QFETCH(QString, locale);
    QFETCH(int, language);
    // The locale passed to the fixture only chooses the language of a store that is being created.
    StoreFixture f{QLocale(locale)};
    QCOMPARE(f.store->language(), language);
    // Reopening keeps what was stored, whatever the locale now.
    f.store.reset();
    // The error pointer may be null. Reopening under a locale unlike any row's shows that the
    // language now comes from the file.
    auto again = ProjectStore::Open(f.path(), nullptr, QLocale(QLocale::French));
    QVERIFY(again);
    QCOMPARE(again->language(), language);
}

void TestProjectStore::cardStatements()
{
    StoreFixture f;
    ProjectStore& s = *f.store;
    // On a store with no cards, lastCard returns an empty result.
    QVERIFY(!s.lastCard());
    NewCard c;
    c.name = QStringLiteral("站台一");
    c.width = 192;
    c.height = 32;
    c.oe = 1;
    c.color = 1;
    c.turnover = true;
    c.showtime = true;
    // Ids are positive and grow, and lastCard follows the card added later, which is b.
    const int a = s.addCard(c);
    const int b = qvtest::addCard(s, QStringLiteral("B"));
    QVERIFY(a > 0 && b > a);
    QCOMPARE(s.cardCount(), 2);
    QCOMPARE(s.lastCard()->id, b);

    const auto row = s.cardById(a);
    QVERIFY(row);
    QCOMPARE(row->name, QStringLiteral("站台一"));
    QCOMPARE(row->width, 192);
    QCOMPARE(row->oe, 1);
    QCOMPARE(row->color, 1);
    // Nothing above sets use138, so its true value comes from NewCard's default or from addCard
    // itself.
    QVERIFY(row->turnover && row->showtime && row->use138);
    QCOMPARE(s.cardByName(QStringLiteral("站台一"))->id, a);
    // cardByName matches the whole name; a prefix finds nothing.
    QVERIFY(!s.cardByName(QStringLiteral("站台")));
    const auto geo = s.cardGeometry(a);
    QCOMPARE(geo->width, 192);
    QCOMPARE(geo->color, 1);

    // The name carries a quote and SQL comment marks. Reading it back unchanged, with still two
    // cards, shows the name is bound as a value and not pasted into the statement.
    QVERIFY(s.renameCard(a, QStringLiteral("Ｘ' OR 1=1 --")));
    QCOMPARE(s.cardById(a)->name, QStringLiteral("Ｘ' OR 1=1 --"));
    QCOMPARE(s.cards().size(), 2);

    ScreenParams p;
    p.controllerModel = 2;
    p.width = 256;
    p.height = 64;
    p.scanmode = 7;
    p.mirror = true;
    p.displaySpeedLevel = 30;
    p.lineBorderSpeed = 4;
    // updateScreenParams rewrites the dialog's columns. The earlier true use138 and turnover read
    // false afterwards, because p left them at false.
    QVERIFY(s.updateScreenParams(a, p));
    const auto after = s.cardById(a);
    QCOMPARE(after->width, 256);
    QCOMPARE(after->scanmode, 7);
    QVERIFY(after->mirror && !after->use138 && !after->turnover);
    QCOMPARE(after->displaySpeedLevel, 30);
    QCOMPARE(after->lineBorderSpeed, 4);

    PowerSchedule ps;
    // Like the rate code, the mode is a character and reads back as int('1'), which is 49.
    ps.mode = '1';
    ps.firstEnabled = true;
    ps.firstOn = QStringLiteral("07:30");
    ps.firstOff = QStringLiteral("22:00");
    QVERIFY(s.updatePowerSchedule(a, ps));
    const auto power = s.cardById(a);
    QCOMPARE(power->powerMode, int('1'));
    // The second on/off pair was never enabled, so its times stay empty strings.
    QVERIFY(power->firstEnabled && !power->secondEnabled);
    QCOMPARE(power->firstOff, QStringLiteral("22:00"));
    QCOMPARE(power->secondOn, QString());
}

// A card made by the helper reads 0 or an empty string in every column that only the dialogs fill;
// the five speed levels are summed into one comparison.
void TestProjectStore::newCardReadsZeroForDialogOnlyColumns()
{
    StoreFixture f;
    const int id = qvtest::addCard(*f.store, QStringLiteral("A"));
    const auto c = f.store->cardById(id);
    QCOMPARE(c->scanmode, 0);
    QCOMPARE(c->controllerModel, 0);
    QVERIFY(!c->mirror);
    QCOMPARE(c->displaySpeedLevel + c->stayTimeLevel + c->exitSpeedLevel + c->rotatingBorderSpeed + c->lineBorderSpeed, 0);
    QCOMPARE(c->powerMode, 0);
    QCOMPARE(c->firstOn, QString());
}

void TestProjectStore::programStatements()
{
    StoreFixture f;
    ProjectStore& s = *f.store;
    const int card = qvtest::addCard(s, QStringLiteral("A"));

    ProgramRow text;
    text.name = QStringLiteral("文本");
    text.cardId = card;
    text.item = 0;
    text.frame = 1;
    text.type = TextProgram;
    text.entryEffect = '2';
    text.border = '0';
    text.font = '1';
    text.color = 2;
    // The body has a NUL, 0x01 and 0xFF among its 9 bytes. The explicit length keeps the literal
    // from stopping at the NUL, and the round trip shows it is stored as bytes, not as text.
    text.content = QByteArray("\x00\x01\xFF body", 9);
    const int t = s.insertProgram(text, ProgramColumns::Text);
    QVERIFY(t > 0);

    ProgramRow rich = text;
    rich.name = QStringLiteral("RTF");
    rich.item = 4;
    rich.frame = 3;
    rich.type = RichTextProgram;
    rich.filetype = PagesFile;
    rich.marginLeft = -100;
    rich.threshold = 128;
    rich.singleLine = true;
    rich.font = '1'; // the rich-text save does not write 字体
    // ProgramColumns chooses which columns the insert writes. The id of the second row is higher
    // than the first.
    const int r = s.insertProgram(rich, ProgramColumns::RichText);
    QVERIFY(r > t);

    const auto back = s.program(t);
    QCOMPARE(back->content, text.content);
    QCOMPARE(back->entryEffect, int('2'));
    QCOMPARE(back->font, int('1'));
    // Although rich.font was set to '1', it reads 0: the rich-text column set leaves the font
    // column out.
    QCOMPARE(s.program(r)->font, 0);
    QCOMPARE(s.program(r)->marginLeft, -100);
    QVERIFY(s.program(r)->singleLine);
    QCOMPARE(s.programType(r), int(RichTextProgram));
    // An unknown id gives a program type of 0, not an error.
    QCOMPARE(s.programType(9999), 0);

    const QList<ProgramBrief> tree = s.programsForTree(card);
    QCOMPARE(tree.size(), 2);
    // The tree lists the card's programs in the order they were added here, so the rich program is
    // second.
    QCOMPARE(tree[1].id, r);
    QCOMPARE(tree[1].item, 4);
    QCOMPARE(tree[1].frame, 3);
    QCOMPARE(tree[1].filetype, int(PagesFile));

    // A second save updates the same row.
    rich.id = r;
    // updateProgram finds the row by rich.id, and the 70000-byte body replaces the short one.
    rich.frame = 5;
    rich.content = QByteArray(70000, 'x');
    QVERIFY(s.updateProgram(rich, ProgramColumns::RichText));
    QCOMPARE(s.program(r)->frame, 5);
    QCOMPARE(s.program(r)->content.size(), 70000);
    // Still two programs: the update does not add a row.
    QCOMPARE(s.programsOfCard(card).size(), 2);

    // Frames, slot and name each have their own narrow setter; all three changes show up in the
    // next read.
    QVERIFY(s.setProgramFrames(r, 2));
    QVERIFY(s.setProgramSlot(r, 9));
    QVERIFY(s.renameProgram(r, QStringLiteral("新名")));
    const auto moved = s.program(r);
    QCOMPARE(moved->frame, 2);
    QCOMPARE(moved->item, 9);
    QCOMPARE(moved->name, QStringLiteral("新名"));

    // The image editor's save writes its page run, threshold and fitting, and leaves the text
    // columns alone.
    ProgramRow image;
    image.name = QStringLiteral("BMP");
    image.cardId = card;
    image.type = ImageProgram;
    image.filetype = JpegFile;
    image.frame = 1;
    image.threshold = 90;
    image.valign = 2;
    image.font = '1';
    // With the image column set, frame, threshold and valign are written, while font again reads
    // 0.
    const int i = s.insertProgram(image, ProgramColumns::Image);
    QCOMPARE(s.program(i)->frame, 1);
    QCOMPARE(s.program(i)->threshold, 90);
    QCOMPARE(s.program(i)->valign, 2);
    QCOMPARE(s.program(i)->font, 0);

    // After t is deleted, the rich and image programs remain, hence two.
    QVERIFY(s.deleteProgram(t));
    QVERIFY(!s.program(t));
    QCOMPARE(s.programsOfCard(card).size(), 2);
}

void TestProjectStore::slotTables()
{
    StoreFixture f;
    ProjectStore& s = *f.store;
    const int card = qvtest::addCard(s, QStringLiteral("A"));
    const int other = qvtest::addCard(s, QStringLiteral("B"));
    // Card A gets items 5, 0 and 9 with 1, 3 and 2 frames; the program on card B must not show up
    // in A's tables.
    const int p5 = qvtest::addProgram(s, card, 5, 1);
    qvtest::addProgram(s, card, 0, 3);
    const int p9 = qvtest::addProgram(s, card, 9, 2);
    qvtest::addProgram(s, other, 1, 1);

    // The slot table is ordered by item, 0, 5 and 9, so all[2] is the item-9 program with its 2
    // frames.
    const QList<SlotEntry> all = s.slotTable(card);
    QCOMPARE(all.size(), 3);
    QCOMPARE(all[0].item, 0);
    QCOMPARE(all[1].item, 5);
    QCOMPARE(all[2].frame, 2);
    // Given the table and its size, a two-frame program is placed at slot 3 for this layout.
    QCOMPARE(AllocateSlot(all, int(all.size()), 2), 3);
    // Passing p5 leaves that program out of the table, which leaves 2 of the 3 entries.
    QCOMPARE(s.slotTable(card, p5).size(), 2);
    // The items after 0 are 5 and 9.
    QCOMPARE(s.slotsAfter(card, 0).size(), 2);
    QCOMPARE(s.slotsBefore(card, 9, 0).size(), 1);
    QCOMPARE(s.slotsAfterExcept(card, 0, 9).size(), 1);
    // programsAtSlot finds only the program at item 9 on this card.
    const QList<ProgramBrief> at9 = s.programsAtSlot(card, 9);
    QCOMPARE(at9.size(), 1);
    QCOMPARE(at9[0].id, p9);
}

// Deleting a card takes its programs with it but leaves its groups; the other card's program is
// untouched.
void TestProjectStore::deleteCardRemovesProgramsKeepsGroups()
{
    StoreFixture f;
    ProjectStore& s = *f.store;
    const int a = qvtest::addCard(s, QStringLiteral("A"));
    const int b = qvtest::addCard(s, QStringLiteral("B"));
    for (int i = 0; i < 3; ++i)
        qvtest::addProgram(s, a, i, 1);
    qvtest::addProgram(s, b, 0, 1);
    QVERIFY(s.addGroup(a, QStringLiteral("早班")) > 0);

    QVERIFY(s.deleteCard(a));
    QVERIFY(!s.cardById(a));
    QCOMPARE(s.programsOfCard(a).size(), 0);
    QCOMPARE(s.programsOfCard(b).size(), 1);
    QCOMPARE(s.groups(a).size(), 1);
}

void TestProjectStore::groups()
{
    StoreFixture f;
    ProjectStore& s = *f.store;
    const int a = qvtest::addCard(s, QStringLiteral("A"));
    const int b = qvtest::addCard(s, QStringLiteral("B"));
    const int g = s.addGroup(a, QStringLiteral("节目组1"));
    QVERIFY(g > 0);
    // groupNameExists returns an optional; value_or(false) reads an empty answer as no.
    QVERIFY(s.groupNameExists(a, QStringLiteral("节目组1")).value_or(false));
    // Comparing the optional with false holds only when it contains false, so an empty answer for
    // the other card would fail here.
    QVERIFY(s.groupNameExists(b, QStringLiteral("节目组1")) == false);
    QVERIFY(s.renameGroup(g, QStringLiteral("晚班")));
    QCOMPARE(s.groups(a).at(0).name, QStringLiteral("晚班"));
}

void TestProjectStore::settingsAndComm()
{
    StoreFixture f;
    ProjectStore& s = *f.store;
    QVERIFY(s.setLanguage(2));
    QCOMPARE(s.language(), 2);
    // setSetting stores the text as given; it reads back as "0574", not as a digest.
    QVERIFY(s.setSetting(QStringLiteral("访问码"), QStringLiteral("0574")));
    QCOMPARE(s.setting(QStringLiteral("访问码"))->toString(), QStringLiteral("0574"));
    // An unknown setting name gives an empty optional.
    QVERIFY(!s.setting(QStringLiteral("不存在")));

    CommSettings c;
    c.port = 2;
    c.rateCode = '7';
    c.device = QStringLiteral("/dev/ttyUSB0");
    // setCommSettings rewrites the single row; the count check below shows that no second row is
    // added.
    QVERIFY(s.setCommSettings(c));
    const CommSettings back = s.commSettings();
    QCOMPARE(back.port, 2);
    QCOMPARE(back.rateCode, int('7'));
    QCOMPARE(back.device, c.device);
    QCOMPARE(rawScalar(f.path(), QStringLiteral("SELECT COUNT(*) FROM \"通信\"")).toInt(), 1);
}

void TestProjectStore::accessCodeIsKeptAsADigest()
{
    StoreFixture f;
    // The lambda rereads the raw stored value on each call, so every check sees the file as it is
    // at that moment.
    const auto stored = [&] { return rawScalar(f.path(), QStringLiteral("SELECT \"值\" FROM \"设置\" WHERE \"名称\" = '访问码'")).toString(); };
    // The delivered code is nowhere in the file as text.
    QVERIFY(IsHashedAccessCode(stored()));
    QVERIFY(!stored().contains(QStringLiteral("574")));
    // An empty code, a neighbour, a trailing space and a longer code all fail: only the exact code
    // matches.
    for (const QString& wrong : {QString(), QStringLiteral("575"), QStringLiteral("574 "), QStringLiteral("5740")})
        QVERIFY2(!AccessCodeMatches(stored(), wrong), qPrintable(wrong));
    QVERIFY(AccessCodeMatches(stored(), QStringLiteral("574")));
    // Two stores never share a digest of the same code.
    StoreFixture other;
    // Each fresh store stores its own string for the same delivered code, so the digest holds
    // something per store, such as the salt part tested below.
    QVERIFY(rawScalar(other.path(), QStringLiteral("SELECT \"值\" FROM \"设置\" WHERE \"名称\" = '访问码'")).toString() !=
            stored());

    // A code written by hand works at once and is kept as a digest from the next opening on.
    QVERIFY(f.store->setSetting(QStringLiteral("访问码"), QStringLiteral("0913")));
    // A plain-text value matches at once, before any reopening.
    QVERIFY(AccessCodeMatches(stored(), QStringLiteral("0913")));
    f.store.reset();
    StoreError error;
    // Reopening the store turns the plain value into a digest.
    f.store = ProjectStore::Open(f.path(), &error);
    QVERIFY(f.store);
    QVERIFY(IsHashedAccessCode(stored()));
    QVERIFY(AccessCodeMatches(stored(), QStringLiteral("0913")));
    QVERIFY(!AccessCodeMatches(stored(), QStringLiteral("574")));
    // "913" fails against "0913": the leading zero counts, because the code is compared as text,
    // not as a number.
    QVERIFY(!AccessCodeMatches(stored(), QStringLiteral("913")));
}

void TestProjectStore::accessCodeDigest_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");
    // A digest splits at '$' into four parts; the rows below replace the count (parts[1]), the
    // salt (parts[2]) or the digest (parts[3]) one at a time.
    const QString good = HashAccessCode(QStringLiteral("访问1"));
    const QStringList parts = good.split(u'$');
    QTest::addRow("own digest") << good << QStringLiteral("访问1") << true;
    QTest::addRow("other code") << good << QStringLiteral("访问2") << false;
    // An empty stored value never matches, not even an empty code.
    QTest::addRow("empty setting") << QString() << QString() << false;
    // A stored value without the digest form is compared as plain text.
    QTest::addRow("plain setting") << QStringLiteral("0913") << QStringLiteral("0913") << true;
    // Keeping only the first three parts must fail to match.
    QTest::addRow("missing part") << parts.mid(0, 3).join(u'$') << QStringLiteral("访问1") << false;
    QTest::addRow("count not a number") << QStringList{parts[0], QStringLiteral("x"), parts[2], parts[3]}.join(u'$')
                                        << QStringLiteral("访问1") << false;
    // A hand-made count that would keep the dialog busy for minutes is refused, not computed.
    QTest::addRow("count too large") << QStringList{parts[0], QStringLiteral("2000000000"), parts[2], parts[3]}.join(u'$')
                                     << QStringLiteral("访问1") << false;
    // "@@" is not valid base64, so the salt cannot be decoded and nothing matches.
    QTest::addRow("salt not base64") << QStringList{parts[0], parts[1], QStringLiteral("@@"), parts[3]}.join(u'$')
                                     << QStringLiteral("访问1") << false;
    QTest::addRow("empty digest") << QStringList{parts[0], parts[1], parts[2], QString()}.join(u'$')
                                  << QStringLiteral("访问1") << false;
}

void TestProjectStore::accessCodeDigest()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    // AccessCodeMatches is compared with each row's expected result.
    QCOMPARE(AccessCodeMatches(stored, typed), matches);
    // PBKDF2-HMAC-SHA256 as RFC 7914 gives it, and a count above one with a UTF-8 password.
    QCOMPARE(Pbkdf2Sha256("passwd", "salt", 1, 64).toHex(),
             QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef"
                        "317c71b845b1e30bd509112041d3a19783"));
    // The password is passed as UTF-8 bytes, and the salt holds a NUL. With SHA-256's 32-byte
    // blocks, 40 bytes of output means one full block plus 8 bytes of a second; the 64 bytes above
    // are exactly two blocks.
    QCOMPARE(Pbkdf2Sha256(QStringLiteral("访问").toUtf8(), QByteArray("\x00\x01", 2), 2, 40).toHex(),
             QByteArray("01f354f8c8a26766aac6329f3d4704dad1825497b779600c34612d13b8a16158df7673a12e39cd46"));
}

void TestProjectStore::textsAndEffects()
{
    StoreFixture f;
    ProjectStore& s = *f.store;
    const QStringList zh = s.texts(QStringLiteral("主窗口"), 1);
    const QStringList en = s.texts(QStringLiteral("主窗口"), 3);
    // The first main-window row in language 1 reads "添加屏", and the English row differs from it.
    QCOMPARE(zh.first(), QStringLiteral("添加屏"));
    QVERIFY(en.first() != zh.first());
    for (const QString& t : en)
        QVERIFY2(!t.isEmpty(), "every English text is filled");
    // For this window, the third argument to texts gives the same list either way.
    QCOMPARE(s.texts(QStringLiteral("文本"), 1, false), s.texts(QStringLiteral("文本"), 1, true));
    // Language 4 here, and language 0 for effects below, give empty lists.
    QVERIFY(s.texts(QStringLiteral("主窗口"), 4).isEmpty());

    const QList<EffectRow> entry = s.effects(QStringLiteral("显示方式"), 1);
    const QList<EffectRow> exit = s.effects(QStringLiteral("退出方式"), 3);
    const QList<EffectRow> border = s.effects(QStringLiteral("边框"), 2);
    QVERIFY(!entry.isEmpty() && !exit.isEmpty() && !border.isEmpty());
    // Effects come back sorted strictly by their order field.
    for (qsizetype i = 1; i < entry.size(); ++i)
        QVERIFY(entry[i - 1].order < entry[i].order);
    QCOMPARE(entry.first().code.left(1), QStringLiteral("0"));
    // One entry-effect code is a single backslash character.
    QVERIFY(std::any_of(entry.begin(), entry.end(), [](const EffectRow& e) { return e.code == u"\\"; }));
    QVERIFY(s.effects(QStringLiteral("显示方式"), 0).isEmpty());
}

void TestProjectStore::misspeltEffectNamesOfOlderStoresAreCorrected()
{
    // The helper returns the named effect or a "(no code)" marker, so a missing code fails with a
    // readable value.
    const auto name = [](ProjectStore& s, const char* category, const char* code, int language) {
        for (const EffectRow& e : s.effects(QString::fromUtf8(category), language))
            if (e.code == QLatin1String(code))
                return e.name;
        return QStringLiteral("(no %1)").arg(QLatin1String(code));
    };
    StoreFixture f;
    QCOMPARE(name(*f.store, "显示方式", "t", 1), QStringLiteral("矢量下拉"));
    QCOMPARE(name(*f.store, "显示方式", "b", 1), QStringLiteral("水平百叶"));
    QCOMPARE(name(*f.store, "退出方式", "8", 1), QStringLiteral("垂直百叶清屏"));
    const QList<EffectRow> before = f.store->effects(QStringLiteral("显示方式"), 1);
    // The store is closed so that the next opening runs its corrections on the rewritten rows.
    f.store.reset();

    // A store seeded before the correction, one of whose names the operator changed by hand.
    const auto set = [&](const char* code, const char* name) {
        // The statement is built with arg, which is workable here only because every value passed
        // in is a fixed literal without quotes.
        rawScalar(f.path(), QStringLiteral("UPDATE \"方式\" SET \"简体\" = '%1' WHERE \"序号\" = '%2' AND "
                                           "\"属性\" = '显示方式'")
                                .arg(QString::fromUtf8(name), QLatin1String(code)));
    };
    set("t", "失量下拉");
    set("v", "失量上拉");
    set("b", "我的百页");
    StoreError error;
    auto reopened = ProjectStore::Open(f.path(), &error);
    QVERIFY(reopened);
    // t and v come back corrected, while b keeps the operator's own words: only the known
    // misspellings are replaced.
    QCOMPARE(name(*reopened, "显示方式", "t", 1), QStringLiteral("矢量下拉"));
    QCOMPARE(name(*reopened, "显示方式", "v", 1), QStringLiteral("矢量上拉"));
    QCOMPARE(name(*reopened, "显示方式", "b", 1), QStringLiteral("我的百页"));
    // The traditional-Chinese name of t is checked as well.
    QCOMPARE(name(*reopened, "显示方式", "t", 2), QStringLiteral("向量下拉"));
    // Codes and order stay as they were.
    const QList<EffectRow> after = reopened->effects(QStringLiteral("显示方式"), 1);
    // The corrections change names only; the codes and their order match the list read before.
    QCOMPARE(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        QCOMPARE(after[i].code, before[i].code);
        QCOMPARE(after[i].order, before[i].order);
    }
}

// The alarm dialog's note of older stores promised 100 characters; the card takes 94.
void TestProjectStore::alarmNoteOfOlderStoresIsCorrected()
{
    StoreFixture f;
    // The store is closed before the raw reads and writes.
    f.store.reset();
    const auto note = [&](const char* column) {
        return rawScalar(f.path(), QStringLiteral("SELECT \"%1\" FROM \"语言\" WHERE \"窗口\" = '主窗口' AND \"ID\" = 187")
                                       .arg(QString::fromUtf8(column)))
            .toString();
    };
    // A fresh store already carries the 94-character wording.
    QVERIFY(note("简体").contains(QStringLiteral("94个汉字")));
    // As older stores were seeded, with the English note also edited by hand around the old words.
    const auto set = [&](const char* column, const QString& text) {
        rawScalar(f.path(), QStringLiteral("UPDATE \"语言\" SET \"%1\" = '%2' WHERE \"窗口\" = '主窗口' AND \"ID\" = 187")
                                .arg(QString::fromUtf8(column), text));
    };
    set("简体", QStringLiteral("注：…\n字数限制：100汉字\n显示效果固定为翻页"));
    set("英文", QStringLiteral("My own words. Limit: 100 Chinese characters"));
    {
        // The inner block ends the reopened store's life, so it is closed and its lock released
        // before note() reads the file.
        StoreError error;
        auto reopened = ProjectStore::Open(f.path(), &error);
        QVERIFY(reopened);
    }
    // Only the old limit phrase is replaced; the text around it is kept as it was.
    QCOMPARE(note("简体"), QStringLiteral("注：…\n字数限制：94个汉字(188字节)\n显示效果固定为翻页"));
    // The English note keeps its own first sentence, and only the limit part changes.
    QCOMPARE(note("英文"), QStringLiteral("My own words. Limit: 94 Chinese characters (188 bytes)"));
    // The traditional column was not touched by hand and already holds its 94 wording.
    QVERIFY(note("繁体").contains(QStringLiteral("94個漢字")));
}

void TestProjectStore::foreignFilesLeftUntouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expected");
    // Bytes that are not a database, and an empty file, both count as NotAStore.
    QTest::addRow("garbage") << "garbage" << int(StoreError::NotAStore);
    QTest::addRow("empty file") << "empty" << int(StoreError::NotAStore);
    // A SQLite file without this store's markers is NotAStore; a real store that is cut short or
    // malformed is Damaged.
    QTest::addRow("other sqlite database") << "other" << int(StoreError::NotAStore);
    QTest::addRow("truncated store") << "truncated" << int(StoreError::Damaged);
    // Found by fuzz_store: the length check divided by the header's page size, and a page size of
    // 0 stopped the application with a division by zero before anything was reported.
    QTest::addRow("page size zero") << "pagesize0" << int(StoreError::Damaged);
    // A schema version beyond what this build writes gives NewerVersion.
    QTest::addRow("store from a newer version") << "newer" << int(StoreError::NewerVersion);
}

void TestProjectStore::foreignFilesLeftUntouched()
{
    QFETCH(QString, kind);
    QFETCH(int, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("set.qvd"));
    if (kind == u"garbage") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 copies of one byte: no database header at all.
        f.write(QByteArray(4096, '\x5a'));
    } else if (kind == u"empty") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (kind == u"other") {
        // rawScalar creates a SQLite database with an unrelated table, and the nonzero size shows
        // the file was written.
        rawScalar(path, QStringLiteral("CREATE TABLE cards(x)"));
        QVERIFY(QFileInfo(path).size() > 0);
    } else {
        {
            StoreFixture source;
            for (int i = 0; i < 50; ++i)
                qvtest::addProgram(*source.store, 1, i, 1);
            // Writing 99 as the schema version is what the open has to report as NewerVersion.
            if (kind == u"newer")
                rawScalar(source.path(), QStringLiteral("UPDATE meta SET value = '99' WHERE key = 'schema_version'"));
            // The source store is closed before copying, so the copy is a closed file.
            source.store.reset();
            QVERIFY(QFile::copy(source.path(), path));
        }
        if (kind == u"truncated") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Halving the copy keeps its header but loses the pages after the cut.
            QVERIFY(f.resize(f.size() / 2));
        } else if (kind == u"pagesize0") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The SQLite header keeps the page size as two bytes at offset 16; both are
            // overwritten with zero.
            QVERIFY(f.seek(16));
            QCOMPARE(f.write(QByteArray(2, '\0')), 2);
        }
    }
    // Digest and size are taken before the open, to show afterwards that the refused open changed
    // nothing.
    const QByteArray before = qvtest::fileDigest(path);
    const qint64 size = QFileInfo(path).size();

    StoreError error;
    auto store = ProjectStore::Open(path, &error);
    QVERIFY(!store);
    QCOMPARE(int(error.kind), expected);
    // In language 1 the message names the path in native separators; in language 3 it says the
    // file is unchanged.
    QVERIFY(DescribeStoreError(error, 1).contains(QDir::toNativeSeparators(path)));
    QVERIFY(DescribeStoreError(error, 3).contains(QStringLiteral("unchanged")));
    QCOMPARE(qvtest::fileDigest(path), before);
    QCOMPARE(QFileInfo(path).size(), size);
    // No rollback journal is left beside the refused file.
    QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
}

void TestProjectStore::secondOpenIsRefused()
{
    StoreFixture f;
    const QByteArray before = qvtest::fileDigest(f.path());
    StoreError error;
    // The fixture still holds the store, so a second open in the same process is refused as
    // Locked.
    QVERIFY(!ProjectStore::Open(f.path(), &error));
    QCOMPARE(error.kind, StoreError::Locked);
    QVERIFY(DescribeStoreError(error, 3).contains(QStringLiteral("in use")));
    QCOMPARE(qvtest::fileDigest(f.path()), before);
    QCOMPARE(f.store->cardCount(), 0); // the holder still works
    f.store.reset();
    // Once the holder is reset, the lock is free and the open succeeds; the new store is dropped
    // right away.
    QVERIFY(ProjectStore::Open(f.path(), &error));
}

void TestProjectStore::killDuringWritesKeepsStoreWhole()
{
    StoreFixture f;
    f.store.reset();
    // Eight kills after random delays of 150 to 399 ms, since bounded(250) gives 0 to 249, so they
    // land at different points in the writer's loop.
    for (int attempt = 0; attempt < 8; ++attempt) {
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QV_TEST_WRITER"), f.path());
        writer.setProcessEnvironment(env);
        // The child is this same binary with no arguments; the environment variable makes main run
        // runWriter.
        writer.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(writer.waitForStarted());
        QTest::qWait(150 + QRandomGenerator::global()->bounded(250));
        // The child must still be running, which rules out an early exit with 4.
        QCOMPARE(writer.state(), QProcess::Running);
        // On Unix, kill sends SIGKILL: the writer gets no chance to close, so its lock and its
        // closed_cleanly mark stay as they were.
        writer.kill();
        QVERIFY(writer.waitForFinished());

        // The lock of the dead writer is stale, and opening rolls back its unfinished change.
        StoreError error;
        // The open has to get past the dead writer's lock and roll back its unfinished change.
        auto store = ProjectStore::Open(f.path(), &error);
        QVERIFY2(store, qPrintable(DescribeStoreError(error, 3)));
        // The store is closed before the raw checks read the file.
        store.reset();
        QCOMPARE(rawScalar(f.path(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // A card deletion is all or nothing: no program outlives its card.
        QCOMPARE(rawScalar(f.path(), QStringLiteral("SELECT COUNT(*) FROM items WHERE card NOT IN "
                                                    "(SELECT id FROM cards)"))
                     .toInt(),
                 0);
        // No program body is torn.
        QCOMPARE(rawScalar(f.path(), QStringLiteral("SELECT COUNT(*) FROM items WHERE length(content) <> "
                                                    "CAST(name AS INTEGER)"))
                     .toInt(),
                 0);
    }
}

void TestProjectStore::compactKeepsEverything()
{
    StoreFixture f;
    ProjectStore& s = *f.store;
    const int card = qvtest::addCard(s, QStringLiteral("A"));
    for (int i = 0; i < 40; ++i)
        qvtest::addProgram(s, card, i, 1);
    // Deleting the odd items leaves 20 of the 40 programs.
    for (const ProgramRow& p : s.programsOfCard(card))
        if (p.item % 2)
            s.deleteProgram(p.id);
    QVERIFY(s.compact());
    QCOMPARE(s.programsOfCard(card).size(), 20);
    // The seeded texts survive compaction.
    QCOMPARE(s.texts(QStringLiteral("主窗口"), 1).size(), 188);
    QVERIFY(!QFile::exists(f.path() + QStringLiteral(".compact")));
    // The application id is still set on the compacted file.
    QCOMPARE(rawScalar(f.path(), QStringLiteral("PRAGMA application_id")).toLongLong(),
             qint64(ProjectStore::kApplicationId));
}

void TestProjectStore::everyPathToOneFileSharesOneLock()
{
    StoreFixture f;
    const QString link = f.dir.filePath(QStringLiteral("link.qvd"));
    const QString hard = f.dir.filePath(QStringLiteral("hard.qvd"));
    // A symbolic link and, through POSIX link(), a hard link to the same store file; link()
    // returns 0 on success.
    QVERIFY(QFile::link(f.path(), link));
    QVERIFY(::link(QFile::encodeName(f.path()).constData(), QFile::encodeName(hard).constData()) == 0);
    // The symbolic link, the hard link and a path with "/./" in it all lead to the same file, and
    // each is refused while the fixture holds it.
    for (const QString& other : QStringList{link, hard, f.dir.path() + QStringLiteral("/./set.qvd")}) {
        StoreError error;
        QVERIFY2(!ProjectStore::Open(other, &error), qPrintable(other));
        QCOMPARE(error.kind, StoreError::Locked);
    }
    f.store.reset();
    // Held through the hard link, the store is refused by its own name too.
    StoreError error;
    // The reverse case: held through the hard link, the store is refused under its own name, so
    // the lock follows the file and not the name used to open it.
    auto viaHard = ProjectStore::Open(hard, &error);
    QVERIFY(viaHard);
    QVERIFY(!ProjectStore::Open(f.path(), &error));
    QCOMPARE(error.kind, StoreError::Locked);
    viaHard.reset();
    // After release, the store opens through the symbolic link.
    QVERIFY(ProjectStore::Open(link, &error));
}

void TestProjectStore::leftoverLockFilesAreTakenOver_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("removedAfter");
    QTest::addRow("empty") << QByteArray() << true;
    // Per the row names, an empty file and one naming a dead process are taken over and then
    // removed; a garbage file is taken over but kept.
    QTest::addRow("dead process") << QByteArray("999999\nquorvex\nhost\n") << true;
    QTest::addRow("garbage") << QByteArray("\x01\x02 not a lock") << false;
}

void TestProjectStore::leftoverLockFilesAreTakenOver()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, removedAfter);
    StoreFixture f;
    f.store.reset();
    // The leftover lock sits beside the store, named after it with ".lock" appended.
    const QString lockFile = f.path() + QStringLiteral(".lock");
    {
        QFile lock(lockFile);
        // The inner block closes the lock file before the open runs.
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(content);
    }
    StoreError error;
    auto store = ProjectStore::Open(f.path(), &error);
    // Each kind of leftover lock gives way to the open.
    QVERIFY2(store, qPrintable(DescribeStoreError(error, 3)));
    // While held, a second opener is refused whatever the file held before.
    QVERIFY(!ProjectStore::Open(f.path(), &error));
    QCOMPARE(error.kind, StoreError::Locked);
    store.reset();
    // A file we did not write is never rewritten or removed; our own goes when we close.
    QCOMPARE(QFile::exists(lockFile), !removedAfter);
    if (!removedAfter) {
        QFile lock(lockFile);
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QCOMPARE(lock.readAll(), content);
    }
    // Whether the leftover stayed or not, the store opens again.
    QVERIFY(ProjectStore::Open(f.path(), &error));
}

void TestProjectStore::shortStoreIsRefusedBeforeAnyWrite_data()
{
    QTest::addColumn<int>("cut");
    // Cuts of one byte, two bytes and one 4096-byte page from the end of a store holding 30
    // programs.
    QTest::addRow("one byte") << 1;
    QTest::addRow("two bytes") << 2;
    QTest::addRow("one page") << 4096;
}

void TestProjectStore::shortStoreIsRefusedBeforeAnyWrite()
{
    QFETCH(int, cut);
    StoreFixture f;
    for (int i = 0; i < 30; ++i)
        qvtest::addProgram(*f.store, 1, i, 1);
    f.store.reset();
    {
        QFile file(f.path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The bytes are cut from the end of the file.
        QVERIFY(file.resize(file.size() - cut));
    }
    const QByteArray before = qvtest::fileDigest(f.path());
    StoreError error;
    // Every cut is refused as Damaged, and the digest shows nothing was written.
    QVERIFY(!ProjectStore::Open(f.path(), &error));
    QCOMPARE(error.kind, StoreError::Damaged);
    QCOMPARE(qvtest::fileDigest(f.path()), before);
}

void TestProjectStore::uncleanCloseLeadsToTheFullCheck()
{
    // The mark that decides between the quick and the full check on the next opening: a process
    // that has written holds it at 0 until it closes.
    StoreFixture f;
    QVERIFY(qvtest::addCard(*f.store, QStringLiteral("A")) > 0);
    // While the store that has just written is still open, the mark reads "0".
    QCOMPARE(rawScalar(f.path(), QStringLiteral("SELECT value FROM meta WHERE key = 'closed_cleanly'")).toString(),
             QStringLiteral("0"));
    f.store.reset();
    // Closing the store sets the mark to "1".
    QCOMPARE(rawScalar(f.path(), QStringLiteral("SELECT value FROM meta WHERE key = 'closed_cleanly'")).toString(),
             QStringLiteral("1"));

    // Damage that the quick check cannot see: index entries that do not match their rows. Our own
    // index is defined on other columns while a row goes in, then given its definition back, so
    // the schema is ours again and only the index's content is wrong.
    auto onConnection = [&](const QStringList& statements) {
        // A unique connection name keeps these connections apart from any others. The inner block
        // destroys db before removeDatabase, because Qt expects no handle to a connection to
        // remain when it is removed.
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(f.path());
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const QString& s : statements)
                QVERIFY2(q.exec(s), qPrintable(q.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    };
    const QString ours =
        rawScalar(f.path(), QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'items_by_card'")).toString();
    // The copied definition has its "card" column swapped for "name", and the check below shows
    // the swap changed something.
    const QString other = QString(ours).replace(QStringLiteral("\"card\""), QStringLiteral("\"name\""));
    QVERIFY(other != ours);
    auto defineIndex = [&](const QString& sql) {
        // writable_schema lets an UPDATE of sqlite_schema change an index's stored SQL without
        // rebuilding the index.
        onConnection({QStringLiteral("PRAGMA writable_schema = ON"),
                      QStringLiteral("UPDATE sqlite_schema SET sql = '%1' WHERE name = 'items_by_card'").arg(sql)});
    };
    defineIndex(other);
    // This row is inserted while the index is defined on the other column, so its index entry does
    // not fit the real definition.
    onConnection({QStringLiteral("INSERT INTO items(card, name, item, frame, type) VALUES (1, 'x', 0, 1, 1)")});
    // Putting the original definition back makes the schema match again, while the index content
    // stays wrong.
    defineIndex(ours);
    // The mark is set to "1" so that the next opening trusts the quick check.
    onConnection({QStringLiteral("UPDATE meta SET value = '1' WHERE key = 'closed_cleanly'")});
    // The quick check passes and the integrity check fails: this is damage that only the full
    // check finds.
    QCOMPARE(rawScalar(f.path(), QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
    QVERIFY(rawScalar(f.path(), QStringLiteral("PRAGMA integrity_check")).toString() != u"ok");

    // Closed cleanly by its mark, the quick check lets it through for reading ...
    StoreError error;
    QByteArray before = qvtest::fileDigest(f.path());
    {
        auto opened = ProjectStore::Open(f.path(), &error);
        QVERIFY(opened);
        // One card, A from above, is visible for reading.
        QCOMPARE(opened->cardCount(), 1);
        // ... but the full check comes before the first write, and refuses it.
        QCOMPARE(qvtest::addCard(*opened, QStringLiteral("B")), -1);
        QVERIFY(opened->damaged());
    }
    // The refused write left the file exactly as it was.
    QCOMPARE(qvtest::fileDigest(f.path()), before);
    // A store not closed cleanly gets the full check when it is opened.
    rawScalar(f.path(), QStringLiteral("UPDATE meta SET value = '0' WHERE key = 'closed_cleanly'"));
    // A fresh digest is needed, because the raw update just changed the file.
    before = qvtest::fileDigest(f.path());
    // With the mark at "0", the full check runs at opening, so the open itself is refused as
    // Damaged without writing.
    QVERIFY(!ProjectStore::Open(f.path(), &error));
    QCOMPARE(error.kind, StoreError::Damaged);
    QCOMPARE(qvtest::fileDigest(f.path()), before);
}

void TestProjectStore::openingTouchesNoOtherFile()
{
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& content) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    auto read = [&](const QString& name) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    };
    // Files whose names look like the store's own helper files, but were placed by hand, plus a
    // non-store file with its own lock file.
    write(QStringLiteral("set.qvd.new"), "someone's file");
    write(QStringLiteral("set.qvd.compact"), "another one");
    write(QStringLiteral("foreign.db.lock"), "not ours");
    write(QStringLiteral("foreign.db"), QByteArray(4096, 'z'));
    // A link to a store that does not exist yet: the store is made where it points.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("real.qvd")), dir.filePath(QStringLiteral("set.qvd"))));

    StoreError error;
    // Opening through a link whose target does not exist yet creates real.qvd at the target.
    auto store = ProjectStore::Open(dir.filePath(QStringLiteral("set.qvd")), &error);
    QVERIFY2(store, qPrintable(DescribeStoreError(error, 3)));
    // Compaction also runs, so its helper file handling is checked against the hand-made .compact
    // file.
    QVERIFY(store->compact());
    store.reset();
    // The link is still a link, and the store is a regular file behind it.
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("set.qvd"))).isSymLink());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("real.qvd"))).isFile());
    QCOMPARE(read(QStringLiteral("set.qvd.new")), QByteArray("someone's file"));
    QCOMPARE(read(QStringLiteral("set.qvd.compact")), QByteArray("another one"));

    // The foreign file is refused, and its lock file keeps its own content.
    QVERIFY(!ProjectStore::Open(dir.filePath(QStringLiteral("foreign.db")), &error));
    QCOMPARE(error.kind, StoreError::NotAStore);
    QCOMPARE(read(QStringLiteral("foreign.db.lock")), QByteArray("not ours"));
    // Nothing of ours is left behind either.
    QStringList expected{"foreign.db", "foreign.db.lock", "real.qvd", "set.qvd", "set.qvd.compact", "set.qvd.new"};
    // QDir::System also lists special files and broken links. The sorted list shows that no
    // journal, lock or helper file of the store's remains.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System, QDir::Name), expected);
}

void TestProjectStore::killsThroughTwoLinksLeaveNoDoubleSlot()
{
    StoreFixture f;
    f.store.reset();
    // Two symbolic links to one store. Each child opens through a different one, so the lock has
    // to hold across names.
    const QStringList paths{f.dir.filePath(QStringLiteral("a.qvd")), f.dir.filePath(QStringLiteral("b.qvd"))};
    for (const QString& p : paths)
        QVERIFY(QFile::link(f.path(), p));
    for (int attempt = 0; attempt < 6; ++attempt) {
        std::vector<std::unique_ptr<QProcess>> writers;
        for (const QString& p : paths) {
            auto w = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QV_TEST_ALLOCATOR"), p);
            w->setProcessEnvironment(env);
            w->start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(w->waitForStarted());
            writers.push_back(std::move(w));
        }
        // Kills come after a random 200 to 499 ms.
        QTest::qWait(200 + QRandomGenerator::global()->bounded(300));
        // On a busy machine the writers may not have reached their first row yet: the last round
        // waits for one, so that the kills are known to land among writes.
        if (attempt == 5)
            QTRY_VERIFY_WITH_TIMEOUT(
                rawScalar(f.path(), QStringLiteral("SELECT COUNT(*) FROM items")).toInt() > 0, 15000);
        for (auto& w : writers) {
            // Both children have to still be running when they are killed, or the attempt tests
            // nothing.
            QCOMPARE(w->state(), QProcess::Running);
            w->kill();
            QVERIFY(w->waitForFinished());
        }
        StoreError error;
        // Recovery opens through a.qvd and b.qvd in turn, by attempt parity.
        auto store = ProjectStore::Open(paths.at(attempt % 2), &error);
        QVERIFY2(store, qPrintable(DescribeStoreError(error, 3)));
        store.reset();
        QCOMPARE(rawScalar(f.path(), QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // No (card, item) pair may appear twice: two children never filled the same slot.
        QCOMPARE(rawScalar(f.path(), QStringLiteral("SELECT COUNT(*) FROM (SELECT card, item FROM items GROUP BY "
                                                    "card, item HAVING COUNT(*) > 1)"))
                     .toInt(),
                 0);
    }
    // Across all attempts at least one row was written, so the kills did land among writes.
    QVERIFY(rawScalar(f.path(), QStringLiteral("SELECT COUNT(*) FROM items")).toInt() > 0);
}

// A build or a portable folder keeps its store beside the programs; an installed system's bin
// folder never does, even where the user could write to it; an explicit path and
// $QUORVEX_STORE win over both.
void TestProjectStore::storeLocationFollowsTheInstall()
{
    QTemporaryDir root;
    QDir r(root.path());
    QVERIFY(r.mkpath(QStringLiteral("portable")));
    QVERIFY(r.mkpath(QStringLiteral("usr/bin")));
    // A usr/bin with a share folder beside it, and a bare portable folder; IsInstalledLayout is
    // expected to tell the two apart.
    QVERIFY(r.mkpath(QStringLiteral("usr/share/quorvex")));
    // The current values are saved so they can be restored at the end; qgetenv returns a null
    // array when a variable is unset.
    const QByteArray oldStore = qgetenv("QUORVEX_STORE");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qunsetenv("QUORVEX_STORE");
    // XDG_DATA_HOME is pointed into the temporary root, so the per-user store path lands there.
    qputenv("XDG_DATA_HOME", r.filePath(QStringLiteral("data")).toUtf8());
    const QString userStore = r.filePath(QStringLiteral("data/quorvex/set.qvd"));
    const QString bin = r.filePath(QStringLiteral("usr/bin"));

    // From the portable folder, the store goes beside the programs.
    QCOMPARE(ResolveStorePath({}, r.filePath(QStringLiteral("portable"))), r.filePath(QStringLiteral("portable/set.qvd")));
    QVERIFY(!IsInstalledLayout(r.filePath(QStringLiteral("portable"))));
    QVERIFY(IsInstalledLayout(bin));
    // From the installed bin folder, the store goes to the per-user data folder instead.
    QCOMPARE(ResolveStorePath({}, bin), userStore);
    // An explicit path is returned as given.
    QCOMPARE(ResolveStorePath(QStringLiteral("/tmp/given.qvd"), bin), QStringLiteral("/tmp/given.qvd"));
    qputenv("QUORVEX_STORE", r.filePath(QStringLiteral("env.qvd")).toUtf8());
    // Once the store environment variable is set, it wins over the layout.
    QCOMPARE(ResolveStorePath({}, bin), r.filePath(QStringLiteral("env.qvd")));

    // A null saved value means the variable was unset before, so it is unset again instead of set
    // to empty.
    if (oldStore.isNull())
        qunsetenv("QUORVEX_STORE");
    else
        qputenv("QUORVEX_STORE", oldStore);
    if (oldData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);
}

int main(int argc, char** argv)
{
    // The application object exists before either child mode runs, so both children can use Qt's
    // SQL and file classes.
    QCoreApplication app(argc, argv);
    const QString writer = qEnvironmentVariable("QV_TEST_WRITER");
    // The child modes never return to the test suite; QV_TEST_WRITER is checked before
    // QV_TEST_ALLOCATOR.
    if (!writer.isEmpty())
        return runWriter(writer);
    const QString allocator = qEnvironmentVariable("QV_TEST_ALLOCATOR");
    if (!allocator.isEmpty())
        return runAllocator(allocator);
    TestProjectStore test;
    // Without either variable, the suite runs with the command-line arguments passed on to QTest.
    return QTest::qExec(&test, argc, argv);
}

#include "test_projectstore.moc"
