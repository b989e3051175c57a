/*
 * Keeps a fixed pool of layout buttons and arranges as many as needed in a six-column grid, with
 * the edit button in the last cell of the last row. The constructor creates the buttons hidden;
 * updateForUserSession, the layout dialog and the reset replace m_layouts and then call rebuild,
 * which lays the pool out afresh and sets the height. A button carries its layout's uuid in its
 * "id" property, and a click looks that uuid up in m_layouts and emits layoutChanged, then
 * triggered.
 */
#include "CameraLayoutPanel.h"

#include "CameraLayoutDialog.h"
#include "CameraPanelButton.h"
#include "Logging.h"
#include "MessageDialog.h"
#include "ModalRunner.h"
#include "SkinPaths.h"
#include "UserSession.h"

#include <QGridLayout>
#include <QMenu>
#include <QPushButton>
#include <QWidgetAction>

namespace {

const int COLUMNS = 6;

}  // namespace

CameraLayoutPanel::CameraLayoutPanel(UserSession* session, QWidget* parent, QWidget* dialogParent)
    : QFrame(parent)
    , m_session(session)
    , m_dialogParent(dialogParent)
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("CameraLayoutPanel"));
    }
    resize(369, 85);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(0, 0);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    QGridLayout* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->addItem(new QSpacerItem(20, 62, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 0);
    setWindowTitle(tr("Frame"));
    // The panel's look lies in the layout sheet of the skin, with the dialog's.
    setStyleSheet(readTextFile(skinPath + QStringLiteral("/styles/cameralayout.css")));

    for (int k = 1; k <= MAX_LAYOUTS; ++k) {
        CameraPanelButton* button = new CameraPanelButton(this);
        button->setObjectName(QStringLiteral("layout%1").arg(k));
        button->hide();
        connect(button, &QPushButton::clicked, this, QOverload<>::of(&CameraLayoutPanel::changeLayout));
        m_buttons.append(button);
    }
    m_editButton = new QPushButton(this);
    m_editButton->setObjectName(QStringLiteral("layoutEdit"));
    m_editButton->setProperty("class", QStringLiteral("LayoutPanelButton"));
    // The dialog opens once the click's own handling is over.
    connect(m_editButton, &QPushButton::clicked, this, &CameraLayoutPanel::openCameraLayoutDialog, Qt::QueuedConnection);

    if (m_session) {
        // A virtual call made in a constructor runs this class's version, not an override of a
        // derived class.
        updateForUserSession(m_session);
    }
}

CameraLayoutPanel::~CameraLayoutPanel() = default;

// The connection is made by name because the panel is a plain QWidget here, a type that declares
// no triggered(); a panel without that signal fails only at run time. The action takes ownership
// of the panel set as its default widget.
QMenu* CameraLayoutPanel::createMenu(QWidget* panel, QWidget* parent)
{
    QMenu* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("layoutMenu"));
    QWidgetAction* action = new QWidgetAction(parent);
    action->setDefaultWidget(panel);
    menu->addAction(action);
    connect(panel, SIGNAL(triggered()), menu, SLOT(hide()));
    return menu;
}

void CameraLayoutPanel::updateForUserSession(UserSession* session)
{
    m_layouts.clear();
    if (session) {
        for (const ViewLayoutRecord& record : session->userLayouts()) {
            m_layouts.append(CameraLayout(record));
        }
    }
    rebuild();
}

// Rows needed for the shown layouts plus the edit button, rounded up: 5 layouts give (5 + 1 + 5) /
// 6 = 1 row, 6 give 12 / 6 = 2, and 35 give 41 / 6 = 6.
int CameraLayoutPanel::rows() const
{
    const int shown = qMin(m_layouts.size(), MAX_LAYOUTS);
    return (shown + 1 + COLUMNS - 1) / COLUMNS;
}

