/*
 * Builds the panel's groups of controls and ties them to the user's stored view settings. On a
 * session update the rights decide which groups show and how tall the panel is, then the stored
 * values are loaded into the controls. In the other direction a control's signal reaches its save
 * slot, which goes through saveSetting to the rights check and on to the controller. Loading runs
 * with the controls' signals blocked, because a check box reports a change made by code just like
 * a click and would write the value straight back. The height computed from the rights is kept and
 * applied again on show and resize.
 */
#include "VideoViewPanel.h"

#include "Logging.h"
#include "ShellForms.h"
#include "SkinPaths.h"
#include "UiController.h"
#include "UserSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QMouseEvent>
#include <QSignalBlocker>

using namespace ShellForms;

namespace Ui {

// The panel's widgets by their object names (the style sheets select on them).
class VideoViewPanel
{
    // The texts belong to the dialog's own context, as a designer form's would.
    Q_DECLARE_TR_FUNCTIONS(VideoViewPanel)

public:
    // The pointers hold nothing usable until setupUi has run. The widgets belong to the panel
    // through Qt's parent chain, so this class never deletes them.
    QVBoxLayout* verticalLayout_2;
    QFrame* viewSettingsFrame;
    QLabel* viewSettingsIcon;
    QLabel* viewSettingsLabel;
    QCheckBox* showCameraCheck;
    QCheckBox* showTimestampCheck;
    QCheckBox* showServerCheck;
    QCheckBox* aspectRatioCheck;
    QCheckBox* showStatusCheck;
    QCheckBox* enableStatsCheck;
    QFrame* windowLockModeFrame;
    QLabel* viewModeIcon;
    QLabel* viewModeLabel;
    QComboBox* windowLockModeCombo;
    QFrame* multiMonitorFrame;
    QLabel* multiMonitorIcon;
    QLabel* multiMonitorLabel;
    QPushButton* monitorAddButton;
    QPushButton* monitorIndButton;
    QFrame* streamingModeFrame;
    QLabel* networkModeIcon;
    QLabel* netwokModeLabel;
    QComboBox* streamingModeCombo;
    QFrame* guiSettingsFrame;
    QLabel* guiSettingsIcon;
    QLabel* guiSettingsLabel;
    QCheckBox* showAddTabCheck;
    QCheckBox* showPtzCheck;

    void setupUi(QFrame* panel);
    void retranslateUi(QFrame* panel);
};

}  // namespace Ui

