// The card tree of a large generated project shows what the store's rows say: every caption with
// its count and quote, every tooltip and sent mark, every page node, in slot order.
#include "encode/sentstate.h"
#include "encode/textscreens.h"
#include "mainformfixture.h"
#include "store/languagetable.h"
#include "support/bigproject.h"
#include "ui/sentmark.h"

#include <QTest>

using namespace qv;
using qvtest::MainFixture;

namespace {

// What a program node must show, worked out from the program's whole row.
struct Expected
{
    QString caption;
    QString toolTip;
    SentState state;
    QStringList pages;
};

Expected expectedNode(ProjectStore& store, const ProgramRow& row, const CardRow& card, const QList<SentBlock>& held,
                      const MainWindow& w)
{
    const ProgramCaptionParts shown = ShownProgram(row, card.width, card.height);
    StoredProgram stored;
    const bool read = ReadStoredProgram(store, row.id, &stored).ok();
    const SentState state = held.isEmpty() ? SentState::Unknown
                            : read         ? ProgramSentState(stored, held)
                                           : SentState::NothingToSend;
    Expected e{ProgramNodeCaption(row.name, row.item, shown.pages, w.FramesWord(), shown.text),
               WithSentMark(ProgramNodeToolTip(row.name, row.item, shown.pages, w.FramesWord(), shown.text), state,
                            w.language()),
               state,
               {}};
    if (row.filetype == PagesFile)
        for (int k = 0; k < row.frame; ++k)
            e.pages.append(PageNodeCaption(k, row.item, w.PageOrdinalWord(), w.PageWord()));
    return e;
}

} // namespace

class TestTreeScale : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void largeProjectShowsWhatItsRowsSay();
};

void TestTreeScale::largeProjectShowsWhatItsRowsSay()
{
    MainFixture m(3);
    ProjectStore& store = m.store();
    QVERIFY(qvtest::FillBigProject(store, {120, 20, 3}));
    // Marks of every kind: on a card that was sent to, one program edited since and one moved to a
    // slot the card holds something else for; a text that no longer fits one screen.
    const int sentCard = store.cards().at(3).id;
    QList<ProgramRow> programs = store.programsOfCard(sentCard);
    ProgramRow edited = programs.at(0);
    edited.content = qvtest::documentOf({QStringLiteral("改过的文字，比一屏长得多的一段文字，用来看屏数")});
    QVERIFY(store.updateProgram(edited, ProgramColumns::Text));
    QVERIFY(store.setProgramSlot(programs.at(1).id, programs.at(2).item));
    ProgramRow added = qvtest::textProgramRow(QStringLiteral("新节目"), 150, QStringLiteral("新加的"));
    added.cardId = sentCard;
    QVERIFY(store.insertProgram(added, ProgramColumns::Text) >= 0);

    MainWindow& w = m.show();
    QTreeWidget* tree = m.tree();
    const QList<CardRow> cards = store.cards();
    QCOMPARE(tree->topLevelItemCount(), int(cards.size()));
    QSet<int> states;
    for (int c = 0; c < cards.size(); ++c) {
        QTreeWidgetItem* cardNode = tree->topLevelItem(c);
        QCOMPARE(cardNode->text(0), cards[c].name);
        QCOMPARE(MainWindow::nodeId(cardNode), cards[c].id);
        QVERIFY(cardNode->isExpanded());
        const QList<ProgramRow> rows = store.programsOfCard(cards[c].id);
        const QList<SentBlock> held = store.sentBlocks(cards[c].id);
        QCOMPARE(cardNode->childCount(), int(rows.size()));
        for (int p = 0; p < rows.size(); ++p) {
            QTreeWidgetItem* node = cardNode->child(p);
            const Expected e = expectedNode(store, rows[p], cards[c], held, w);
            const QString where = QStringLiteral("card %1 program %2").arg(c).arg(p);
            QCOMPARE(MainWindow::nodeKind(node), int(MainWindow::ProgramNode));
            QCOMPARE(MainWindow::nodeId(node), rows[p].id);
            QVERIFY2(node->text(0) == e.caption, qPrintable(where + u' ' + node->text(0) + u'/' + e.caption));
            QVERIFY2(node->toolTip(0) == e.toolTip, qPrintable(where));
            QCOMPARE(SentState(node->data(0, MainWindow::kSentStateRole).toInt()), e.state);
            QCOMPARE(node->icon(0).cacheKey(), SentMarkIcon(e.state).cacheKey());
            // Pages are made when the node is opened up; until then it only shows it has some.
            QVERIFY(!node->isExpanded());
            QCOMPARE(node->childCount(), 0);
            QCOMPARE(node->childIndicatorPolicy(), e.pages.isEmpty() ? QTreeWidgetItem::DontShowIndicatorWhenChildless
                                                                      : QTreeWidgetItem::ShowIndicator);
            node->setExpanded(true);
            QCOMPARE(node->childCount(), int(e.pages.size()));
            for (int k = 0; k < e.pages.size(); ++k) {
                QCOMPARE(node->child(k)->text(0), e.pages[k]);
                QCOMPARE(MainWindow::nodeKind(node->child(k)), int(MainWindow::PageNode));
            }
            node->setExpanded(false);
            states.insert(int(e.state));
        }
    }
    // The project really carries every kind of mark and quote the tree can show.
    QCOMPARE(states, (QSet<int>{int(SentState::Current), int(SentState::Changed), int(SentState::NeverSent),
                                int(SentState::Unknown)}));
    QVERIFY(tree->topLevelItem(3)->child(0)->text(0).contains(QStringLiteral("改过的文字")));
}

QTEST_MAIN(TestTreeScale)
#include "test_treescale.moc"
