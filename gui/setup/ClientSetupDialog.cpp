/*
 * Builds the client settings dialog, fills it from the user session and writes the edits back
 * through the controller. The form struct in the Ui namespace creates the widgets and the dialog
 * class below drives them. Stored values enter through updateForUserSession with the editors'
 * signals blocked, so only a user's edit reaches setChanged and enables Apply. apply checks the
 * user's right and then lets writeSettings store the editors; m_saving keeps a refresh out while
 * that runs. Base sizes are taken once after the form is built, and each show scales the dialog
 * from them.
 */
#include "ClientSetupDialog.h"

#include "Logging.h"
#include "MainWindow.h"
#include "ShellForms.h"
#include "SkinPaths.h"
#include "UiController.h"
#include "UserDialogForms.h"
#include "UserSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QStringList>
#include <QEvent>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <tuple>
#include <utility>

using namespace ShellForms;

namespace Ui {

// The dialog's widgets by their object names (the style sheets select on them).
class ClientSetupDialog
{
    // The texts belong to the dialog's own context, as a designer form's would.
    Q_DECLARE_TR_FUNCTIONS(ClientSetupDialog)

public:
    // These pointers have no value until setupUi has run. The widgets belong to their Qt parents,
    // not to this struct.
    QFrame* titleFrame;
    QLabel* titleIcon;
    QLabel* titleLabel;
    QLabel* versionLabel;
    QPushButton* closeButton;
    QFrame* workFrame;
    QFrame* langFrame;
    QLabel* languageIcon;
    QLabel* languageLabel;
    QComboBox* languageCombo;
    QFrame* snapshotFrame;
    QLabel* snapshotIcon;
    QLabel* snapshotLabel;
    QLineEdit* snapshotPathEdit;
    QPushButton* snapshotBrowseButton;
    QFrame* exportPathFrame;
    QLabel* exportPathIcon;
    QLabel* exportPathLabel;
    QLineEdit* exportPathEdit;
    QPushButton* exportBrowseButton;
    QFrame* playbackLimitFrame;
    QLabel* playbackLimitIcon;
    QLabel* playbackLimitLabel;
    QCheckBox* playbackLimitCheck;
    QComboBox* playbackLimitList;
    QFrame* timeformatFrame;
    QLabel* timeformatIcon;
    QLabel* timeformatLabel;
    QComboBox* timeformatCombo;
    QFrame* alarmTimeoutFrame;
    QLabel* alarmTimeoutIcon;
    QLabel* alarmTimeoutLabel;
    QSpinBox* alarmTimeoutSpin;
    QLabel* alarmTimeoutLabelSeconds;
    QFrame* alarmChannelsFrame;
    // The same spelling is the widget's object name in setupUi, so a rename must cover both and
    // any style rule that selects on it.
    QLabel* alarmChanelsIcon;
    QLabel* alarmChannelsLabel;
    QSpinBox* alarmChannelsSpin;
    QFrame* buttonFrame;
    QPushButton* applyButton;
    QPushButton* saveButton;
    QPushButton* cancelButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

}  // namespace Ui

namespace {

// Keys under which the settings are both read from the session and saved through the controller.
// Changing one leaves values already stored under the old key unread.
const QString kLanguage = QStringLiteral("cs_language");
const QString kSnapshotPath = QStringLiteral("cs_snapshot_path");
const QString kExportPath = QStringLiteral("cs_export_path");
const QString kPlaybackLimit = QStringLiteral("cs_playback_limit");
const QString kAlarmTimeout = QStringLiteral("cs_alarm_timeout");
const QString kAlarmChannels = QStringLiteral("cs_alarm_max_channels");
const QString kDateFormat = QStringLiteral("cs_dateformat");
// The stored date formats: Qt's numbers of the system's short and long formats.
const int kShortDate = 4;
const int kLongDate = 5;

// Holds the one chooser shared by all instances of the dialog. It starts empty, and browsePath
// then falls back to Qt's own directory dialog.
ClientSetupDialog::DirectoryChooser& directoryChooser()
{
    static ClientSetupDialog::DirectoryChooser chooser;
    return chooser;
}

// A null styleClass leaves the "class" property unset, so style rules that select on a class do
// not match the label.
QLabel* namedLabel(QWidget* parent, const char* name, const char* styleClass)
{
    QLabel* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    if (styleClass) {
        label->setProperty("class", QString::fromLatin1(styleClass));
    }
    return label;
}

// Constructing the layout with a parent installs it on that widget. Callers may therefore drop the
// result, and addWithSpacer can fetch the layout again through the frame.
QHBoxLayout* row(QWidget* parent, int spacing, int margin)
{
    QHBoxLayout* layout = new QHBoxLayout(parent);
    setMargins(layout, spacing, margin);
    return layout;
}

QSpacerItem* hSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// One setting's row: a left frame with icon and label, a middle and a right frame, and
// an expanding spacer at the end.
struct SettingRow {
    QFrame* frame;
    QLabel* icon;
    QLabel* label;
    QFrame* middle;
    QFrame* right;
};

// Builds the parts common to the setting rows and appends the row to the column. The middle and
// right frames get an empty layout that the caller fills. An unused middle frame is still added,
// because adaptToScale gives it a fixed width and so keeps the right-hand controls of all such
// rows aligned.
SettingRow settingRow(QFrame* work, QVBoxLayout* column, const char* frameName, const char* leftName,
                      const char* iconName, const char* labelName, const char* middleName, const char* rightName)
{
    SettingRow r;
    r.frame = styledFrame(work, frameName, "");
    QHBoxLayout* layout = row(r.frame, 3, 3);
    QFrame* left = styledFrame(r.frame, leftName, "LeftControlFrame");
    QHBoxLayout* leftLayout = row(left, 0, 0);
    r.icon = namedLabel(left, iconName, "Icon");
    r.label = namedLabel(left, labelName, "Text");
    leftLayout->addWidget(r.icon);
    leftLayout->addWidget(r.label);
    r.middle = styledFrame(r.frame, middleName, "MiddleControlFrame");
    row(r.middle, 0, 0);
    r.right = styledFrame(r.frame, rightName, "RightControlFrame");
    row(r.right, 0, 0);
    layout->addWidget(left);
    layout->addWidget(r.middle);
    layout->addWidget(r.right);
    layout->addItem(hSpacer());
    column->addWidget(r.frame);
    return r;
}

// T needs a constructor that takes just the parent. The parent owns the widget, but the caller
// still has to put it into a layout.
template <typename T>
T* named(QWidget* parent, const char* name)
{
    T* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A control of a right frame, followed by a spacer inside its frame.
void addWithSpacer(QFrame* frame, QWidget* control)
{
    // The cast is unchecked: the frame must already have a box layout, as row() installs. Whatever
    // is added to the frame after this call lands behind the spacer, so the control passed here
    // should be the last one.
    QBoxLayout* layout = static_cast<QBoxLayout*>(frame->layout());
    layout->addWidget(control);
    layout->addItem(hSpacer());
}

// A folder setting's controls: the path's edit in the row's middle frame, its
// browse button in the right one.
std::pair<QLineEdit*, QPushButton*> folderControls(const SettingRow& r, const char* editName,
                                                   const char* buttonName)
{
    QLineEdit* edit = named<QLineEdit>(r.middle, editName);
    edit->setProperty("class", QString());
    r.middle->layout()->addWidget(edit);
    QPushButton* browse = classButton(r.right, buttonName, "DialogButton");
    addWithSpacer(r.right, browse);
    return {edit, browse};
}

}  // namespace

// Creates the widget tree from top to bottom: title bar, work frame with one row per setting,
// button bar. The class names given to the frames matter beyond styling, since adaptToScale picks
// the frames to resize by them. The texts come last, when the widgets they are set on exist.
void Ui::ClientSetupDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("ClientSetupDialog"));
    dialog->resize(677, 450);
    dialog->setProperty("class", QStringLiteral("StandardDialog"));
    QVBoxLayout* column = new QVBoxLayout(dialog);
    setMargins(column, 0, 0);

