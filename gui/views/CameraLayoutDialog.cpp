/*
 * Lets an operator build, rename, resize, save and delete camera grid presets. The editor widget
 * holds the working layout, m_currentLayout the state Reset goes back to, and m_userLayouts the
 * stored presets behind the list on the right. Choosing a list entry loads its preset into the
 * editor; edits come back as signals that enable Save and Reset; saving and deleting go to the
 * UserSession first and change the list only when that succeeds. List entries and layouts are
 * matched by uuid, never by row. The caller passes the presets through setLayouts after
 * construction.
 */
#include "CameraLayoutDialog.h"

#include "CLDialogLayoutListDelegate.h"
#include "CameraLayoutEditor.h"
#include "MessageDialog.h"
#include "ModalRunner.h"
#include "ShellForms.h"
#include "SkinPaths.h"
#include "SliderEx.h"
#include "UserSession.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>

using namespace ShellForms;

namespace {

// The object name matters beyond debugging, because style sheet rules can select a widget by it.
// The parent owns the frame.
QFrame* plainFrame(QWidget* parent, const char* name)
{
    QFrame* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::NoFrame);
    return frame;
}

// The "class" property is what style sheet selectors match on. With a null styleClass the property
// stays unset, so only rules for the object name or the widget type apply.
QLabel* classLabel(QWidget* parent, const char* name, const char* styleClass = nullptr)
{
    QLabel* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    if (styleClass) {
        label->setProperty("class", QString::fromLatin1(styleClass));
    }
    return label;
}

// The width of New, Save, Reset and Delete.
const int kEditButtonWidth = 60;

// Makes a new item at each call, because a layout takes ownership of the item added to it and one
// item cannot serve two layouts.
QSpacerItem* expanding() { return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum); }

// A section's heading: its icon, its title (class "Title") and a spacer.
QFrame* headerRow(QWidget* parent, const char* name, const char* layoutName, const char* iconName, const char* titleName,
                  QLabel** title)
{
    QFrame* frame = plainFrame(parent, name);
    QHBoxLayout* row = new QHBoxLayout(frame);
    row->setObjectName(QLatin1String(layoutName));
    row->setSpacing(3);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(styledFrame(frame, iconName, "Icon"));
    *title = classLabel(frame, titleName, "Title");
    // The label is handed back through title because it has no text yet: retranslateUi fills it
    // now and again after a language change.
    row->addWidget(*title);
    row->addItem(expanding());
    return frame;
}

}  // namespace

