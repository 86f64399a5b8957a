/*
 * Drives the shown main window through its settings paths: the access-code dialog, store
 * compaction from the software settings dialog, the status panes, the side panel splitter, the
 * about box and the card details panel. Each test builds a MainFixture, seeds its store, shows the
 * window and then acts through its widgets. Modal dialogs are answered ahead of time with
 * qvtest::onNextModal, because the call that opens them blocks until they close. fillAndThin
 * fragments a store with large deleted programs, and Snapshot records every card, program and text
 * row, so the store before and after compaction can be compared.
 */
#include "store/projectstore.h"
#include "app/settingsdialogs.h"
#include "mainformfixture.h"
#include "support/filesizelimit.h"
#include "support/storedigest.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTimer>

using namespace qv;
using qvtest::MainFixture;

namespace {

// Flattens the store into string rows, each card followed by its programs, so that a QCOMPARE on
// rows shows any record that compaction lost, reordered or altered.
struct Snapshot
{
    QList<QStringList> rows;
    static Snapshot take(ProjectStore& s)
    {
        Snapshot snap;
        for (const CardRow& c : s.cards()) {
            snap.rows.append({c.name, QString::number(c.width), QString::number(c.id)});
            // Each program row carries its content as hex, so a single changed byte in the large
            // blobs shows up in the comparison.
            for (const ProgramRow& p : s.programsOfCard(c.id))
                snap.rows.append({p.name, QString::number(p.item), QString::number(p.frame),
                                  QString::fromLatin1(p.content.toHex())});
        }
        // The list read from texts goes in as one last row, so compaction must also keep it
        // unchanged.
        snap.rows.append(s.texts(QStringLiteral("主窗口"), 3));
        return snap;
    }
};

// Leaves free space inside the store file: 30 programs of 30000 to 30029 bytes go in, odd items to
// card a and even items to card b, and then a's items with item % 3 == 1 are deleted.
void fillAndThin(ProjectStore& s)
{
    const int a = qvtest::addCard(s, QStringLiteral("甲"));
    const int b = qvtest::addCard(s, QStringLiteral("乙"));
    for (int i = 0; i < 30; ++i) {
        ProgramRow p;
        p.cardId = i % 2 ? a : b;
        p.item = i;
        p.frame = 1;
        p.type = TextProgram;
        p.name = QStringLiteral("节目%1").arg(i);
        // Each content has its own length and letter, so rows cannot match by accident; item 5,
        // for example, gets 30005 bytes of 'F'.
        p.content = QByteArray(30000 + i, char('A' + i % 20));
        s.insertProgram(p, ProgramColumns::Text);
    }
    // On card a this removes items 1, 7, 13, 19 and 25, five programs of about 30 KB each, leaving
    // 10 programs on a and 15 on b.
    for (const ProgramRow& p : s.programsOfCard(a))
        if (p.item % 3 == 1)
            s.deleteProgram(p.id);
}

} // namespace

class TestMainFormSettings : public QObject
{
    Q_OBJECT
private slots:
    void accessCode_data();
    void accessCode();
    void accessCodeComesFromTheStore();
    void compactionKeepsEverything();
    void failedCompactionLosesNothing();
    void statusPanesClearOnDoubleClick();
    void sidePanelFoldsAndIsLimited();
    void aboutBoxAndCardDetails();
};

// Each row gives the codes typed in order, whether AskAccessCode returns true, and how many
// wrong-code messages appear. Matching is exact, so a trailing blank or an empty field is refused.
void TestMainFormSettings::accessCode_data()
{
    QTest::addColumn<QStringList>("attempts");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("wrongMessages");
    QTest::addRow("exact") << QStringList{"574"} << true << 0;
    QTest::addRow("trailing blank") << QStringList{"574 "} << false << 1;
    QTest::addRow("wrong then right") << QStringList{"575", "574"} << true << 1;
    QTest::addRow("empty") << QStringList{""} << false << 1;
}