    const UserDialogForms::IconTitleBar title = UserDialogForms::iconTitleBar(dialog, 6, true);
    titleFrame = title.frame;
    titleIcon = title.icon;
    titleLabel = title.label;
    closeButton = title.closeButton;
    titleFrame->setMinimumSize(0, 35);
    titleFrame->setMaximumSize(16777215, 30);
    titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    versionLabel = namedLabel(titleFrame, "versionLabel", "Text");
    // Between the second spacer and the close button's column.
    QBoxLayout* titleRow = static_cast<QBoxLayout*>(titleFrame->layout());
    titleRow->insertWidget(titleRow->count() - 1, versionLabel);
    column->addWidget(titleFrame);

    workFrame = styledFrame(dialog, "workFrame", "WorkFrame");
    workFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    QVBoxLayout* work = new QVBoxLayout(workFrame);
    work->setContentsMargins(3, 3, 3, 3);

    SettingRow lang = settingRow(workFrame, work, "langFrame", "langLeftFrame", "languageIcon", "languageLabel",
                                 "langMiddleFrame", "langRightFrame");
    langFrame = lang.frame;
    languageIcon = lang.icon;
    languageLabel = lang.label;
    languageCombo = named<QComboBox>(lang.right, "languageCombo");
    // Its entries are filled anew in each language: a longer name must widen it.
    languageCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    addWithSpacer(lang.right, languageCombo);

