#include "app/messages.h"
#include "app/namingdialogs.h"
#include "support/storefixture.h"

#include <QApplication>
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
    dialog.setResult(-1);
    dialog.show();
    ok->click();
    return dialog.result() == QDialog::Accepted && !dialog.isVisible();
}

} // namespace

class TestNamingDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Messages::setSilent(true);
        Messages::takeShown();
    }
    void newCard_data();
    void newCard();
    void newGroupIsUniquePerCard();
    void rename_data();
    void rename();
    void startingFields();
    void storeFailureKeepsDialogsOpenSilently();
};

void TestNamingDialogs::newCard_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::addRow("taken") << "站台" << false;
    QTest::addRow("free") << "站台二" << true;
    QTest::addRow("empty") << "" << true;
    // Compared as typed: a trailing blank makes another name.
    QTest::addRow("untrimmed") << "站台 " << true;
}

void TestNamingDialogs::newCard()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    qvtest::StoreFixture f;
    qvtest::addCard(*f.store, QStringLiteral("站台"));
    TNcardform dialog(f.store.get());
    dialog.Edit1->setText(name);
    QCOMPARE(pressOk(dialog, dialog.BitBtn1), accepted);
    const QStringList shown = Messages::takeShown();
    if (accepted) {
        QVERIFY(shown.isEmpty());
    } else {
        QCOMPARE(shown, QStringList{QStringLiteral("控制卡\"站台\" 已经存在,请重新命名")});
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.focusWidget(), dialog.Edit1);
    }
}

void TestNamingDialogs::newGroupIsUniquePerCard()
{
    qvtest::StoreFixture f;
    const int a = qvtest::addCard(*f.store, QStringLiteral("A"));
    const int b = qvtest::addCard(*f.store, QStringLiteral("B"));
    QVERIFY(f.store->addGroup(a, QStringLiteral("早班")) > 0);
    Tngpform dialog(f.store.get());
    dialog.Edit1->setText(QStringLiteral("早班"));
    dialog.setCardId(b);
    QVERIFY(pressOk(dialog, dialog.OKBtn));
    dialog.setCardId(a);
    QVERIFY(!pressOk(dialog, dialog.OKBtn));
    QCOMPARE(Messages::takeShown(), QStringList{QStringLiteral("节目组\"早班\" 已经存在,请重新命名")});
    QVERIFY(dialog.isVisible());
}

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
}

void TestNamingDialogs::rename()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    qvtest::StoreFixture f;
    const int card = qvtest::addCard(*f.store, QStringLiteral("站台"));
    qvtest::addProgram(*f.store, card, 1, 1, TextProgram, QStringLiteral("欢迎"));
    Thintform dialog(f.store.get());
    dialog.RzEdit1->setText(name);
    QCOMPARE(pressOk(dialog, dialog.RzBitBtn1), message.isEmpty());
    QCOMPARE(Messages::takeShown(), message.isEmpty() ? QStringList() : QStringList{message});
    // Cancel always closes.
    dialog.RzBitBtn2->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestNamingDialogs::startingFields()
{
    qvtest::StoreFixture f;
    TNcardform card(f.store.get());
    QCOMPARE(card.Edit1->text(), QStringLiteral("新卡1"));
    QCOMPARE(card.windowTitle(), QStringLiteral("新建屏(节目组)"));
    QVERIFY(!card.paddr->isEnabled());
    Tngpform group(f.store.get());
    QCOMPARE(group.Edit1->text(), QStringLiteral("节目组1"));
    QCOMPARE(group.windowTitle(), QStringLiteral("新控制卡"));
}

QTEST_MAIN(TestNamingDialogs)

void TestNamingDialogs::storeFailureKeepsDialogsOpenSilently()
{
    qvtest::StoreFixture f;
    const int card = qvtest::addCard(*f.store, QStringLiteral("站台"));
    // Another hand breaks the tables under the running store: every check now fails.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("breaker"));
        db.setDatabaseName(f.path());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("DROP TABLE gp")));
        QVERIFY(q.exec(QStringLiteral("DROP TABLE cards")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("breaker"));

    TNcardform newCard(f.store.get());
    newCard.Edit1->setText(QStringLiteral("新名"));
    QVERIFY(!pressOk(newCard, newCard.BitBtn1));
    QVERIFY(newCard.isVisible());
    Tngpform group(f.store.get());
    group.setCardId(card);
    QVERIFY(!pressOk(group, group.OKBtn));
    Thintform rename(f.store.get());
    rename.RzEdit1->setText(QStringLiteral("新名"));
    QVERIFY(!pressOk(rename, rename.RzBitBtn1));
    QVERIFY(Messages::takeShown().isEmpty());
}

#include "test_namingdialogs.moc"
