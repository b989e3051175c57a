/*
 * Builds the panel in code and turns the checked mount plus a pressed mode button into a mode
 * number, looked up in kModes. Each number goes out through sendMode, which records it in m_mode
 * only when there is a tile to take it. While m_mode is still kNoMode, both setCamera and
 * showEvent apply the default. Toggling a mount only changes which mode buttons are shown and lays
 * them out again; it sends nothing to the tile. The table, the button names, the tips and
 * buttonShown all use the same button ids, so they must change together.
 */
#include "FisheyePanel.h"

#include "CameraPanel.h"
#include "Logging.h"
#include "PanelFrame.h"
#include "UiController.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// Object names of the mode buttons, by their ids.
const char* const kTurnNames[FisheyePanel::kModeButtons] = {
    "turn00Btn_eye",          "turn01Btn_vr",           "turn02Btn_cylinder",     "turn03Btn_2ptz",
    "turn04Btn_4ptz",         "turn05Btn_pano180",      "turn06Btn_pano360",      "turn07Btn_pano360_1ptz",
    "turn08Btn_pano360_3ptz", "turn09Btn_pano360_6ptz", "turn10Btn_pano360_8ptz", "turn11Btn_fisheye_3ptz",
    "turn12Btn_fisheye_8ptz", "turn13Btn_pano",         "turn14Btn_pano_3ptz",    "turn15Btn_pano_8ptz",
};

// The player's mode numbers by button and mount (Ceiling, Desktop, Wall, Tilt); -1: not offered.
const int kModes[FisheyePanel::kModeButtons][4] = {
    {0, 13, 25, 33},  {1, 14, 26, 34},  {2, 15, -1, -1},  {5, -1, -1, -1},
    {6, 18, 28, 36},  {4, 17, -1, -1},  {3, 16, -1, -1},  {7, 19, -1, -1},
    {8, 20, -1, -1},  {9, 21, -1, -1},  {10, 22, -1, -1}, {11, 23, 31, 39},
    {12, 24, 32, 40}, {-1, -1, 27, 35}, {-1, -1, 29, 37}, {-1, -1, 30, 38},
};

// The button must be checkable, since the exclusive groups and checkedMount work on its checked
// state. The parent owns it.
QPushButton* panelButton(QWidget* parent, const char* name)
{
    QPushButton* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCheckable(true);
    button->setProperty("class", QStringLiteral("PanelButton"));
    return button;
}

// The layout is made without a parent, so the caller must install it on a widget or add it to
// another layout, which then owns it.
template <typename Layout>
Layout* boxLayout(const char* name, int spacing, int margin)
{
    Layout* layout = new Layout();
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(spacing);
    layout->setContentsMargins(margin, margin, margin, margin);
    return layout;
}

}  // namespace

FisheyePanel::FisheyePanel(QWidget* parent) : QFrame(parent)
{
    // Must come first: it creates the buttons that the groups and connections below use.
    setupForm();
    m_ui.sizeFrame->hide();
    // Set before the toggled signals are connected, so no layout is rebuilt here; showEvent does
    // the first arrangement.
    m_ui.orientCeilingBtn->setChecked(true);
    m_ui.orientWallBtn->setChecked(false);
    m_ui.orientDesktopBtn->setChecked(false);
    m_ui.orientTiltBtn->setChecked(false);

    m_mountGroup = std::make_unique<QButtonGroup>();
    m_mountGroup->setExclusive(true);
    m_mountGroup->addButton(m_ui.orientCeilingBtn, MOUNT_CEILING);
    m_mountGroup->addButton(m_ui.orientDesktopBtn, MOUNT_DESKTOP);
    m_mountGroup->addButton(m_ui.orientWallBtn, MOUNT_WALL);
    m_mountGroup->addButton(m_ui.orientTiltBtn, MOUNT_TILT);
    m_modeGroup = std::make_unique<QButtonGroup>();
    m_modeGroup->setExclusive(true);
    for (int i = 0; i < kModeButtons; ++i) {
        // The id is the button's row in kModes; setFisheyeMode reads it back from the group.
        m_modeGroup->addButton(m_ui.turn[i], i);
    }

    // Changing the mount toggles two buttons, the new one and the old one, so the slot runs twice.
    // It works from the buttons' current state and not from the signal's argument.
    for (QPushButton* mount : {m_ui.orientCeilingBtn, m_ui.orientWallBtn, m_ui.orientDesktopBtn, m_ui.orientTiltBtn}) {
        connect(mount, &QPushButton::toggled, this, &FisheyePanel::updateTurnButtonsGroup);
    }
    // A mode goes out on the press, not the release.
    for (QPushButton* turn : m_ui.turn) {
        connect(turn, &QPushButton::pressed, this, &FisheyePanel::setFisheyeMode);
    }
}

