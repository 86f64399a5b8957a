#include "gifeditor.h"

#include "editors/gifframes.h"
#include "editors/ui/editorhost.h"
#include "editors/ui/pictureview.h"
#include "editors/ui/settingcontrols.h"
#include "store/projectstore.h"
#include "store/storelocation.h"
#include "store/uitext.h"
#include "ui/messages.h"
#include "ui/pairgrid.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace qv {

namespace {

const std::pair<const char*, const char*> kLabels[] = {
    {"RzLabel1", "gif.total"},    {"RzLabel2", "gif.number"},     {"RzLabel3", "image.pageStay"},
    {"RzLabel4", "image.lastStay"}, {"RzLabel5", "image.repeat"}, {"RzLabel6", "gif.border"},
    {"RzLabel7", "gif.sidesLabel"}};

} // namespace

Tegifform::Tegifform(EditorHost* host, int language, QWidget* parent)
    : QWidget(parent), m_host(host), m_language(language)
{
    setObjectName(QStringLiteral("Tegifform"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    applyTexts();
    setWindowTitle(UiText("gif.caption", m_language));
}

void Tegifform::buildControls()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = named<QScrollArea>(this, "settingsScroll");
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    auto* page = new QWidget(m_scroll);
    auto* column = new QVBoxLayout(page);

    // The frame list beside the view.
    auto* top = new QHBoxLayout;
    Image1 = named<PictureView>(page, "Image1");
    Image1->setFit(PictureFit::TopLeft);
    top->addWidget(Image1, 1);
    ListBox1 = named<QListWidget>(page, "ListBox1");
    ListBox1->setMinimumWidth(ListBox1->fontMetrics().horizontalAdvance(QStringLiteral(" Frame 0000 ")) + 24);
    ListBox1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    top->addWidget(ListBox1);
    column->addLayout(top, 1);

    m_settings = new PairGridLayout;
    column->addLayout(m_settings);
    auto label = [&](const char* name) { return SettingLabel(page, name, ""); };
    ftotal = named<QLabel>(page, "ftotal", QStringLiteral("0"));
    m_settings->addPair(label("RzLabel1"), ftotal);
    itno = named<QLabel>(page, "itno", QStringLiteral("0"));
    m_settings->addPair(label("RzLabel2"), itno);
    pstop = SettingSpin(page, "pstop", 0, 254, 1);
    m_settings->addPair(label("RzLabel3"), pstop);
    cpb1 = SettingSpin(page, "cpb1", 0, 254, 1);
    m_settings->addPair(label("RzLabel4"), cpb1);
    rpt = SettingSpin(page, "rpt", 0, 254, 5);
    m_settings->addPair(label("RzLabel5"), rpt);
    sborder = SettingList(page, "sborder", 12);
    m_settings->addPair(label("RzLabel6"), sborder);
    s2side = SettingList(page, "s2side", 12);
    m_settings->addPair(label("RzLabel7"), s2side);
    RzEdit1 = named<QLineEdit>(page, "RzEdit1");
    column->addWidget(RzEdit1);
    ncard = named<QLabel>(page, "ncard");
    ncard->hide();

    m_buttons = new PairGridLayout;
    m_buttons->setPreferredColumns(4);
    column->addLayout(m_buttons);
    auto button = [&](const char* name, bool works) {
        auto* b = named<QPushButton>(page, name);
        b->setEnabled(works);
        m_buttons->addPair(b);
        return b;
    };
    RzBitBtn11 = button("RzBitBtn11", true);
    // Frames do not become a stored or sendable program yet: these stay unavailable.
    RzBitBtn10 = button("RzBitBtn10", false);
    RzButton1 = button("RzButton1", false);
    RzBitBtn14 = button("RzBitBtn14", false);

    m_scroll->setWidget(page);
    outer->addWidget(m_scroll);

    connect(RzBitBtn11, &QPushButton::clicked, this, [this] {
        const QString path = Messages::openFileName(this, QString(), UiText("gif.openFilter", m_language));
        if (!path.isEmpty())
            LoadGifFile(path);
    });
    connect(ListBox1, &QListWidget::currentRowChanged, this, &Tegifform::showFrame);
    for (QSpinBox* s : {pstop, cpb1, rpt})
        connect(s, &QSpinBox::valueChanged, this, &Tegifform::markModified);
}

void Tegifform::applyTexts()
{
    for (const auto& [name, key] : kLabels)
        findChild<QLabel*>(QString::fromLatin1(name))->setText(UiText(key, m_language));
    RzBitBtn11->setText(UiText("gif.load", m_language));
    RzBitBtn10->setText(UiText("image.save", m_language));
    RzButton1->setText(UiText("image.preview", m_language));
    RzBitBtn14->setText(UiText("image.send", m_language));
    FillFixedList(sborder, "gif.borders", m_language);
    FillFixedList(s2side, "gif.sides", m_language);
    fillFrameList();
}

void Tegifform::fillFrameList()
{
    const int chosen = ListBox1->currentRow();
    const QSignalBlocker quiet(ListBox1);
    ListBox1->clear();
    for (qsizetype i = 0; i < m_frames.size(); ++i)
        ListBox1->addItem(UiText("gif.frame", m_language).arg(i + 1));
    ListBox1->setCurrentRow(chosen < ListBox1->count() ? chosen : -1);
}

void Tegifform::setLanguage(int language)
{
    const QString oldDefault = UiText("gif.caption", m_language);
    m_language = language;
    applyTexts();
    if (windowTitle() == oldDefault) {
        setWindowTitle(UiText("gif.caption", m_language));
        emit captionChanged(windowTitle());
    }
}

QSize Tegifform::sizeHint() const
{
    QWidget* page = m_scroll->widget();
    const QMargins m = page->layout()->contentsMargins();
    const int width = std::max(m_settings->widthFor(2), m_buttons->widthFor(4)) + m.left() + m.right();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return QSize(width + bar, page->heightForWidth(width));
}

void Tegifform::cardDeleted()
{
    m_modified = false;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void Tegifform::OpenNew(int cardId, const QString& cardName)
{
    m_cardId = cardId;
    ncard->setText(cardName);
    itno->setText(QStringLiteral("0"));
}

bool Tegifform::LoadGifFile(const QString& path)
{
    // The earlier animation goes first, whatever this file turns out to be.
    m_frames.clear();
    m_frameFiles.clear();
    Image1->setPicture(QImage());
    ftotal->setText(QStringLiteral("0"));
    fillFrameList();

    QList<QImage> frames;
    FileProblem problem;
    if (!ReadGifFrames(path, &frames, &problem)) {
        Messages::warning(this, DescribeFileProblem(problem, m_language));
        return false;
    }
    m_frames = frames;
    Image1->setFit(PictureFit::TopLeft);
    Image1->setPicture(m_frames.first());
    ftotal->setText(QString::number(m_frames.size()));
    fillFrameList();

    const QString folder = WorkFolder(m_host->store()->path(), QStringLiteral("temp"));
    if (!WriteGifFrameFiles(m_frames, folder, m_tag, &m_frameFiles, &problem)) {
        Messages::warning(this, UiText("gif.framesNotWritten", m_language).arg(DescribeFileProblem(problem, m_language)));
        return false;
    }
    return true;
}

void Tegifform::showFrame(int index)
{
    if (index < 0 || index >= m_frames.size())
        return;
    Image1->setFit(PictureFit::Stretch);
    Image1->setKeepAspect(true);
    Image1->setPicture(m_frames[index]);
}

void Tegifform::markModified()
{
    if (m_modified)
        return;
    m_modified = true;
    if (!windowTitle().contains(u'*')) {
        setWindowTitle(windowTitle() + u'*');
        emit captionChanged(windowTitle());
    }
}

void Tegifform::closeEvent(QCloseEvent* event)
{
    if (!m_modified) {
        event->accept();
        return;
    }
    switch (Messages::question(this, UiText("editor.savePrompt", m_language),
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Information)) {
    case QMessageBox::Yes: // the window stores nothing: saving has nothing to do
    case QMessageBox::No:
        event->accept();
        break;
    default:
        event->ignore();
        break;
    }
}

} // namespace qv
