#include "encode/ui/previewform.h"

#include "store/uitext.h"

#include "encode/ledview.h"
#include "encode/ui/pictureshow.h"
#include "encode/transition.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace qv {

Q_LOGGING_CATEGORY(lcPreview, "qv.encode.preview", QtWarningMsg)

namespace {

// The window's own sky blue, the same as the sending buttons'.
const QColor kSkyBlue(166, 202, 240);
const QString kBackgroundResource = QStringLiteral(":/data/images/black.png");
// Around the picture inside its room.
constexpr int kStageMargin = 10;

// The room the picture is laid out in: it asks for the picture's preferred size and tells the
// window when the operator makes it larger or smaller.
class Stage : public QWidget
{
public:
    using QWidget::QWidget;
    QSize hint{532, 84};
    std::function<void()> resized;
    QSize sizeHint() const override { return hint; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (resized)
            resized();
    }
};

} // namespace

PreviewWindow::PreviewWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Tpreviewf"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kSkyBlue);
    setPalette(pal);
    setAutoFillBackground(true);

    // The stage only reserves the picture's room in the layout; the picture itself is a free child
    // of the window, so that the operator can drag it anywhere inside it. Created before the
    // buttons, it passes beneath them.
    auto* stage = new Stage(this);
    stage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    stage->resized = [this] { placePicture(); };
    m_stage = stage;
    m_stage->setAttribute(Qt::WA_TransparentForMouseEvents);
    pictureShow = new PictureShow(this);
    pictureShow->setObjectName(QStringLiteral("PicShow1"));
    const QImage background(kBackgroundResource);
    if (background.isNull())
        qCWarning(lcPreview) << "background picture missing, showing black:" << kBackgroundResource;
    pictureShow->setBackground(background);
    pictureShow->clear();

    replayButton = new QPushButton(this);
    replayButton->setObjectName(QStringLiteral("BitBtn1"));
    pauseButton = new QPushButton(this);
    pauseButton->setObjectName(QStringLiteral("RzBitBtn1"));
    pageSpin = new QSpinBox(this);
    pageSpin->setObjectName(QStringLiteral("RzNumericEdit1"));
    pageSpin->setRange(0, 9999);
    // Typing "12" must not jump to page 1 on the way.
    pageSpin->setKeyboardTracking(false);
    ledSwitch = new QCheckBox(QStringLiteral("LED"), this);
    ledSwitch->setObjectName(QStringLiteral("LedSwitch"));
    noteLabel = new QLabel(this);
    noteLabel->setObjectName(QStringLiteral("RzLabel1"));

    auto* controls = new QHBoxLayout;
    controls->addWidget(replayButton);
    controls->addWidget(pauseButton);
    controls->addWidget(pageSpin);
    controls->addWidget(ledSwitch);
    controls->addStretch();
    auto* lower = new QVBoxLayout;
    lower->setContentsMargins(10, 0, 10, 10);
    lower->addLayout(controls);
    lower->addWidget(noteLabel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_stage, 1);
    outer->addLayout(lower);

    m_pauseTimer.setSingleShot(true);
    m_pauseTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pauseTimer, &QTimer::timeout, this, &PreviewWindow::pauseElapsed);
    connect(pictureShow, &PictureShow::finished, this, &PreviewWindow::transitionFinished);
    connect(replayButton, &QPushButton::clicked, this, &PreviewWindow::replayClicked);
    connect(pauseButton, &QPushButton::clicked, this, &PreviewWindow::pauseClicked);
    connect(pageSpin, &QSpinBox::valueChanged, this, &PreviewWindow::pageNumberEntered);
    connect(ledSwitch, &QCheckBox::toggled, this, &PreviewWindow::ledSwitchToggled);

    setSpeed(5);
    setLanguage(1);
    fitWindowToPicture();
}

void PreviewWindow::setLanguage(int language)
{
    setWindowTitle(UiText("preview.title", language));
    replayButton->setText(UiText("preview.replay", language));
    pauseButton->setText(UiText("preview.pause", language));
    noteLabel->setText(UiText("preview.note", language));
}

void PreviewWindow::play(const QList<QImage>& pages, QChar effectCode, int speed, int stay)
{
    setPages(pages);
    stopAnimation();
    if (!pages.isEmpty())
        setDisplaySize(pages.first().size());
    setEffectCode(effectCode);
    setSpeed(speed);
    setStay(stay);
    if (isVisible())
        replayClicked();
    else
        show(); // showing replays
    raise();
    activateWindow();
}

void PreviewWindow::setPages(const QList<QImage>& pages)
{
    m_pages = pages;
    m_player.setPageCount(int(pages.size()));
    // A pause of the old list must not bring in a page of the new one.
    m_pauseTimer.stop();
}

void PreviewWindow::stopAnimation()
{
    pictureShow->stop();
}

void PreviewWindow::setDisplaySize(QSize cardSize)
{
    if (cardSize.isEmpty())
        return;
    m_displaySize = cardSize;
    fitWindowToPicture();
}

void PreviewWindow::setEffectCode(QChar code)
{
    m_code = code;
    pictureShow->setTransition(TransitionForCode(code));
}

void PreviewWindow::setSpeed(int ms)
{
    pictureShow->setDelay(ms);
}

int PreviewWindow::speed() const
{
    return pictureShow->delay();
}

void PreviewWindow::setStay(int stay)
{
    m_player.setStay(stay);
}

