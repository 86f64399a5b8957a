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
class Ttablef;
struct PageSettings;
struct RichProgramValues;

// The rich-text program editor: a child window of the main window's MDI area, one per program.
// The document is laid out into card-sized pages by the one page layout the stream builder uses.
// Object name "Trtfform".
class Trtfform : public QWidget
{
    Q_OBJECT
    // Read by the main window, which knows no editor class, when a card with open windows is deleted.
    Q_PROPERTY(bool modified READ isModified)
public:
    Trtfform(EditorHost* host, int language, QWidget* parent = nullptr);

    void OpenNew(int cardId, const QString& cardName);
    void LoadProgram(int programId);

    // The program's id in `items`, -1 until the first save (the window's tag).
    int Tag() const { return m_programId; }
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
    QTextEdit* rve = nullptr;
    QComboBox* cmbFont = nullptr;
    QSpinBox* RzSpinner8 = nullptr;
    QToolButton* btnBold = nullptr;
    QToolButton* btnItalic = nullptr;
    QToolButton* btnUnderline = nullptr;
    QSpinBox* CHAR_SPACING = nullptr;
    QComboBox* RzComboBox5 = nullptr;
    QToolButton* RzToolButton6 = nullptr; // left
    QToolButton* RzToolButton7 = nullptr; // centre
    QToolButton* RzToolButton8 = nullptr; // right
    QToolButton* RzToolButton9 = nullptr; // justify
    QComboBox* colorsel = nullptr;
    QComboBox* mode2 = nullptr;
    QComboBox* lmode2 = nullptr;
    QComboBox* sborder = nullptr;
    QComboBox* stmode2 = nullptr;
    QComboBox* hval = nullptr;
    QSpinBox* sp2 = nullptr;
    QSpinBox* cpb1 = nullptr;
    QSpinBox* rpt = nullptr;
    QSpinBox* pstop = nullptr;
    QSpinBox* valarea = nullptr;
    QSpinBox* lmarg = nullptr;
    QSpinBox* rmarg = nullptr;
    QSpinBox* pmarg = nullptr;
    QSpinBox* bmarg = nullptr;
    QCheckBox* singleline = nullptr;
    QLineEdit* RzEdit1 = nullptr;
    QLabel* itno = nullptr;
    QLabel* ncard = nullptr;
    QPushButton* RzBitBtn3 = nullptr;  // 加载
    QPushButton* RzBitBtn5 = nullptr;  // 保存RTF
    QPushButton* RzBitBtn10 = nullptr; // 保存
    QPushButton* RzButton1 = nullptr;  // 预览
    QPushButton* RzBitBtn14 = nullptr; // 发送
    QPushButton* RzBitBtn11 = nullptr; // 图片, with its menu
    QPushButton* RzBitBtn12 = nullptr; // 表格, with its menu
    QPushButton* RzBitBtn7 = nullptr;  // Information, hidden
    QMenu* PopupMenu1 = nullptr;       // the document's own menu
    QAction* N1 = nullptr;             // 复制
    QAction* N2 = nullptr;             // 粘贴
    QAction* N3 = nullptr;             // 剪切
    QAction* N5 = nullptr;             // 撤消
    QAction* N6 = nullptr;             // 重做
    QAction* N8 = nullptr;             // 插入图片...
    QAction* N9 = nullptr;             // 添加分隔线
    QAction* N11 = nullptr;            // 插入表格...
    // The table commands of the "表格" menu, by their tag (1 … 20); the dialog of insertTableAction.
    QList<QAction*> tableCommands;
    Ttablef* tablef = nullptr;

private:
    void buildTableMenu(QMenu* menu);
    // The table menu's entries and submenus by their row in the "RTF" texts (33 … 62).
    QHash<int, QObject*> m_tableCaptions;
};

} // namespace qv
