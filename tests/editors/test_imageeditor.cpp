// The image editor and the GIF window as the operator uses them: opened from the main window,
// loading pictures (good, damaged and far too large), saving into the card's slots, reopening,
// previewing and sending to the virtual card; listing a GIF's frames and writing them out.
#include "app/appservices.h"
#include "app/mainform.h"
#include "app/mainformfixture.h"
#include "card/ledrenderer.h"
#include "card/virtualcard.h"
#include "card/virtualcardtransport.h"
#include "editors/ui/gifeditor.h"
#include "editors/ui/imageeditor.h"
#include "editors/ui/pictureview.h"
#include "editors/userfiles.h"
#include "encode/dotmatrix.h"
#include "encode/ledview.h"
#include "encode/ui/previewform.h"
#include "link/link.h"
#include "link/transport.h"
#include "support/gifwriter.h"
#include "support/picturefiles.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace qv;

namespace {

struct ImageFixture : qvtest::MainFixture
{
    int card = -1;
    AppServices* services = nullptr;
    QTemporaryDir files;

    // A 64 × 32 two-colour card, the application on the virtual card.
    ImageFixture()
    {
        InstallVirtualCard();
        NewCard c;
        c.name = QStringLiteral("站台");
        c.width = 64;
        c.height = 32;
        c.color = 1;
        card = store().addCard(c);
        qvtest::setUpVirtualCardFor(store(), card);
        CommSettings comm = store().commSettings();
        comm.device = kVirtualCardPort;
        comm.rateCode = '7';
        store().setCommSettings(comm);
    }
    MainWindow& start()
    {
        Messages::setSilent(true);
        Messages::takeShown();
        main = std::make_unique<MainWindow>(f.store.get());
        services = new AppServices(*main);
        main->show();
        if (!QTest::qWaitForWindowExposed(main.get()))
            qWarning("main window not exposed");
        Messages::takeShown();
        return *main;
    }
    template <typename Editor> Editor* open(const char* command)
    {
        select(main->FindCardNode(card));
        trigger(command);
        QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
        return sub ? qobject_cast<Editor*>(sub->widget()) : nullptr;
    }
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.filePath(name);
        FileProblem problem;
        if (!WriteUserFile(path, bytes, &problem))
            qFatal("cannot write fixture %s", qPrintable(path));
        return path;
    }
    QString tempFolder() const { return QDir(f.dir.path()).filePath(QStringLiteral("temp")); }
    QStringList tempFiles() const { return QDir(tempFolder()).entryList(QDir::Files, QDir::Name); }
    // Chooses `path` in the editor's open dialog.
    static void choose(QPushButton* button, const QString& path)
    {
        Messages::setNextFileName(path);
        button->click();
    }
};

QImage bluePicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    for (int x = 0; x < w; ++x)
        image.setPixel(x, x % h, qRgb(255, 255, 0));
    return image;
}

} // namespace

class TestImageEditor : public QObject
{
    Q_OBJECT
private slots:
    void newProgramStoresTheDefaultJpeg();
    void bmpProgramSurvivesReopening();
    void jpegFileIsKeptByteForByte();
    void badFilesLeaveTheEditorAsItWas_data();
    void badFilesLeaveTheEditorAsItWas();
    void damagedStoredPictureOpensBlank();
    void previewAndCardShowTheSamePage();
    void gifFramesAreListedAndWritten();
    void gifWindowAsksBeforeLosingChanges();
};

