#pragma once

#include <QWidget>

namespace qv {

class LedPlayer;
class VirtualCard;

// The window "虚拟显示屏": the virtual card's LED picture, live, every LED drawn as a round dot.
class TVirtualScreen : public QWidget
{
    Q_OBJECT
public:
    explicit TVirtualScreen(VirtualCard* card, QWidget* parent = nullptr);

    LedPlayer* player() const { return m_player; }
    // Side of one LED cell in screen pixels, chosen to fit the window (at least 3).
    int dotSize() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LedPlayer* m_player;
};

} // namespace qv
