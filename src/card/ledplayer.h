#pragma once

#include "card/virtualcard.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace qv {

// Plays what a card shows: its pages in slot order, every screen for its stay time (the rule of
// encode/playrule.h, which the preview follows too), and the clock after the last one when the
// clock display is on; then round again. Entry and exit effects show as plain page changes.
class LedPlayer : public QObject
{
    Q_OBJECT
public:
    explicit LedPlayer(VirtualCard* card, QObject* parent = nullptr);

    QImage image() const { return m_image; }
    int currentSlot() const; // -1 for the clock or a dark screen
    bool showingClock() const;
    int sceneCount() const { return int(m_scenes.size()); }
    int currentScene() const { return m_index; }
    int stayMs() const; // how long the current scene stays
    // Brightness level 1 … 250 the card drives its LEDs at now: the fixed level, or the level of
    // the time segment that started last (segments wrap round midnight).
    int brightnessLevel() const;

    // Moves to the next scene at once (the timer does this after the stay time).
    void advance();
    // Stops the automatic stepping; tests step with advance().
    void setRunning(bool running);

signals:
    void imageChanged();

private:
    struct Scene
    {
        int slot = -1; // -1: the clock
        QImage image;
        int stayMs = 1000;
    };
    void rebuild();
    void show();
    bool darkNow() const;

    QPointer<VirtualCard> m_card;
    std::vector<Scene> m_scenes;
    int m_index = 0;
    QImage m_image;
    QTimer m_stay;
    QTimer m_tick; // redraws the clock every second
    bool m_running = true;
};

} // namespace qv
