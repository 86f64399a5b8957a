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

Teimagef::Teimagef(EditorHost* host, int language, QWidget* parent)
    : QWidget(parent), m_host(host), m_language(language)
{
    setObjectName(QStringLiteral("Teimagef"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    applyTexts();
    mode2->setCurrentIndex(1);  // 立即显示
    lmode2->setCurrentIndex(1); // 直接退出
    sp2->setCurrentIndex(0);    // 1(快)
    RzComboBox8->setCurrentIndex(int(PictureFit::Stretch));
    setWindowTitle(UiText("image.caption", m_language));
    takePicture(DefaultPicture(CardWidth, CardHeight), PictureFormatForCode(JpegFile));
}

void Teimagef::buildControls()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = named<QScrollArea>(this, "settingsScroll");
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    auto* page = new QWidget(m_scroll);
    auto* column = new QVBoxLayout(page);

    Image1 = named<PictureView>(page, "Image1");
    column->addWidget(Image1, 1);

    m_settings = new PairGridLayout;
    column->addLayout(m_settings);
    auto label = [&](const char* name) { return SettingLabel(page, name, ""); };
    mode2 = SettingList(page, "mode2", 12);
    m_settings->addPair(label("RzLabel1"), mode2);
    lmode2 = SettingList(page, "lmode2", 12);
    m_settings->addPair(label("RzLabel2"), lmode2);
    pstop = SettingSpin(page, "pstop", 0, 254, 1);
    m_settings->addPair(label("RzLabel3"), pstop);
    sp2 = SettingList(page, "sp2", 8);
    m_settings->addPair(label("RzLabel4"), sp2);
    cpb1 = SettingSpin(page, "cpb1", 0, 254, 1);
    m_settings->addPair(label("RzLabel5"), cpb1);
    rpt = SettingSpin(page, "rpt", 0, 254, 5);
    m_settings->addPair(label("RzLabel6"), rpt);
    // What lights an LED: a colour channel above this level.
    valarea = SettingSpin(page, "valarea", 0, 255, 30);
    m_settings->addPair(label("RzLabel7"), valarea);
    RzComboBox8 = SettingList(page, "RzComboBox8", 8);
    m_settings->addPair(label("RzLabel8"), RzComboBox8);
    itno = named<QLabel>(page, "itno", QStringLiteral("0"));
    m_settings->addPair(label("RzLabel9"), itno);
    ncard = named<QLabel>(page, "ncard");
    m_settings->addPair(label("RzLabel10"), ncard);
    filetype = named<QLabel>(page, "filetype");
    m_settings->addPair(label("RzLabel11"), filetype);

    m_buttons = new PairGridLayout;
    m_buttons->setPreferredColumns(4);
    column->addLayout(m_buttons);
    auto button = [&](const char* name) {
        auto* b = named<QPushButton>(page, name);
        m_buttons->addPair(b);
        return b;
    };
    RzBitBtn6 = button("RzBitBtn6");
    RzButton1 = button("RzButton1");
    RzBitBtn10 = button("RzBitBtn10");
    RzBitBtn14 = button("RzBitBtn14");

    m_scroll->setWidget(page);
    outer->addWidget(m_scroll);

    connect(RzBitBtn6, &QPushButton::clicked, this, [this] {
        const QString path = Messages::openFileName(this, QString(), UiText("image.openFilter", m_language));
        if (!path.isEmpty())
            LoadPictureFile(path);
    });
    connect(RzButton1, &QPushButton::clicked, this, &Teimagef::Preview);
    connect(RzBitBtn10, &QPushButton::clicked, this, [this] { Save(); });
    connect(RzBitBtn14, &QPushButton::clicked, this, &Teimagef::Send);
    connect(RzComboBox8, &QComboBox::currentIndexChanged, this,
            [this](int index) { Image1->setFit(PictureFitOf(index)); });
}

void Teimagef::applyTexts()
{
    for (const auto& [name, key] : kLabels)
        findChild<QLabel*>(QString::fromLatin1(name))->setText(UiText(key, m_language));
    RzBitBtn6->setText(UiText("image.load", m_language));
    RzButton1->setText(UiText("image.preview", m_language));
    RzBitBtn10->setText(UiText("image.save", m_language));
    RzBitBtn14->setText(UiText("image.send", m_language));
    FillFixedList(mode2, "image.entries", m_language);
    FillFixedList(lmode2, "image.exits", m_language);
    FillFixedList(sp2, "image.speeds", m_language);
    FillFixedList(RzComboBox8, "image.fits", m_language);
}

void Teimagef::setLanguage(int language)
{
    const QString oldDefault = UiText("image.caption", m_language);
    m_language = language;
    applyTexts();
    if (windowTitle() == oldDefault)
        setCaption(UiText("image.caption", m_language));
}

QSize Teimagef::sizeHint() const
{
    QWidget* page = m_scroll->widget();
    const QMargins m = page->layout()->contentsMargins();
    const int width = std::max(m_settings->widthFor(2), m_buttons->widthFor(4)) + m.left() + m.right();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return QSize(width + bar, page->heightForWidth(width));
}

void Teimagef::refreshCardSize()
{
    if (const auto geometry = m_host->store()->cardGeometry(m_cardId)) {
        CardWidth = geometry->width;
        CardHeight = geometry->height;
    }
}

bool Teimagef::takePicture(const QImage& picture, const PictureFormat& format, const QByteArray& fileBytes)
{
    QByteArray bytes;
    QImage stored;
    const bool kept = fileBytes.isEmpty() ? KeepPicture(picture, format.code, &bytes, &stored)
                                          : KeepPictureFile(fileBytes, picture, format.code, &bytes, &stored);
    if (!kept) {
        Messages::warning(this, UiText("image.cannotKeep", m_language).arg(format.label));
        return false;
    }
    showPicture(stored, bytes, format);
    return true;
}

void Teimagef::showPicture(const QImage& stored, const QByteArray& bytes, const PictureFormat& format)
{
    m_picture = stored;
    m_bytes = bytes;
    m_format = format;
    filetype->setText(format.label);
    Image1->setPicture(m_picture);
    Image1->setFit(PictureFitOf(RzComboBox8->currentIndex()));
}

void Teimagef::OpenNew(int cardId, const QString& cardName)
{
    m_programId = -1;
    m_cardId = cardId;
    m_cardName = cardName;
    ncard->setText(cardName);
    itno->setText(QStringLiteral("0"));
    refreshCardSize();
    takePicture(DefaultPicture(CardWidth, CardHeight), PictureFormatForCode(JpegFile));
}

void Teimagef::LoadProgram(int programId)
{
    ProjectStore* store = m_host->store();
    const auto row = store->program(programId);
    if (!row)
        return;
    m_programId = programId;
    m_cardId = row->card;
    m_slot = row->item;
    itno->setText(QString::number(row->item));
    if (const auto card = store->cardById(row->card)) {
        m_cardName = card->card;
        ncard->setText(card->card);
    }
    refreshCardSize();
    mode2->setCurrentIndex(row->dmode >= 0 && row->dmode < kImageEntryEffects ? row->dmode : 1);
    lmode2->setCurrentIndex(row->fmode >= 0 && row->fmode < kImageExitEffects ? row->fmode : 1);
    sp2->setCurrentIndex(row->speed >= 0 && row->speed < kImageSpeeds ? row->speed : 0);
    pstop->setValue(row->pagestop);
    cpb1->setValue(row->laststop);
    rpt->setValue(row->repeat);
    valarea->setValue(row->threshold);
    RzComboBox8->setCurrentIndex(int(PictureFitOf(row->valign)));
    const PictureFormat format = PictureFormatForCode(row->filetype);

    // The stored picture goes through a working file in "temp", named so that no two loads share
    // it, and the file goes again once read.
    const QString folder = WorkFolder(store->path(), QStringLiteral("temp"));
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
        QFile::remove(path);
    } else {
        // No working folder to write to: the picture is in memory all the same.
        read = DecodePicture(row->content, path, &picture, &problem);
    }
    // The stored bytes are kept as they are: saving again stores the same picture.
    if (read) {
        showPicture(OpaquePicture(picture), row->content, format);
    } else {
        // The working file means nothing to the operator; the program does.
        problem.path = m_cardName + QStringLiteral("-> ") + row->name;
        Messages::warning(this, DescribeFileProblem(problem, m_language));
        takePicture(DefaultPicture(CardWidth, CardHeight), format);
    }
    setCaption(m_cardName + QStringLiteral("-> ") + row->name);
}

