#pragma once

#include <QImage>
#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace qv {

class EditorHost;
class PairGridLayout;
class PictureView;

// The GIF window: loads an animated GIF, lists its frames, writes each as a JPEG file into the
// working folder "temp" and shows the frame chosen. It stores no program.
// Object name "Tegifform".
class GifFramesWindow : public QWidget
{
    Q_OBJECT
    // Read by the main window, which knows no editor class, when a card with open windows is deleted.
    Q_PROPERTY(bool modified READ isModified)
public:
    GifFramesWindow(EditorHost* host, int language, QWidget* parent = nullptr);

    void OpenNew(int cardId, const QString& cardName);

    // The window's tag: -1, as the program is always new; it starts the frame files' names.
    int programId() const { return m_tag; }
    bool isModified() const { return m_modified; }
    int cardId() const { return m_cardId; }
    // The card was deleted: the window closes without asking.
    void cardDeleted();
    QList<QImage> frames() const { return m_frames; }
    // The frame files of the last load, in frame order.
    QStringList frameFiles() const { return m_frameFiles; }

    // "加载GIF" once a file was chosen. A file that cannot be decoded leaves no frames, an empty list
    // and a message; nothing is written.
    bool LoadGifFile(const QString& path);
    // A frame chosen in the list: drawn stretched over the whole view.
    void showFrame(int index);

    void setLanguage(int language);
    QSize sizeHint() const override;

signals:
    void captionChanged(const QString& caption);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void applyTexts();
    void markModified();
    void fillFrameList();

    EditorHost* m_host;
    int m_language;
    int m_tag = -1;
    int m_cardId = -1;
    bool m_modified = false;
    QList<QImage> m_frames;
    QStringList m_frameFiles;
    QScrollArea* m_scroll = nullptr;
    PairGridLayout* m_settings = nullptr;
    PairGridLayout* m_buttons = nullptr;

public:
    // Controls by object name (the language table and the tests find them so):
    //   Image1          frameView
    //   ftotal          frameCountLabel
    //   ListBox1        frameList
    //   itno            numberLabel
    //   ncard           cardNameLabel
    //   pstop           pageStaySpin
    //   cpb1            lastPageStaySpin
    //   rpt             repeatSpin
    //   sborder         borderList
    //   s2side          sideDecorationList
    //   RzEdit1         nameEdit
    //   RzBitBtn11      loadGifButton
    //   RzBitBtn10      saveButton
    //   RzButton1       previewButton
    //   RzBitBtn14      sendButton
    PictureView* frameView = nullptr;
    QLabel* frameCountLabel = nullptr;
    QListWidget* frameList = nullptr;
    QLabel* numberLabel = nullptr;
    QLabel* cardNameLabel = nullptr; // hidden
    QSpinBox* pageStaySpin = nullptr;
    QSpinBox* lastPageStaySpin = nullptr;
    QSpinBox* repeatSpin = nullptr;
    QComboBox* borderList = nullptr;
    QComboBox* sideDecorationList = nullptr;
    QLineEdit* nameEdit = nullptr;
    QPushButton* loadGifButton = nullptr; // 加载GIF
    QPushButton* saveButton = nullptr; // 保存节目, no program is stored
    QPushButton* previewButton = nullptr;  // 预览, nothing to preview yet
    QPushButton* sendButton = nullptr; // 发送, nothing to send yet
};

} // namespace qv
