#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTextBlockFormat;
class QTextCharFormat;
class QTextEdit;
class QToolButton;
class QVBoxLayout;

namespace qv {

class EditorHost;
class PairGridLayout;
class InsertTableDialog;
struct PageSettings;
struct RichProgramValues;

// The rich-text program editor: a child window of the main window's MDI area, one per program.
// The document is laid out into card-sized pages by the one page layout the stream builder uses.
// Object name "Trtfform".
class RichProgramWindow : public QWidget
{
    Q_OBJECT
    // Read by the main window, which knows no editor class, when a card with open windows is deleted.
    Q_PROPERTY(bool modified READ isModified)
public:
    RichProgramWindow(EditorHost* host, int language, QWidget* parent = nullptr);

    void OpenNew(int cardId, const QString& cardName);
    void LoadProgram(int programId);

    // The program's id in `items`, -1 until the first save (the window's tag).
    int programId() const { return m_programId; }
    int cardId() const { return m_cardId; }
    int pageCount() const { return m_pages; }
    bool isModified() const { return m_modified; }
    QString SavePrompt() const { return m_savePrompt; }
    // The program was given the number `item` elsewhere: shown, and kept for the next save.
    void showNumber(int item);
    // The program was deleted from the project: nothing is left to save it to, so the window closes
    // without offering to.
    void programDeleted();

    bool Save();
    void Send();
    void Preview();
    void MarkModified();

    // The document from / to a file of ours; a file that is not one, or is damaged, leaves the open
    // document as it was and says so.
    bool LoadDocumentFile(const QString& path);
    bool SaveDocumentFile(const QString& path);
    // Inserts the picture of `path` at the caret, scaled down to the page width when wider.
    bool InsertPictureFile(const QString& path);
    void InsertSeparator();

    void setLanguage(int language);
    QSize sizeHint() const override;

signals:
    void captionChanged(const QString& caption);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void buildFormatBar(QWidget* page, QVBoxLayout* column);
    void connectControls();
    void fillLists();
    void applyCaptions(int language);
    void setCodeTexts();
    void setCaption(const QString& caption);
    void clearModified();
    void refreshCharControls();
    void refreshBlockControls();
    void applyChar(const QTextCharFormat& change);
    void applyBlock(const QTextBlockFormat& change);
    void applyMargins();
    void applySingleLine(bool on);
    PageSettings pageSettings() const;
    RichProgramValues values() const;
    static int codeOf(const QComboBox* box);
    static void selectCode(QComboBox* box, int code);