bool Teimagef::LoadPictureFile(const QString& path)
{
    QByteArray bytes;
    QImage picture;
    FileProblem problem;
    if (!ReadUserFile(path, MaxPictureFileBytes(), &bytes, &problem) ||
        !DecodePicture(bytes, path, &picture, &problem)) {
        Messages::warning(this, DescribeFileProblem(problem, m_language));
        return false;
    }
    return takePicture(picture, PictureFormatForFile(path), bytes);
}

ImageProgramValues Teimagef::values() const
{
    ImageProgramValues v;
    v.dmode = qMax(0, mode2->currentIndex());
    v.fmode = qMax(0, lmode2->currentIndex());
    v.pagestop = pstop->value();
    v.speed = qMax(0, sp2->currentIndex());
    v.laststop = cpb1->value();
    v.repeat = rpt->value();
    v.threshold = valarea->value();
    v.fit = PictureFitOf(RzComboBox8->currentIndex());
    v.filetype = m_format.code;
    return v;
}

bool Teimagef::Save()
{
    ProjectStore* store = m_host->store();
    if (const auto card = store->cardById(m_cardId))
        m_cardName = card->card;
    ImageProgramValues v = values();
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
    m_programId = result.programId;
    m_slot = result.slot;
    itno->setText(QString::number(m_slot));
    setCaption(m_cardName + QStringLiteral("-> ") + ImageProgramRow(m_cardId, m_slot, v).name);
    m_host->programSaved(m_cardId, m_programId);
    return true;
}

void Teimagef::Send()
{
    if (!Save())
        return;
    m_host->sendProgram(m_programId);
}

QImage Teimagef::cardPage() const
{
    return ImageProgramPage(m_picture, RzComboBox8->currentIndex(), CardWidth, CardHeight);
}

void Teimagef::Preview()
{
    // The page as the card will show it, converted by the LED view with the program's threshold;
    // the card's size is read again, as it may have changed since the window opened.
    refreshCardSize();
    const ImageProgramValues v = values();
    m_host->showPreview({cardPage()}, ImageEntryEffectCode(v.dmode), v.speed + 1, v.laststop + 1, m_cardId,
                        v.threshold);
}

void Teimagef::showNumber(int item)
{
    m_slot = item;
    itno->setText(QString::number(item));
}

void Teimagef::programDeleted()
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void Teimagef::setCaption(const QString& caption)
{
    setWindowTitle(caption);
    emit captionChanged(caption);
}

} // namespace qv