// Builds the widgets, gives them their starting state and connects the signals last, so the values
// set here do not run the dialog's own slots. No preset is loaded yet; Save stays disabled until
// setLayouts gives the editor a layout.
CameraLayoutDialog::CameraLayoutDialog(UserSession* session, int maxUserLayouts, QWidget* parent)
    : BaseDialog(parent, true, Qt::FramelessWindowHint)
    , m_session(session)
    , m_maxUserLayouts(maxUserLayouts)
{
    // Must come first: the steps below dereference the widgets created there.
    setupUi();
    loadStyleSheet(skinPath + QStringLiteral("/styles/cameralayout.css"));
    // Runs after the texts and the style sheet are in place, since both the words and the sheet's
    // fonts and padding decide how wide a button has to be.
    fitEditButtons();

    m_editName->setText(m_layoutEditor->layoutName());
    m_editName->setMaxLength(64);
    m_deleteBtn->setEnabled(false);
    m_resetBtn->setEnabled(false);
    // The editor has no layout yet, and a null layout is never stored.
    m_saveBtn->setEnabled(false);

    // The range follows the current maximum resolution and replaces the fixed maximum given in
    // setupUi. The slider is not connected yet, so setting its value does not resize the editor's
    // grid.
    m_sizeGridSlider->setRange(1, CameraLayout::maxResolution());
    m_sizeGridSlider->setValue(CameraLayout::maxResolution());

    emit toggled(true);
    m_sizeButton->setChecked(true);
    m_layoutFrame->show();

    const QString icons = skinPath + QStringLiteral("/icons/dialogs/cameralayout/");
    m_layoutEditor->setIconsPath(icons);
    m_changeViewList->addItem(QIcon(icons + QStringLiteral("/changeview_list.png")), tr("List view"));
    m_changeViewList->addItem(QIcon(icons + QStringLiteral("/changeview_single.png")), tr("Single view"));
    // Index 1 is the picture view, matching the "icons" value setupUi gave the list. The combo box
    // is not connected yet, so changeLayoutsView first runs from the resize or show event.
    m_changeViewList->setCurrentIndex(1);

    // QListView keeps properties that were set explicitly when its view mode changes. Setting
    // flow, wrapping and resize mode here therefore holds the presets in one column; otherwise
    // icon mode would switch to left-to-right flow with wrapping.
    m_layoutsList->setFlow(QListView::TopToBottom);
    m_layoutsList->setWrapping(false);
    // With sorting on, an entry's row depends on its name and can differ from its index in
    // m_userLayouts. That is why entries carry a uuid and are looked up with findLayout.
    m_layoutsList->setSortingEnabled(true);
    m_layoutsList->setWordWrap(true);
    m_layoutsList->setTextElideMode(Qt::ElideLeft);
    m_layoutsList->setResizeMode(QListView::Adjust);
    // The view does not take ownership of a delegate, so the list is also passed as its parent to
    // have it destroyed with the list.
    m_layoutsList->setItemDelegate(new CLDialogLayoutListDelegate(m_layoutsList));
    m_layoutsList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    connect(m_sizeButton, &QPushButton::clicked, this, &CameraLayoutDialog::layoutsToggle);
    connect(m_changeViewList, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CameraLayoutDialog::changeLayoutsView);
    // textEdited fires for typing but not for setText, so a name put in the field by
    // changeLayoutName is not taken for an edit by the operator.
    connect(m_editName, &QLineEdit::textEdited, this, &CameraLayoutDialog::layoutNameEdited);
    connect(m_layoutsList, &QListWidget::currentItemChanged, this, &CameraLayoutDialog::onLayoutChanged);
    connect(m_saveBtn, &QPushButton::clicked, this, &CameraLayoutDialog::saveLayout);
    connect(m_deleteBtn, &QPushButton::clicked, this, &CameraLayoutDialog::deleteLayout);
    connect(m_newBtn, &QPushButton::clicked, this, &CameraLayoutDialog::newLayout);
    connect(m_resetBtn, &QPushButton::clicked, this, &CameraLayoutDialog::resetLayout);
    connect(m_sortBtn, &QPushButton::toggled, this, &CameraLayoutDialog::sortLayouts);
    connect(m_layoutEditor, &CameraLayoutEditor::changed, this, &CameraLayoutDialog::setChanged);
    connect(m_layoutEditor, &CameraLayoutEditor::nameChanged, this, &CameraLayoutDialog::changeLayoutName);
    // Slider and editor are connected in both directions: moving the slider resizes the grid, and
    // a resolution set by the editor, for example on loading a preset, moves the slider.
    connect(m_sizeGridSlider, &SliderEx::valueChanged, this, &CameraLayoutDialog::changeLayoutResolution);
    connect(m_layoutEditor, &CameraLayoutEditor::resolutionChanged, m_sizeGridSlider, &SliderEx::setValue);
    connect(m_closeButton, &QPushButton::clicked, this, &CameraLayoutDialog::reject);

    updateForUserSession(m_session);
}

CameraLayoutDialog::~CameraLayoutDialog() = default;