namespace {

// The vertical layout installed here is what groupHeader and comboRow later fetch with layout(),
// so a group has to come from this function before they can fill it. The fixed vertical policy
// keeps the group at its hinted height and leaves spare room to the spacers between groups.
QFrame* groupFrame(QWidget* parent, const char* name)
{
    QFrame* frame = styledFrame(parent, name, nullptr, QFrame::Raised);
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QVBoxLayout* column = new QVBoxLayout(frame);
    column->setSpacing(0);
    return frame;
}

// The group's header: icon and title; the "Multi monitor" one keeps a left margin of 3.
void groupHeader(QFrame* group, const char* headerName, const char* iconName, const char* labelName, QLabel** icon,
                 QLabel** label, bool leftMargin)
{
    QFrame* header = styledFrame(group, headerName, "MenuGroup", QFrame::Raised);
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QHBoxLayout* row = new QHBoxLayout(header);
    // With the left margin, the spacing is 0 and the margin 3; without it, the spacing is 3 and
    // the margin 0.
    row->setSpacing(leftMargin ? 0 : 3);
    row->setContentsMargins(leftMargin ? 3 : 0, 0, 0, 0);
    *icon = new QLabel(header);
    (*icon)->setObjectName(QLatin1String(iconName));
    (*icon)->setProperty("class", QStringLiteral("Icon"));
    *label = new QLabel(header);
    (*label)->setObjectName(QLatin1String(labelName));
    (*label)->setProperty("class", QStringLiteral("Title"));
    (*label)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(*icon);
    row->addWidget(*label);
    // Appends to the group's column, so the header must be added before the controls to stand
    // above them.
    group->layout()->addWidget(header);
}

// Creates a widget of any type whose constructor takes just a parent; that parent then owns it.
template <typename T>
T* named(QWidget* parent, const char* name)
{
    T* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Returns the row only so that the caller can give it an object name; the group's layout already
// owns it.
QHBoxLayout* comboRow(QFrame* group, QComboBox* combo)
{
    QHBoxLayout* row = new QHBoxLayout();
    row->setContentsMargins(5, 5, 5, 5);
    row->addWidget(combo);
    // addLayout belongs to QBoxLayout, not QLayout. The cast holds because groupFrame installs a
    // QVBoxLayout, and it is unchecked, so another kind of layout there would break it.
    static_cast<QBoxLayout*>(group->layout())->addLayout(row);
    return row;
}

// The height is only the preferred one: the expanding policy lets the gap take up spare room in
// the column, which owns the spacer.
void addSpacer(QVBoxLayout* column, int width, int height)
{
    column->addItem(new QSpacerItem(width, height, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

}  // namespace

void Ui::VideoViewPanel::setupUi(QFrame* panel)
{
    // A name given before this call is kept.
    if (panel->objectName().isEmpty()) {
        panel->setObjectName(QStringLiteral("VideoViewPanel"));
    }
    // Only a starting size: updateHeight later fixes the height from the groups the user may see.
    panel->resize(294, 325);
    // As wide whichever groups a user's rights show: the menu around it keeps one width.
    panel->setMinimumWidth(294);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    verticalLayout_2 = new QVBoxLayout(panel);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    setMargins(verticalLayout_2, 0, 0);

    viewSettingsFrame = groupFrame(panel, "viewSettingsFrame");
    groupHeader(viewSettingsFrame, "viewSettingsHeader", "viewSettingsIcon", "viewSettingsLabel", &viewSettingsIcon,
                &viewSettingsLabel, false);
    QFormLayout* form = new QFormLayout();
    form->setObjectName(QStringLiteral("formLayout"));
    // Lets the right-hand check boxes take the remaining width of their row.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setHorizontalSpacing(18);
    form->setVerticalSpacing(5);
    form->setContentsMargins(5, 5, 5, 5);
    showCameraCheck = named<QCheckBox>(viewSettingsFrame, "showCameraCheck");
    showTimestampCheck = named<QCheckBox>(viewSettingsFrame, "showTimestampCheck");
    showServerCheck = named<QCheckBox>(viewSettingsFrame, "showServerCheck");
    aspectRatioCheck = named<QCheckBox>(viewSettingsFrame, "aspectRatioCheck");
    showStatusCheck = named<QCheckBox>(viewSettingsFrame, "showStatusCheck");
    enableStatsCheck = named<QCheckBox>(viewSettingsFrame, "enableStatsCheck");
    // The user cannot toggle it, but setChecked from loadSettings still works on a disabled box.
    enableStatsCheck->setEnabled(false);
    // Check boxes stand in both the label and the field place of a form row, which gives two
    // aligned columns: camera name beside date and time in the first row, and so on.
    form->addRow(showCameraCheck, showTimestampCheck);
    form->addRow(showServerCheck, aspectRatioCheck);
    form->addRow(showStatusCheck, enableStatsCheck);
    static_cast<QBoxLayout*>(viewSettingsFrame->layout())->addLayout(form);
    verticalLayout_2->addWidget(viewSettingsFrame);
    addSpacer(verticalLayout_2, 20, 10);

    windowLockModeFrame = groupFrame(panel, "windowLockModeFrame");
    groupHeader(windowLockModeFrame, "viewModeHeader", "viewModeIcon", "viewModeLabel", &viewModeIcon, &viewModeLabel,
                false);
    windowLockModeCombo = named<QComboBox>(windowLockModeFrame, "windowLockModeCombo");
    comboRow(windowLockModeFrame, windowLockModeCombo)->setObjectName(QStringLiteral("horizontalLayout"));
    verticalLayout_2->addWidget(windowLockModeFrame);
    addSpacer(verticalLayout_2, 20, 40);

    multiMonitorFrame = groupFrame(panel, "multiMonitorFrame");
    groupHeader(multiMonitorFrame, "multiMonitorHeader", "multiMonitorIcon", "multiMonitorLabel", &multiMonitorIcon,
                &multiMonitorLabel, true);
    QFrame* controls = named<QFrame>(multiMonitorFrame, "multiMonitorControlFrame");
    controls->setFrameShape(QFrame::NoFrame);
    controls->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QVBoxLayout* buttons = new QVBoxLayout(controls);
    buttons->setObjectName(QStringLiteral("verticalLayout_6"));
    buttons->setContentsMargins(5, 5, 5, 5);
    monitorAddButton = classButton(controls, "monitorAddButton", "DialogButton");
    monitorIndButton = classButton(controls, "monitorIndButton", "DialogButton");
    buttons->addWidget(monitorAddButton);
    buttons->addWidget(monitorIndButton);
    multiMonitorFrame->layout()->addWidget(controls);
    verticalLayout_2->addWidget(multiMonitorFrame);
    addSpacer(verticalLayout_2, 20, 40);

    streamingModeFrame = groupFrame(panel, "streamingModeFrame");
    // The header's name carries a suffix because the window lock group already uses
    // viewModeHeader.
    groupHeader(streamingModeFrame, "viewModeHeader_2", "networkModeIcon", "netwokModeLabel", &networkModeIcon,
                &netwokModeLabel, false);
    streamingModeCombo = named<QComboBox>(streamingModeFrame, "streamingModeCombo");
    comboRow(streamingModeFrame, streamingModeCombo)->setObjectName(QStringLiteral("horizontalLayout_4"));
    verticalLayout_2->addWidget(streamingModeFrame);
    addSpacer(verticalLayout_2, 13, 0);

    guiSettingsFrame = groupFrame(panel, "guiSettingsFrame");
    groupHeader(guiSettingsFrame, "guiSettingsHeader", "guiSettingsIcon", "guiSettingsLabel", &guiSettingsIcon,
                &guiSettingsLabel, false);
    QVBoxLayout* gui = new QVBoxLayout();
    gui->setObjectName(QStringLiteral("verticalLayout_8"));
    setMargins(gui, 5, 3);
    showAddTabCheck = named<QCheckBox>(guiSettingsFrame, "showAddTabCheck");
    showPtzCheck = named<QCheckBox>(guiSettingsFrame, "showPtzCheck");
    gui->addWidget(showAddTabCheck);
    gui->addWidget(showPtzCheck);
    static_cast<QBoxLayout*>(guiSettingsFrame->layout())->addLayout(gui);
    verticalLayout_2->addWidget(guiSettingsFrame);

    // Has to come last, since it writes to widgets from all the groups above.
    retranslateUi(panel);
}

// Runs at the end of setupUi and again on a language change, so it may only set texts and must not
// create widgets.
void Ui::VideoViewPanel::retranslateUi(QFrame* panel)
{
    panel->setWindowTitle(tr("Frame"));
    viewSettingsLabel->setText(tr("View settings"));
    showCameraCheck->setText(tr("Camera name"));
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
    showTimestampCheck->setText(tr("Date && Time"));
    showServerCheck->setText(tr("Server name"));
    aspectRatioCheck->setText(tr("Aspect ratio 1:1"));
    showStatusCheck->setText(tr("Camera status"));
    enableStatsCheck->setText(tr("Statistics"));
    viewModeLabel->setText(tr("Window Lock mode"));
    // Refilling writes no setting, because the panel listens to activated, which only the user's
    // choice emits. The order of the items is fixed by the code that loads and saves: index 1 has
    // to stay the locked mode.
    windowLockModeCombo->clear();
    windowLockModeCombo->addItems(QStringList{tr("Normal"), tr("Lock over all windows")});
    multiMonitorLabel->setText(tr("Multi monitor"));
    monitorAddButton->setText(tr("Additional Monitor"));
    monitorIndButton->setText(tr("Independent Monitor"));
    netwokModeLabel->setText(tr("Streaming mode"));
    streamingModeCombo->clear();
    // The index itself is what gets stored, 0 for automatic, 1 for LAN and 2 for WAN. Reordering
    // the items or inserting one would change the meaning of values already saved.
    streamingModeCombo->addItems(QStringList{tr("Auto select"), tr("Local area network (LAN)"), tr("Wide area network (WAN)")});
    guiSettingsLabel->setText(tr("GUI settings"));
    showAddTabCheck->setText(tr("Add Tab Button"));
    showPtzCheck->setText(tr("Show PTZ Panel"));
}

VideoViewPanel::VideoViewPanel(boost::shared_ptr<UiController> controller, QWidget* parent)
    : QFrame(parent)
    , m_ui(new Ui::VideoViewPanel)
    , m_controller(controller)
{
    setStyleSheet(readTextFile(skinPath + QStringLiteral("/styles/clientsetup.css")));
    m_ui->setupUi(this);
    // Until a session's rights are applied the flags have their initial value true, so these
    // groups start out shown.
    m_ui->multiMonitorFrame->setVisible(m_showMultiMonitor);
    m_ui->streamingModeFrame->setVisible(m_showStreamingMode);
    m_ui->windowLockModeFrame->setVisible(m_showWindowLock);
    m_ui->guiSettingsFrame->setVisible(m_showGuiSettings);
    // Not the operator's to switch here; it still shows what is stored.
    m_ui->enableStatsCheck->hide();

    // stateChanged also fires when code sets a box, which is why loadSettings blocks signals
    // around its calls.
    connect(m_ui->showServerCheck, &QCheckBox::stateChanged, this, &VideoViewPanel::saveShowServer);
    connect(m_ui->showCameraCheck, &QCheckBox::stateChanged, this, &VideoViewPanel::saveShowCamera);
    connect(m_ui->showTimestampCheck, &QCheckBox::stateChanged, this, &VideoViewPanel::saveShowTimestamp);
    connect(m_ui->showStatusCheck, &QCheckBox::stateChanged, this, &VideoViewPanel::saveShowStatus);
    connect(m_ui->enableStatsCheck, &QCheckBox::stateChanged, this, &VideoViewPanel::saveEnableStatistics);
    connect(m_ui->aspectRatioCheck, &QCheckBox::stateChanged, this, &VideoViewPanel::saveAspectRatio);
    // The overload without a string is chosen explicitly, as activated exists with an int and with
    // a QString argument in Qt 5.
    connect(m_ui->windowLockModeCombo, QOverload<int>::of(&QComboBox::activated), this,
            &VideoViewPanel::saveWindowLockMode);
    connect(m_ui->streamingModeCombo, QOverload<int>::of(&QComboBox::activated), this,
            &VideoViewPanel::saveStreamingMode);
    // Both buttons share one slot, which tells them apart by the sender.
    connect(m_ui->monitorAddButton, &QPushButton::clicked, this, &VideoViewPanel::addNewMonitor);
    connect(m_ui->monitorIndButton, &QPushButton::clicked, this, &VideoViewPanel::addNewMonitor);
    connect(m_ui->showAddTabCheck, &QCheckBox::stateChanged, this, &VideoViewPanel::saveShowAddTabButton);
    connect(m_ui->showPtzCheck, &QCheckBox::stateChanged, this, &VideoViewPanel::saveShowPtzPanel);

    if (m_controller) {
        // The method is virtual, but called from the constructor it runs this class's version, not
        // one from a derived class.
        updateForUserSession(m_controller->userSession().get());
    }
}

VideoViewPanel::~VideoViewPanel()
{
    // Frees only the holder of the pointers; the widgets are deleted with the panel as its
    // children.
    delete m_ui;
}

// Adds a fixed number of pixels per shown group. With the GUI setup right alone this is 100 + 65 +
// 65 + 110 = 340, with the multi monitor right alone 110, with both 450 and with neither 0. A
// group that gains or loses controls needs its number here changed too.
int VideoViewPanel::computeHeight() const
{
    return (m_showViewSettings ? 100 : 0) + (m_showWindowLock ? 65 : 0) + (m_showStreamingMode ? 65 : 0) +
           (m_showMultiMonitor ? 110 : 0) + (m_showGuiSettings ? 110 : 0);
}

// Besides fixing the height it returns it, and AppMenu sizes the submenu around the panel from
// that. The stored value is what the show and resize handlers apply again.
int VideoViewPanel::updateHeight()
{
    m_panelHeight = computeHeight();
    setFixedHeight(m_panelHeight);
    return m_panelHeight;
}

// A null session leaves rights, values and height as they were.
void VideoViewPanel::updateForUserSession(UserSession* session)
{
    if (!session) {
        return;
    }
    applyRights(session);
    loadSettings(session);
}

void VideoViewPanel::applyRights(UserSession* session)
{
    const UserRightsRecord rights = session->userRights();
    // One right governs four groups together; only the monitor buttons depend on a right of their
    // own.
    m_showViewSettings = m_showWindowLock = m_showStreamingMode = m_showGuiSettings = rights.guiSetup;
    m_showMultiMonitor = rights.multiMonitor;
    m_ui->viewSettingsFrame->setVisible(m_showViewSettings);
    m_ui->windowLockModeFrame->setVisible(m_showWindowLock);
    m_ui->streamingModeFrame->setVisible(m_showStreamingMode);
    m_ui->multiMonitorFrame->setVisible(m_showMultiMonitor);
    m_ui->guiSettingsFrame->setVisible(m_showGuiSettings);
    // Must follow the flags, as the height is computed from them and not from the widgets.
    updateHeight();
}

void VideoViewPanel::loadSettings(UserSession* session)
{
    const QMap<QString, SettingRecord> settings = session->userSettings();
    // A key the user has no record for gives the value of a default-constructed SettingRecord
    // instead of an error. The keys have to match those in the save slots letter for letter.
    const auto value = [&settings](const char* key) { return settings.value(QLatin1String(key)).value; };
    // Stays in force until the matching call at the end. An early return added in between would
    // leave the controls silent, and the user's later changes would not be saved.
    blockControlSignals(true);
    m_ui->showServerCheck->setChecked(value("vs_show_server").toBool());
    m_ui->showCameraCheck->setChecked(value("vs_show_camera").toBool());
    m_ui->showTimestampCheck->setChecked(value("vs_show_timestamp").toBool());
    m_ui->showStatusCheck->setChecked(value("vs_show_status").toBool());
    m_ui->aspectRatioCheck->setChecked(value("vs_aspect_ratio_1x1").toBool());
    m_ui->enableStatsCheck->setChecked(value("vs_enable_statistics").toBool());
    loadStreamingMode(value("vs_streaming_mode"));
    loadWindowLockMode(value("vs_enable_over_all_windows_mode"));
    m_ui->showAddTabCheck->setChecked(value("vs_show_add_tab_button").toBool());
    m_ui->showPtzCheck->setChecked(value("vs_show_ptz_panel").toBool());
    blockControlSignals(false);
}

// A value that does not convert to a number becomes 0, the automatic mode; a stored 2 selects WAN.
void VideoViewPanel::loadStreamingMode(const QVariant& value)
{
    m_ui->streamingModeCombo->setCurrentIndex(value.toInt());
}

void VideoViewPanel::loadWindowLockMode(const QVariant& value)
{
    m_ui->windowLockModeCombo->setCurrentIndex(value.toBool() ? 1 : 0);
}

// Not to be nested: passing false lifts the block whoever set it. The list holds the ten controls
// that have a save slot, and a new one must be added here, or loading the settings would write its
// value back.
void VideoViewPanel::blockControlSignals(bool block)
{
    const QList<QWidget*> controls = {m_ui->showServerCheck,    m_ui->showCameraCheck,     m_ui->showTimestampCheck,
                                      m_ui->showStatusCheck,    m_ui->aspectRatioCheck,    m_ui->enableStatsCheck,
                                      m_ui->streamingModeCombo, m_ui->windowLockModeCombo, m_ui->showAddTabCheck,
                                      m_ui->showPtzCheck};
    for (QWidget* control : controls) {
        control->blockSignals(block);
    }
}

// Lets the combo follow a mode switched elsewhere without storing anything. The blocker restores
// the previous signal state when it goes out of scope.
void VideoViewPanel::setWindowLockMode(bool locked)
{
    const QSignalBlocker blocker(m_ui->windowLockModeCombo);
    m_ui->windowLockModeCombo->setCurrentIndex(locked ? 1 : 0);
}

// Asks the session at the moment of the action and not the visibility flags, so a right withdrawn
// since the groups were last updated already counts. The text in what opens the log line for a
// refusal.
bool VideoViewPanel::hasRight(bool multiMonitor, const char* what) const
{
    // No controller or no logged-in user means refusal, so a caller that gets true may use
    // m_controller without checking it again.
    if (m_controller && m_controller->userSession()->isLogged()) {
        const UserRightsRecord rights = m_controller->userSession()->userRights();
        if (multiMonitor ? rights.multiMonitor : rights.guiSetup) {
            return true;
        }
    }
    Logger::Log(LOG_WARN, LOG_CLASS, "%s refused: the logged-in user has no %s right", what,
                multiMonitor ? "multi monitor" : "GUI setup");
    return false;
}

void VideoViewPanel::saveSetting(const QString& key, const QVariant& value)
{
    if (!hasRight(false, "Writing a view setting")) {
        return;
    }
    m_controller->saveUserSetting(key, value, -1);
}

// The check box slots store a bool: only Qt::Checked gives true, and a partly checked state would
// count as false.
void VideoViewPanel::saveShowServer(int state)
{
    saveSetting(QStringLiteral("vs_show_server"), state == Qt::Checked);
}

void VideoViewPanel::saveShowCamera(int state)
{
    saveSetting(QStringLiteral("vs_show_camera"), state == Qt::Checked);
}

void VideoViewPanel::saveShowTimestamp(int state)
{
    saveSetting(QStringLiteral("vs_show_timestamp"), state == Qt::Checked);
}

void VideoViewPanel::saveShowStatus(int state)
{
    saveSetting(QStringLiteral("vs_show_status"), state == Qt::Checked);
}

void VideoViewPanel::saveEnableStatistics(int state)
{
    saveSetting(QStringLiteral("vs_enable_statistics"), state == Qt::Checked);
}

void VideoViewPanel::saveAspectRatio(int state)
{
    saveSetting(QStringLiteral("vs_aspect_ratio_1x1"), state == Qt::Checked);
}

void VideoViewPanel::saveWindowLockMode(int val)
{
    // Turns the combo index back into the stored bool, 1 into true and 0 into false, the reverse
    // of loadWindowLockMode.
    saveSetting(QStringLiteral("vs_enable_over_all_windows_mode"), val == 1);
}

void VideoViewPanel::saveStreamingMode(int val)
{
    // Stored as the plain index, which loadStreamingMode reads back with toInt.
    saveSetting(QStringLiteral("vs_streaming_mode"), val);
}

void VideoViewPanel::saveShowAddTabButton(int state)
{
    saveSetting(QStringLiteral("vs_show_add_tab_button"), state == Qt::Checked);
}

void VideoViewPanel::saveShowPtzPanel(int state)
{
    saveSetting(QStringLiteral("vs_show_ptz_panel"), state == Qt::Checked);
}

// Only meaningful as a slot: sender() is null on a direct call, which would then ask for an
// additional monitor, not an independent one.
void VideoViewPanel::addNewMonitor()
{
    // Passing true checks the multi monitor right; the settings slots check the GUI setup right
    // instead.
    if (!hasRight(true, "A monitor window")) {
        return;
    }
    emit addNewMonitorRequested(sender() == m_ui->monitorIndButton);
}

void VideoViewPanel::mousePressEvent(QMouseEvent* event)
{
    // A press inside the panel must not reach the menu around it (which would close).
    event->accept();
}

void VideoViewPanel::resizeEvent(QResizeEvent* event)
{
    // Holds the computed height against whatever resized the panel. Setting the height it already
    // has changes nothing, so this does not go on triggering resizes.
    setFixedHeight(m_panelHeight);
    QFrame::resizeEvent(event);
}

// Reads the two combo values from the session again on each show, so they match what is stored;
// the check boxes are refreshed by updateForUserSession.
void VideoViewPanel::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    setFixedHeight(m_panelHeight);
    // Shown without a controller there is no session to read from.
    if (!m_controller) {
        return;
    }
    const QMap<QString, SettingRecord> settings = m_controller->userSession()->userSettings();
    {
        // The inner scope ends the blocking as soon as the value is set.
        const QSignalBlocker blocker(m_ui->streamingModeCombo);
        loadStreamingMode(settings.value(QStringLiteral("vs_streaming_mode")).value);
    }
    {
        const QSignalBlocker blocker(m_ui->windowLockModeCombo);
        loadWindowLockMode(settings.value(QStringLiteral("vs_enable_over_all_windows_mode")).value);
    }
}

void VideoViewPanel::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed; only the texts are set again,
    // the check boxes keep their state.
    if (event->type() == QEvent::LanguageChange) {
        m_ui->retranslateUi(this);
    }
    QFrame::changeEvent(event);
}
