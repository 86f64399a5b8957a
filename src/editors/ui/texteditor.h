#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QPushButton;
class QSpinBox;
class QTextEdit;

namespace qv {

class EditorHost;
class PairGridLayout;
struct TextProgramValues;

// The text program editor: a child window of the main window's MDI area, one per program.
// Object name "TMDIChild".
class TextProgramWindow : public QWidget
{
    Q_OBJECT
    // Read by the main window, which knows no editor class, when a card with open windows is deleted.
    Q_PROPERTY(bool modified READ isModified)
public:
    TextProgramWindow(EditorHost* host, int language, QWidget* parent = nullptr);

    // Mode 0: a new program for the card. Mode 1: the stored program `programId`.
    void OpenNew(int cardId, const QString& cardName);
    void LoadProgram(int programId);

    // The program's id in `items`, -1 until the first save (the window's tag).
    int programId() const { return m_programId; }
    int cardId() const { return m_cardId; }
    bool isModified() const { return m_modified; }
    // The program was given the number `item` elsewhere: shown, and kept for the next save.
    void showNumber(int item);
    // The program was deleted from the project: nothing is left to save it to, so the window closes
    // without offering to.
    void programDeleted();

    bool Save();
    void Send();
    void Preview();
    void MarkModified();

    // Loads a text file into the document / writes the document as a text file; a file that cannot
    // be read or written is named in a warning.
    bool LoadTextFile(const QString& path);
    bool SaveTextFile(const QString& path);

    QString SavePrompt() const { return m_savePrompt; }

    // The operator chose another language: every text of the window follows at once, the lists
    // keep their choices, and a program never saved takes the new default name.
    void setLanguage(int language);

    // Room for the settings in two columns, the buttons in one row and a few lines of text.
    QSize sizeHint() const override;

private:
    void refreshTips();

public:

signals:
    void captionChanged(const QString& caption);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void setCodeTexts();
    void fillLists();
    void applyCaptions(int language);
    void reformat();
    void setCaption(const QString& caption);
    void clearModified();
    TextProgramValues values() const;
    static int codeOf(const QComboBox* box);
    static void selectCode(QComboBox* box, int code);

    EditorHost* m_host;
    int m_language;
    int m_programId = -1;
    int m_cardId = -1;
    int m_slot = 0;
    bool m_modified = false;
    bool m_loading = false;
    bool m_listsFilled = false;
    QString m_cardName;
    QString m_savePrompt;
    QString m_defaultName; // the default name a new program got, in the language of the time
    int CardWidth = 0;
    int CardHeight = 0;
    QScrollArea* m_scroll = nullptr;
    PairGridLayout* m_settings = nullptr;
    PairGridLayout* m_buttons = nullptr;

public:
    // Controls by object name (the language table and the tests find them so):
    //   rve             textEdit
    //   mode2           entryEffectList
    //   lmode2          exitEffectList
    //   around          borderList
    //   s2side          sideDecorationList
    //   colorsel        colourList
    //   ftsel           fontList
    //   sp2             speedSpin
    //   cpb1            lastPageStaySpin
    //   rpt             repeatSpin
    //   pstop           pageStaySpin
    //   RzEdit1         nameEdit
    //   itno            numberLabel
    //   ncard           cardNameLabel
    //   RzBitBtn8       loadButton
    //   RzBitBtn9       saveAsButton
    //   RzBitBtn10      saveButton
    //   RzBitBtn14      sendButton
    //   RzBitBtn1       previewButton
    //   RzBitBtn3       informationButton
    QTextEdit* textEdit = nullptr;
    QComboBox* entryEffectList = nullptr;
    QComboBox* exitEffectList = nullptr;
    QComboBox* borderList = nullptr;
    QComboBox* sideDecorationList = nullptr;
    QComboBox* colourList = nullptr;
    QComboBox* fontList = nullptr;
    QSpinBox* speedSpin = nullptr;
    QSpinBox* lastPageStaySpin = nullptr;
    QSpinBox* repeatSpin = nullptr;
    QSpinBox* pageStaySpin = nullptr;
    QLineEdit* nameEdit = nullptr;
    QLabel* numberLabel = nullptr;
    QLabel* cardNameLabel = nullptr;
    QPushButton* loadButton = nullptr;  // 加载
    QPushButton* saveAsButton = nullptr;  // 另存为
    QPushButton* saveButton = nullptr; // 保存
    QPushButton* sendButton = nullptr; // 发送
    QPushButton* previewButton = nullptr;  // 预览
    QPushButton* informationButton = nullptr;  // Information, hidden
};

} // namespace qv