// Creates the widget tree and assigns the member pointers the rest of the class uses. The outer
// grid has the title bar across both columns of row 0, the editor side in column 0 of row 1 and
// the presets in column 1.
void CameraLayoutDialog::setupUi()
{
    setObjectName(QStringLiteral("CameraLayoutDialog"));
    resize(830, 257);
    QGridLayout* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout_4"));
    setMargins(grid, 0, 0);

    // Title bar: icon, title, the name of the layout in the editor, close button.
    m_titleFrame = styledFrame(this, "titleFrame", "TitleFrame");
    QHBoxLayout* title = new QHBoxLayout(m_titleFrame);
    title->setObjectName(QStringLiteral("horizontalLayout"));
    setMargins(title, 0, 0);
    m_titleIcon = classLabel(m_titleFrame, "titleIcon", "Icon");
    m_titleLabel = classLabel(m_titleFrame, "titleLabel");
    m_header = classLabel(m_titleFrame, "header");
    // A layout's name is the operator's text, never markup.
    m_header->setTextFormat(Qt::PlainText);
    title->addWidget(m_titleIcon);
    title->addWidget(m_titleLabel);
    title->addItem(expanding());
    title->addWidget(m_header);
    title->addItem(expanding());
    title->addItem(new QSpacerItem(125, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    QVBoxLayout* closeColumn = new QVBoxLayout();
    closeColumn->setObjectName(QStringLiteral("verticalLayout_5"));
    closeColumn->setSpacing(6);
    m_closeButton = classButton(m_titleFrame, "closeButton", "CloseButton");
    closeColumn->addWidget(m_closeButton);
    closeColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    title->addLayout(closeColumn);
    grid->addWidget(m_titleFrame, 0, 0, 1, 2);

    // Left: name and buttons, grid size, the editor.
    QFrame* leftFrame = plainFrame(this, "leftFrame");
    QGridLayout* leftGrid = new QGridLayout(leftFrame);
    leftGrid->setObjectName(QStringLiteral("gridLayout"));
    setMargins(leftGrid, 0, 0);
    QFrame* workFrame = styledFrame(leftFrame, "workFrame", "WorkFrame");
    leftGrid->addWidget(workFrame, 0, 0);
    QGridLayout* work = new QGridLayout(workFrame);
    work->setObjectName(QStringLiteral("gridLayout_2"));
    setMargins(work, 0, 0);

    QFrame* createFrame = plainFrame(workFrame, "createFrame");
    createFrame->setMinimumHeight(61);
    QVBoxLayout* create = new QVBoxLayout(createFrame);
    create->setObjectName(QStringLiteral("verticalLayout_3"));
    QFrame* createTop = headerRow(createFrame, "createFrameTop", "horizontalLayout_4", "iconCreate", "createHeader", &m_createHeader);
    createTop->setMaximumHeight(25);
    create->addWidget(createTop);
    QFrame* createBottom = plainFrame(createFrame, "createFrameBottom");
    QHBoxLayout* createBottomRow = new QHBoxLayout(createBottom);
    createBottomRow->setObjectName(QStringLiteral("horizontalLayout_5"));
    createBottomRow->setSpacing(5);
    createBottomRow->setContentsMargins(0, 0, 0, 0);
    m_nameLabel = classLabel(createBottom, "name");
    m_editName = new QLineEdit(createBottom);
    m_editName->setObjectName(QStringLiteral("editName"));
    m_editName->setMinimumSize(125, 25);
    m_nameLabel->setBuddy(m_editName);
    m_newBtn = classButton(createBottom, "newBtn", "DialogButton");
    m_newBtn->setSizePolicy(m_newBtn->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    m_saveBtn = classButton(createBottom, "saveBtn", "DialogButton");
    m_resetBtn = classButton(createBottom, "resetBtn", "DialogButton");
    m_deleteBtn = classButton(createBottom, "deleteBtn", "DialogButtonDestruct");
    createBottomRow->addWidget(m_nameLabel);
    createBottomRow->addWidget(m_editName);
    for (QPushButton* button : {m_newBtn, m_saveBtn, m_resetBtn, m_deleteBtn}) {
        // Only a first limit: fitEditButtons later sets a fixed width, which replaces this maximum
        // and may exceed it for a long word.
        button->setMaximumWidth(kEditButtonWidth);
        createBottomRow->addWidget(button);
    }
    create->addWidget(createBottom);
    work->addWidget(createFrame, 0, 0);

    QFrame* gridFrame = plainFrame(workFrame, "gridFrame");
    gridFrame->setMinimumHeight(61);
    gridFrame->setSizePolicy(QSizePolicy::Expanding, gridFrame->sizePolicy().verticalPolicy());
    QVBoxLayout* gridColumn = new QVBoxLayout(gridFrame);
    gridColumn->setObjectName(QStringLiteral("verticalLayout_4"));
    gridColumn->addWidget(headerRow(gridFrame, "gridFrameTop", "horizontalLayout_6", "iconEdit", "gridHeader", &m_gridHeader));
    QFrame* gridBottom = plainFrame(gridFrame, "gridFrameBottom");
    gridBottom->setMinimumWidth(250);
    QHBoxLayout* gridBottomRow = new QHBoxLayout(gridBottom);
    gridBottomRow->setObjectName(QStringLiteral("horizontalLayout_7"));
    gridBottomRow->setSpacing(5);
    gridBottomRow->setContentsMargins(0, 0, 0, 0);
    m_sizeGridSlider = new SliderEx(gridBottom);
    m_sizeGridSlider->setObjectName(QStringLiteral("sizeGridSlider"));
    m_sizeGridSlider->setSizePolicy(QSizePolicy::Fixed, m_sizeGridSlider->sizePolicy().verticalPolicy());
    m_sizeGridSlider->setProperty("maximum", 8);
    gridBottomRow->addWidget(m_sizeGridSlider);
    gridBottomRow->addItem(expanding());
    gridColumn->addWidget(gridBottom);
    work->addWidget(gridFrame, 0, 1);

    QFrame* editorFrame = plainFrame(workFrame, "editorFrame");
    editorFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QGridLayout* editorGrid = new QGridLayout(editorFrame);
    editorGrid->setObjectName(QStringLiteral("gridLayout_3"));
    setMargins(editorGrid, 0, 0);
    m_layoutEditor = new CameraLayoutEditor(editorFrame);
    m_layoutEditor->setObjectName(QStringLiteral("layoutEditor"));
    editorGrid->addWidget(m_layoutEditor, 0, 0);
    work->addWidget(editorFrame, 1, 0, 1, 2);
    grid->addWidget(leftFrame, 1, 0);

    // Right: the button that shows and hides the presets, and the presets.
    QFrame* rightFrame = plainFrame(this, "rightFrame");
    QHBoxLayout* right = new QHBoxLayout(rightFrame);
    right->setObjectName(QStringLiteral("horizontalLayout_2"));
    right->setSpacing(0);
    QFrame* sizeFrame = styledFrame(rightFrame, "sizeFrame", "SizeFrame");
    QVBoxLayout* sizeColumn = new QVBoxLayout(sizeFrame);
    sizeColumn->setObjectName(QStringLiteral("verticalLayout"));
    m_sizeButton = classButton(sizeFrame, "sizeButton", "SizeRightButton");
    m_sizeButton->setCheckable(true);
    sizeColumn->addWidget(m_sizeButton);
    right->addWidget(sizeFrame);
    m_layoutFrame = plainFrame(rightFrame, "layoutFrame");
    QVBoxLayout* layoutColumn = new QVBoxLayout(m_layoutFrame);
    layoutColumn->setObjectName(QStringLiteral("verticalLayout_2"));
    QFrame* changeViewFrame = plainFrame(m_layoutFrame, "changeViewFrame");
    // The column is as narrow as the presets' pictures: the title and the choice of view
    // each take a row of their own, so that the view's name is read whole in every language,
    // and the frame is as high as the two rows.
    QVBoxLayout* changeViewRow = new QVBoxLayout(changeViewFrame);
    changeViewRow->setObjectName(QStringLiteral("verticalLayout_5"));
    changeViewRow->setContentsMargins(0, 0, 0, 0);
    m_layoutsHeader = classLabel(changeViewFrame, "layoutsHeader", "Title");
    changeViewRow->addWidget(m_layoutsHeader);
    m_changeViewList = new QComboBox(changeViewFrame);
    m_changeViewList->setObjectName(QStringLiteral("changeViewList"));
    m_changeViewList->setProperty("class", QStringLiteral("List"));
    m_changeViewList->setMinimumHeight(25);
    changeViewRow->addWidget(m_changeViewList);
    layoutColumn->addWidget(changeViewFrame);
    QFrame* sortFrame = plainFrame(m_layoutFrame, "sortFrame");
    sortFrame->setMinimumHeight(26);
    QHBoxLayout* sortRow = new QHBoxLayout(sortFrame);
    sortRow->setObjectName(QStringLiteral("horizontalLayout_8"));
    sortRow->setContentsMargins(0, 0, 0, 0);
    m_sortBtn = classButton(sortFrame, "sortBtn", "SortButton");
    m_sortBtn->setCheckable(true);
    m_sortBtn->setFlat(true);
    sortRow->addWidget(m_sortBtn);
    sortRow->addItem(new QSpacerItem(55, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layoutColumn->addWidget(sortFrame);
    m_layoutsList = new QListWidget(m_layoutFrame);
    m_layoutsList->setObjectName(QStringLiteral("layoutsList"));
    m_layoutsList->setSpacing(0);
    m_layoutsList->setWordWrap(true);
    m_layoutsList->setProperty("view", QStringLiteral("icons"));
    layoutColumn->addWidget(m_layoutsList);
    right->addWidget(m_layoutFrame);
    grid->addWidget(rightFrame, 1, 1);

    // Comes last because it sets text on widgets created throughout this method.
    retranslateUi();
}

// Sets the translated texts, both at construction and on a language change. It also overwrites the
// name field with a form text, so a caller that has a layout open must keep the name and put it
// back, as changeEvent does.
void CameraLayoutDialog::retranslateUi()
{
    setWindowTitle(tr("PresetDialog"));
    m_titleLabel->setText(tr("CAMERA PRESETS"));
    m_header->setText(tr("Header"));
    m_createHeader->setText(tr("Presets to control camera's view"));
    m_nameLabel->setText(tr("Name:"));
    m_editName->setText(tr("edit"));
    m_newBtn->setText(tr("New"));
    m_saveBtn->setText(tr("Save"));
    m_resetBtn->setText(tr("Reset"));
    m_deleteBtn->setText(tr("Delete"));
    m_gridHeader->setText(tr("Grid size"));
    m_layoutsHeader->setText(tr("Presets"));
    m_sortBtn->setText(tr("Name"));
    // On the first call, from setupUi, the combo box is still empty and the constructor adds the
    // two entries afterwards. On later calls they exist and are renamed in place, which keeps the
    // chosen index.
    if (m_changeViewList->count() == 2) {
        m_changeViewList->setItemText(0, tr("List view"));
        m_changeViewList->setItemText(1, tr("Single view"));
    }
}

void CameraLayoutDialog::changeEvent(QEvent* event)
{
    BaseDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The name field holds the layout being edited, not a form text.
        const QString name = m_editName->text();
        retranslateUi();
        m_editName->setText(name);
        fitEditButtons();
    }
}

void CameraLayoutDialog::fitEditButtons()
{
    // A word some language has no shorter form for widens its button rather than
    // being cut; every other button keeps the common width.
    for (QPushButton* button : {m_newBtn, m_saveBtn, m_resetBtn, m_deleteBtn}) {
        // Applies the style sheet to the button before it is measured; a button not yet shown
        // could otherwise report a size hint without the sheet's font and padding.
        button->ensurePolished();
        // A hint of 48 gives the common 60, a hint of 83 gives 83. The width is worked out afresh
        // at each call, so a button can shrink again after a change to a language with shorter
        // words.
        button->setFixedWidth(qMax(kEditButtonWidth, button->sizeHint().width()));
    }
}

void CameraLayoutDialog::updateForUserSession(UserSession*)
{
}

// Adds a list entry for a stored layout. The parameter is not const because icon() renders into
// the layout itself. The list owns the entry; the returned pointer is needed because sorting
// decides which row it lands in.
QListWidgetItem* CameraLayoutDialog::makeItem(CameraLayout& layout)
{
    QListWidgetItem* item = new QListWidgetItem(QIcon(layout.icon(CameraLayout::DialogIcon, false, 150)), layout.name());
    // Leaving out the editable and drag flags means an entry can be chosen but not renamed or
    // moved in the list, so its text changes only through saveLayout.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // The uuid string is the link back to m_userLayouts; onLayoutChanged, setLayouts and
    // deleteLayout read it from this role.
    item->setData(Qt::UserRole, layout.uuid().toString());
    m_layoutsList->addItem(item);
    return item;
}

// Returns the index of the first stored layout with this uuid, or -1. The index holds only until
// m_userLayouts is next changed.
int CameraLayoutDialog::findLayout(const QUuid& uuid) const
{
    for (int i = 0; i < m_userLayouts.size(); ++i) {
        if (m_userLayouts.at(i).uuid() == uuid) {
            return i;
        }
    }
    return -1;
}

// Fills the list and picks what the editor starts with: an empty new layout when current is null,
// the matching preset when it is stored, or otherwise a renamed copy of it.
void CameraLayoutDialog::setLayouts(const QList<CameraLayout>& layouts, const CameraLayout& current)
{
    m_userLayouts = layouts;
    // A count equal to the limit is still listed: with a limit of 10, ten layouts get entries,
    // while eleven leave the list empty and Save disabled.
    if (m_userLayouts.size() > m_maxUserLayouts) {
        return;
    }
    for (CameraLayout& layout : m_userLayouts) {
        makeItem(layout);
    }
    // From here on the editor always holds a layout.
    m_saveBtn->setEnabled(true);
    if (current.isNull()) {
        m_layoutEditor->newLayout();
        return;
    }
    const int index = findLayout(current.uuid());
    if (index < 0) {
        // A layout that is not among the stored ones, such as a predefined one, is opened as a
        // copy with the same grid and merged cells. No entry is selected and m_currentLayout is
        // untouched, so Reset stays disabled.
        CameraLayout copy(current.resolution(), QStringLiteral("New Layout"));
        copy.addCells(current.mergedCells());
        m_layoutEditor->loadLayout(copy);
        return;
    }
    const QString id = current.uuid().toString();
    for (int row = 0; row < m_layoutsList->count(); ++row) {
        if (m_layoutsList->item(row)->data(Qt::UserRole).toString() == id) {
            // Selecting the row runs onLayoutChanged, which loads the preset into the editor and
            // disables Save again until something is edited.
            m_layoutsList->setCurrentRow(row);
            break;
        }
    }
}

void CameraLayoutDialog::updateEditButtons()
{
    // Without a chosen or saved layout there is nothing to reset to, so Reset stays as it is and
    // Save keeps the state setLayouts gave it.
    if (m_currentLayout.isNull()) {
        return;
    }
    // With a limit of 10, nine stored layouts make Save available after an edit and ten do not.
    m_saveBtn->setEnabled(m_userLayouts.size() < m_maxUserLayouts);
    m_resetBtn->setEnabled(true);
}

// Shows the warning and returns true when the limit is reached; below it, returns false without
// opening a dialog.
bool CameraLayoutDialog::warnMaximum()
{
    if (!isMaximumReached()) {
        return false;
    }
    MessageDialog dialog(this, [] { return tr("Layouts"); }, [] { return tr("You have reached the maximum of user layouts."); },
                         MessageDialog::KIND_WARNING);
    ModalRunner::exec(dialog);
    return true;
}

void CameraLayoutDialog::layoutsToggle(bool checked)
{
    emit toggled(checked);
    // A click has already changed the button, but a direct call has not. setChecked does not emit
    // clicked, so this cannot call the slot again.
    m_sizeButton->setChecked(checked);
    m_layoutFrame->setVisible(checked);
}

void CameraLayoutDialog::changeLayoutsView(int index)
{
    if (index == 0) {
        m_layoutsList->setViewMode(QListView::ListMode);
        m_layoutsList->setIconSize(QSize(30, 30));
        m_layoutsList->setProperty("view", QStringLiteral("list"));
    } else {
        m_layoutsList->setViewMode(QListView::IconMode);
        // The pictures are shown at 105 by 78, since 78.75 is cut to an integer. They were
        // rendered 150 wide in makeItem and are scaled down to fit.
        m_layoutsList->setIconSize(QSize(105, static_cast<int>(105 * 0.75)));
        m_layoutsList->setProperty("view", QStringLiteral("icons"));
    }
    // Rules that select on "view" take the new value only when the sheet is set again.
    setStyleSheet(styleSheet());
}

// The typed name goes only to listeners and the button states; the editor receives it in
// saveLayout. Until then the header keeps the old name.
void CameraLayoutDialog::layoutNameEdited(const QString& text)
{
    emit layoutNameChanged(text);
    updateEditButtons();
}

void CameraLayoutDialog::onLayoutChanged(QListWidgetItem* item, QListWidgetItem*)
{
    // The current entry becomes null when the last preset is removed from the list, and the editor
    // then starts an empty layout.
    if (!item) {
        newLayout();
        return;
    }
    const int index = findLayout(QUuid(item->data(Qt::UserRole).toString()));
    if (index < 0) {
        return;
    }
    // Keeps a separate copy as the state Reset returns to, so edits in the editor do not touch it.
    m_currentLayout = m_userLayouts.at(index);
    m_layoutEditor->loadLayout(m_currentLayout);
    // The buttons are set after loading because signals the editor sends meanwhile can reach
    // updateEditButtons and enable Save and Reset for a layout nobody has edited.
    m_deleteBtn->setEnabled(true);
    m_resetBtn->setEnabled(false);
    m_saveBtn->setEnabled(false);
}

void CameraLayoutDialog::newLayout()
{
    m_layoutEditor->newLayout();
    m_deleteBtn->setEnabled(false);
    m_resetBtn->setEnabled(false);
    // Clearing the selection would otherwise send a null entry to onLayoutChanged, which calls
    // this method and would start a second new layout. The previous blocking state is restored
    // rather than forced off, in case a caller had already blocked the list.
    const bool blocked = m_layoutsList->blockSignals(true);
    m_layoutsList->setCurrentRow(-1);
    m_layoutsList->blockSignals(blocked);
}

void CameraLayoutDialog::resetLayout()
{
    if (m_currentLayout.isNull()) {
        return;
    }
    m_layoutEditor->loadLayout(m_currentLayout);
    m_saveBtn->setEnabled(false);
    m_resetBtn->setEnabled(false);
}

// Stores the editor's layout, as an update if its uuid is already in m_userLayouts and as an
// addition if not. The session is written first; when it refuses, or there is none, the method
// returns with the list and the buttons unchanged.
void CameraLayoutDialog::saveLayout()
{
    if (m_layoutEditor->layout().isNull()) {
        return;
    }
    // The typed name must reach the editor before its layout is read back below, or the old name
    // would be stored.
    m_layoutEditor->setLayoutName(m_editName->text());
    m_layoutEditor->saveLayout();
    CameraLayout layout = m_layoutEditor->layout();
    const int index = findLayout(layout.uuid());
    if (index >= 0) {
        // A failed write leaves the list as it was; the database layer has told the operator.
        if (!m_session || !m_session->updateLayout(layout.toViewLayoutRecord())) {
            return;
        }
        m_userLayouts[index] = layout;
        // Only the selected entry is rewritten: after New and Reset none is selected and
        // the list keeps its text until the layout is chosen again.
        if (QListWidgetItem* item = m_layoutsList->currentItem()) {
            item->setText(m_editName->text());
            item->setIcon(QIcon(layout.icon(CameraLayout::DialogIcon, false, 150)));
        }
        m_header->setText(m_editName->text());
    } else {
        // The limit is checked again here because setLayouts enables Save without comparing the
        // count, so a click can arrive with no room left.
        if (isMaximumReached()) {
            warnMaximum();
            return;
        }
        if (!m_session || !m_session->addLayout(layout.toViewLayoutRecord())) {
            return;
        }
        // The layout has to be in m_userLayouts before its entry becomes current: setCurrentItem
        // runs onLayoutChanged, which looks the uuid up there and would give up without a match.
        m_userLayouts.append(layout);
        m_layoutsList->setCurrentItem(makeItem(m_userLayouts.last()));
        // Tells the operator at once when this addition has used up the last free place.
        warnMaximum();
    }
    m_layoutsList->setWrapping(false);
    m_saveBtn->setEnabled(false);
    m_resetBtn->setEnabled(false);
    // From now on Reset goes back to what was just saved, not to the state before the edits.
    m_currentLayout = m_layoutEditor->layout();
}

// Asks for confirmation, then removes the preset from the session, from m_userLayouts and from the
// list, in that order. A refusal by the operator or the session leaves the three as they were.
void CameraLayoutDialog::deleteLayout()
{
    QListWidgetItem* item = m_layoutsList->currentItem();
    if (!item) {
        return;
    }
    const QString name = item->text();
    MessageDialog confirm(this, [] { return tr("Delete preset"); },
                          [name] { return tr("Do you really want to delete '%1' preset?").arg(name); },
                          MessageDialog::KIND_DELETE);
    ModalRunner::exec(confirm);
    if (confirm.dialogResult() != MessageDialog::RESULT_DESTRUCT) {
        return;
    }
    const QUuid uuid(item->data(Qt::UserRole).toString());
    if (!m_session || !m_session->removeLayout(uuid)) {
        return;
    }
    const int index = findLayout(uuid);
    if (index >= 0) {
        m_userLayouts.removeAt(index);
    }
    // takeItem gives up ownership, so the entry is deleted here. Removing the current entry moves
    // the selection, and onLayoutChanged then loads a neighbouring preset, or starts a new layout
    // if none is left.
    delete m_layoutsList->takeItem(m_layoutsList->row(item));
    warnMaximum();
}

void CameraLayoutDialog::sortLayouts(bool descending)
{
    // The order also applies to entries added later, because the list sorts on insertion. An
    // unchecked button means A to Z.
    m_layoutsList->sortItems(descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void CameraLayoutDialog::setChanged()
{
    updateEditButtons();
}

// Receives the name from the editor, for example when a preset is loaded, and shows it in both the
// field and the title bar.
void CameraLayoutDialog::changeLayoutName(const QString& name)
{
    m_editName->setText(name);
    m_header->setText(name);
}

void CameraLayoutDialog::changeLayoutResolution(int size)
{
    m_layoutEditor->changeLayoutResolution(size);
    updateEditButtons();
}

// Applies the selected view again at the new size. Together with showEvent this also puts the
// constructor's initial choice into effect.
void CameraLayoutDialog::resizeEvent(QResizeEvent* event)
{
    BaseDialog::resizeEvent(event);
    changeLayoutsView(m_changeViewList->currentIndex());
}

void CameraLayoutDialog::showEvent(QShowEvent* event)
{
    BaseDialog::showEvent(event);
    changeLayoutsView(m_changeViewList->currentIndex());
    // The limit may already be reached by the presets passed to setLayouts, so the operator is
    // told on opening rather than at the first attempt to save.
    warnMaximum();
}
