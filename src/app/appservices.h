#pragma once

#include "editors/ui/editorhost.h"

#include <QObject>

namespace qv {

class Link;
class VirtualScreenWindow;
class CommunicationDialog;
class ScreenParametersDialog;
class TerminalWindow;
class ProgramTransferJob;
class MainWindow;
class TransferService;
class PreviewWindow;
class SendProgramsDialog;

// The services the main window's commands reach: the link to the card, program transfers, the
// preview, and the editors. Created once beside the main window; connects its commands.
class AppServices : public QObject, public EditorHost
{
    Q_OBJECT
public:
    explicit AppServices(MainWindow& main);
    ~AppServices() override;

    MainWindow& main() const { return m_main; }
    Link* link() const { return m_link; }
    TransferService* transfers() const { return m_transfers; }
    PreviewWindow* preview() const { return m_preview; }
    SendProgramsDialog* sendDialog() const { return m_sendDialog; }
    CommunicationDialog* communicationDialog() const { return m_communicationDialog; }
    ScreenParametersDialog* screenParametersDialog() const { return m_screenParametersDialog; }
    TerminalWindow* terminal() const { return m_terminal; }
    VirtualScreenWindow* virtualScreen() const { return m_screen; }

    // ---- EditorHost
    ProjectStore* store() const override;
    QString textProgramWord() const override;
    void programSaved(int cardId, int programId) override;
    void sendProgram(int programId) override;
    void showPreview(const QList<QImage>& pages, QChar effect, int speed, int stay, int cardId,
                     int threshold) override;

    // "发送" on a program node.
    void sendSelectedProgram();
    // "发送所有节目" on a card node.
    void sendAllPrograms();
    // The 100 ms status refresh of the transfer panes.
    void refreshTransferPanes();
    // Brings up the virtual card's display beside the main window ("窗口" menu, opening the port).
    void showVirtualScreen();
    // "屏参设置" and "设置...": the screen-parameter dialog for the selected card, once the access
    // code has been given (asked at every opening).
    void openScreenParameters();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wireEditors();
    void wireTransfer();
    void wireLink();
    void wireScreenParams();
    void openPortAtStart();
    void trackProgress(ProgramTransferJob* job);
    void applyLanguage(int language);
    // Before a send to card `cardId`: the card on the line must drive the panel the programs are
    // drawn for, or the operator chooses to send it the card's parameters first. False: send nothing.
    bool confirmCardPanel(int cardId);
    // Shows a kept text of the main window (TransferOkText, ReplyText, …) in the transfer pane.
    void showKeptText(const QString& name);

    MainWindow& m_main;
    Link* m_link = nullptr;
    TransferService* m_transfers = nullptr;
    PreviewWindow* m_preview = nullptr;
    SendProgramsDialog* m_sendDialog = nullptr;
    CommunicationDialog* m_communicationDialog = nullptr;
    ScreenParametersDialog* m_screenParametersDialog = nullptr;
    TerminalWindow* m_terminal = nullptr;
    VirtualScreenWindow* m_screen = nullptr;
    QString m_replyPaneKept;  // the kept text last shown in the transfer pane
    QString m_replyPaneShown; // and how it read
};

} // namespace qv