// Defined here because the unique_ptr members need the complete QButtonGroup, which the header
// only declares.
FisheyePanel::~FisheyePanel() = default;

void FisheyePanel::updateForUserSession(UserSession*) {}

void FisheyePanel::setController(boost::weak_ptr<UiController> controller)
{
    // Holding the locked pointer keeps the controller alive as long as the panel has it; an
    // expired one leaves null.
    m_controller = controller.lock();
}

void FisheyePanel::setupForm()
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("FisheyePanel"));
    }
    resize(300, 342);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    QVBoxLayout* outer = boxLayout<QVBoxLayout>("verticalLayout", 0, 0);
    setLayout(outer);
    m_ui.verticalLayout = outer;

    m_ui.titleFrame = panelFrame(this, "titleFrame");
    QVBoxLayout* titleLayout = boxLayout<QVBoxLayout>("verticalLayout_2", 0, 0);
    m_ui.titleFrame->setLayout(titleLayout);
    m_ui.title = new QLabel(m_ui.titleFrame);
    m_ui.title->setObjectName(QStringLiteral("title"));
    m_ui.title->setProperty("class", QStringLiteral("TitleMain"));
    titleLayout->addWidget(m_ui.title);
    m_ui.sizeFrame = panelFrame(m_ui.titleFrame, "sizeFrame");
    QHBoxLayout* sizeLayout = boxLayout<QHBoxLayout>("horizontalLayout", 0, 0);
    m_ui.sizeFrame->setLayout(sizeLayout);
    sizeLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ui.sizeButton = new QPushButton(m_ui.sizeFrame);
    m_ui.sizeButton->setObjectName(QStringLiteral("sizeButton"));
    m_ui.sizeButton->setCheckable(true);
    sizeLayout->addWidget(m_ui.sizeButton);
    titleLayout->addWidget(m_ui.sizeFrame);
    outer->addWidget(m_ui.titleFrame);

    m_ui.controlFrame = panelFrame(this, "controlFrame");
    QHBoxLayout* controlLayout = boxLayout<QHBoxLayout>("horizontalLayout_3", 3, 0);
    // Replaces the zero margins from boxLayout with 3 pixels above and below the mount buttons.
    controlLayout->setContentsMargins(0, 3, 0, 3);
    m_ui.controlFrame->setLayout(controlLayout);
    controlLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ui.orientCeilingBtn = panelButton(m_ui.controlFrame, "orientCeilingBtn");
    m_ui.orientWallBtn = panelButton(m_ui.controlFrame, "orientWallBtn");
    m_ui.orientDesktopBtn = panelButton(m_ui.controlFrame, "orientDesktopBtn");
    m_ui.orientTiltBtn = panelButton(m_ui.controlFrame, "orientTiltBtn");
    for (QPushButton* mount : {m_ui.orientCeilingBtn, m_ui.orientWallBtn, m_ui.orientDesktopBtn, m_ui.orientTiltBtn}) {
        controlLayout->addWidget(mount);
    }
    controlLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addWidget(m_ui.controlFrame);

    m_ui.workFrame = panelFrame(this, "workFrame");
    m_ui.workFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QGridLayout* grid = boxLayout<QGridLayout>("gridLayout", 3, 3);
    m_ui.workFrame->setLayout(grid);
    // The expanding spacers in columns 0 and 5 centre the four button columns between them.
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 0);
    for (int i = 0; i < kModeButtons; ++i) {
        m_ui.turn[i] = panelButton(m_ui.workFrame, kTurnNames[i]);
        // Four buttons to a row, starting at column 1: button 6 lands in row 1, column 3. This
        // grid lasts only until arrangeTurnButtons replaces it.
        grid->addWidget(m_ui.turn[i], i / 4, 1 + i % 4);
    }
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 5);
    outer->addWidget(m_ui.workFrame);

    // Comes last because it dereferences the labels and buttons made above.
    retranslate();
}