    EditorHost* m_host;
    int m_language;
    int m_programId = -1;
    int m_cardId = -1;
    int m_slot = 0;
    int m_pages = 0;
    bool m_modified = false;
    bool m_loading = false;
    bool m_listsFilled = false;
    // Set while the controls follow the caret, so that following it changes nothing.
    bool m_updatingChar = false;
    bool m_updatingBlock = false;
    QString m_cardName;
    QString m_savePrompt;
    int CardWidth = 0;
    int CardHeight = 0;
    QScrollArea* m_scroll = nullptr;
    PairGridLayout* m_format = nullptr;
    PairGridLayout* m_settings = nullptr;
    PairGridLayout* m_buttons = nullptr;

public:
    // Controls by object name (the language table and the tests find them so):
    //   rve             documentEdit
    //   cmbFont         fontFamilyList
    //   RzSpinner8      fontSizeSpin
    //   btnBold         boldButton
    //   btnItalic       italicButton
    //   btnUnderline    underlineButton
    //   CHAR_SPACING    letterSpacingSpin
    //   RzComboBox5     lineSpacingList
    //   RzToolButton6   alignLeftButton
    //   RzToolButton7   alignCentreButton
    //   RzToolButton8   alignRightButton
    //   RzToolButton9   justifyButton
    //   colorsel        colourList
    //   mode2           entryEffectList
    //   lmode2          exitEffectList
    //   sborder         borderList
    //   stmode2         stayModeList
    //   hval            verticalAlignList
    //   sp2             speedSpin
    //   cpb1            lastPageStaySpin
    //   rpt             repeatSpin
    //   pstop           pageStaySpin
    //   valarea         thresholdSpin
    //   lmarg           leftMarginSpin
    //   rmarg           rightMarginSpin
    //   pmarg           topMarginSpin
    //   bmarg           bottomMarginSpin
    //   singleline      singleLineCheck
    //   RzEdit1         nameEdit
    //   itno            numberLabel
    //   ncard           cardNameLabel
    //   RzBitBtn3       loadButton
    //   RzBitBtn5       saveFileButton
    //   RzBitBtn10      saveButton
    //   RzButton1       previewButton
    //   RzBitBtn14      sendButton
    //   RzBitBtn11      pictureButton
    //   RzBitBtn12      tableButton
    //   RzBitBtn7       informationButton
    //   PopupMenu1      documentMenu
    //   N1              copyAction
    //   N2              pasteAction
    //   N3              cutAction
    //   N5              undoAction
    //   N6              redoAction
    //   N8              insertPictureAction
    //   N9              addSeparatorAction
    //   N11             insertTableAction
    QTextEdit* documentEdit = nullptr;
    QComboBox* fontFamilyList = nullptr;
    QSpinBox* fontSizeSpin = nullptr;
    QToolButton* boldButton = nullptr;
    QToolButton* italicButton = nullptr;
    QToolButton* underlineButton = nullptr;
    QSpinBox* letterSpacingSpin = nullptr;
    QComboBox* lineSpacingList = nullptr;
    QToolButton* alignLeftButton = nullptr; // left
    QToolButton* alignCentreButton = nullptr; // centre
    QToolButton* alignRightButton = nullptr; // right
    QToolButton* justifyButton = nullptr; // justify
    QComboBox* colourList = nullptr;
    QComboBox* entryEffectList = nullptr;
    QComboBox* exitEffectList = nullptr;
    QComboBox* borderList = nullptr;
    QComboBox* stayModeList = nullptr;
    QComboBox* verticalAlignList = nullptr;
    QSpinBox* speedSpin = nullptr;
    QSpinBox* lastPageStaySpin = nullptr;
    QSpinBox* repeatSpin = nullptr;
    QSpinBox* pageStaySpin = nullptr;
    QSpinBox* thresholdSpin = nullptr;
    QSpinBox* leftMarginSpin = nullptr;
    QSpinBox* rightMarginSpin = nullptr;
    QSpinBox* topMarginSpin = nullptr;
    QSpinBox* bottomMarginSpin = nullptr;
    QCheckBox* singleLineCheck = nullptr;
    QLineEdit* nameEdit = nullptr;
    QLabel* numberLabel = nullptr;
    QLabel* cardNameLabel = nullptr;
    QPushButton* loadButton = nullptr;  // 加载
    QPushButton* saveFileButton = nullptr;  // 保存RTF
    QPushButton* saveButton = nullptr; // 保存
    QPushButton* previewButton = nullptr;  // 预览
    QPushButton* sendButton = nullptr; // 发送
    QPushButton* pictureButton = nullptr; // 图片, with its menu
    QPushButton* tableButton = nullptr; // 表格, with its menu
    QPushButton* informationButton = nullptr;  // Information, hidden
    QMenu* documentMenu = nullptr;       // the document's own menu
    QAction* copyAction = nullptr;             // 复制
    QAction* pasteAction = nullptr;             // 粘贴
    QAction* cutAction = nullptr;             // 剪切
    QAction* undoAction = nullptr;             // 撤消
    QAction* redoAction = nullptr;             // 重做
    QAction* insertPictureAction = nullptr;             // 插入图片...
    QAction* addSeparatorAction = nullptr;             // 添加分隔线
    QAction* insertTableAction = nullptr;            // 插入表格...
    // The table commands of the "表格" menu, by their tag (1 … 20); the dialog of insertTableAction.
    QList<QAction*> tableCommands;
    InsertTableDialog* tableDialog = nullptr;

private:
    void buildTableMenu(QMenu* menu);
    // The table menu's entries and submenus by their row in the "RTF" texts (33 … 62).
    QHash<int, QObject*> m_tableCaptions;
};

} // namespace qv