void TestMainFormSettings::accessCode()
{
    QFETCH(QStringList, attempts);
    QFETCH(bool, accepted);
    QFETCH(int, wrongMessages);
    MainFixture m;
    qvtest::addCard(m.store(), QStringLiteral("A"));
    MainWindow& w = m.show();
    // Runs once the dialog opens inside AskAccessCode: it checks that the field starts empty and
    // masked, then types each attempt and presses OK.
    qvtest::onNextModal([attempts](QDialog* d) {
        auto* dialog = qobject_cast<AccessCodeDialog*>(d);
        QVERIFY(dialog);
        QCOMPARE(dialog->codeEdit->echoMode(), QLineEdit::Password);
        QVERIFY(dialog->codeEdit->text().isEmpty());
        for (const QString& code : attempts) {
            dialog->codeEdit->setText(code);
            dialog->okButton->click();
        }
        // Still open after a wrong code: the operator gives up.
        if (dialog->isVisible())
            dialog->cancelButton->click();
    });
    // AskAccessCode returns only after the dialog has closed, either through an accepted code or
    // through Cancel.
    QCOMPARE(w.AskAccessCode(), accepted);
    // takeShown drains the recorded messages, so the count covers only this call.
    const QStringList shown = Messages::takeShown();
    QCOMPARE(shown.size(), wrongMessages);
    for (const QString& s : shown)
        QCOMPARE(s, QStringLiteral("密码错误!"));
    // Every opening asks again.
    qvtest::onNextModal([](QDialog* d) { qobject_cast<AccessCodeDialog*>(d)->cancelButton->click(); });
    QVERIFY(!w.AskAccessCode());
}

// A code saved under the setting key replaces the built-in one: the code that passed in accessCode
// is now refused and the stored code is accepted.
void TestMainFormSettings::accessCodeComesFromTheStore()
{
    MainFixture m;
    qvtest::addCard(m.store(), QStringLiteral("A"));
    QVERIFY(m.store().setSetting(QStringLiteral("访问码"), QStringLiteral("0913")));
    MainWindow& w = m.show();
    for (const auto& [code, ok] : {std::pair{QStringLiteral("574"), false}, std::pair{QStringLiteral("0913"), true}}) {
        qvtest::onNextModal([code](QDialog* d) {
            auto* dialog = qobject_cast<AccessCodeDialog*>(d);
            dialog->codeEdit->setText(code);
            dialog->okButton->click();
            if (dialog->isVisible())
                dialog->cancelButton->click();
        });
        QCOMPARE(w.AskAccessCode(), ok);
    }
}

void TestMainFormSettings::compactionKeepsEverything()
{
    MainFixture m;
    fillAndThin(m.store());
    MainWindow& w = m.show();
    const Snapshot before = Snapshot::take(m.store());
    // What waits in the write-ahead log goes into the file first, so its size is the whole store's.
    qvtest::rawScalar(m.f.path(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const qint64 sizeBefore = QFileInfo(m.f.path()).size();
    // Command N3 opens the software settings dialog without making it modal, so the test can press
    // its buttons directly.
    w.command(QStringLiteral("N3"))->trigger();
    QVERIFY(w.settingsDialog->isVisible());
    QVERIFY(!w.settingsDialog->isModal());
    // compacted carries one bool, which is true when compaction finished.
    QSignalSpy done(w.settingsDialog, &SoftwareSettingsDialog::compacted);
    w.settingsDialog->compactButton->click();
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().first().toBool(), true);
    QCOMPARE(Snapshot::take(m.store()).rows, before.rows);
    // The free pages left by fillAndThin are gone, so the file is smaller than its checkpointed
    // size.
    QVERIFY(QFileInfo(m.f.path()).size() < sizeBefore);
    QVERIFY(Messages::takeShown().isEmpty());
    // The store still takes writes after the swap.
    QVERIFY(qvtest::addCard(m.store(), QStringLiteral("丙")) > 0);

    // The help button only shows one message and leaves the store untouched.
    w.settingsDialog->compactHelpButton->click();
    QCOMPARE(
        Messages::takeShown(),
        QStringList{QStringLiteral("当节目很多,而且频繁进行删除、添加时,会使数据库产生碎片,点击此按钮可以清除碎片")});
}

// Uses the same fragmented store, but compaction fails under the file size limit: the signal
// reports false, and the rows, the messages and later writes are unchanged.
void TestMainFormSettings::failedCompactionLosesNothing()
{
    MainFixture m;
    fillAndThin(m.store());
    MainWindow& w = m.show();
    const Snapshot before = Snapshot::take(m.store());
    // No room for the compacted copy (files may not grow past 4 KiB for a moment): the command fails.
    QSignalSpy done(w.settingsDialog, &SoftwareSettingsDialog::compacted);
    {
        // full.ok() is checked so the test cannot pass without a limit in force. The limit ends
        // with this block, so the snapshot and the write below run without it.
        qvtest::FileSizeLimit full(4096);
        QVERIFY(full.ok());
        w.settingsDialog->compactButton->click();
    }
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().first().toBool(), false);
    QCOMPARE(Snapshot::take(m.store()).rows, before.rows);
    QVERIFY(Messages::takeShown().isEmpty());
    QVERIFY(qvtest::addCard(m.store(), QStringLiteral("丙")) > 0);
}

