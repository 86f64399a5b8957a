#pragma once

#include "store/storetypes.h"
#include "store/uitext.h"
#include "link/ports.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace qv {

class Link;
class ProjectStore;
class CardSearchJob;

// The communication dialog ("通讯设置"): the port and rate of the link, the card's rate change
// ('Q' then reopen) and the port probe. Created once at start-up; every opening reloads it from
// the store, every closing ("确定", "取消" or the close box) saves what it shows. Object name
// "Tcommuf".
class CommunicationDialog : public QDialog
{
    Q_OBJECT
    // Kept by the language table (row 40) like every kept text.
    Q_PROPERTY(QString PortErrorText READ portErrorText WRITE setPortErrorText)
public:
    CommunicationDialog(ProjectStore* store, Link* link, QWidget* parent = nullptr);
    ~CommunicationDialog() override;

    // "通讯设置" in the settings menu: reload from the store and show (modal, without blocking the caller).
    void showSettings();
    // The toolbar's "查找控制卡": show the dialog and start the probe at once.
    void findCard();
    // Loads 通信 into the controls.
    void load();
    // What the controls show, as the store keeps it.
    CommSettings currentSettings() const;
    // The port the port field's entry names (a device, a tcp:// address, the virtual card).
    QString selectedPort() const;
    int selectedRateCode() const;

    // The localised port-error text (language row 40) and the language of texts chosen in code.
    void setPortErrorText(const QString& text) { m_portErrorText = text; }
    QString portErrorText() const { return m_portErrorText; }
    // Sets the dialog's own texts (and what it shows of its last probe) in `language`.
    void setLanguage(int language);
    int language() const { return m_language; }
    // Where the probe looks; the ports present by default (tests give pseudo-terminals).
    void setProbePorts(std::function<QStringList()> lister) { m_probePorts = std::move(lister); }

    // Handlers, public so the main window's toolbar and tests can trigger them.
    void portChanged();
    void sendRateClicked();
    void probeClicked();

    // Controls by object name (the language table and the tests find them so):
    //   RzLabel1          portsLabel
    //   RzTabbedListBox1  portList
    //   RzGroupBox1       portGroup
    //   RzLabel4          portLabel
    //   comsel            portCombo
    //   RzGroupBox2       rateGroup
    //   RzLabel6          rateLabel
    //   RzComboBox3       rateCombo
    //   RzBitBtn3         sendRateButton
    //   RzLabel2          rateNoteLabel
    //   RzBitBtn1         okButton
    //   RzBitBtn2         cancelButton
    //   RzBitBtn4         probeButton
    //   RzLabel3          probeResultLabel
    QLabel* portsLabel;
    QListWidget* portList;
    QGroupBox* portGroup;
    QLabel* portLabel;
    QComboBox* portCombo;
    QGroupBox* rateGroup;
    QLabel* rateLabel;
    QComboBox* rateCombo;
    QPushButton* sendRateButton;
    QLabel* rateNoteLabel;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* probeButton;
    QLabel* probeResultLabel;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The probe ended (found or not); for the toolbar and tests.
    void probeFinished(bool found);

private:
    void listPorts();
    // Selects `port` and opens it, as picking it from the list does.
    void choosePort(const QString& port);
    void selectPort(const QString& port);
    void selectRateCode(int code);
    // The entry of `port` in comsel, added when missing.
    int entryOf(const QString& port);
    void showResult(LocalText result);
    void reopen(const QString& port, int baud, const QString& failureText);

    ProjectStore* m_store;
    Link* m_link;
    CommSettings m_loaded;
    QString m_portErrorText;
    int m_language = 1;
    std::function<QStringList()> m_probePorts;
    CardSearchJob* m_probe = nullptr;
    LocalText m_result;                        // what probeResultLabel shows of the last probe; unset before the first
    LocalText m_restored;                      // where the last probe that found nothing left the link
    bool m_selecting = false;                  // the dialog itself is choosing an entry
    const QEvent* m_keySeenByEditor = nullptr; // a Return the port field's editor passed up to the box
};

// The start-up open from the stored settings, with its messages (in the dialog's language): none
// when the stored port opens or the only port present does; "未找到串口" when no port exists;
// "请选择串口" and the dialog when several exist. With no port chosen yet (a new store) the first
// USB adapter of `adapters` is opened, or nothing: the port pane then asks for a port.
StartupOutcome OpenPortAtStartup(QWidget* parent, Link* link, ProjectStore* store, CommunicationDialog* dialog,
                                 const QStringList& present = HardwarePorts(),
                                 const QStringList& adapters = UsbAdapterPorts());

} // namespace qv
