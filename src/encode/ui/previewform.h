#pragma once

#include "encode/previewplayer.h"

#include <QImage>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace qv {

class PictureShow;

// The preview window: plays a list of page images of the card's size one after another, each
// brought in with the transition of the program's entry effect and left in view for the program's
// stay time, round and round as the card plays it (encode/playrule.h). One window lives as long as
// the main window; callers replace its pages and settings and show it.
// Object name "Tpreviewf".
class PreviewWindow : public QWidget
{
    Q_OBJECT
public:
    // Turns a page (one pixel per LED) into the LEDs the card lights: black where dark, the LED's
    // colour where lit. Used by the "LED" switch. A null result shows the page unconverted.
    using LedConverter = std::function<QImage(const QImage&)>;

    // `parent` is the main window: the preview stays on top of it and is centred on it when shown.
    explicit PreviewWindow(QWidget* parent = nullptr);
    // The window's texts in `language`.
    void setLanguage(int language);

    // The whole hand-off of an editor in one call: pages of the card's size (the display takes the
    // size of the first page), the entry-effect code, the speed (milliseconds per 1 % step) and the
    // stay time in seconds. Shows the window and plays from page 0.
    void play(const QList<QImage>& pages, QChar effectCode, int speed, int stay);

    // The same hand-off in single steps, for callers that follow it one by one.
    void setPages(const QList<QImage>& pages); // replaces the list; position 0; a pending pause is dropped
    QList<QImage> pages() const { return m_pages; }
    void stopAnimation();                // stops a running transition
    void setDisplaySize(QSize cardSize); // the picture control's size: one pixel per LED
    QSize displaySize() const { return m_displaySize; }
    void setEffectCode(QChar code);
    QChar effectCode() const { return m_code; }
    void setSpeed(int ms);
    int speed() const;
    void setStay(int stay);
    int stay() const { return m_player.stay(); }
    void loadPage(int index); // puts page `index` into the picture control for the next start
    void startAnimation();    // brings the loaded page in

    // The "LED" switch: the threshold of the program (used by the default converter) and the
    // converter itself (empty: lit where the luminance is above the threshold).
    void setThreshold(int threshold);
    int threshold() const { return m_threshold; }
    void setLedConverter(LedConverter converter);
    void setLedView(bool on); // same as ticking the switch

    int position() const { return m_player.position(); }
    bool isPauseTimerActive() const { return m_pauseTimer.isActive(); }

    // Controls by object name (the language table and the tests find them so):
    //   PicShow1        pictureShow
    //   BitBtn1         replayButton
    //   RzBitBtn1       pauseButton
    //   RzNumericEdit1  pageSpin
    //   RzLabel1        noteLabel
    //   LedSwitch       ledSwitch
    PictureShow* pictureShow = nullptr;
    QPushButton* replayButton = nullptr;     // "重播"
    QPushButton* pauseButton = nullptr;   // "暂停"
    QSpinBox* pageSpin = nullptr; // page number, from 0
    QLabel* noteLabel = nullptr;         // the note
    QCheckBox* ledSwitch = nullptr;     // "LED"

public slots:
    void replayClicked();   // replay
    void pauseClicked(); // pause

signals:
    // Page `index` begins to come in.
    void pageStarted(int index);
    // The last page has stayed its time; page 0 comes in next and the list plays again.
    void loopCompleted();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void apply(const PreviewStep& step);
    void transitionFinished();
    void pauseElapsed();
    void pageNumberEntered(int n);
    void ledSwitchToggled(bool on);
    // The picture at the largest whole number of screen pixels a LED that the window's room
    // allows, at least one.
    void placePicture();
    // The room the picture would like (the LED view's pitch, or one pixel a LED), as much of it as
    // the screen has: what the window opens with when the card size or the view changes.
    void fitWindowToPicture();
    int preferredPitch() const;
    LedConverter ledLight() const;

    PreviewPlayer m_player;
    QList<QImage> m_pages;
    QTimer m_pauseTimer;
    QChar m_code = QLatin1Char('1');
    QSize m_displaySize{512, 64};
    int m_threshold = 30;
    LedConverter m_converter;
    QWidget* m_stage = nullptr;
    int m_shownPitch = 0;
};

} // namespace qv