void PreviewWindow::loadPage(int index)
{
    if (index >= 0 && index < m_pages.size())
        pictureShow->setPicture(m_pages.at(index));
}

void PreviewWindow::startAnimation()
{
    pictureShow->startTransition();
}

void PreviewWindow::setThreshold(int threshold)
{
    m_threshold = threshold;
    if (ledSwitch->isChecked()) {
        m_shownPitch = 0; // lit anew by the new rule
        placePicture();
    }
}

void PreviewWindow::setLedConverter(LedConverter converter)
{
    m_converter = std::move(converter);
    if (ledSwitch->isChecked()) {
        m_shownPitch = 0; // lit anew by the new rule
        placePicture();
    }
}

void PreviewWindow::setLedView(bool on)
{
    ledSwitch->setChecked(on);
}

void PreviewWindow::replayClicked()
{
    apply(m_player.replay());
}

void PreviewWindow::pauseClicked()
{
    // Only the running transition stops; a page already waiting in the pause still comes in.
    pictureShow->stop();
}

void PreviewWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return; // restored from the task bar: keep playing where it was
    QRect frame = frameGeometry();
    if (QWidget* owner = parentWidget())
        frame.moveCenter(owner->window()->frameGeometry().center());
    // Never past an edge of the screen, whatever the owner's position.
    if (QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen()) {
        const QRect room = screen->availableGeometry();
        frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width() + 1)));
        frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height() + 1)));
    }
    move(frame.topLeft());
    replayClicked();
}

void PreviewWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape puts the preview away as it does a dialog: from any control inside that leaves it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PreviewWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return; // minimised: it goes on where it was
    // Closed: nothing plays on unseen; the next showing replays from page 0.
    pictureShow->stop();
    m_pauseTimer.stop();
}

void PreviewWindow::apply(const PreviewStep& step)
{
    if (step.stopTransition)
        pictureShow->stop();
    if (step.stopPauseTimer)
        m_pauseTimer.stop();
    if (step.loopCompleted)
        emit loopCompleted(); // the last page is still in view
    if (step.loadPage >= 0 && step.loadPage < m_pages.size()) {
        if (step.overBackground)
            pictureShow->clear();
        pictureShow->setTransition(TransitionForCode(m_code));
        pictureShow->setPicture(m_pages.at(step.loadPage));
        qCDebug(lcPreview) << "page" << step.loadPage << "comes in with code" << m_code;
        emit pageStarted(step.loadPage);
        pictureShow->startTransition();
    } else if (step.loadPage >= 0 || (step.stopTransition && m_pages.isEmpty())) {
        // Nothing to play: the background stays in view.
        pictureShow->clear();
    }
    if (step.pauseMs >= 0)
        m_pauseTimer.start(step.pauseMs);
}

void PreviewWindow::transitionFinished()
{
    apply(m_player.transitionFinished());
}

void PreviewWindow::pauseElapsed()
{
    apply(m_player.pauseElapsed());
}

void PreviewWindow::pageNumberEntered(int n)
{
    apply(m_player.pageNumberEntered(n));
}

void PreviewWindow::ledSwitchToggled(bool)
{
    fitWindowToPicture();
}

PreviewWindow::LedConverter PreviewWindow::ledLight() const
{
    if (m_converter)
        return m_converter;
    const int threshold = m_threshold;
    return [threshold](const QImage& page) { return LuminanceLitPage(page, threshold); };
}

int PreviewWindow::preferredPitch() const
{
    const int wanted = ledSwitch->isChecked() ? LedPitchFor(m_displaySize) : 1;
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen || m_displaySize.isEmpty())
        return wanted;
    // What the screen leaves for the picture once the frame, the margins and the controls below it
    // have their room.
    const QSize frameExtra = isVisible() ? frameGeometry().size() - geometry().size() : QSize(16, 40);
    const QSize room = screen->availableGeometry().size() - frameExtra -
                       QSize(2 * kStageMargin, 2 * kStageMargin + layout()->itemAt(1)->sizeHint().height());
    const int fits = std::min(room.width() / m_displaySize.width(), room.height() / m_displaySize.height());
    return std::clamp(fits, 1, wanted);
}

void PreviewWindow::fitWindowToPicture()
{
    auto* stage = static_cast<Stage*>(m_stage);
    const QSize margins(2 * kStageMargin, 2 * kStageMargin);
    stage->hint = m_displaySize * preferredPitch() + margins;
    stage->setMinimumSize(m_displaySize + margins);
    stage->updateGeometry();
    m_shownPitch = 0; // the LEDs are drawn again at the pitch that fits
    layout()->activate();
    resize(sizeHint().expandedTo(minimumSizeHint()));
    placePicture();
}

void PreviewWindow::placePicture()
{
    const QSize room = m_stage->size() - QSize(2 * kStageMargin, 2 * kStageMargin);
    const int pitch = m_displaySize.isEmpty()
                          ? 1
                          : std::max(1, std::min(room.width() / m_displaySize.width(),
                                                 room.height() / m_displaySize.height()));
    if (ledSwitch->isChecked()) {
        if (pitch != m_shownPitch || !pictureShow->ledView())
            pictureShow->setLedView(ledLight(), pitch);
    } else if (pictureShow->ledView()) {
        pictureShow->setLedView({}, 0);
    }
    m_shownPitch = pitch;
    pictureShow->resize(m_displaySize * pitch);
    pictureShow->move(m_stage->pos() + QPoint(kStageMargin, kStageMargin));
    pictureShow->update();
}

} // namespace qv
