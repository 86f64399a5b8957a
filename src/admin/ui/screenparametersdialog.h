#pragma once

#include "admin/flashdownload.h"
#include "admin/replies.h"
#include "admin/ui/dialogcommands.h"
#include "link/commands.h"
#include "store/storetypes.h"

#include <QDialog>
#include <QPointer>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;

namespace qv {

class Link;
class ProjectStore;

// The screen-parameter dialog ("硬件设置"): the panel geometry and wiring of one card, its global
// speed levels and its operating commands. Created once beside the link; every opening reloads it
// from the card's row, every closing (Close, Esc, the close box) writes what it shows back.
//
// Each command goes to the card as a job on the link's runner, so the dialog never waits: a
// sending button turns sky blue, the card's reply turns it white, and a job that ends without a
// reply leaves it blue and tells the operator once. Object name "Thardsetf".
class ScreenParametersDialog : public QDialog
{
    Q_OBJECT
public:
    ScreenParametersDialog(ProjectStore* store, Link* link, int language, QWidget* parent = nullptr);
    ~ScreenParametersDialog() override;

    // The main window's screen-parameter command, after the access code: presets the dialog to the
    // card (currentCardId, caption), loads its row and shows the dialog modally without blocking
    // the caller.
    void openFor(int cardId, const QString& cardName);
    // Loads the card's row into the controls; false when the card is not in the store.
    bool load();
    // What the controls show, as the card's row keeps it (width and height truncated to their
    // steps).
    ScreenParams currentParams() const;
    // Shows `p` in every control.
    void showParams(const ScreenParams& p);

    // The texts chosen in code in `language`; the language table has set the others already (and
    // refilled the lists, whose selection is restored here).
    void setLanguage(int language);
    int language() const { return m_language; }
    // How long each command waits for the card's reply.
    void setReplyLimitMs(int ms) { m_replyLimitMs = ms; }
    int replyLimitMs() const { return m_replyLimitMs; }

    int currentCardId = -1; // the id of the card being edited

    void done(int result) override;

    // Handlers, public so that tests can drive them as the buttons do.
    void readScreenClicked();  // Read
    void sendScreenClicked();  // 发送 (screen parameters)
    void restartClicked();    // 重启控制卡
    void screenOffClicked();  // 黑屏
    void screenOnClicked();  // 亮屏
    void clearProgramsClicked(); // 清空节目
    void outputsHighClicked(); // 输出全高
    void outputsLowClicked(); // 输出全低
    void readSpeedsClicked(); // 读取 (speed levels)
    void sendSpeedsClicked(); // 发送 (speed levels)
    void writeFontLibraryClicked();  // 写字库: choose a font library and download it
    void upgradeFirmwareClicked(); // 升级固件: choose a firmware image, confirm, and upgrade
    void elapsedSecondPassed();     // one second of a download has passed

    // How long a download waits for the card's answer to its start command and to each block (the
    // card's own 5 s / 2 s and 30 s unless a test shortens them).
    void setDownloadLimitsMs(int startMs, int blockMs)
    {
        m_startLimitMs = startMs;
        m_blockLimitMs = blockMs;
    }