void FisheyePanel::retranslate()
{
    setWindowTitle(tr("Frame"));
    m_ui.title->setText(tr("FISHEYE CONTROL"));
    m_ui.sizeButton->setText(QString());
    m_ui.turn[0]->setText(QString());
    m_ui.turn[0]->setProperty("class", QStringLiteral("PanelButton"));
    m_ui.orientCeilingBtn->setToolTip(tr("<html><head/><body><p>Ceiling</p></body></html>"));
    m_ui.orientWallBtn->setToolTip(tr("<html><head/><body><p>Wall</p></body></html>"));
    m_ui.orientDesktopBtn->setToolTip(tr("<html><head/><body><p>Desktop</p></body></html>"));
    m_ui.orientTiltBtn->setToolTip(tr("<html><head/><body><p>Tilt</p><p><br/></p></body></html>"));
    // Indexed by button id, in the order of kTurnNames; the first button has no tip.
    const QString tips[kModeButtons] = {
        QString(),
        tr("<html><head/><body><p>VR</p></body></html>"),
        tr("<html><head/><body><p>Cylinder</p></body></html>"),
        tr("<html><head/><body><p>2 PTZ</p></body></html>"),
        tr("<html><head/><body><p>4 PTZ</p></body></html>"),
        tr("<html><head/><body><p>Panorama 180</p></body></html>"),
        tr("<html><head/><body><p>Panorama 360</p></body></html>"),
        tr("<html><head/><body><p>Panorama 360 + 1 PTZ</p></body></html>"),
        tr("<html><head/><body><p>Panorama 360 + 3 PTZ</p></body></html>"),
        tr("<html><head/><body><p>Panorama 360 + 6 PTZ</p></body></html>"),
        tr("<html><head/><body><p>Panorama 360 + 8 PTZ</p></body></html>"),
        tr("<html><head/><body><p>Fisheye + 3 PTZ</p></body></html>"),
        tr("<html><head/><body><p>Fisheye + 8 PTZ</p></body></html>"),
        tr("<html><head/><body><p>Panorama</p></body></html>"),
        tr("<html><head/><body><p>Panorama + 3 PTZ</p></body></html>"),
        tr("<html><head/><body><p>Panorama + 8 PTZ</p></body></html>"),
    };
    for (int i = 0; i < kModeButtons; ++i) {
        m_ui.turn[i]->setToolTip(tips[i]);
    }
}

// Mounts count from 1 and table columns from 0, hence the subtraction: Wall (3) with button 13
// reads kModes[13][2], which is 27. The range check also turns away mount 0, the answer of
// checkedMount when nothing is checked.
int FisheyePanel::modeNumber(int mount, int button)
{
    if (mount < MOUNT_CEILING || mount > MOUNT_TILT || button < 0 || button >= kModeButtons) {
        return -1;
    }
    return kModes[button][mount - MOUNT_CEILING];
}

int FisheyePanel::checkedMount() const
{
    if (m_ui.orientCeilingBtn->isChecked()) {
        return MOUNT_CEILING;
    }
    if (m_ui.orientWallBtn->isChecked()) {
        return MOUNT_WALL;
    }
    if (m_ui.orientDesktopBtn->isChecked()) {
        return MOUNT_DESKTOP;
    }
    if (m_ui.orientTiltBtn->isChecked()) {
        return MOUNT_TILT;
    }
    return 0;
}

// Must agree with the -1 entries of kModes: a button is shown for a mount exactly where the table
// has a number. Ceiling shows 13 buttons, Desktop 12, Wall and Tilt 8 each.
bool FisheyePanel::buttonShown(int button, int mount) const
{
    switch (button) {
    case 0: case 1: case 4: case 11: case 12:
        return true;
    case 3:
        return mount == MOUNT_CEILING;
    case 2: case 5: case 6: case 7: case 8: case 9: case 10:
        return mount == MOUNT_CEILING || mount == MOUNT_DESKTOP;
    default:  // 13 to 15
        return mount == MOUNT_WALL || mount == MOUNT_TILT;
    }
}

void FisheyePanel::setFisheyeMode()
{
    // The button comes from sender(), because at the press it is not yet the checked one of its
    // group. A direct call has no sender and does nothing.
    QPushButton* button = qobject_cast<QPushButton*>(sender());
    if (button == nullptr) {
        return;
    }
    const int id = m_modeGroup->id(button);
    const int mount = checkedMount();
    int mode = kNoMode;
    if (mount != 0) {
        mode = modeNumber(mount, id);
        // For example, button 2 with Wall gives -1, so Wall's button 0 is used and mode 25 goes
        // out.
        if (mode < 0) {
            mode = modeNumber(mount, 0);  // a button the mount hides: its fisheye view
        }
    }
    sendMode(mode);
}

void FisheyePanel::sendMode(int mode)
{
    CameraPanel* camera = m_camera.data();
    // With no tile, or one already destroyed, m_mode stays as it was, so a default that could not
    // be sent is tried again later.
    if (camera == nullptr) {
        return;
    }
    camera->setFisheyeMode(mode);
    m_mode = mode;
}