    SettingRow snapshot = settingRow(workFrame, work, "snapshotFrame", "snapshotLeftFrame", "snapshotIcon",
                                     "snapshotLabel", "snapshotMiddleFrame", "snapshotRightFrame");
    snapshotFrame = snapshot.frame;
    snapshotIcon = snapshot.icon;
    snapshotLabel = snapshot.label;
    std::tie(snapshotPathEdit, snapshotBrowseButton) =
        folderControls(snapshot, "snapshotPathEdit", "snapshotBrowseButton");

    SettingRow exportPath = settingRow(workFrame, work, "exportPathFrame", "exportLeftFrame", "exportPathIcon",
                                       "exportPathLabel", "exportMiddleFrame", "exportRightFrame");
    exportPathFrame = exportPath.frame;
    exportPathIcon = exportPath.icon;
    exportPathLabel = exportPath.label;
    std::tie(exportPathEdit, exportBrowseButton) = folderControls(exportPath, "exportPathEdit", "exportBrowseButton");

    SettingRow limit = settingRow(workFrame, work, "playbackLimitFrame", "playbaclLimitLeftFrame", "playbackLimitIcon",
                                  "playbackLimitLabel", "playbackLimitMiddleFrame", "playbackLimitRightFrame");
    playbackLimitFrame = limit.frame;
    playbackLimitIcon = limit.icon;
    playbackLimitLabel = limit.label;
    playbackLimitCheck = named<QCheckBox>(limit.middle, "playbackLimitCheck");
    addWithSpacer(limit.middle, playbackLimitCheck);
    playbackLimitList = named<QComboBox>(limit.right, "playbackLimitList");
    addWithSpacer(limit.right, playbackLimitList);

    timeformatFrame = styledFrame(workFrame, "timeformatFrame", "");
    QHBoxLayout* timeformat = row(timeformatFrame, 0, 0);
    QFrame* timeformatTitle = styledFrame(timeformatFrame, "timeformatTitleFrame", "");
    QHBoxLayout* timeformatTitleRow = row(timeformatTitle, 2, 2);
    timeformatIcon = namedLabel(timeformatTitle, "timeformatIcon", "Icon");
    timeformatLabel = namedLabel(timeformatTitle, "timeformatLabel", "Text");
    timeformatTitleRow->addWidget(timeformatIcon);
    timeformatTitleRow->addWidget(timeformatLabel);
    QFrame* timeformatControl = styledFrame(timeformatFrame, "timeformatControlFrame", "");
    row(timeformatControl, 4, 2);
    timeformatCombo = named<QComboBox>(timeformatControl, "timeformatCombo");
    addWithSpacer(timeformatControl, timeformatCombo);
    timeformat->addWidget(timeformatTitle);
    timeformat->addWidget(timeformatControl);
    work->addWidget(timeformatFrame);