    // Controls by object name (the language table and the tests find them so):
    //   PageControl1       pageTabs
    //   TabSheet1          parametersPage
    //   RzGroupBox2        screenGroup
    //   RzLabel50          cardTypeLabel
    //   RzComboBox13       cardTypeCombo
    //   RzLabel5           widthLabel
    //   kw                 widthSpin
    //   RzLabel1           heightLabel
    //   kh                 heightSpin
    //   RzLabel2           colourLabel
    //   cl                 colourCombo
    //   RzComboBox4        oeCombo
    //   RzLabel10          scanLabel
    //   RzComboBox7        scanCombo
    //   RzCheckBox2        inversionCheck
    //   RzBitBtn25         inversionInfo
    //   RzCheckBox3        mirrorCheck
    //   RzBitBtn24         mirrorInfo
    //   RzCheckBox12       decoderCheck
    //   RzBitBtn26         decoderInfo
    //   cardver            firmwareVersionLabel
    //   RzLabel62          modelNote
    //   RzBitBtn9          readScreenButton
    //   RzBitBtn7          sendScreenButton
    //   RzGroupBox9        speedGroup
    //   RzLabel52          displaySpeedLabel
    //   RzSpinEdit1        displaySpeedSpin
    //   RzLabel53          holdTimeLabel
    //   RzSpinEdit2        holdTimeSpin
    //   RzLabel54          exitSpeedLabel
    //   RzSpinEdit3        exitSpeedSpin
    //   RzLabel56          borderSpeedLabel
    //   RzSpinEdit4        borderSpeedSpin
    //   RzLabel55          lineSpeedLabel
    //   RzSpinEdit5        lineSpeedSpin
    //   RzLabel61          speedNote
    //   RzBitBtn19         readSpeedsButton
    //   RzBitBtn20         sendSpeedsButton
    //   TabSheet3          commandsPage
    //   重启               restartButton
    //   RzBitBtn5          screenOffButton
    //   RzBitBtn4          screenOnButton
    //   RzBitBtn1          writeFontLibraryButton
    //   RzBitBtn15         upgradeFirmwareButton
    //   RzBitBtn28         clearProgramsButton
    //   RzGroupBox4        outputTestGroup
    //   RzBitBtn17         outputsHighButton
    //   RzBitBtn18         outputsLowButton
    //   RzLabel6           outputTestNote
    //   RzLabel57          selfTestNote
    //   RzLabel51          fileSizeLabel
    //   RzProgressStatus1  downloadProgress
    //   RzLabel8           elapsedLabel
    //   updatelabel        downloadOutcomeLabel
    //   Timer1             elapsedTicker
    //   RzLabel3           blueButtonNote
    //   RzBitBtn10         closeButton
    QTabWidget* pageTabs;
    // Parameters page.
    QWidget* parametersPage;
    QGroupBox* screenGroup;
    QLabel* cardTypeLabel;
    QComboBox* cardTypeCombo;
    QToolButton* cardTypeInfo;
    QLabel* widthLabel;
    QSpinBox* widthSpin;
    QLabel* heightLabel;
    QSpinBox* heightSpin;
    QLabel* colourLabel;
    QComboBox* colourCombo;
    QComboBox* oeCombo;
    QLabel* scanLabel;
    QComboBox* scanCombo;
    QCheckBox* inversionCheck;
    QToolButton* inversionInfo;
    QCheckBox* mirrorCheck;
    QToolButton* mirrorInfo;
    QCheckBox* decoderCheck;
    QToolButton* decoderInfo;
    QLabel* firmwareVersionLabel;
    QLabel* modelNote;
    QPushButton* readScreenButton;
    QPushButton* sendScreenButton;
    QGroupBox* speedGroup;
    QLabel* displaySpeedLabel;
    QSpinBox* displaySpeedSpin;
    QLabel* holdTimeLabel;
    QSpinBox* holdTimeSpin;
    QLabel* exitSpeedLabel;
    QSpinBox* exitSpeedSpin;
    QLabel* borderSpeedLabel;
    QSpinBox* borderSpeedSpin;
    QLabel* lineSpeedLabel;
    QSpinBox* lineSpeedSpin;
    QLabel* speedNote;
    QPushButton* readSpeedsButton;
    QPushButton* sendSpeedsButton;
    // Commands page.
    QWidget* commandsPage;
    QPushButton* restartButton;
    QPushButton* screenOffButton;
    QPushButton* screenOnButton;
    QPushButton* writeFontLibraryButton;
    QPushButton* upgradeFirmwareButton;
    QPushButton* clearProgramsButton;
    QGroupBox* outputTestGroup;
    QPushButton* outputsHighButton;
    QPushButton* outputsLowButton;
    QLabel* outputTestNote;
    QLabel* selfTestNote;
    QLabel* fileSizeLabel;
    QProgressBar* downloadProgress;
    QLabel* elapsedLabel;    // elapsed time of the download
    QLabel* downloadOutcomeLabel; // how the last download ended
    QTimer* elapsedTicker;      // 1 s tick of the elapsed time
    // Below the pages.
    QLabel* blueButtonNote;
    QPushButton* closeButton;

signals:
    // The main window's reply pane is to be emptied: a command that the card confirms with
    // ReplyText went out.
    void replyPaneCleared();

private:
    // One list the language table refills: the entry the dialog stands on survives a refill.
    struct ListChoice
    {
        QComboBox* box = nullptr;
        int entries = 0;
        int chosen = 0;
    };
    void buildParametersPage();
    void buildCommandsPage();
    void applyTableTexts();
    void choose(ListChoice& list, int index);
    int chosen(const ListChoice& list) const;
    bool stillShowing(int cardId) const;
    void applyScreenReadBack(const ScreenParamsReply& reply);
    void applySpeedReadBack(const std::array<int, 5>& levels);
    void showVersion();
    bool confirm(const char* questionKey);
    // Downloads (screenparametersflash.cpp).
    void buildDownloadControls();
    bool readFlashFile(const QString& path, QByteArray* bytes);
    void startDownload(FlashDownload* job);
    void downloadEnded(FlashDownload* job, bool ok);
    void showDownloadTexts();

    ProjectStore* m_store;
    Link* m_link;
    int m_language = 1;
    int m_replyLimitMs = 3000;
    DialogCommands m_commands{this, m_link, m_language, m_replyLimitMs};
    int m_loadedCtype = 0;
    QString m_cardName;
    std::optional<ScreenParamsReply> m_version; // the last read-back shown
    ListChoice m_oe;
    ListChoice m_colour;
    ListChoice m_scan;
    QPointer<FlashDownload> m_download;
    int m_startLimitMs = 0; // 0: the card's own for the kind of download
    int m_blockLimitMs = 30000;
    int m_elapsedSeconds = 0;
    qint64 m_downloadFileSize = -1; // shown in fileSizeLabel once a font library or firmware file was chosen
    enum class Outcome { None, Succeeded, Failed } m_outcome = Outcome::None;
};

} // namespace qv