// The settings' lists and defaults, and a save without a picture: the window's default (black)
// JPEG, one page in the card's first free slot, and a node in the tree.
void TestImageEditor::newProgramStoresTheDefaultJpeg()
{
    ImageFixture fx;
    MainWindow& w = fx.start();
    QAction* command = w.command(QStringLiteral("BtnInsertImage"));
    QVERIFY(command->isEnabled() && command->isVisible());
    qvtest::addProgram(fx.store(), fx.card, 0, 2, RichTextProgram);
    ImageProgramWindow* e = fx.open<ImageProgramWindow>("BtnInsertImage");
    QVERIFY(e);
    QCOMPARE(e->windowTitle(), QStringLiteral("站台->BMP"));
    QCOMPARE(e->programId(), -1);
    QCOMPARE(e->entryEffectList->count(), 20);
    QCOMPARE(e->entryEffectList->currentText(), QStringLiteral("立即显示"));
    QCOMPARE(e->exitEffectList->count(), 12);
    QCOMPARE(e->exitEffectList->currentText(), QStringLiteral("直接退出"));
    QCOMPARE(e->speedList->count(), 16);
    QCOMPARE(e->speedList->currentText(), QStringLiteral("1(快)"));
    QCOMPARE(e->speedList->itemText(15), QStringLiteral("16(慢)"));
    QCOMPARE(e->fitList->currentText(), QStringLiteral("拉伸"));
    QCOMPARE(e->pageStaySpin->value(), 1);
    QCOMPARE(e->lastPageStaySpin->value(), 1);
    QCOMPARE(e->repeatSpin->value(), 5);
    QCOMPARE(e->repeatSpin->maximum(), 254);
    QCOMPARE(e->fileTypeLabel->text(), QStringLiteral("JPG"));
    QCOMPARE(e->picture().size(), QSize(64, 32));

    e->saveButton->click();
    QVERIFY(e->programId() > 0);
    const auto row = fx.store().program(e->programId());
    QVERIFY(row);
    QCOMPARE(row->filetype, int(JpegFile));
    QVERIFY(row->content.startsWith("\xFF\xD8"));
    QCOMPARE(row->item, 2);
    QCOMPARE(row->frame, 1);
    QCOMPARE(row->entryEffect, 1);
    QCOMPARE(row->exitEffect, 1);
    QCOMPARE(row->speed, 0);
    QCOMPARE(e->numberLabel->text(), QStringLiteral("2"));
    QCOMPARE(e->windowTitle(), QStringLiteral("站台-> BMP"));
    QVERIFY(w.FindProgramNode(e->programId()));
    QVERIFY(w.FindProgramNode(e->programId())->text(0).startsWith(QStringLiteral("BMP[2]")));
    QVERIFY(Messages::takeShown().isEmpty());
}

// A BMP program keeps its format and settings through closing and reopening, and saving it again
// keeps format and slot. The working file of the load is gone afterwards.
void TestImageEditor::bmpProgramSurvivesReopening()
{
    ImageFixture fx;
    MainWindow& w = fx.start();
    ImageProgramWindow* e = fx.open<ImageProgramWindow>("BtnInsertImage");
    const QImage original = bluePicture(40, 20);
    ImageFixture::choose(e->loadButton, fx.file(QStringLiteral("Logo.Bmp"), qvtest::PictureBytes(original, "BMP")));
    QCOMPARE(e->fileTypeLabel->text(), QStringLiteral("BMP"));
    QCOMPARE(e->pictureView->picture(), original);
    e->entryEffectList->setCurrentIndex(16);
    e->exitEffectList->setCurrentIndex(4);
    e->speedList->setCurrentIndex(3);
    e->lastPageStaySpin->setValue(7);
    e->thresholdSpin->setValue(60);
    e->fitList->setCurrentIndex(2);
    QCOMPARE(e->pictureView->fit(), PictureFit::Centre);
    QVERIFY(e->Save());
    const int id = e->programId();
    QCOMPARE(fx.store().program(id)->filetype, int(BmpFile));
    QVERIFY(fx.store().program(id)->content.startsWith("BM"));
    qobject_cast<QMdiSubWindow*>(e->parentWidget())->close();
    QTRY_VERIFY(w.mdiArea()->subWindowList().isEmpty());

    fx.doubleClick(w.FindProgramNode(id));
    auto* again = qobject_cast<ImageProgramWindow*>(w.mdiArea()->activeSubWindow()->widget());
    QVERIFY(again);
    QCOMPARE(again->programId(), id);
    QCOMPARE(again->fileTypeLabel->text(), QStringLiteral("BMP"));
    QCOMPARE(again->picture(), original);
    QCOMPARE(again->entryEffectList->currentIndex(), 16);
    QCOMPARE(again->exitEffectList->currentIndex(), 4);
    QCOMPARE(again->speedList->currentIndex(), 3);
    QCOMPARE(again->lastPageStaySpin->value(), 7);
    QCOMPARE(again->thresholdSpin->value(), 60);
    QCOMPARE(again->fitList->currentIndex(), 2);
    QVERIFY(QFileInfo(fx.tempFolder()).isDir());
    QCOMPARE(fx.tempFiles(), QStringList());
    QVERIFY(again->Save());
    QCOMPARE(fx.store().program(id)->filetype, int(BmpFile));
    QCOMPARE(fx.store().program(id)->item, 0);
    QCOMPARE(fx.store().programsOfCard(fx.card).size(), 1);
}