    SettingRow timeout = settingRow(workFrame, work, "alarmTimeoutFrame", "alarmTimeoutLeftFrame", "alarmTimeoutIcon",
                                    "alarmTimeoutLabel", "alarmTimeoutMiddleFrame", "alarmTimeoutRightFrame");
    alarmTimeoutFrame = timeout.frame;
    alarmTimeoutIcon = timeout.icon;
    alarmTimeoutLabel = timeout.label;
    // This right frame holds two widgets, the spin box and its unit, so it needs a gap that the
    // single-control rows do without. The spin box is added without a spacer to keep the unit next
    // to it.
    timeout.right->layout()->setSpacing(3);
    alarmTimeoutSpin = named<QSpinBox>(timeout.right, "alarmTimeoutSpin");
    timeout.right->layout()->addWidget(alarmTimeoutSpin);
    alarmTimeoutLabelSeconds = namedLabel(timeout.right, "alarmTimeoutLabelSeconds", "Text");
    addWithSpacer(timeout.right, alarmTimeoutLabelSeconds);

    SettingRow channels = settingRow(workFrame, work, "alarmChannelsFrame", "alarmChannelsLeftFrame",
                                     "alarmChanelsIcon", "alarmChannelsLabel", "alarmChannelsMiddleFrame",
                                     "alarmChannelsRightFrame");
    alarmChannelsFrame = channels.frame;
    alarmChanelsIcon = channels.icon;
    alarmChannelsLabel = channels.label;
    alarmChannelsSpin = named<QSpinBox>(channels.right, "alarmChannelsSpin");
    // A provisional range: initWidgets narrows it to 4 to 36 before the dialog is used.
    alarmChannelsSpin->setRange(0, 99);
    addWithSpacer(channels.right, alarmChannelsSpin);
    work->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    column->addWidget(workFrame);

    buttonFrame = styledFrame(dialog, "buttonFrame", "ButtonFrame");
    QHBoxLayout* buttons = new QHBoxLayout(buttonFrame);
    buttons->setSpacing(0);
    buttons->addItem(hSpacer());
    applyButton = classButton(buttonFrame, "applyButton", "DialogButton");
    saveButton = classButton(buttonFrame, "saveButton", "DialogButton");
    cancelButton = classButton(buttonFrame, "cancelButton", "DialogButton");
    buttons->addWidget(applyButton);
    buttons->addWidget(saveButton);
    buttons->addWidget(cancelButton);
    buttons->addItem(hSpacer());
    column->addWidget(buttonFrame);

    retranslateUi(dialog);
}

// Sets the texts and refills the language and limit lists, which loses their selection: after
// clear() the first entry added becomes current. On a language change the caller must therefore
// block the editors' signals and load the stored values again afterwards. The time format list is
// not filled here; initWidgets adds its entries and changeEvent renames them in place.
void Ui::ClientSetupDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(tr("Dialog"));
    titleLabel->setText(tr("Client Setup"));
    // Only a placeholder. setVersionText replaces it and so has to run after each call of this
    // method.
    versionLabel->setText(tr("Version: 1.0.0.0"));
    versionLabel->setProperty("class", tr("Text"));
    closeButton->setText(QString());
    languageIcon->setText(QString());
    languageLabel->setText(tr("Language:"));
    languageCombo->clear();
    // The setting stores the position in this list, for example 2 for Russian. Inserting or
    // reordering entries changes the meaning of values already stored; a new language belongs at
    // the end.
    languageCombo->addItems(QStringList{tr("English"), tr("Deutsch"), tr("Russian"), tr("Ukrainian")});
    snapshotLabel->setText(tr("Snapshots path:"));
    snapshotBrowseButton->setText(tr("Browse..."));
    exportPathLabel->setText(tr("Export path:"));
    exportBrowseButton->setText(tr("Browse..."));
    playbackLimitLabel->setText(tr("Playback Limit:"));
    playbackLimitCheck->setText(QString());
    playbackLimitList->clear();
    // These texts are data as well as labels: writeSettings stores the chosen text and
    // setPlaybackLimit looks it up by the number's digits. A translation has to keep them as plain
    // digits.
    playbackLimitList->addItems(QStringList{tr("4"), tr("9"), tr("16")});
    timeformatLabel->setText(tr("Time format:"));
    alarmTimeoutLabel->setText(tr("Alarm tab timeout: "));
    alarmTimeoutLabelSeconds->setText(tr(" seconds"));
    alarmChannelsLabel->setText(tr("Alarm tab maximum channels: "));
    applyButton->setText(tr("Apply"));
    saveButton->setText(tr("Save"));
    cancelButton->setText(tr("Cancel"));
}

