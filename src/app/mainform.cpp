#include "mainform.h"

#include "projectstore.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QMdiArea>
#include <QTreeWidget>

namespace qv {

TMainForm::TMainForm(ProjectStore* store, QWidget* parent) : QMainWindow(parent), m_store(store)
{
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("quorvex"));

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    setCentralWidget(m_mdi);

    auto* side = new QDockWidget(this);
    side->setObjectName(QStringLiteral("RzSizePanel1"));
    side->setFeatures(QDockWidget::NoDockWidgetFeatures);
    side->setTitleBarWidget(new QWidget(side));
    mtree = new QTreeWidget(side);
    mtree->setObjectName(QStringLiteral("mtree"));
    mtree->header()->hide();
    side->setWidget(mtree);
    addDockWidget(Qt::LeftDockWidgetArea, side);

    resize(927, 612);
    BuildTree();
}

void TMainForm::BuildTree()
{
    mtree->clear();
    for (const CardRow& card : m_store->cards()) {
        auto* cardNode = new QTreeWidgetItem(mtree, QStringList(card.card));
        cardNode->setData(0, Qt::UserRole, card.id);
        for (const ProgramBrief& p : m_store->programsForTree(card.id)) {
            auto* node = new QTreeWidgetItem(cardNode, QStringList(p.name + u'[' + QString::number(p.item) + u']' +
                                                                   QString::number(p.frame)));
            node->setData(0, Qt::UserRole, p.id);
        }
    }
    mtree->expandAll();
}

} // namespace qv