void TestImageEditor::jpegFileIsKeptByteForByte()
{
    ImageFixture fx;
    fx.start();
    ImageProgramWindow* e = fx.open<ImageProgramWindow>("BtnInsertImage");
    // A photo at a quality of its own: encoding it again at any other quality changes its bytes.
    const QByteArray photo = qvtest::PictureBytes(bluePicture(40, 20), "JPG", 35);
    ImageFixture::choose(e->loadButton, fx.file(QStringLiteral("photo.JPEG"), photo));
    QCOMPARE(e->fileTypeLabel->text(), QStringLiteral("JPG"));
    QCOMPARE(e->pictureView->picture(), QImage::fromData(photo).convertToFormat(QImage::Format_RGB32));
    QVERIFY(e->Save());
    QCOMPARE(fx.store().program(e->programId())->content, photo);

    // A file named .jpg that holds no JPEG is made into one.
    const QByteArray png = qvtest::PictureBytes(bluePicture(40, 20), "PNG");
    ImageFixture::choose(e->loadButton, fx.file(QStringLiteral("named.jpg"), png));
    QVERIFY(e->Save());
    const QByteArray stored = fx.store().program(e->programId())->content;
    QVERIFY(stored.startsWith("\xFF\xD8"));
    QCOMPARE(QImage::fromData(stored).size(), QSize(40, 20));
}

void TestImageEditor::badFilesLeaveTheEditorAsItWas_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QImage logo = qvtest::LogoWithTransparency(64, 32);
    QTest::addRow("empty") << "empty.jpg" << QByteArray();
    QTest::addRow("not a picture") << "menu.jpg" << QByteArray("Today: noodles 12, rice 10\n");
    QTest::addRow("png cut short") << "logo.png" << qvtest::CutShort(qvtest::PictureBytes(logo, "PNG"), 0.8);
    QTest::addRow("jpeg cut short") << "photo.jpg" << qvtest::CutShort(qvtest::PictureBytes(logo, "JPG"), 0.9);
    QTest::addRow("gif cut short") << "anim.gif"
                                   << qvtest::CutShort(qvtest::GifOfFrames(64, 32, {Qt::red, Qt::green}), 0.9);
    QTest::addRow("20000 x 20000") << "huge.png" << qvtest::PngHeaderOnly(20000, 20000);
}

// One message naming the file; the picture, its format and the store as they were; and the window
// still saves.
void TestImageEditor::badFilesLeaveTheEditorAsItWas()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    ImageFixture fx;
    fx.start();
    ImageProgramWindow* e = fx.open<ImageProgramWindow>("BtnInsertImage");
    const QImage before = bluePicture(30, 10);
    ImageFixture::choose(e->loadButton, fx.file(QStringLiteral("good.bmp"), qvtest::PictureBytes(before, "BMP")));
    QVERIFY(Messages::takeShown().isEmpty());

    ImageFixture::choose(e->loadButton, fx.file(name, bytes));
    const QStringList shown = Messages::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(name), qPrintable(shown.first()));
    QCOMPARE(e->picture(), before);
    QCOMPARE(e->fileTypeLabel->text(), QStringLiteral("BMP"));
    QVERIFY(fx.store().programsOfCard(fx.card).isEmpty());

    QVERIFY(e->Save());
    QCOMPARE(fx.store().programsOfCard(fx.card).size(), 1);
}

// A program whose stored picture is damaged opens with a black page and a message naming the
// program (not the working file it went through, which is gone again).
void TestImageEditor::damagedStoredPictureOpensBlank()
{
    ImageFixture fx;
    ImageProgramValues v;
    v.content = qvtest::CutShort(qvtest::PictureBytes(bluePicture(40, 20), "JPG"), 0.7);
    const ImageSaveResult saved = SaveImageProgram(fx.store(), -1, fx.card, 0, v);
    QCOMPARE(saved.status, ImageSaveResult::Saved);
    MainWindow& w = fx.start();
    fx.doubleClick(w.FindProgramNode(saved.programId));
    auto* e = qobject_cast<ImageProgramWindow*>(w.mdiArea()->activeSubWindow()->widget());
    QVERIFY(e);
    const QStringList shown = Messages::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(QStringLiteral("站台-> BMP")) && !shown.first().contains(QStringLiteral("temp")),
             qPrintable(shown.first()));
    QCOMPARE(e->picture().size(), QSize(64, 32));
    QCOMPARE(e->picture().pixel(10, 10), qRgb(0, 0, 0));
    QCOMPARE(e->fileTypeLabel->text(), QStringLiteral("JPG"));
    QCOMPARE(fx.tempFiles(), QStringList());
}