// Double-clicking the lost-count pane clears the reply, ok and lost panes together with their Tag
// properties, but not the received pane. Double-clicking the received pane clears only that pane,
// and the clock pane keeps its text.
void TestMainFormSettings::statusPanesClearOnDoubleClick()
{
    MainFixture m;
    qvtest::addCard(m.store(), QStringLiteral("A"));
    MainWindow& w = m.show();
    for (QLabel* l : {w.receivedPane, w.replyPane, w.okCountPane, w.lostCountPane}) {
        l->setText(QStringLiteral("x"));
        // Tag is set to a nonzero value so that its reset to 0 can be seen.
        l->setProperty("Tag", 7);
    }
    QTest::mouseDClick(w.lostCountPane, Qt::LeftButton);
    for (QLabel* l : {w.replyPane, w.okCountPane, w.lostCountPane}) {
        QVERIFY(l->text().isEmpty());
        QCOMPARE(l->property("Tag").toInt(), 0);
    }
    QCOMPARE(w.receivedPane->text(), QStringLiteral("x"));
    QTest::mouseDClick(w.receivedPane, Qt::LeftButton);
    QVERIFY(w.receivedPane->text().isEmpty());
    QVERIFY(!w.clockPane->text().isEmpty());
}

// A double-click on the splitter handle folds the side panel to 10 pixels, a second double-click
// restores its earlier width, and a drag is capped at 300 pixels.
void TestMainFormSettings::sidePanelFoldsAndIsLimited()
{
    MainFixture m;
    qvtest::addCard(m.store(), QStringLiteral("A"));
    MainWindow& w = m.show();
    auto* split = w.findChild<QSplitter*>(QStringLiteral("MainSplitter"));
    QVERIFY(split);
    const int before = w.sidePanel->width();
    QVERIFY(before > 10);
    // handle(1) is the handle between the splitter's first and second widgets.
    QTest::mouseDClick(split->handle(1), Qt::LeftButton);
    QCOMPARE(split->sizes().first(), 10);
    QTest::mouseDClick(split->handle(1), Qt::LeftButton);
    QCOMPARE(split->sizes().first(), before);
    // A drag far to the right stops at 300 pixels.
    QSplitterHandle* handle = split->handle(1);
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 100));
    QTest::mouseMove(handle, QPoint(500, 100));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(500, 100));
    QCOMPARE(split->sizes().first(), 300);
}

// The about box is answered before HelpAboutItem fires. A click on the card node then fills the
// details labels from the stored card, with oe 1 and color 0 shown as words, while the panel
// itself stays hidden.
void TestMainFormSettings::aboutBoxAndCardDetails()
{
    MainFixture m;
    NewCard c;
    c.name = QStringLiteral("站台");
    c.width = 160;
    c.height = 32;
    c.oe = 1;
    c.color = 0;
    const int card = m.store().addCard(c);
    MainWindow& w = m.show();
    qvtest::onNextModal([](QDialog* d) {
        QCOMPARE(d->objectName(), QStringLiteral("TAboutBox"));
        QCOMPARE(qvtest::child<QLabel>(d, "ProductName")->text(), QStringLiteral("quorvex"));
        QVERIFY(qvtest::child<QLabel>(d, "Version")->text().contains(QStringLiteral("1.6")));
        qvtest::child<QPushButton>(d, "OKButton")->click();
    });
    m.trigger("HelpAboutItem");

    // itemClicked is emitted directly, for column 0 of the node that FindCardNode returns for the
    // new id.
    emit w.cardTree->itemClicked(w.FindCardNode(card), 0);
    QCOMPARE(qvtest::child<QLabel>(w.cardDetailsPanel, "cname")->text(), QStringLiteral("站台"));
    QCOMPARE(qvtest::child<QLabel>(w.cardDetailsPanel, "cwidth")->text(), QStringLiteral("160"));
    QCOMPARE(qvtest::child<QLabel>(w.cardDetailsPanel, "coe")->text(), QStringLiteral("正有效"));
    QCOMPARE(qvtest::child<QLabel>(w.cardDetailsPanel, "ccolor")->text(), QStringLiteral("单色"));
    QVERIFY(!w.cardDetailsPanel->isVisible());
}

QTEST_MAIN(TestMainFormSettings)
#include "test_mainform_settings.moc"
