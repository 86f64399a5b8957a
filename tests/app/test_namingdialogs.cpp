/*
 * Tests the dialogs that name a new card, name a new program group or rename an item, each against
 * a StoreFixture store. Names are checked for being empty, for control characters and invisible
 * format characters, and for clashes in the store, and the message text is collected through
 * Messages in silent mode. Dialogs are shown without blocking: pressOk reports whether OK closed a
 * dialog, while showActive and typeInto make focus and input-method commits behave as they do for
 * an operator. The size spin boxes of NewCardDialog must snap to steps when focus leaves them, and
 * after its tables are dropped every dialog must stay open without a message.
 */
#include "ui/messages.h"
#include "app/namingdialogs.h"
#include "support/storefixture.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

using namespace qv;

namespace {

// Presses OK on a dialog shown without blocking; true when it closed with OK.
template <typename D> bool pressOk(D& dialog, QPushButton* ok)
{
    // result is set to -1 first, so a leftover Accepted from an earlier press cannot make this
    // press look successful.
    dialog.setResult(-1);
    dialog.show();
    ok->click();
    // Both checks are needed, because a refused name leaves the dialog visible.
    return dialog.result() == QDialog::Accepted && !dialog.isVisible();
}

// Shown and active, so that focus moves as it does under the operator's hands.
void showActive(QDialog& dialog)
{
    dialog.setResult(-1);
    dialog.show();
    dialog.activateWindow();
    // QTRY_COMPARE waits, because activation can arrive after show returns.
    QTRY_COMPARE(QApplication::activeWindow(), &dialog);
}

// Replaces the field's text the way an input method commits Chinese.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    // For an empty text, the selected field is cleared with Delete instead of an empty commit.
    if (text.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Delete);
        return;
    }
    // The commit replaces the selection with the whole text in one event, as an input method does,
    // with no per-key events.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(edit, &commit);
}

} // namespace

class TestNamingDialogs : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function: messages are recorded instead of shown, and any left over
    // from the previous test are drained.
    void init()
    {
        Messages::setSilent(true);
        Messages::takeShown();
    }
    void newCard_data();
    void newCard();
    void sizeSnapsToStepsOnLeavingTheField_data();
    void sizeSnapsToStepsOnLeavingTheField();
    void newGroupIsUniquePerCard();
    void rename_data();
    void rename();
    void startingFields();
    void storeFailureKeepsDialogsOpenSilently();
};

void TestNamingDialogs::newCard_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addRow("taken") << "站台"
                           << "控制卡\"站台\" 已经存在,请重新命名";
    QTest::addRow("free") << "站台二"
                          << "";
    // A card needs a name, as a renamed one does.
    QTest::addRow("empty") << ""
                           << "请输入名称";
    QTest::addRow("blanks") << "  "
                            << "请输入名称";
    // Compared as typed: a trailing blank makes another name.
    QTest::addRow("untrimmed") << "站台 "
                               << "";
    // A name stays one line of the tree and of the command line's lists.
    QTest::addRow("tab") << "站\t台"
                         << "名称不能包含制表符、换行符或其他控制字符";
    QTest::addRow("direction isolate") << QStringLiteral("站\u2067台")
                                       << "名称不能包含不可见的格式字符（文字方向控制符、零宽字符或字节顺序标记）";
}

void TestNamingDialogs::newCard()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    qvtest::StoreFixture f;
    // The store already holds a card with this name, which the taken row must hit.
    qvtest::addCard(*f.store, QStringLiteral("站台"));
    NewCardDialog dialog(f.store.get());
    showActive(dialog);
    typeInto(dialog.nameEdit, name);
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    QCOMPARE(Messages::takeShown(), message.isEmpty() ? QStringList() : QStringList{message});
    // A refused name leaves the dialog open with focus back in the name field. An accepted name
    // closes it with Accepted and the text unchanged, trailing blank included.
    QCOMPARE(dialog.isVisible(), !message.isEmpty());
    if (message.isEmpty()) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.nameEdit->text(), name);
    } else {
        QVERIFY(dialog.nameEdit->hasFocus());
    }
}

// Each row gives the spin box, the typed value and the value kept after Tab. The rows follow steps
// of 16: 100 goes to 96, 104 lies halfway and goes up to 112, 1530 goes to 1536, and 120 goes to
// 128. Values below the range rise to 32 for width and 16 for height.
void TestNamingDialogs::sizeSnapsToStepsOnLeavingTheField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("kept");
    QTest::addRow("width off the step") << "pwidth"
                                        << "100" << 96;
    QTest::addRow("width halfway goes up") << "pwidth"
                                           << "104" << 112;
    QTest::addRow("width below the range") << "pwidth"
                                           << "2" << 32;
    QTest::addRow("width near the top") << "pwidth"
                                        << "1530" << 1536;
    QTest::addRow("width on a step") << "pwidth"
                                     << "336" << 336;
    QTest::addRow("height off the step") << "pheight"
                                         << "20" << 16;
    QTest::addRow("height halfway at the top") << "pheight"
                                               << "120" << 128;
    QTest::addRow("height below the range") << "pheight"
                                            << "9" << 16;
}

void TestNamingDialogs::sizeSnapsToStepsOnLeavingTheField()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, kept);
    qvtest::StoreFixture f;
    NewCardDialog dialog(f.store.get());
    showActive(dialog);
    auto* spin = dialog.findChild<QSpinBox*>(field);
    QVERIFY(spin);
    spin->setFocus();
    // Ctrl+A selects the spin box text, so the typed digits replace it.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, typed);
    // Snapping happens when focus leaves the field, which Tab causes.
    QTest::keyClick(spin, Qt::Key_Tab);
    QVERIFY(!spin->hasFocus());
    QCOMPARE(spin->value(), kept);
    QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    QVERIFY(Messages::takeShown().isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // OK keeps the snapped value and shows no message.
    QCOMPARE(spin->value(), kept);
}