// The controller is held weakly, so the dialog does not keep it alive, and each use has to lock it
// and cope with its absence. Without a controller or session the defaults from initWidgets stay on
// show.
ClientSetupDialog::ClientSetupDialog(QWidget* parent, boost::weak_ptr<UiController> controller)
    : BaseDialog(parent, true, Qt::FramelessWindowHint)
    , ui(new Ui::ClientSetupDialog)
    , m_controller(controller)
    , m_changed(false)
    , m_saving(false)
{
    // Before the form, as the other dialogs of this folder: under the main window's
    // sheet, widgets built first keep the look they were first given.
    loadStyleSheet(skinPath + QStringLiteral("/styles/clientsetup.css"));
    ui->setupUi(this);
    // Defaults are set before the signals are connected; the other way round, filling the lists
    // and spin boxes would count as edits and enable Apply. The sizes are stored before the dialog
    // is first shown, since adaptToScale then fixes the heights they are read from.
    initWidgets();
    connectSignals();
    storeBaseSizes();
    if (const boost::shared_ptr<UiController> c = m_controller.lock()) {
        updateForUserSession(c->userSession().get());
    }
}

ClientSetupDialog::~ClientSetupDialog()
{
    // Frees only the struct of pointers. The widgets are children of the dialog and go with it.
    delete ui;
}

void ClientSetupDialog::setDirectoryChooser(DirectoryChooser chooser)
{
    // Applies to every instance, existing or later, until it is set again. An empty chooser
    // restores Qt's own dialog.
    directoryChooser() = std::move(chooser);
}

QString ClientSetupDialog::buildVersion()
{
    // QStringLiteral builds the string at compile time, so the macro has to expand to a string
    // literal.
    return QStringLiteral(QUOREL_CLIENT_VERSION4);
}

void ClientSetupDialog::setVersionText()
{
    ui->versionLabel->setText(tr("Version: ") + buildVersion());
}

// Puts the form into its starting state. The path edits are disabled so that a path can only come
// from the session or a browse button. With the save and cancel buttons hidden, Apply writes the
// settings and the title bar's close button leaves the dialog.
void ClientSetupDialog::initWidgets()
{
    ui->applyButton->setEnabled(false);
    ui->snapshotPathEdit->setEnabled(false);
    ui->exportPathEdit->setEnabled(false);
    ui->timeformatCombo->addItem(tr("Short system time"));
    ui->timeformatCombo->addItem(tr("Long system time"));
    setVersionText();
    ui->alarmChannelsSpin->setRange(4, 36);
    ui->alarmChannelsSpin->setValue(16);
    ui->alarmTimeoutSpin->setRange(10, 120);
    ui->alarmTimeoutSpin->setValue(15);
    ui->playbackLimitList->hide();
    ui->timeformatFrame->hide();
    ui->saveButton->hide();
    ui->cancelButton->hide();
}

// The editors' change signals all lead to setChanged, which ignores their arguments. The path
// edits are not connected, because browsePath records their changes itself. The limit's check box
// has two receivers: one marks the edit, the other shows or hides the list.
void ClientSetupDialog::connectSignals()
{
    connect(ui->applyButton, &QPushButton::clicked, this, &ClientSetupDialog::apply);
    connect(ui->saveButton, &QPushButton::clicked, this, &ClientSetupDialog::save);
    connect(ui->cancelButton, &QPushButton::clicked, this, &ClientSetupDialog::cancel);
    connect(ui->closeButton, &QPushButton::clicked, this, &ClientSetupDialog::cancel);
    connect(ui->snapshotBrowseButton, &QPushButton::clicked, this, &ClientSetupDialog::browseSnapshotPath);
    connect(ui->exportBrowseButton, &QPushButton::clicked, this, &ClientSetupDialog::browseExportPath);
    connect(ui->languageCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ClientSetupDialog::setChanged);
    connect(ui->timeformatCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ClientSetupDialog::setChanged);
    connect(ui->playbackLimitCheck, &QCheckBox::toggled, this, &ClientSetupDialog::setChanged);
    connect(ui->playbackLimitCheck, &QCheckBox::toggled, this, &ClientSetupDialog::showPlaybackLimitList);
    connect(ui->alarmChannelsSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, &ClientSetupDialog::setChanged);
    connect(ui->alarmTimeoutSpin, QOverload<int>::of(&QSpinBox::valueChanged), this, &ClientSetupDialog::setChanged);
    connect(ui->playbackLimitList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ClientSetupDialog::setChanged);
}

