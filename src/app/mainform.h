#pragma once

#include <QHash>
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QFrame;
class QHelpEvent;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

class CommandGuide;
class ProjectStore;
struct ProgramLabelContext;
class NewCardDialog;
class NewGroupDialog;
class RenameDialog;
class AccessCodeDialog;
class SoftwareSettingsDialog;
class AboutDialog;

// What an editor window needs to open: mode 0 is a new program (id -1), mode 1 an existing one.
struct EditorOpenArgs
{
    QString caption;
    QString cardName;
    int mode = 0;
    int programId = -1;
    int cardId = -1;
};

enum class EditorKind { Text = 1, RichText = 2, Image = 3, Gif = 4 };

class MainWindow;
// Builds the editor widget; the main window puts it into the MDI area, titles it and sets its
// "Tag" property (the program id, -1 until the first save). The factory fills `ncard`/`itno`.
using EditorFactory = std::function<QWidget*(MainWindow& main, const EditorOpenArgs& args)>;

// The application window: card tree on the left, editor windows in the MDI area, every command
// in the toolbar and menus. Commands of windows not built yet exist as disabled actions that the
// window's owner finds with command() and enables when it connects them. Object name "TMainForm".
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Level of a tree node, kept beside its id (the node's "image index").
    enum NodeKind { CardNode = 1, ProgramNode = 2, PageNode = 3, GroupNode = 4 };
    static constexpr int kIdRole = Qt::UserRole;
    static constexpr int kKindRole = Qt::UserRole + 1;
    // A program node's standing against what its card last acknowledged (a SentState), and its
    // tooltip without the mark.
    static constexpr int kSentStateRole = Qt::UserRole + 2;
    static constexpr int kPlainToolTipRole = Qt::UserRole + 3;

    explicit MainWindow(ProjectStore* store, QWidget* parent = nullptr);
    ~MainWindow() override;

    ProjectStore* store() const { return m_store; }

    // ---- language
    int language() const { return m_language; }
    void ApplyLanguage(const QString& column);
    // The operator's choice from the language menu: applies the table and every text chosen in code
    // (open editors and dialogs included), tells, and stores it.
    void ChangeLanguage(int number);
    // A text kept from the language table (TextProgramWord, FramesWord, …); empty until applied.
    QString keptText(const QString& name) const { return m_kept.value(name); }
    QString TextProgramWord() const { return keptText(QStringLiteral("TextProgramWord")); }
    QString FramesWord() const { return keptText(QStringLiteral("FramesWord")); }
    QString PageWord() const { return keptText(QStringLiteral("PageWord")); }
    QString PageOrdinalWord() const { return keptText(QStringLiteral("PageOrdinalWord")); }
    QString TransferOkText() const { return keptText(QStringLiteral("TransferOkText")); }
    QString TransferFailText() const { return keptText(QStringLiteral("TransferFailText")); }
    QString ReplyText() const { return keptText(QStringLiteral("ReplyText")); }
    QString ClockLabel() const { return keptText(QStringLiteral("ClockLabel")); }
    QString WeekdayLabel() const { return keptText(QStringLiteral("WeekdayLabel")); }

    // ---- tree
    void BuildTree();
    QTreeWidgetItem* FindCardNode(int cardId) const;
    QTreeWidgetItem* FindProgramNode(int programId) const;
    static int nodeId(const QTreeWidgetItem* node);
    static int nodeKind(const QTreeWidgetItem* node);
    // The card of the selected node (itself, its parent or grandparent); nullptr with no selection.
    QTreeWidgetItem* selectedCardNode() const;
    int selectedCardId() const;
    // The selected program node's id, -1 when the selection is not a program.
    int selectedProgramId() const;
    // Marks the program nodes of card `cardId` (every card when negative) that are not what the
    // card last acknowledged: an icon, and a line in the tooltip.
    void refreshSentMarks(int cardId = -1);
    // Appends a program node (with its page nodes) under its card, or retitles the existing one.
    // A node it appends is selected and scrolled to: the operator sees what he has just made.
    QTreeWidgetItem* showProgramNode(int cardId, int programId, const QString& name, int item, int frame, int filetype);

    // ---- editors
    QMdiArea* mdiArea() const { return m_mdi; }
    QWidget* FindEditorWindow(int programId) const;
    void setEditorFactory(EditorKind kind, EditorFactory factory);
    bool hasEditor(EditorKind kind) const { return m_editors.contains(int(kind)); }
    QWidget* OpenEditor(EditorKind kind, const EditorOpenArgs& args);
    QWidget* OpenTextEditor(const EditorOpenArgs& a) { return OpenEditor(EditorKind::Text, a); }
    QWidget* OpenRichTextEditor(const EditorOpenArgs& a) { return OpenEditor(EditorKind::RichText, a); }
    QWidget* OpenImageEditor(const EditorOpenArgs& a) { return OpenEditor(EditorKind::Image, a); }
    QWidget* OpenGifEditor(const EditorOpenArgs& a) { return OpenEditor(EditorKind::Gif, a); }
    // A counter for unique working-file names, one step per call.
    int nextFileNumber() { return ++m_fileCounter; }

    // ---- commands and dialogs
    QAction* command(const QString& objectName) const;
    // Makes `form` a window owned by the main window (objectName = its form name), so that the
    // language reaches it and it lives as long as the main window. A form adopted after the
    // language was applied gets its texts at once.
    void adoptForm(QWidget* form);
    QWidget* form(const QString& name) const;
    template <typename T> T* form(const QString& name) const { return qobject_cast<T*>(form(name)); }
    // Asks the access code; true only when the exact code was typed and confirmed.
    bool AskAccessCode();
    void ShowHintBubble(const QString& text, int left, int top);

    // ---- controls
    // Controls by object name (the language table and the tests find them so):
    //   RzSizePanel1    sidePanel
    //   mtree           cardTree
    //   RzToolbar1      mainToolBar
    //   PopupMenu1      cardMenu
    //   PopupMenu2      groupMenu
    //   PopupMenu3      programMenu
    //   RzPanel1        hintBubble
    //   RzPanel1Text    hintBubbleText
    //   Timer1          hintBubbleTimer
    //   RzStatusPane1   receivedPane
    //   comcap          portPane
    //   RzStatusPane2   replyPane
    //   sendprogress    sendProgressPane
    //   sucstates       okCountPane
    //   loosstates      lostCountPane
    //   RzClockStatus1  clockPane
    //   RzPanel10       cardDetailsPanel
    // and the dialogs it owns, by form name:
    //   TNcardform      newCardDialog
    //   Tngpform        newGroupDialog
    //   Thintform       renameDialog
    //   Tpasswdf        accessCodeDialog
    //   Tsetform        settingsDialog
    //   TAboutBox       aboutDialog
    QWidget* sidePanel = nullptr; // side panel holding the tree
    QTreeWidget* cardTree = nullptr;
    QToolBar* mainToolBar = nullptr;
    QMenu* cardMenu = nullptr;
    QMenu* groupMenu = nullptr;
    QMenu* programMenu = nullptr;
    QFrame* hintBubble = nullptr; // hint bubble
    QLabel* hintBubbleText = nullptr;
    QTimer* hintBubbleTimer = nullptr;
    QLabel* receivedPane = nullptr;
    QLabel* portPane = nullptr;
    QLabel* replyPane = nullptr;
    QLabel* sendProgressPane = nullptr; // blocks sent of the running transfer; hidden between sends
    QLabel* okCountPane = nullptr;
    QLabel* lostCountPane = nullptr;
    QLabel* clockPane = nullptr;
    QFrame* cardDetailsPanel = nullptr; // card details, never shown

    NewCardDialog* newCardDialog = nullptr;
    NewGroupDialog* newGroupDialog = nullptr;
    RenameDialog* renameDialog = nullptr;
    AccessCodeDialog* accessCodeDialog = nullptr;
    SoftwareSettingsDialog* settingsDialog = nullptr;
    AboutDialog* aboutDialog = nullptr;

signals:
    // The window is being shown for the first time, before the language and the tree: the
    // moment to open the serial port.
    void firstShowing();
    void languageChanged(int number);
    // A card and its programs were deleted; its program windows are to close without a question.
    void cardDeleted(int cardId);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes a program node's page nodes, when it is first expanded.
    void fillPageNodes(QTreeWidgetItem* node);
    // Selects `node` and scrolls the tree to it.
    void revealNode(QTreeWidgetItem* node);
    // What a program node of the card is labelled with now.
    std::shared_ptr<const ProgramLabelContext> programLabels(int cardId) const;
    void createActions();
    void createMenus();
    void createToolbar();
    void createStatusBar();
    void createTree();
    void createHintBubble();
    void createCardDetails();
    void guideCommands();
    QAction* newAction(const QString& name, const QString& text, bool working = true);
    void updateEditorCommands();
    bool showCutCaption(QHelpEvent* event);

    // tree commands (mainform_tree.cpp)
    void treeContextMenu(const QPoint& pos);
    void treeDoubleClicked(QTreeWidgetItem* node);
    void treeClicked(QTreeWidgetItem* node);
    void addCard();
    void addGroup();
    void newProgram(EditorKind kind, const QString& suffix);
    void openProgram(QTreeWidgetItem* node);
    void renameCard();
    void renameProgram();
    void renameGroup();
    void moveProgram(int delta);
    void deleteCard();
    void tileMdi(Qt::Orientation orientation);
    void toggleSidePanel();
    void showAbout();

    // language (mainform_language.cpp)
    QObject* findTarget(const QString& form, const QString& control) const;
    // All rows, or only the targets on one window.
    void applyLanguage(const QString& column, const QString& onlyForm);
    void setLanguageTicks();
    // The texts chosen in code of this window and of the dialogs it owns, in m_language.
    void applyCodeTexts();

    ProjectStore* m_store;
    QMdiArea* m_mdi = nullptr;
    QActionGroup* m_languageGroup = nullptr;
    QHash<QString, QString> m_kept;
    QHash<int, EditorFactory> m_editors;
    int m_language = 0;
    int m_fileCounter = 0;
    bool m_shown = false;
    bool m_restoredGeometry = false; // a remembered size, fitted into the screen once shown
    int m_panelWidth = 0;
    QSplitter* m_split = nullptr;
    CommandGuide* m_guide = nullptr;
};

} // namespace qv