void FisheyePanel::setCamera(CameraPanel* camera)
{
    // Stored first, since sendMode reads it. Once a mode is recorded, a newly set tile is sent
    // nothing from here.
    m_camera = camera;
    if (m_mode == kNoMode) {
        applyDefaultMode();
    }
}

void FisheyePanel::applyDefaultMode()
{
    m_ui.orientCeilingBtn->setChecked(true);
    m_ui.turn[0]->setChecked(true);
    // setChecked emits toggled but not pressed, so setFisheyeMode does not run and the mode has to
    // be sent explicitly.
    sendMode(modeNumber(MOUNT_CEILING, 0));
}

void FisheyePanel::selectMode(int mode)
{
    // Keeps out -1, which would match a table entry that is not offered, and kNoMode, which no
    // entry holds.
    if (mode < 0 || mode > 40) {
        Logger::Log(LOG_WARN, "FisheyePanel", "no fisheye mode %d; nothing selected", mode);
        return;
    }
    // In the order of the Mount values, not the order on screen, because it is indexed by mount
    // below.
    QPushButton* const mounts[] = {m_ui.orientCeilingBtn, m_ui.orientDesktopBtn, m_ui.orientWallBtn,
                                   m_ui.orientTiltBtn};
    for (int mount = MOUNT_CEILING; mount <= MOUNT_TILT; ++mount) {
        for (int button = 0; button < kModeButtons; ++button) {
            // Each number from 0 to 40 stands in the table once, so the first match is the only
            // one: 28 gives Wall and button 4.
            if (modeNumber(mount, button) == mode) {
                mounts[mount - MOUNT_CEILING]->setChecked(true);
                m_ui.turn[button]->setChecked(true);
                sendMode(mode);
                return;
            }
        }
    }
}

void FisheyePanel::updateTurnButtonsGroup()
{
    const int mount = checkedMount();
    for (int i = 0; i < kModeButtons; ++i) {
        m_ui.turn[i]->setVisible(buttonShown(i, mount));
    }
    arrangeTurnButtons();
}

void FisheyePanel::arrangeTurnButtons()
{
    // A widget takes a new layout only when it has none, so the old one must go before setLayout
    // below.
    delete m_ui.workFrame->layout();  // its buttons stay, children of the frame

    const int mount = checkedMount();
    QList<QPushButton*> kept;
    for (int i = 0; i < kModeButtons; ++i) {
        if (buttonShown(i, mount)) {
            kept.append(m_ui.turn[i]);
        }
    }
    // Rounds up to full lines of four: Ceiling's 13 buttons need 4 lines, Desktop's 12 need 3,
    // Wall's 8 need 2.
    const int linesCount = (kept.size() + 3) / 4;
    // Five buttons are shown whatever the mount, so there is at least one line, and 16 buttons
    // cannot fill more than four.
    LOG_ASSERT(linesCount > 0 && linesCount <= 4);

    QVBoxLayout* lines = boxLayout<QVBoxLayout>("turnLines", 5, 0);
    for (int line = 0; line < linesCount; ++line) {
        QHBoxLayout* row = boxLayout<QHBoxLayout>("turnLine", 3, 0);
        const int end = std::min(int(kept.size()), (line + 1) * 4);
        for (int i = line * 4; i < end; ++i) {
            row->addWidget(kept[i]);
        }
        // Fills the right of a short line with up to 200 pixels, so its buttons stay to the left
        // under those above.
        if (end - line * 4 < 4) {
            row->addItem(new QSpacerItem(200, 10, QSizePolicy::Maximum, QSizePolicy::Minimum));
        }
        lines->addLayout(row);
    }
    // The height is a lower bound: 5 pixels under four lines, 100 under fewer, which makes up for
    // the missing ones.
    lines->addItem(new QSpacerItem(10, linesCount == 4 ? 5 : 100, QSizePolicy::Maximum, QSizePolicy::Minimum));

    QHBoxLayout* outer = boxLayout<QHBoxLayout>("turnLayout", 3, 3);
    outer->addItem(new QSpacerItem(100, 10, QSizePolicy::Maximum, QSizePolicy::Minimum));
    outer->addLayout(lines);
    outer->addItem(new QSpacerItem(100, 10, QSizePolicy::Maximum, QSizePolicy::Minimum));
    m_ui.workFrame->setLayout(outer);
}

void FisheyePanel::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // Runs at every showing, as the constructor leaves the buttons in the plain grid with all 16
    // in it.
    updateTurnButtonsGroup();
    if (m_mode == kNoMode) {
        applyDefaultMode();
    }
}

void FisheyePanel::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // Qt sends this event when a translator is installed or removed; the texts were translated
    // once in setupForm and would otherwise stay in the old language.
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}
