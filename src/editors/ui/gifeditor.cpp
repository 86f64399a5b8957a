/*
 * Shows the frames of an animated GIF in an editor window and writes each frame to the store's
 * working folder, without saving a program. A load first empties the old frames, list and view. It
 * then decodes the file, shows the first frame, rebuilds the list and writes the frame files named
 * from the -1 tag. Choosing a row in the list redraws that frame stretched with its aspect kept.
 * Changing a spin box marks the window modified and adds a '*' to its title, which makes closing
 * ask; cardDeleted clears that flag so the window closes without asking.
 */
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

// Each name must match a label built in buildControls, since applyTexts finds the labels by these
// names.
const std::pair<const char*, const char*> kLabels[] = {
    {"RzLabel1", "gif.total"},    {"RzLabel2", "gif.number"},     {"RzLabel3", "image.pageStay"},
    {"RzLabel4", "image.lastStay"}, {"RzLabel5", "image.repeat"}, {"RzLabel6", "gif.border"},
    {"RzLabel7", "gif.sidesLabel"}};

} // namespace

GifFramesWindow::GifFramesWindow(EditorHost* host, int language, QWidget* parent)
    : QWidget(parent), m_host(host), m_language(language)
{
    setObjectName(QStringLiteral("Tegifform"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    // Texts come after the controls exist, since applyTexts looks them up and fills their lists.
    applyTexts();
    setWindowTitle(UiText("gif.caption", m_language));
}

void GifFramesWindow::buildControls()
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
    frameView = named<PictureView>(page, "Image1");
    frameView->setFit(PictureFit::TopLeft);
    top->addWidget(frameView, 1);
    frameList = named<QListWidget>(page, "ListBox1");
    // Wide enough for a label with a four-digit frame number, plus a fixed allowance.
    frameList->setMinimumWidth(frameList->fontMetrics().horizontalAdvance(QStringLiteral(" Frame 0000 ")) + 24);
    frameList->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    top->addWidget(frameList);
    column->addLayout(top, 1);

    m_settings = new PairGridLayout;
    column->addLayout(m_settings);
    // Labels start empty; applyTexts gives them their text in the window's language.
    auto label = [&](const char* name) { return SettingLabel(page, name, ""); };
    frameCountLabel = named<QLabel>(page, "ftotal", QStringLiteral("0"));
    m_settings->addPair(label("RzLabel1"), frameCountLabel);
    numberLabel = named<QLabel>(page, "itno", QStringLiteral("0"));
    m_settings->addPair(label("RzLabel2"), numberLabel);
    pageStaySpin = SettingSpin(page, "pstop", 0, 254, 1);
    m_settings->addPair(label("RzLabel3"), pageStaySpin);
    lastPageStaySpin = SettingSpin(page, "cpb1", 0, 254, 1);
    m_settings->addPair(label("RzLabel4"), lastPageStaySpin);
    repeatSpin = SettingSpin(page, "rpt", 0, 254, 5);
    m_settings->addPair(label("RzLabel5"), repeatSpin);
    borderList = SettingList(page, "sborder", 12);
    m_settings->addPair(label("RzLabel6"), borderList);
    sideDecorationList = SettingList(page, "s2side", 12);
    m_settings->addPair(label("RzLabel7"), sideDecorationList);
    nameEdit = named<QLineEdit>(page, "RzEdit1");
    column->addWidget(nameEdit);
    cardNameLabel = named<QLabel>(page, "ncard");
    cardNameLabel->hide();

    m_buttons = new PairGridLayout;
    m_buttons->setPreferredColumns(4);
    column->addLayout(m_buttons);
    // Each button joins the four-column grid; `works` decides whether it can be clicked.
    auto button = [&](const char* name, bool works) {
        auto* b = named<QPushButton>(page, name);
        b->setEnabled(works);
        m_buttons->addPair(b);
        return b;
    };
    loadGifButton = button("RzBitBtn11", true);
    // Frames do not become a stored or sendable program yet: these stay unavailable.
    saveButton = button("RzBitBtn10", false);
    previewButton = button("RzButton1", false);
    sendButton = button("RzBitBtn14", false);

    m_scroll->setWidget(page);
    outer->addWidget(m_scroll);

    connect(loadGifButton, &QPushButton::clicked, this, [this] {
        const QString path = Messages::openFileName(this, QString(), UiText("gif.openFilter", m_language));
        if (!path.isEmpty())
            LoadGifFile(path);
    });
    connect(frameList, &QListWidget::currentRowChanged, this, &GifFramesWindow::showFrame);
    // Only these three spin boxes mark the window modified; the lists and the name edit do not.
    for (QSpinBox* s : {pageStaySpin, lastPageStaySpin, repeatSpin})
        connect(s, &QSpinBox::valueChanged, this, &GifFramesWindow::markModified);
}

void GifFramesWindow::applyTexts()
{
    for (const auto& [name, key] : kLabels)
        findChild<QLabel*>(QString::fromLatin1(name))->setText(UiText(key, m_language));
    loadGifButton->setText(UiText("gif.load", m_language));
    saveButton->setText(UiText("image.save", m_language));
    previewButton->setText(UiText("image.preview", m_language));
    sendButton->setText(UiText("image.send", m_language));
    FillFixedList(borderList, "gif.borders", m_language);
    FillFixedList(sideDecorationList, "gif.sides", m_language);
    // The frame labels hold the language's word, so the list is rebuilt on every language change.
    fillFrameList();
}

void GifFramesWindow::fillFrameList()
{
    // The chosen row survives a rebuild only while it is still in range: row 3 of a new two-frame
    // list becomes -1, no choice.
    const int chosen = frameList->currentRow();
    // Blocking the list's signals keeps clear and refill from calling showFrame for rows that pass
    // by during the rebuild.
    const QSignalBlocker quiet(frameList);
    frameList->clear();
    for (qsizetype i = 0; i < m_frames.size(); ++i)
        frameList->addItem(UiText("gif.frame", m_language).arg(i + 1));
    frameList->setCurrentRow(chosen < frameList->count() ? chosen : -1);
}

void GifFramesWindow::setLanguage(int language)
{
    const QString oldDefault = UiText("gif.caption", m_language);
    m_language = language;
    applyTexts();
    // The title changes only while it is still the old language's default caption; a title set
    // otherwise is kept.
    if (windowTitle() == oldDefault) {
        setWindowTitle(UiText("gif.caption", m_language));
        emit captionChanged(windowTitle());
    }
}

QSize GifFramesWindow::sizeHint() const
{
    QWidget* page = m_scroll->widget();
    const QMargins m = page->layout()->contentsMargins();
    // The width fits the settings in two columns or the buttons in four, whichever is wider, plus
    // the page margins. The scroll bar's width is added on top so a vertical bar does not cover
    // the controls. The height is what the page needs at that width.
    const int width = std::max(m_settings->widthFor(2), m_buttons->widthFor(4)) + m.left() + m.right();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return QSize(width + bar, page->heightForWidth(width));
}

void GifFramesWindow::cardDeleted()
{
    // Clearing the flag first keeps closeEvent from asking to save for a card that no longer
    // exists.
    m_modified = false;
    // Inside an MDI area the surrounding frame is closed; a window shown alone closes itself.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void GifFramesWindow::OpenNew(int cardId, const QString& cardName)
{
    m_cardId = cardId;
    cardNameLabel->setText(cardName);
    // A new program has no slot yet, shown as 0.
    numberLabel->setText(QStringLiteral("0"));
}

bool GifFramesWindow::LoadGifFile(const QString& path)
{
    // The earlier animation goes first, whatever this file turns out to be.
    m_frames.clear();
    m_frameFiles.clear();
    frameView->setPicture(QImage());
    frameCountLabel->setText(QStringLiteral("0"));
    fillFrameList();

    QList<QImage> frames;
    FileProblem problem;
    // On failure the cleared state stays, so after a bad file the window shows no frames.
    if (!ReadGifFrames(path, &frames, &problem)) {
        Messages::warning(this, DescribeFileProblem(problem, m_language));
        return false;
    }
    m_frames = frames;
    // The first frame is drawn with the top-left fit, unlike a frame chosen from the list, which
    // is stretched.
    frameView->setFit(PictureFit::TopLeft);
    frameView->setPicture(m_frames.first());
    frameCountLabel->setText(QString::number(m_frames.size()));
    fillFrameList();

    const QString folder = WorkFolder(m_host->store()->path(), QStringLiteral("temp"));
    // If writing the frame files fails, the frames stay shown and listed, but the load reports
    // false.
    if (!WriteGifFrameFiles(m_frames, folder, m_tag, &m_frameFiles, &problem)) {
        Messages::warning(this, UiText("gif.framesNotWritten", m_language).arg(DescribeFileProblem(problem, m_language)));
        return false;
    }
    return true;
}

void GifFramesWindow::showFrame(int index)
{
    // Rows from a cleared list, such as -1, and rows past the frames are ignored.
    if (index < 0 || index >= m_frames.size())
        return;
    frameView->setFit(PictureFit::Stretch);
    frameView->setKeepAspect(true);
    frameView->setPicture(m_frames[index]);
}

void GifFramesWindow::markModified()
{
    // Only the first change touches the title; later ones return at once.
    if (m_modified)
        return;
    m_modified = true;
    // A title that already holds '*' is left as it is, so the mark is never doubled.
    if (!windowTitle().contains(u'*')) {
        setWindowTitle(windowTitle() + u'*');
        emit captionChanged(windowTitle());
    }
}

void GifFramesWindow::closeEvent(QCloseEvent* event)
{
    // An unmodified window closes without a question.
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
        // Any other answer, such as Cancel, keeps the window open.
        event->ignore();
        break;
    }
}

} // namespace qv
