#pragma once

#include <QWidget>

class QAction;

namespace qv {

// Where a window of `preferred` size (never below `minimum` when it has to shrink to fit) goes
// beside `anchor` on a screen whose usable area is `available`, all as frame rectangles: to the
// right of the anchor when there is room, else to its left, else centred over it; always wholly
// inside `available`, shrunk to it when larger.
QRect PlaceBeside(const QRect& anchor, const QSize& preferred, const QSize& minimum, const QRect& available);

class LedPlayer;
class VirtualCard;

// The window "虚拟显示屏": the virtual card's LED picture, live, every LED drawn as a round dot.
// Object name "TVirtualScreen".
class VirtualScreenWindow : public QWidget
{
    Q_OBJECT
public:
    explicit VirtualScreenWindow(VirtualCard* card, QWidget* parent = nullptr);
    // The window's title and menu in `language`.
    void setLanguage(int language);

    // Controls by object name (the language table and the tests find them so):
    //   loadExport      loadExportAction

    // The window's menu (right button): "载入U盘文件…" reads an export file into the card, as a
    // card reads one from a stick at power-up.
    QAction* loadExportAction;
    void chooseExportFile();
    // Reads the export file `path` into the card; false, with the operator told why, when the
    // file cannot be read or is no export file (the card is then left as it was).
    bool loadExportFile(const QString& path);

    LedPlayer* player() const { return m_player; }
    // Side of one LED cell in screen pixels, chosen to fit the window (at least 3).
    int dotSize() const;
    QSize sizeHint() const override;

    // Shows the window beside `anchor` on the anchor's screen and raises it. A window that is
    // already shown only comes to the front: it stays where the operator put it.
    void showBeside(QWidget* anchor);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VirtualCard* m_card;
    LedPlayer* m_player;
    int m_language = 1;
};

} // namespace qv