// A shop logo with transparency on the two-colour card: the preview plays the page the card will
// show, and the virtual card lights exactly the LEDs the preview's LED view converts it to.
void TestImageEditor::previewAndCardShowTheSamePage()
{
    ImageFixture fx;
    MainWindow& w = fx.start();
    QVERIFY(fx.services->link()->isOpen());
    ImageProgramWindow* e = fx.open<ImageProgramWindow>("BtnInsertImage");
    ImageFixture::choose(e->loadButton,
                         fx.file(QStringLiteral("shop.png"), qvtest::PictureBytes(qvtest::LogoWithTransparency(48, 24), "PNG")));
    QCOMPARE(e->fileTypeLabel->text(), QStringLiteral("JPG"));
    e->fitList->setCurrentIndex(2); // centred, unscaled
    // The default threshold: low enough that the colour fringes JPEG leaves around the green bar
    // light LEDs, so the preview must show the picture as it is stored, not as it was loaded.
    QCOMPARE(e->thresholdSpin->value(), 30);

    e->previewButton->click();
    PreviewWindow* preview = fx.services->preview();
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->pages().size(), 1);
    const QImage page = preview->pages().first();
    QCOMPARE(page, e->cardPage());
    QCOMPARE(preview->displaySize(), QSize(64, 32));
    // The transparent ground is dark; the disc (red) and the bar (green) are where centring puts them.
    QCOMPARE(page.pixel(0, 0), qRgb(0, 0, 0));
    QVERIFY(qRed(page.pixel(8 + 12, 4 + 12)) > 200);
    QVERIFY(qGreen(page.pixel(8 + 36, 4 + 12)) > 200);

    e->sendButton->click();
    QTRY_COMPARE(w.okCountPane->text(), QStringLiteral("ok: 1"));
    const int slot = fx.store().program(e->programId())->item;
    const auto& onCard = SharedVirtualCard()->pages();
    QVERIFY(onCard.count(slot) == 1);
    const QByteArray planes = BitmapToDots(page, 30, true);
    QCOMPARE(onCard.at(slot).data, planes);
    // The card draws its planes; the preview's LED view draws the same LEDs.
    const QImage lit = LitPageFromPlanes(planes, 64, 32, true);
    QCOMPARE(led::RenderPlanes(onCard.at(slot).data, 64, 32, true), lit);
    QVERIFY(lit.pixel(20, 16) != lit.pixel(0, 0));

    // Reopened and saved again, the JPEG is stored as it was, not blurred a second time.
    const int id = e->programId();
    const QByteArray stored = fx.store().program(id)->content;
    qobject_cast<QMdiSubWindow*>(e->parentWidget())->close();
    QTRY_VERIFY(w.mdiArea()->subWindowList().isEmpty());
    fx.doubleClick(w.FindProgramNode(id));
    auto* again = qobject_cast<ImageProgramWindow*>(w.mdiArea()->activeSubWindow()->widget());
    QVERIFY(again);
    QCOMPARE(again->cardPage(), page);
    QVERIFY(again->Save());
    QCOMPARE(fx.store().program(id)->content, stored);
}

