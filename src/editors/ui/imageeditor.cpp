/*
 * Edits one picture program of a card. It holds a picture, the bytes to be stored for it and their
 * format, and turns the controls into the values a program row needs. takePicture keeps each new
 * picture in its stored form, and showPicture, called by takePicture and LoadProgram, sets those
 * three members. LoadProgram fills the controls from a stored row and decodes its content through
 * a working file. Save writes the values and bytes through SaveImageProgram and remembers the
 * returned id and slot, so later saves update the same row. Send saves first, and Preview hands
 * the host the page as the card would show it.
 */
#include "imageeditor.h"

#include "editors/ui/editorhost.h"
#include "editors/ui/pictureview.h"
#include "editors/ui/settingcontrols.h"
#include "editors/userfiles.h"
#include "encode/programstream.h"
#include "store/projectstore.h"
#include "store/storelocation.h"
#include "store/uitext.h"
#include "ui/messages.h"
#include "ui/pairgrid.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <atomic>

namespace qv {

namespace {

// Working files of every image window in this run are numbered from here, so that two windows
// loading in the same second never share a name.
std::atomic<int> g_fileCounter{0};

// The labels in front of the settings, by objectName, with their text keys.
const std::pair<const char*, const char*> kLabels[] = {
    {"RzLabel1", "image.entryLabel"}, {"RzLabel2", "image.exitLabel"}, {"RzLabel3", "image.pageStay"},
    {"RzLabel4", "image.speedLabel"}, {"RzLabel5", "image.lastStay"},  {"RzLabel6", "image.repeat"},
    {"RzLabel7", "image.threshold"},  {"RzLabel8", "image.fitLabel"},  {"RzLabel9", "image.number"},
    {"RzLabel10", "image.card"},      {"RzLabel11", "image.format"}};

} // namespace

ImageProgramWindow::ImageProgramWindow(EditorHost* host, int language, QWidget* parent)
    : QWidget(parent), m_host(host), m_language(language)
{
    setObjectName(QStringLiteral("Teimagef"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    applyTexts();
    // The default choices are set after applyTexts, because the lists are empty until it fills
    // them and an index on an empty list does nothing.
    entryEffectList->setCurrentIndex(1);  // 立即显示
    exitEffectList->setCurrentIndex(1); // 直接退出
    speedList->setCurrentIndex(0);    // 1(快)
    // Fit list positions follow the PictureFit values, so the enum value is the row to choose.
    fitList->setCurrentIndex(int(PictureFit::Stretch));
    setWindowTitle(UiText("image.caption", m_language));
    // The window starts with a default JPEG picture at the current card size, so Save has bytes to
    // store even before any load.
    takePicture(DefaultPicture(CardWidth, CardHeight), PictureFormatForCode(JpegFile));
}

void ImageProgramWindow::buildControls()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = named<QScrollArea>(this, "settingsScroll");
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    auto* page = new QWidget(m_scroll);
    auto* column = new QVBoxLayout(page);

    pictureView = named<PictureView>(page, "Image1");
    column->addWidget(pictureView, 1);

    m_settings = new PairGridLayout;
    column->addLayout(m_settings);
    auto label = [&](const char* name) { return SettingLabel(page, name, ""); };
    entryEffectList = SettingList(page, "mode2", 12);
    m_settings->addPair(label("RzLabel1"), entryEffectList);
    exitEffectList = SettingList(page, "lmode2", 12);
    m_settings->addPair(label("RzLabel2"), exitEffectList);
    pageStaySpin = SettingSpin(page, "pstop", 0, 254, 1);
    m_settings->addPair(label("RzLabel3"), pageStaySpin);
    speedList = SettingList(page, "sp2", 8);
    m_settings->addPair(label("RzLabel4"), speedList);
    lastPageStaySpin = SettingSpin(page, "cpb1", 0, 254, 1);
    m_settings->addPair(label("RzLabel5"), lastPageStaySpin);
    repeatSpin = SettingSpin(page, "rpt", 0, 254, 5);
    m_settings->addPair(label("RzLabel6"), repeatSpin);
    // What lights an LED: a colour channel above this level.
    thresholdSpin = SettingSpin(page, "valarea", 0, 255, 30);
    m_settings->addPair(label("RzLabel7"), thresholdSpin);
    fitList = SettingList(page, "RzComboBox8", 8);
    m_settings->addPair(label("RzLabel8"), fitList);
    numberLabel = named<QLabel>(page, "itno", QStringLiteral("0"));
    m_settings->addPair(label("RzLabel9"), numberLabel);
    cardNameLabel = named<QLabel>(page, "ncard");
    m_settings->addPair(label("RzLabel10"), cardNameLabel);
    fileTypeLabel = named<QLabel>(page, "filetype");
    m_settings->addPair(label("RzLabel11"), fileTypeLabel);

    m_buttons = new PairGridLayout;
    m_buttons->setPreferredColumns(4);
    column->addLayout(m_buttons);
    auto button = [&](const char* name) {
        auto* b = named<QPushButton>(page, name);
        m_buttons->addPair(b);
        return b;
    };
    loadButton = button("RzBitBtn6");
    previewButton = button("RzButton1");
    saveButton = button("RzBitBtn10");
    sendButton = button("RzBitBtn14");

    m_scroll->setWidget(page);
    outer->addWidget(m_scroll);

    connect(loadButton, &QPushButton::clicked, this, [this] {
        const QString path = Messages::openFileName(this, QString(), UiText("image.openFilter", m_language));
        if (!path.isEmpty())
            LoadPictureFile(path);
    });
    connect(previewButton, &QPushButton::clicked, this, &ImageProgramWindow::Preview);
    connect(saveButton, &QPushButton::clicked, this, [this] { Save(); });
    connect(sendButton, &QPushButton::clicked, this, &ImageProgramWindow::Send);
    // Changing the fit only redraws the view; the bytes to be stored stay as they are.
    connect(fitList, &QComboBox::currentIndexChanged, this,
            [this](int index) { pictureView->setFit(PictureFitOf(index)); });
}

void ImageProgramWindow::applyTexts()
{
    for (const auto& [name, key] : kLabels)
        findChild<QLabel*>(QString::fromLatin1(name))->setText(UiText(key, m_language));
    loadButton->setText(UiText("image.load", m_language));
    previewButton->setText(UiText("image.preview", m_language));
    saveButton->setText(UiText("image.save", m_language));
    sendButton->setText(UiText("image.send", m_language));
    FillFixedList(entryEffectList, "image.entries", m_language);
    FillFixedList(exitEffectList, "image.exits", m_language);
    FillFixedList(speedList, "image.speeds", m_language);
    FillFixedList(fitList, "image.fits", m_language);
}

void ImageProgramWindow::setLanguage(int language)
{
    const QString oldDefault = UiText("image.caption", m_language);
    m_language = language;
    applyTexts();
    if (windowTitle() == oldDefault)
        setCaption(UiText("image.caption", m_language));
}

QSize ImageProgramWindow::sizeHint() const
{
    QWidget* page = m_scroll->widget();
    const QMargins m = page->layout()->contentsMargins();
    const int width = std::max(m_settings->widthFor(2), m_buttons->widthFor(4)) + m.left() + m.right();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return QSize(width + bar, page->heightForWidth(width));
}

void ImageProgramWindow::refreshCardSize()
{
    // When the store gives no geometry for the card, the last known size stays.
    if (const auto geometry = m_host->store()->cardGeometry(m_cardId)) {
        CardWidth = geometry->width;
        CardHeight = geometry->height;
    }
}

bool ImageProgramWindow::takePicture(const QImage& picture, const PictureFormat& format, const QByteArray& fileBytes)
{
    QByteArray bytes;
    QImage stored;
    // An empty fileBytes picks KeepPicture, which gets only the image; a file's own bytes pick
    // KeepPictureFile, which gets both.
    const bool kept = fileBytes.isEmpty() ? KeepPicture(picture, format.code, &bytes, &stored)
                                          : KeepPictureFile(fileBytes, picture, format.code, &bytes, &stored);
    if (!kept) {
        // On failure nothing changes: the earlier picture, bytes and format stay.
        Messages::warning(this, UiText("image.cannotKeep", m_language).arg(format.label));
        return false;
    }
    showPicture(stored, bytes, format);
    return true;
}

void ImageProgramWindow::showPicture(const QImage& stored, const QByteArray& bytes, const PictureFormat& format)
{
    m_picture = stored;
    m_bytes = bytes;
    m_format = format;
    fileTypeLabel->setText(format.label);
    pictureView->setPicture(m_picture);
    // The list's current fit is applied again to every new picture.
    pictureView->setFit(PictureFitOf(fitList->currentIndex()));
}

void ImageProgramWindow::OpenNew(int cardId, const QString& cardName)
{
    // -1 marks the program as new, so the next Save inserts a row and asks for a slot.
    m_programId = -1;
    m_cardId = cardId;
    m_cardName = cardName;
    cardNameLabel->setText(cardName);
    numberLabel->setText(QStringLiteral("0"));
    // The card size is read before the default picture is made, so the picture matches this card.
    refreshCardSize();
    takePicture(DefaultPicture(CardWidth, CardHeight), PictureFormatForCode(JpegFile));
}

void ImageProgramWindow::LoadProgram(int programId)
{
    ProjectStore* store = m_host->store();
    const auto row = store->program(programId);
    // An unknown id leaves the window as it was.
    if (!row)
        return;
    m_programId = programId;
    m_cardId = row->cardId;
    m_slot = row->item;
    numberLabel->setText(QString::number(row->item));
    if (const auto card = store->cardById(row->cardId)) {
        m_cardName = card->name;
        cardNameLabel->setText(card->name);
    }
    refreshCardSize();
    // Out-of-range stored codes fall back to the constructor's defaults: an entry effect of -1
    // shows as index 1, a speed of -1 as 0.
    entryEffectList->setCurrentIndex(row->entryEffect >= 0 && row->entryEffect < kImageEntryEffects ? row->entryEffect : 1);
    exitEffectList->setCurrentIndex(row->exitEffect >= 0 && row->exitEffect < kImageExitEffects ? row->exitEffect : 1);
    speedList->setCurrentIndex(row->speed >= 0 && row->speed < kImageSpeeds ? row->speed : 0);
    pageStaySpin->setValue(row->pageStay);
    lastPageStaySpin->setValue(row->lastPageStay);
    repeatSpin->setValue(row->repeat);
    thresholdSpin->setValue(row->threshold);
    // The fit is stored in the row's valign field and read back through PictureFitOf.
    fitList->setCurrentIndex(int(PictureFitOf(row->valign)));
    const PictureFormat format = PictureFormatForCode(row->filetype);

    // The stored picture goes through a working file in "temp", named so that no two loads share
    // it, and the file goes again once read.
    const QString folder = WorkFolder(store->path(), QStringLiteral("temp"));
    // The name joins the program id, the current time to the second, a random number below 200 and
    // the run-wide counter, then .JPG for JPEG and .BMP for any other format.
    const QString name = QString::number(m_programId) +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss")) +
                         QString::number(QRandomGenerator::global()->bounded(200)) +
                         QString::number(g_fileCounter++) +
                         (format.code == JpegFile ? QStringLiteral(".JPG") : QStringLiteral(".BMP"));
    const QString path = QDir(folder).filePath(name);
    QImage picture;
    FileProblem problem;
    bool read = false;
    if (WriteUserFile(path, row->content, &problem)) {
        read = ReadPictureFile(path, &picture, &problem);
        // The working file is removed whether or not it could be read.
        QFile::remove(path);
    } else {
        // No working folder to write to: the picture is in memory all the same.
        read = DecodePicture(row->content, path, &picture, &problem);
    }
    // The stored bytes are kept as they are: saving again stores the same picture.
    if (read) {
        // The shown picture passes through OpaquePicture, while the row's content becomes the
        // bytes this window saves.
        showPicture(OpaquePicture(picture), row->content, format);
    } else {
        // The working file means nothing to the operator; the program does.
        problem.path = m_cardName + QStringLiteral("-> ") + row->name;
        Messages::warning(this, DescribeFileProblem(problem, m_language));
        // The default picture replaces the held bytes too, so a Save after this stores the default
        // picture, in the row's stored format.
        takePicture(DefaultPicture(CardWidth, CardHeight), format);
    }
    // The title names card and program; setLanguage leaves such a title alone because it no longer
    // equals the default caption.
    setCaption(m_cardName + QStringLiteral("-> ") + row->name);
}

bool ImageProgramWindow::LoadPictureFile(const QString& path)
{
    QByteArray bytes;
    QImage picture;
    FileProblem problem;
    // The file is read only up to MaxPictureFileBytes and decoded only when reading succeeded;
    // either failure shows the same kind of message.
    if (!ReadUserFile(path, MaxPictureFileBytes(), &bytes, &problem) ||
        !DecodePicture(bytes, path, &picture, &problem)) {
        Messages::warning(this, DescribeFileProblem(problem, m_language));
        return false;
    }
    // The format comes from the file's path, and the file's bytes go along to takePicture.
    return takePicture(picture, PictureFormatForFile(path), bytes);
}

ImageProgramValues ImageProgramWindow::values() const
{
    ImageProgramValues v;
    // qMax turns an empty list's -1 into 0.
    v.entryEffect = qMax(0, entryEffectList->currentIndex());
    v.exitEffect = qMax(0, exitEffectList->currentIndex());
    v.pageStay = pageStaySpin->value();
    v.speed = qMax(0, speedList->currentIndex());
    v.lastPageStay = lastPageStaySpin->value();
    v.repeat = repeatSpin->value();
    v.threshold = thresholdSpin->value();
    v.fit = PictureFitOf(fitList->currentIndex());
    // The format of the picture held now, not a control, decides the stored file type.
    v.filetype = m_format.code;
    return v;
}

bool ImageProgramWindow::Save()
{
    ProjectStore* store = m_host->store();
    // The card's name is read again so the caption follows a rename; a card the store no longer
    // has keeps the old name.
    if (const auto card = store->cardById(m_cardId))
        m_cardName = card->name;
    ImageProgramValues v = values();
    // The bytes come from the held picture, since values() does not carry them.
    v.content = m_bytes;
    const ImageSaveResult result = SaveImageProgram(*store, m_programId, m_cardId, m_slot, v);
    if (result.status == ImageSaveResult::Full) {
        Messages::information(this, UiText("program.full", m_language));
        return false;
    }
    if (result.status == ImageSaveResult::Failed) {
        Messages::warning(this, result.error);
        return false;
    }
    // Keeping the returned id and slot makes the next Save update this row instead of inserting
    // another.
    m_programId = result.programId;
    m_slot = result.slot;
    numberLabel->setText(QString::number(m_slot));
    // The caption uses the name that the row builder derives from the values.
    setCaption(m_cardName + QStringLiteral("-> ") + ImageProgramRow(m_cardId, m_slot, v).name);
    m_host->programSaved(m_cardId, m_programId);
    return true;
}

void ImageProgramWindow::Send()
{
    // Only a program that saved is sent, so the transfer gets the id of the row just written.
    if (!Save())
        return;
    m_host->sendProgram(m_programId);
}

QImage ImageProgramWindow::cardPage() const
{
    // The held picture is fitted to the card size with the list's current fit index.
    return ImageProgramPage(m_picture, fitList->currentIndex(), CardWidth, CardHeight);
}

void ImageProgramWindow::Preview()
{
    // The page as the card will show it, converted by the LED view with the program's threshold;
    // the card's size is read again, as it may have changed since the window opened.
    refreshCardSize();
    const ImageProgramValues v = values();
    // The preview counts from 1: list index 0, the fastest speed, becomes speed 1, and a last-page
    // stay of 0 becomes 1.
    m_host->showPreview({cardPage()}, ImageEntryEffectCode(v.entryEffect), v.speed + 1, v.lastPageStay + 1, m_cardId,
                        v.threshold);
}

void ImageProgramWindow::showNumber(int item)
{
    // A slot given from outside; the next Save passes it on for an existing program.
    m_slot = item;
    numberLabel->setText(QString::number(item));
}

void ImageProgramWindow::programDeleted()
{
    // Inside an MDI area its frame is closed; a window shown alone closes itself.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void ImageProgramWindow::setCaption(const QString& caption)
{
    // Every title change goes through here, so the host hears of it through captionChanged.
    setWindowTitle(caption);
    emit captionChanged(caption);
}

} // namespace qv