void CameraLayoutPanel::rebuild()
{
    const int n = m_layouts.size();
    const int rowCount = rows();
    // A widget holds one layout at a time, so the old grid must go before the new one is made.
    // Deleting a layout leaves its widgets alive; the buttons belong to the panel.
    delete layout();
    QGridLayout* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int r = 0; r < rowCount; ++r) {
        for (int c = 0; c < COLUMNS; ++c) {
            const int i = r * COLUMNS + c;
            if (i >= MAX_LAYOUTS) {
                break;
            }
            CameraPanelButton* button = m_buttons.at(i);
            if (i < n) {
                CameraLayout& layout = m_layouts[i];
                button->setProperty("id", layout.uuid().toString());
                const QIcon normal(layout.icon(CameraLayout::PanelIcon, false, m_buttonSize.width()));
                const QIcon pressed(layout.icon(CameraLayout::PanelIcon, true, m_buttonSize.width()));
                button->setIcon(normal);
                button->setIcons(normal, pressed);
            } else {
                button->setIcon(QIcon());
                button->setIcons(QIcon(), QIcon());
                button->setProperty("id", QString());
            }
            button->setVisible(true);
            // Cells past the last layout get a disabled button without a picture, so it cannot be
            // clicked with its empty id.
            button->setEnabled(i < n);
            grid->addWidget(button, r, c);
        }
    }
    grid->addWidget(m_editButton, rowCount - 1, COLUMNS - 1);
    m_editButton->show();
    // The loop above also filled the edit button's cell unless the grid is full: with 8 layouts in
    // 2 rows, button 11 is taken out again here, and 12 to 34 are hidden.
    for (int i = COLUMNS * rowCount - 1; i < MAX_LAYOUTS; ++i) {
        grid->removeWidget(m_buttons.at(i));
        m_buttons.at(i)->hide();
    }
    updateDynamicHeight();
}

void CameraLayoutPanel::updateDynamicHeight()
{
    // Depends on the row count alone (2 rows give 124), so a resize caused by setFixedHeight
    // inside resizeEvent asks for the same height again and the recursion ends.
    const int height = rows() * 53 + 18;
    setFixedHeight(height);
    updateGeometry();
    emit heightChanged(height);
}

void CameraLayoutPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    updateDynamicHeight();
}

void CameraLayoutPanel::saveCurrentLayout(const CameraLayout& layout)
{
    m_currentLayout = layout;
}

void CameraLayoutPanel::changeLayout(const QString& id, const QUuid& viewId)
{
    const QUuid uuid(id);
    for (const CameraLayout& layout : qAsConst(m_layouts)) {
        if (layout.uuid() == uuid) {
            emit layoutChanged(layout, viewId);
            emit triggered();
            return;
        }
    }
}

void CameraLayoutPanel::changeLayout(const QString& id)
{
    changeLayout(id, QUuid());
}

void CameraLayoutPanel::changeLayout()
{
    if (QObject* button = sender()) {
        changeLayout(button->property("id").toString(), QUuid());
    }
}

void CameraLayoutPanel::openCameraLayoutDialog()
{
    LOG_ASSERT(m_session);
    CameraLayoutDialog dialog(m_session, MAX_LAYOUTS, m_dialogParent);
    dialog.setLayouts(m_layouts, m_currentLayout);
    ModalRunner::exec(dialog);
    // The dialog's list replaces the panel's however the dialog was left, so the dialog decides
    // what a cancel returns.
    m_layouts = dialog.layouts();
    rebuild();
}

void CameraLayoutPanel::resetLayouts()
{
    MessageDialog confirm(nullptr, [] { return tr("Layouts"); },
                          [] { return tr("Do you really want to reset all layouts to default?"); },
                          MessageDialog::KIND_DELETE);
    confirm.setDestructButtonText([] { return tr("Reset"); });
    ModalRunner::exec(confirm);
    if (confirm.dialogResult() != MessageDialog::RESULT_DESTRUCT) {
        return;
    }
    m_layouts = CameraLayout::predefinedLayouts();
    rebuild();
}
