#pragma once

#include "editors/imageprogram.h"

#include <QImage>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace qv {

class EditorHost;
class PairGridLayout;
class PictureView;

// The image program editor: one still picture shown on one page of the card, a child window of the
// main window's MDI area. Closing it never asks; what was not saved is dropped.
// Object name "Teimagef".
class ImageProgramWindow : public QWidget
{
    Q_OBJECT
public:
    ImageProgramWindow(EditorHost* host, int language, QWidget* parent = nullptr);

    void OpenNew(int cardId, const QString& cardName);
    void LoadProgram(int programId);

    // The program's id in `items`, -1 until the first save (the window's tag).
    int programId() const { return m_programId; }
    int cardId() const { return m_cardId; }
    // The picture as it is kept (transparency on black) and the format it is stored in.
    QImage picture() const { return m_picture; }
    PictureFormat format() const { return m_format; }
    // The program was given the number `item` elsewhere: shown, and kept for the next save.
    void showNumber(int item);
    // The program was deleted from the project: the window closes.
    void programDeleted();

    // "加载图片" once a file was chosen: a file that is not a picture (or is cut short, or too large)
    // is named in a warning and the window keeps its picture.
    bool LoadPictureFile(const QString& path);
    bool Save();
    void Send();
    void Preview();

    // The page the card shows for the picture as the window holds it now.
    QImage cardPage() const;

    void setLanguage(int language);
    QSize sizeHint() const override;

signals:
    void captionChanged(const QString& caption);

private:
    void buildControls();
    void applyTexts();
    void setCaption(const QString& caption);
    void refreshCardSize();
    // Takes `picture` as the program will store it in `format`; false when it cannot be encoded.
    // `fileBytes`: the file the picture was read from, kept as it is when it needs no change.
    bool takePicture(const QImage& picture, const PictureFormat& format, const QByteArray& fileBytes = {});
    void showPicture(const QImage& stored, const QByteArray& bytes, const PictureFormat& format);
    ImageProgramValues values() const;

    EditorHost* m_host;
    int m_language;
    int m_programId = -1;
    int m_cardId = -1;
    int m_slot = 0;
    QString m_cardName;
    QImage m_picture;    // what m_bytes decode to
    QByteArray m_bytes;  // the picture file the save stores
    PictureFormat m_format;
    int CardWidth = 64;
    int CardHeight = 32;
    QScrollArea* m_scroll = nullptr;
    PairGridLayout* m_settings = nullptr;
    PairGridLayout* m_buttons = nullptr;

public:
    // Controls by object name (the language table and the tests find them so):
    //   Image1          pictureView
    //   mode2           entryEffectList
    //   lmode2          exitEffectList
    //   pstop           pageStaySpin
    //   sp2             speedList
    //   cpb1            lastPageStaySpin
    //   rpt             repeatSpin
    //   valarea         thresholdSpin
    //   RzComboBox8     fitList
    //   itno            numberLabel
    //   ncard           cardNameLabel
    //   filetype        fileTypeLabel
    //   RzBitBtn6       loadButton
    //   RzButton1       previewButton
    //   RzBitBtn10      saveButton
    //   RzBitBtn14      sendButton
    PictureView* pictureView = nullptr;
    QComboBox* entryEffectList = nullptr;
    QComboBox* exitEffectList = nullptr;
    QSpinBox* pageStaySpin = nullptr;
    QComboBox* speedList = nullptr;
    QSpinBox* lastPageStaySpin = nullptr;
    QSpinBox* repeatSpin = nullptr;
    QSpinBox* thresholdSpin = nullptr;     // threshold
    QComboBox* fitList = nullptr; // 方式: how the picture is fitted
    QLabel* numberLabel = nullptr;
    QLabel* cardNameLabel = nullptr;
    QLabel* fileTypeLabel = nullptr;
    QPushButton* loadButton = nullptr;  // 加载图片
    QPushButton* previewButton = nullptr;  // 预览
    QPushButton* saveButton = nullptr; // 保存节目
    QPushButton* sendButton = nullptr; // 发送
};

} // namespace qv