// adaptToScale multiplies these unscaled sizes on each show. Taking them from the current widgets
// instead would make the scale add up from one show to the next.
void ClientSetupDialog::storeBaseSizes()
{
    m_baseSize = QSize(700, 450);
    // No layout pass has run yet: the fresh frames' own heights.
    // The form's minimum of 35 keeps a fresh frame at 35; its maximum of 30 is the
    // height meant.
    m_titleHeight = std::min(ui->titleFrame->height(), ui->titleFrame->maximumHeight());
    // Looked up by the object name given in setupUi, and the result is used unchecked, so the two
    // names must stay equal. This one height serves all rows.
    m_rowHeight = ui->langFrame->findChild<QFrame*>(QStringLiteral("langLeftFrame"))->height();
    m_buttonFrameHeight = ui->buttonFrame->height();
}

// Loads the stored settings into the editors and replaces whatever they show, unsaved edits
// included. It touches neither the Apply button nor m_changed.
void ClientSetupDialog::updateForUserSession(UserSession* session)
{
    // While writeSettings runs, a refresh would overwrite editors whose values have not been
    // stored yet.
    if (m_saving || !session) {
        return;
    }
    blockEditorSignals(true);
    const int dateFormat = session->setting(kDateFormat).toInt();
    QString snapshotPath = session->setting(kSnapshotPath).toString();
    QString exportPath = session->setting(kExportPath).toString();
    const int playbackLimit = session->setting(kPlaybackLimit).toInt();
    const int alarmTimeout = session->setting(kAlarmTimeout).toInt();
    const int alarmChannels = session->setting(kAlarmChannels).toInt();
    snapshotPath.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    exportPath.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    doSetLanguage(*session);
    // Only the stored number 5 selects the long format; any other value, also an unset one, shows
    // the short format.
    ui->timeformatCombo->setCurrentIndex(dateFormat == kLongDate ? 1 : 0);
    ui->snapshotPathEdit->setText(snapshotPath);
    ui->exportPathEdit->setText(exportPath);
    setPlaybackLimit(playbackLimit);
    // QSpinBox clamps to its range. A setting that was never stored reads as 0 and appears as 4
    // channels, and the timeout below as 10 seconds.
    ui->alarmChannelsSpin->setValue(alarmChannels);
    ui->alarmTimeoutSpin->setValue(alarmTimeout);
    blockEditorSignals(false);
}

// Relies on the list being filled, as the valid range is its entry count. With four entries, 0 to
// 3 are accepted, while -1 or 4 is logged and falls back to entry 0. An unset setting reads as 0
// and gives English without a warning.
void ClientSetupDialog::doSetLanguage(const UserSession& session)
{
    const int lang = session.setting(kLanguage).toInt();
    if (lang >= 0 && lang < ui->languageCombo->count()) {
        ui->languageCombo->setCurrentIndex(lang);
        return;
    }
    // Stored content, not a fault of this program: English rather than an ended process.
    Logger::Log(LOG_WARN, LOG_CLASS, "Stored language %d is unknown; English is shown", lang);
    ui->languageCombo->setCurrentIndex(0);
}

// Zero means no limit. The list's visibility is set here directly, because the caller has blocked
// the check box's signals and showPlaybackLimitList will not run.
void ClientSetupDialog::setPlaybackLimit(int limit)
{
    ui->playbackLimitCheck->setChecked(limit != 0);
    ui->playbackLimitList->setVisible(limit != 0);
    if (limit != 0) {
        const int index = ui->playbackLimitList->findText(QString::number(limit), Qt::MatchExactly | Qt::MatchCaseSensitive);
        // findText returns -1 for a number that is not offered, and max turns that into the first
        // entry. A stored 9 selects index 1; a stored 5 shows "4".
        ui->playbackLimitList->setCurrentIndex(std::max(index, 0));
    }
}

// blockSignals is a plain flag, not a counter: the first call with false ends the block however
// many calls with true came before. Blocked sections must therefore not be nested. A new editor
// belongs in this list, or loading the settings would count as an edit.
void ClientSetupDialog::blockEditorSignals(bool block)
{
    const QList<QWidget*> editors = {ui->timeformatCombo,    ui->languageCombo,     ui->snapshotPathEdit,
                                     ui->exportPathEdit,     ui->playbackLimitCheck, ui->playbackLimitList,
                                     ui->alarmChannelsSpin, ui->alarmTimeoutSpin};
    for (QWidget* editor : editors) {
        editor->blockSignals(block);
    }
}

