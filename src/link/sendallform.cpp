#include "sendallform.h"

#include "app/projectstore.h"
#include "app/texts.h"
#include "link/transferservice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qv {

Tsendallf::Tsendallf(ProjectStore* store, TransferService* transfers, int language, QWidget* parent)
    : QDialog(parent), m_store(store), m_transfers(transfers), m_language(language)
{
    setObjectName(QStringLiteral("Tsendallf"));
    setWindowTitle(QStringLiteral("发送节目"));
    auto* layout = new QVBoxLayout(this);
    RzCheckTree1 = new QTreeWidget(this);
    RzCheckTree1->setObjectName(QStringLiteral("RzCheckTree1"));
    RzCheckTree1->setHeaderHidden(true);
    RzCheckTree1->setRootIsDecorated(false);
    layout->addWidget(RzCheckTree1);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    RzBitBtn2 = button("RzBitBtn2", "全选");
    RzBitBtn3 = button("RzBitBtn3", "全不选");
    RzBitBtn4 = button("RzBitBtn4", "发   送");
    layout->addLayout(buttons);

    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setRange(0, 100);
    progress->setValue(0);
    layout->addWidget(progress);
    estimate = new QLabel(this);
    estimate->setObjectName(QStringLiteral("estimate"));
    layout->addWidget(estimate);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { progress->setValue(m_progress); });
    Timer1->start();

    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { setChecked(true); });
    connect(RzBitBtn3, &QPushButton::clicked, this, [this] { setChecked(false); });
    connect(RzBitBtn4, &QPushButton::clicked, this, &Tsendallf::RzBitBtn4Click);
    resize(360, 400);
}

bool Tsendallf::Fill(int cardId, const QString& framesWord)
{
    const QList<ProgramRow> programs = m_store->programsOfCard(cardId);
    if (programs.isEmpty())
        return false;
    m_cardId = cardId;
    RzCheckTree1->clear();
    for (const ProgramRow& p : programs) {
        auto* node = new QTreeWidgetItem(RzCheckTree1, QStringList(p.name + u'[' + QString::number(p.item) + u']' +
                                                                   QString::number(p.frame) + framesWord));
        node->setData(0, Qt::UserRole, p.id);
        node->setCheckState(0, Qt::Checked);
    }
    m_progress = 0;
    progress->setValue(0);
    estimate->clear();
    return true;
}

void Tsendallf::setChecked(bool checked)
{
    for (int i = 0; i < RzCheckTree1->topLevelItemCount(); ++i)
        RzCheckTree1->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void Tsendallf::RzBitBtn4Click()
{
    m_transfers->status().reset();
    emit statusReset();
    RzCheckTree1->setEnabled(false);
    RzBitBtn4->setEnabled(false);
    if (m_transfers->sendScreen)
        m_transfers->sendScreen('2');
    QTimer::singleShot(blankPauseMs, this, &Tsendallf::startTransfer);
}

void Tsendallf::startTransfer()
{
    m_progress = 0;
    progress->setValue(0);
    QByteArray stream;
    for (int i = 0; i < RzCheckTree1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = RzCheckTree1->topLevelItem(i);
        if (node->checkState(0) != Qt::Checked)
            continue;
        stream += m_transfers->streamFor(node->data(0, Qt::UserRole).toInt(), nullptr);
    }
    SendRVFThread* job = m_transfers->sendStream(std::move(stream), SendRVFThread::Dialog, 0);
    m_bytesLeft = job->wireBytes();
    showEstimate();
    connect(job, &SendRVFThread::progress, this, [this, job](int, int, qint64 done, int percent) {
        m_progress = percent;
        m_bytesLeft = job->wireBytes() - done;
        showEstimate();
    });
    connect(job, &SendRVFThread::finished, this, [this] {
        RzBitBtn4->setEnabled(true);
        RzCheckTree1->setEnabled(true);
        m_bytesLeft = -1;
        estimate->clear();
    });
}

void Tsendallf::showEstimate()
{
    const double seconds = m_transfers->wireSeconds(m_bytesLeft);
    if (m_bytesLeft <= 0 || seconds < 0) {
        estimate->clear();
        return;
    }
    const int s = qMax(1, int(seconds + 0.5));
    estimate->setText(Tr3(m_language, "剩余时间约 %1 秒", "剩餘時間約 %1 秒", "About %1 s left").arg(s));
}

} // namespace qv