// Group names clash only within one card: the same name is accepted for b and refused for a, which
// already has it. After setLanguage(3) the messages come in English, and control characters are
// refused too.
void TestNamingDialogs::newGroupIsUniquePerCard()
{
    qvtest::StoreFixture f;
    const int a = qvtest::addCard(*f.store, QStringLiteral("A"));
    const int b = qvtest::addCard(*f.store, QStringLiteral("B"));
    QVERIFY(f.store->addGroup(a, QStringLiteral("早班")) > 0);
    NewGroupDialog dialog(f.store.get());
    dialog.nameEdit->setText(QStringLiteral("早班"));
    // setCardId changes the card the name is checked against, without recreating the dialog.
    dialog.setCardId(b);
    QVERIFY(pressOk(dialog, dialog.okButton));
    dialog.setCardId(a);
    QVERIFY(!pressOk(dialog, dialog.okButton));
    QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("节目组\"早班\" 已经存在,请重新命名")});
    QVERIFY(dialog.isVisible());
    // In the operator's language, and no control characters either.
    dialog.setLanguage(3);
    dialog.nameEdit->setText(QStringLiteral("a\rb"));
    QVERIFY(!pressOk(dialog, dialog.okButton));
    QCOMPARE(Messages::takeShown(),
             QStringList{QStringLiteral("A name cannot contain tabs, line breaks or other control characters")});
    dialog.nameEdit->setText(QStringLiteral("早班"));
    QVERIFY(!pressOk(dialog, dialog.okButton));
    QCOMPARE(Messages::takeShown(),
             QStringList{QStringLiteral("The program group \"早班\" already exists; choose another name")});
}

// Rename compares the new name with card names only, so a program's name passes.
void TestNamingDialogs::rename_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addRow("blanks") << "   "
                            << "请输入名称";
    QTest::addRow("empty") << ""
                           << "请输入名称";
    QTest::addRow("a card's name") << "站台"
                                   << "控制卡\"站台\" 已经存在,请重新命名";
    // Program and group names are not compared: only cards.
    QTest::addRow("a program's name") << "欢迎"
                                      << "";
    QTest::addRow("new") << "新名字"
                         << "";
    QTest::addRow("line break") << "新\n名字"
                                << "名称不能包含制表符、换行符或其他控制字符";
}

void TestNamingDialogs::rename()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    qvtest::StoreFixture f;
    const int card = qvtest::addCard(*f.store, QStringLiteral("站台"));
    qvtest::addProgram(*f.store, card, 1, 1, TextProgram, QStringLiteral("欢迎"));
    RenameDialog dialog(f.store.get());
    dialog.nameEdit->setText(name);
    QCOMPARE(pressOk(dialog, dialog.okButton), message.isEmpty());
    QCOMPARE(Messages::takeShown(), message.isEmpty() ? QStringList() : QStringList{message});
    // Cancel always closes.
    dialog.cancelButton->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// Checks the default names and titles of fresh dialogs on an empty store, and that the card
// address fields are hidden and left at 0.
void TestNamingDialogs::startingFields()
{
    qvtest::StoreFixture f;
    NewCardDialog card(f.store.get());
    QCOMPARE(card.nameEdit->text(), QStringLiteral("新卡1"));
    QCOMPARE(card.windowTitle(), QStringLiteral("新建屏(节目组)"));
    // The card address is not offered: nothing uses it.
    QVERIFY(card.addressSpin->isHidden());
    QVERIFY(card.addressLabel->isHidden());
    QCOMPARE(card.addressSpin->value(), 0);
    NewGroupDialog group(f.store.get());
    QCOMPARE(group.nameEdit->text(), QStringLiteral("节目组1"));
    QCOMPARE(group.windowTitle(), QStringLiteral("新控制卡"));
}

QTEST_MAIN(TestNamingDialogs)

void TestNamingDialogs::storeFailureKeepsDialogsOpenSilently()
{
    // With the gp and cards tables dropped through a second connection, OK fails in every dialog,
    // each dialog stays open, and no message is shown.
    qvtest::StoreFixture f;
    const int card = qvtest::addCard(*f.store, QStringLiteral("站台"));
    // Another hand breaks the tables under the running store: every check now fails.
    {
        // A separate named connection opens the same file, leaving the fixture store's own
        // connection as it is.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("breaker"));
        db.setDatabaseName(f.path());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("DROP TABLE gp")));
        QVERIFY(q.exec(QStringLiteral("DROP TABLE cards")));
        db.close();
    }
    // removeDatabase runs after the QSqlDatabase copy has left the block, because Qt warns when a
    // connection is removed while a copy is still held.
    QSqlDatabase::removeDatabase(QStringLiteral("breaker"));

    NewCardDialog newCard(f.store.get());
    newCard.nameEdit->setText(QStringLiteral("新名"));
    QVERIFY(!pressOk(newCard, newCard.okButton));
    QVERIFY(newCard.isVisible());
    NewGroupDialog group(f.store.get());
    group.setCardId(card);
    QVERIFY(!pressOk(group, group.okButton));
    RenameDialog rename(f.store.get());
    rename.nameEdit->setText(QStringLiteral("新名"));
    QVERIFY(!pressOk(rename, rename.okButton));
    QVERIFY(Messages::takeShown().isEmpty());
}

#include "test_namingdialogs.moc"