// Records that something was touched, without comparing to the stored value, so setting an editor
// back to its old value leaves Apply enabled.
void ClientSetupDialog::setChanged()
{
    ui->applyButton->setEnabled(true);
    m_changed = true;
}

void ClientSetupDialog::showPlaybackLimitList(bool show)
{
    ui->playbackLimitList->setVisible(show);
}

void ClientSetupDialog::browseSnapshotPath()
{
    browsePath(ui->snapshotPathEdit);
}

void ClientSetupDialog::browseExportPath()
{
    browsePath(ui->exportPathEdit);
}

// Both folder settings end up here. A cancelled dialog returns an empty string, which is treated
// as the current path, so cancelling or choosing the same folder marks no change.
void ClientSetupDialog::browsePath(QLineEdit* edit)
{
    const QString current = edit->text();
    const QFileDialog::Options options = QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks;
    const QString caption = tr("Open Directory");
    QString chosen = directoryChooser() ? directoryChooser()(this, caption, current, options)
                                        : QFileDialog::getExistingDirectory(this, caption, current, options);
    if (chosen.isEmpty()) {
        chosen = current;
    }
    if (chosen != current) {
        edit->setText(chosen);
        ui->applyButton->setEnabled(true);
        m_changed = true;
    }
}

// Writing needs a living controller, a logged-in user and that user's client setup right. It is
// asked at each write, so a right lost while the dialog is open counts. All three failures give
// the same log message.
bool ClientSetupDialog::mayWrite() const
{
    const boost::shared_ptr<UiController> c = m_controller.lock();
    if (c && c->userSession()->isLogged() && c->userSession()->userRights().clientSetup) {
        return true;
    }
    Logger::Log(LOG_WARN, LOG_CLASS, "Writing the client settings refused: the logged-in user has no client setup right");
    return false;
}

// Stores every setting, changed or not. It does not check the user's right itself; apply does that
// first. m_saving has to be cleared again on the way out, or later session updates would be
// ignored.
bool ClientSetupDialog::writeSettings()
{
    const boost::shared_ptr<UiController> c = m_controller.lock();
    if (!c) {
        return true;
    }
    m_saving = true;
    // Read before the new value is saved, since the comparison at the end needs the old one.
    const int storedLanguage = c->userSession()->setting(kLanguage).toInt();
    const int language = ui->languageCombo->currentIndex();
    c->saveUserSetting(kLanguage, language);
    c->saveUserSetting(kSnapshotPath, ui->snapshotPathEdit->text());
    c->saveUserSetting(kExportPath, ui->exportPathEdit->text());
    // An unticked box is no limit: the hidden list's entry would turn it back on.
    c->saveUserSetting(kPlaybackLimit,
                       ui->playbackLimitCheck->isChecked() ? QVariant(ui->playbackLimitList->currentText()) : QVariant(0));
    c->saveUserSetting(kAlarmTimeout, ui->alarmTimeoutSpin->value());
    c->saveUserSetting(kAlarmChannels, ui->alarmChannelsSpin->value());
    // The time format's row is hidden but still written, which carries the loaded choice through:
    // stored 5 becomes index 1 and is saved as 5 again.
    c->saveUserSetting(kDateFormat, ui->timeformatCombo->currentIndex() == 0 ? kShortDate : kLongDate);
    // The translation is switched after all settings are stored, because the language change makes
    // changeEvent load the editors from the session again.
    if (language != storedLanguage) {
        UiController::loadTranslation(language);
    }
    m_saving = false;
    return true;
}

// Returns false when the write is refused. Apply then stays enabled and m_changed set, so the
// edits remain pending and can be tried again.
bool ClientSetupDialog::apply()
{
    if (!mayWrite()) {
        return false;
    }
    writeSettings();
    ui->applyButton->setEnabled(false);
    m_changed = false;
    return true;
}

// Closes without writing when nothing was changed. A refused write keeps the dialog open with the
// edits in it.
void ClientSetupDialog::save()
{
    if (m_changed && !apply()) {
        return;
    }
    accept();
}