// Frames listed " 第 n 帧 ", each written as a JPEG named by the window's tag and its index; a
// second GIF replaces the list (the earlier files of higher index stay); a damaged GIF lists and
// writes nothing and says so.
void TestImageEditor::gifFramesAreListedAndWritten()
{
    ImageFixture fx;
    fx.start();
    QVERIFY(fx.main->command(QStringLiteral("BtnGif1"))->isVisible());
    auto* g = fx.open<GifFramesWindow>("BtnGif1");
    QVERIFY(g);
    QCOMPARE(g->windowTitle(), QStringLiteral("站台->GIF"));
    QCOMPARE(g->borderList->currentText(), QStringLiteral("无边框"));
    QCOMPARE(g->sideDecorationList->currentText(), QStringLiteral("无"));

    const QList<QColor> ten = {Qt::red,  Qt::green,   Qt::blue,     Qt::yellow, Qt::cyan,
                               Qt::white, Qt::magenta, Qt::darkRed, Qt::gray,   Qt::darkGreen};
    ImageFixture::choose(g->loadGifButton, fx.file(QStringLiteral("ten.gif"), qvtest::GifOfFrames(32, 16, ten)));
    QCOMPARE(g->frameCountLabel->text(), QStringLiteral("10"));
    QCOMPARE(g->frameList->count(), 10);
    QCOMPARE(g->frameList->item(0)->text(), QStringLiteral(" 第 1 帧 "));
    QCOMPARE(g->frameList->item(9)->text(), QStringLiteral(" 第 10 帧 "));
    QCOMPARE(g->frameView->fit(), PictureFit::TopLeft);
    QCOMPARE(QColor(g->frameView->picture().pixel(1, 1)), QColor(Qt::red));
    QCOMPARE(fx.tempFiles().size(), 10);
    QVERIFY(fx.tempFiles().contains(QStringLiteral("-19.jpg")));
    g->frameList->setCurrentRow(2);
    QCOMPARE(g->frameView->fit(), PictureFit::Stretch);
    QCOMPARE(QColor(g->frameView->picture().pixel(1, 1)), QColor(Qt::blue));
    {
        // The clicked frame keeps its shape: 2 : 1 in a square view, on black above and below.
        g->frameView->resize(120, 120);
        const QImage shown = g->frameView->grab().toImage();
        const qreal dpr = shown.devicePixelRatio();
        auto at = [&](int x, int y) { return QColor(shown.pixel(int(x * dpr), int(y * dpr))); };
        QCOMPARE(at(60, 60), QColor(Qt::blue));
        QCOMPARE(at(60, 5), QColor(Qt::black));
        QCOMPARE(at(60, 114), QColor(Qt::black));
        QCOMPARE(at(2, 60), QColor(Qt::blue));
    }

    ImageFixture::choose(g->loadGifButton, fx.file(QStringLiteral("one.gif"), qvtest::GifOfFrames(20, 10, {Qt::green})));
    QCOMPARE(g->frameCountLabel->text(), QStringLiteral("1"));
    QCOMPARE(g->frameList->count(), 1);
    QCOMPARE(g->frameList->item(0)->text(), QStringLiteral(" 第 1 帧 "));
    QCOMPARE(g->frameFiles(), QStringList{QDir(fx.tempFolder()).filePath(QStringLiteral("-10.jpg"))});
    QCOMPARE(QImage(g->frameFiles().first()).size(), QSize(20, 10));
    QCOMPARE(fx.tempFiles().size(), 10);
    QVERIFY(Messages::takeShown().isEmpty());

    for (const QString& f : fx.tempFiles())
        QFile::remove(QDir(fx.tempFolder()).filePath(f));
    ImageFixture::choose(g->loadGifButton, fx.file(QStringLiteral("broken.gif"),
                                                qvtest::CutShort(qvtest::GifOfFrames(32, 16, ten), 0.5)));
    QCOMPARE(g->frameCountLabel->text(), QStringLiteral("0"));
    QCOMPARE(g->frameList->count(), 0);
    QVERIFY(g->frames().isEmpty());
    QCOMPARE(fx.tempFiles(), QStringList());
    const QStringList shown = Messages::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.first().contains(QStringLiteral("broken.gif")));
}

// A change of a stay or the repeat count marks the window once; closing then asks, and Cancel
// keeps it open.
void TestImageEditor::gifWindowAsksBeforeLosingChanges()
{
    ImageFixture fx;
    fx.start();
    QPointer<GifFramesWindow> g = fx.open<GifFramesWindow>("BtnGif1");
    QVERIFY(g);
    g->pageStaySpin->setValue(3);
    g->lastPageStaySpin->setValue(4);
    QVERIFY(g->isModified());
    QCOMPARE(g->windowTitle(), QStringLiteral("站台->GIF*"));
    auto* sub = qobject_cast<QMdiSubWindow*>(g->parentWidget());
    Messages::setNextAnswer(QMessageBox::Cancel);
    sub->close();
    QCoreApplication::processEvents();
    QVERIFY(g);
    QVERIFY(g->isVisible());
    Messages::setNextAnswer(QMessageBox::No);
    sub->close();
    QTRY_VERIFY(!g);
}

QTEST_MAIN(TestImageEditor)
#include "test_imageeditor.moc"