// Nothing has to be undone here, since edits reach the settings only through apply.
void ClientSetupDialog::cancel()
{
    reject();
}

void ClientSetupDialog::changeEvent(QEvent* event)
{
    BaseDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // Refilling the lists passes through other entries, which is no edit.
        blockEditorSignals(true);
        ui->retranslateUi(this);
        ui->timeformatCombo->setItemText(0, tr("Short system time"));
        ui->timeformatCombo->setItemText(1, tr("Long system time"));
        // The block must end before updateForUserSession, which sets and releases its own. That
        // call then brings back the selections lost in retranslateUi.
        blockEditorSignals(false);
        fitLanguageList();
        setVersionText();
        if (const boost::shared_ptr<UiController> c = m_controller.lock()) {
            updateForUserSession(c->userSession().get());
        }
    }
}

void ClientSetupDialog::showEvent(QShowEvent* event)
{
    BaseDialog::showEvent(event);
    // Scaling comes first because it applies the style sheet again, and that would reset the
    // minimum width fitLanguageList sets.
    adaptToScale();
    fitLanguageList();
}

void ClientSetupDialog::fitLanguageList()
{
    // The sheet's minimum lets the spacer beside the list squeeze it below its entries'
    // width; each polish sets that minimum again.
    ui->languageCombo->setMinimumWidth(ui->languageCombo->sizeHint().width());
}

// Derives three factors from the screen scale, none below 1: e for the title bar, button bar and
// dialog width, f for the setting rows, g for the dialog height. At scale 2.5 they are 2, about
// 1.67 and 1. The larger variants of icons and controls start at scale 2.25, independent of these
// factors.
void ClientSetupDialog::adaptToScale()
{
    const double s = MainWindow::scaleFactor();
    const double e = std::max(s / 1.25, 1.0);
    const double f = std::max(s / 1.5, 1.0);
    const double g = std::max(s / 2.5, 1.0);
    const bool large = s >= 2.25;
    ui->closeButton->setProperty("class", large ? QStringLiteral("CloseButton2x") : QStringLiteral("CloseButton"));
    for (QLabel* icon : {ui->titleIcon, ui->exportPathIcon, ui->languageIcon, ui->playbackLimitIcon, ui->snapshotIcon,
                         ui->timeformatIcon, ui->alarmChanelsIcon, ui->alarmTimeoutIcon}) {
        icon->setProperty("class", large ? QStringLiteral("Icon2x") : QStringLiteral("Icon"));
    }
    ui->playbackLimitCheck->setProperty("class", large ? QStringLiteral("CheckBox2x") : QString());
    ui->playbackLimitList->setProperty("class", large ? QStringLiteral("ComboBox2x") : QString());
    ui->languageCombo->setProperty("class", large ? QStringLiteral("ComboBox2x") : QString());
    // Qt does not evaluate property selectors again when a property changes. Setting the same
    // sheet once more makes the new class names take effect.
    setStyleSheet(styleSheet());

    ui->titleFrame->setFixedHeight(int(m_titleHeight * e));
    ui->buttonFrame->setFixedHeight(int(2 * m_buttonFrameHeight * e));
    const int rowHeight = int(m_rowHeight * f);
    // At f = 1 the widths are 259 for the left and middle frames and 127 for the right one,
    // together 645 of the dialog's 700.
    const QSize wide(int(m_baseSize.width() / 2.7 * f), rowHeight);
    const QSize narrow(int(m_baseSize.width() / 5.5 * f), rowHeight);
    // QLabel derives from QFrame, so labels are in this list too; the class test passes them by,
    // together with the title and button frames.
    for (QFrame* frame : findChildren<QFrame*>()) {
        const QString styleClass = frame->property("class").toString();
        if (styleClass == QLatin1String("LeftControlFrame") || styleClass == QLatin1String("MiddleControlFrame")) {
            frame->setFixedSize(wide);
        } else if (styleClass == QLatin1String("RightControlFrame")) {
            frame->setFixedSize(narrow);
        }
    }
    // At scale 2.5 this gives 1400 by 450. The height starts growing only above that scale, while
    // the width grows from 1.25 on.
    setFixedSize(int(m_baseSize.width() * e), int(m_baseSize.height() * g));
}
