/*
 * Runs the export tab: the operator picks channels, an interval and a folder, and the tab works
 * out what that selects, how much space it needs and when Start may be pressed. A changed choice
 * goes through collectRecords to a worker thread that asks for the records; its answer sets the
 * space needed, a second thread then looks at the folder, and applySpace decides on Start.
 * startExport hands the collected records to the export manager, whose service reports back
 * through queued signals until finishExport shows the result. Both threads post their answers to
 * the application's thread, where the form and flags are changed.
 */
#include "ExportView.h"

#include "CameraLayout.h"
#include "CameraPanelHost.h"
#include "CamerasView.h"
#include "Client.h"
#include "Conversions.h"
#include "Logging.h"
#include "PlainText.h"
#include "QuorelApplication.h"
#include "RsClient.h"
#include "RsClientImpl.h"
#include "RsServerProxy.h"
#include "SkinPaths.h"
#include "TimeLinePanel.h"
#include "TimelineView.h"
#include "UserSession.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegExpValidator>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTimeEdit>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <thread>

namespace {

constexpr quint64 kGiB = quint64(1) << 30;
constexpr quint64 kMiB = quint64(1) << 20;
// Tab width in pixels below which resizeEvent picks the compact form: 1270 still gets the wide
// one, 1269 the compact one.
constexpr int kCompactBelow = 1270;
// Below this width the compact form cannot hold both space figures on one line.
constexpr int kStackSpaceBelow = 760;
constexpr int kRestoreDelayMs = 1000;

// A style sheet rule that selects on a dynamic property, such as "status", is not judged again
// when the property changes. Setting the same sheet once more makes Qt apply it anew, so call this
// after setProperty, not before.
void restyle(QWidget* widget)
{
    widget->setStyleSheet(widget->styleSheet());
}

// The fallback of applySpace when the free space of the chosen folder cannot be read.
QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

// The object name and the optional "class" property are what a style sheet can select a widget by,
// so renaming either can change its look. The widget belongs to the parent given.
template <typename T>
T* make(QWidget* parent, const char* name, const char* cls = nullptr)
{
    T* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    if (cls != nullptr) {
        widget->setProperty("class", QLatin1String(cls));
    }
    return widget;
}

// The layout comes without a parent. The caller has to hand it on with setLayout or addLayout,
// which takes ownership; until then nothing would delete it.
QBoxLayout* box(QBoxLayout::Direction direction, int spacing, int margin)
{
    auto* layout = new QBoxLayout(direction);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margin, margin, margin, margin);
    return layout;
}

QFrame* styledFrame(QWidget* parent, const char* name, bool raised = false)
{
    QFrame* frame = make<QFrame>(parent, name);
    frame->setFrameShape(QFrame::StyledPanel);
    if (raised) {
        frame->setFrameShadow(QFrame::Raised);
    }
    return frame;
}

// A read-only figure is worth nothing cut: the field never narrows below its text,
// in the font the skin gives it.
class WholeTextHolder : public QObject
{
public:
    // The holder is a child of its field and goes with it, which is why buildForm creates holders
    // without keeping a pointer. It fits once at the start, then on each change of the text or of
    // the look.
    explicit WholeTextHolder(QLineEdit* edit)
        : QObject(edit)
        , m_edit(edit)
    {
        connect(edit, &QLineEdit::textChanged, this, [this] { fit(); });
        edit->installEventFilter(this);
        fit();
    }

    // Font, style and polish events can change how wide the same text is drawn, and none of them
    // comes with textChanged. Returning false leaves the event to the field, which still has to
    // handle it.
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::FontChange || type == QEvent::StyleChange || type == QEvent::Polish) {
            fit();
        }
        return false;
    }

private:
    // The content width is the text, twice the field's margin, the text margins and the cursor's
    // room; the style then adds its own frame. A text 50 pixels wide with no text margins gives 50
    // + 4 + 0 + 2 = 56 before the frame.
    void fit()
    {
        // As the field measures its own size hint, with the text in place of its letters.
        const QFontMetrics metrics = m_edit->fontMetrics();
        QStyleOptionFrame option;
        option.initFrom(m_edit);
        option.rect = m_edit->contentsRect();
        option.lineWidth = m_edit->hasFrame()
                               ? m_edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_edit)
                               : 0;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        const QMargins margins = m_edit->textMargins();
        const int textWidth = metrics.horizontalAdvance(m_edit->text()) + 2 * kLineEditMargin + margins.left() +
                              margins.right() + kCursorRoom;
        const QSize size = m_edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option,
                                                             QSize(textWidth, metrics.height()), m_edit);
        // Computed from the present text each time, so the minimum also goes down again when a
        // shorter figure is shown.
        m_edit->setMinimumWidth(size.width());
    }

    // The field's own horizontal margin around its text, and room for the cursor.
    static constexpr int kLineEditMargin = 2;
    static constexpr int kCursorRoom = 2;

    QLineEdit* m_edit;
};

// The recorder client the tab asks about rights: the program's, or the tiles' host's.
RsClient* rightsClient()
{
    // The result may still be null when neither source has a client, so callers test it before
    // use.
    RsClient* client = QuorelApplication::client();
    return client ? client : CameraPanelHost::client();
}

}  // namespace

// Plain pointers to what buildForm creates, null until it has run. The widgets belong to their Qt
// parents, so deleting the Form frees this struct and none of them.
struct ExportView::Form
{
    QWidget* hddTab = nullptr;
    QFrame* backFrame = nullptr;
    QLabel* cameraPanel = nullptr;
    QLabel* statusLabel = nullptr;
    QFrame* bottomFrame = nullptr;
    QFrame* firstControlBlock = nullptr;
    QLabel* fromTimeLabel = nullptr;
    QFrame* timeFromFrame = nullptr;
    QTimeEdit* fromTimeEdit = nullptr;
    QDateEdit* fromDateEdit = nullptr;
    QLabel* toTimeLabel = nullptr;
    QFrame* timeToFrame = nullptr;
    QTimeEdit* toTimeEdit = nullptr;
    QDateEdit* toDateEdit = nullptr;
    QCheckBox* textCheckBox = nullptr;
    QFrame* line = nullptr;
    QFrame* secondControlBlock = nullptr;
    QFrame* secondBlockNameFrame = nullptr;
    QLabel* nameLabel = nullptr;
    QLabel* pathLabel = nullptr;
    QFrame* secondBlockControlFrame = nullptr;
    QFrame* nameFrame = nullptr;
    QLineEdit* nameEdit = nullptr;
    QLabel* formatLabel = nullptr;
    QComboBox* comboFormatType = nullptr;
    QComboBox* comboFormat = nullptr;
    QFrame* pathFrame = nullptr;
    QLineEdit* pathEdit = nullptr;
    QPushButton* pathButton = nullptr;
    QFrame* spaceFrame = nullptr;
    QLabel* spaceAvailableLabel = nullptr;
    QLineEdit* spaceAvailableEdit = nullptr;
    QLabel* spaceRequiredLabel = nullptr;
    QLineEdit* spaceRequiredEdit = nullptr;
    QFrame* buttonFrame = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QFrame* progressBarFrame = nullptr;
    QProgressBar* progressBarTotal = nullptr;
    QProgressBar* progressBar = nullptr;
    // The volume of the last successful space check; empty before it.
    QString diskRoot;
};

// The order of the body matters. The probe has to exist before doInitElements, which starts the
// first look at the folder, and the form is filled before its signals are connected, so that
// filling it neither starts a second look nor counts as the operator's choice. A service given in
// the seams goes before the one of the program's client.
ExportView::ExportView(boost::weak_ptr<CameraPanelHost> controller, const QString& name, TimeLinePanel* timeline,
                       const QString& path, QWidget* parent, QWidget* linkedView, ExportViewSeams seams)
    : QTabWidget(parent),
      AbstractView(VIEW_ROLE_EXPORT, QUuid(), name),
      ui(new Form),
      m_controller(controller),
      m_exportManager(seams.service ? seams.service : ExportServiceLink::of(QuorelApplication::client()), nullptr),
      m_timeline(timeline),
      m_linkedView(linkedView),
      m_seams(std::move(seams)),
      m_recordsGeneration(std::make_shared<std::atomic<quint64>>(0))
{
    // A queued connection stores its arguments until delivery, so Qt must know this type by name
    // before exportStatus is connected below. Otherwise the status reports could not be queued and
    // would be lost.
    qRegisterMetaType<ExportStatusType>("ExportStatusType");
    if (!m_seams.probe) {
        m_seams.probe = std::make_shared<FreeSpaceProbe>();
    }
    buildForm();
    retranslate();
    setCurrentIndex(0);
    doInitElements(path);

    connect(ui->pathButton, &QPushButton::clicked, this, &ExportView::selectPath);
    connect(ui->pathEdit, &QLineEdit::textChanged, this, QOverload<const QString&>::of(&ExportView::updateExportDirSpace));
    // The signal toggled comes when the button is checked and also when it is unchecked. Code that
    // unchecks it therefore blocks its signals, or it would call startExport again.
    connect(ui->exportButton, &QPushButton::toggled, this, &ExportView::startExport);
    connect(ui->cancelButton, &QPushButton::clicked, this, &ExportView::stopAction);
    // Typed digits are judged once the operator is done with the field (Enter, or the
    // focus gone): a value passed through on the way, as the 1 of a 16 typed over 17,
    // may put the end before the start, and setting the interval back then would take
    // the field from under the keys still to come. Arrows, spin buttons and the
    // calendar change a whole value and report it at once.
    for (QDateTimeEdit* edit : {static_cast<QDateTimeEdit*>(ui->fromDateEdit), static_cast<QDateTimeEdit*>(ui->fromTimeEdit),
                                static_cast<QDateTimeEdit*>(ui->toDateEdit), static_cast<QDateTimeEdit*>(ui->toTimeEdit)}) {
        m_typing.watch(edit);
    }
    // The fields report the operator's changes only: what the tab shows itself is blocked.
    connect(&m_typing, &FieldTyping::changed, this, [this] {
        m_intervalChosen = true;
        changeDatetimeRange();
    });
    // With false, an interval equal to the stored one is passed over: leaving a field without
    // having changed it does not ask the recorders for the records again.
    connect(&m_typing, &FieldTyping::typed, this, [this] {
        m_intervalChosen = true;
        changeDatetimeRange(false);
    });
    if (RsClient* client = QuorelApplication::client()) {
        // Queued, so the slots run from the event loop and not inside the client's own signal.
        // judgeAwaitingChannels counts on this: it expects refused channels to have left the tab
        // already.
        connect(client, &RsClient::serverLogged, this, &ExportView::restoreExportState, Qt::QueuedConnection);
        // Reported once a recorder's rights have come, or when its connection changes.
        connect(client, &RsClient::serverLogged, this, &ExportView::judgeAwaitingChannels, Qt::QueuedConnection);
        connect(client, &RsClient::serverUpdated, this, &ExportView::judgeAwaitingChannels, Qt::QueuedConnection);
        // A recorder back may now tell the days it could not.
        connect(client, &RsClient::serverLogged, this, [this] {
            if (!m_collected.missing.isEmpty()) {
                collectRecords();
            }
        }, Qt::QueuedConnection);
    }
    if (QObject* service = m_exportManager.reports()) {
        // These connections match signals and slots by their text at run time. A slot renamed, or
        // given other parameters, still compiles but no longer receives its report. They are
        // queued, so a report is handled only after the code that is running now has returned.
        connect(service, SIGNAL(exportStatus(ExportStatusType, QString)), this,
                SLOT(setStatus(ExportStatusType, QString)), Qt::QueuedConnection);
        connect(service, SIGNAL(exportProgress(int, int)), this, SLOT(setProgress(int, int)), Qt::QueuedConnection);
        connect(service, SIGNAL(exportRecordStarted(QString)), this, SLOT(setExportedFileName(QString)),
                Qt::QueuedConnection);
        connect(service, SIGNAL(exportTaskFinished(QString)), this, SLOT(finishExport(QString)),
                Qt::QueuedConnection);
        connect(service, SIGNAL(exportRecordFinished()), this, SLOT(recordWritten()), Qt::QueuedConnection);
        connect(service, SIGNAL(exportRecordFailed(QString, int)), this, SLOT(recordFailed(QString, int)),
                Qt::QueuedConnection);
    }
    // The space needed is that of the records the export writes, asked of the recorders
    // for every day of the interval: the timeline holds one day, and only what has come.
    connect(&m_exportManager, &ExportManager::channelAdded, this, &ExportView::checkFieldsAccess);
    connect(&m_exportManager, &ExportManager::channelRemoved, this, &ExportView::checkFieldsAccess);
    // Qt calls the slots of one signal in the order they were connected, so checkFieldsAccess runs
    // first. When the last channel goes, the fields are switched off and the figure set to N/A
    // before collectRecords drops the old records.
    connect(&m_exportManager, &ExportManager::channelAdded, this, &ExportView::collectRecords);
    connect(&m_exportManager, &ExportManager::channelRemoved, this, &ExportView::collectRecords);

    if (const boost::shared_ptr<CameraPanelHost> host = m_controller.lock()) {
        m_cameraPanel->updateForUserSession(host->userSession());
    }
}

// Raising the generation tells a running records worker that it is outdated. The worker holds its
// own share of the counter, so the counter outlives the tab, and the QPointer it carries is null
// by the time its answer is delivered.
ExportView::~ExportView()
{
    // What is still being asked for is dropped.
    ++*m_recordsGeneration;
    delete ui;
}

// ---------------------------------------------------------------- form

void ExportView::buildForm()
{
    // Creates the widgets but leaves bottomFrame and spaceFrame without a layout: setLayoutMode
    // arranges their contents on the first resize, since this depends on the width. Most texts
    // stay empty here, because retranslate sets them, at the start and on each change of language.
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("ExportView"));
    }
    resize(1089, 593);
    setDocumentMode(true);

    Form& f = *ui;
    f.hddTab = make<QWidget>(this, "hddTab");
    f.hddTab->setMinimumSize(200, 200);
    f.hddTab->setMaximumSize(3000, 3000);
    QBoxLayout* verticalLayout = box(QBoxLayout::TopToBottom, 0, 0);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    f.hddTab->setLayout(verticalLayout);

    f.backFrame = styledFrame(f.hddTab, "backFrame");
    f.backFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QBoxLayout* verticalLayout2 = box(QBoxLayout::TopToBottom, 4, 0);
    verticalLayout2->setObjectName(QStringLiteral("verticalLayout_2"));
    f.backFrame->setLayout(verticalLayout2);
    f.cameraPanel = make<QLabel>(f.backFrame, "cameraPanel");
    f.cameraPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    f.cameraPanel->setAlignment(Qt::AlignCenter);
    // Errors quote file names and paths: never markup.
    f.statusLabel = plainLabel(make<QLabel>(f.backFrame, "statusLabel", "Text"));
    f.statusLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    verticalLayout2->addWidget(f.cameraPanel);
    // Only its first place: setLayoutMode takes the label out of this layout and puts it under the
    // controls.
    verticalLayout2->addWidget(f.statusLabel);

    f.bottomFrame = make<QFrame>(f.hddTab, "bottomFrame");
    f.bottomFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    verticalLayout->addWidget(f.backFrame);
    verticalLayout->addWidget(f.bottomFrame);

    // The interval.
    f.firstControlBlock = make<QFrame>(f.bottomFrame, "firstControlBlock");
    auto* horizontalLayout3 = new QHBoxLayout(f.firstControlBlock);
    horizontalLayout3->setSpacing(4);
    horizontalLayout3->setContentsMargins(0, 4, 0, 4);
    f.fromTimeLabel = make<QLabel>(f.firstControlBlock, "fromTimeLabel", "Text");
    f.timeFromFrame = styledFrame(f.firstControlBlock, "timeFromFrame");
    auto* verticalLayout3 = new QVBoxLayout(f.timeFromFrame);
    verticalLayout3->setSpacing(4);
    verticalLayout3->setContentsMargins(3, 0, 0, 0);
    f.toTimeLabel = make<QLabel>(f.firstControlBlock, "toTimeLabel", "Text");
    f.timeToFrame = styledFrame(f.firstControlBlock, "timeToFrame");
    auto* verticalLayout7 = new QVBoxLayout(f.timeToFrame);
    verticalLayout7->setSpacing(4);
    verticalLayout7->setContentsMargins(3, 0, 0, 0);
    // The fields work in UTC because changeDatetimeRange reads the shown date and time as UTC.
    // With local time here, Qt could shift or refuse times around a daylight saving change.
    const auto timeEdit = [](QWidget* parent, const char* name) {
        QTimeEdit* edit = make<QTimeEdit>(parent, name);
        edit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        edit->setTimeSpec(Qt::UTC);
        return edit;
    };
    const auto dateEdit = [](QWidget* parent, const char* name) {
        QDateEdit* edit = make<QDateEdit>(parent, name);
        edit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // Needed beyond the popup itself: calendarWidget(), which changeDatetimeRange calls on
        // both date fields, gives a calendar only when the popup is switched on.
        edit->setCalendarPopup(true);
        edit->setTimeSpec(Qt::UTC);
        return edit;
    };
    f.fromTimeEdit = timeEdit(f.timeFromFrame, "fromTimeEdit");
    f.fromDateEdit = dateEdit(f.timeFromFrame, "fromDateEdit");
    verticalLayout3->addWidget(f.fromTimeEdit);
    verticalLayout3->addWidget(f.fromDateEdit);
    f.toTimeEdit = timeEdit(f.timeToFrame, "toTimeEdit");
    f.toDateEdit = dateEdit(f.timeToFrame, "toDateEdit");
    f.textCheckBox = make<QCheckBox>(f.timeToFrame, "textCheckBox", "Text");
    f.textCheckBox->setChecked(true);
    verticalLayout7->addWidget(f.toTimeEdit);
    verticalLayout7->addWidget(f.toDateEdit);
    verticalLayout7->addWidget(f.textCheckBox);
    horizontalLayout3->addWidget(f.fromTimeLabel);
    horizontalLayout3->addWidget(f.timeFromFrame);
    horizontalLayout3->addWidget(f.toTimeLabel);
    horizontalLayout3->addWidget(f.timeToFrame);

    f.line = make<QFrame>(f.bottomFrame, "line", "Line");
    f.line->setFrameShape(QFrame::VLine);
    f.line->setFrameShadow(QFrame::Sunken);

    // Name and folder.
    f.secondControlBlock = make<QFrame>(f.bottomFrame, "secondControlBlock");
    auto* horizontalLayout5 = new QHBoxLayout(f.secondControlBlock);
    horizontalLayout5->setSpacing(4);
    horizontalLayout5->setContentsMargins(0, 4, 0, 4);
    f.secondBlockNameFrame = styledFrame(f.secondControlBlock, "secondBlockNameFrame");
    auto* verticalLayout9 = new QVBoxLayout(f.secondBlockNameFrame);
    verticalLayout9->setSpacing(4);
    verticalLayout9->setContentsMargins(0, 0, 0, 0);
    f.nameLabel = make<QLabel>(f.secondBlockNameFrame, "nameLabel", "Text");
    f.pathLabel = make<QLabel>(f.secondBlockNameFrame, "pathLabel", "Text");
    f.pathLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    verticalLayout9->addWidget(f.nameLabel);
    verticalLayout9->addWidget(f.pathLabel);
    f.secondBlockControlFrame = styledFrame(f.secondControlBlock, "secondBlockControlFrame");
    auto* verticalLayout6 = new QVBoxLayout(f.secondBlockControlFrame);
    verticalLayout6->setSpacing(4);
    verticalLayout6->setContentsMargins(0, 0, 0, 0);
    f.nameFrame = styledFrame(f.secondBlockControlFrame, "nameFrame", true);
    auto* horizontalLayout = new QHBoxLayout(f.nameFrame);
    horizontalLayout->setSpacing(4);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    f.nameEdit = make<QLineEdit>(f.nameFrame, "nameEdit");
    f.formatLabel = make<QLabel>(f.nameFrame, "formatLabel", "Text");
    f.comboFormatType = make<QComboBox>(f.nameFrame, "comboFormatType");
    // An empty entry, so that retranslate finds an item 0 to name. Without it setItemText would
    // have no effect and the box would stay empty.
    f.comboFormatType->addItem(QString());
    f.comboFormat = make<QComboBox>(f.nameFrame, "comboFormat");
    f.comboFormat->addItem(QString());
    horizontalLayout->addWidget(f.nameEdit);
    horizontalLayout->addWidget(f.formatLabel);
    horizontalLayout->addWidget(f.comboFormatType);
    horizontalLayout->addWidget(f.comboFormat);
    f.pathFrame = styledFrame(f.secondBlockControlFrame, "pathFrame", true);
    auto* horizontalLayout2 = new QHBoxLayout(f.pathFrame);
    horizontalLayout2->setSpacing(4);
    horizontalLayout2->setContentsMargins(0, 0, 0, 0);
    f.pathEdit = make<QLineEdit>(f.pathFrame, "pathEdit");
    f.pathButton = make<QPushButton>(f.pathFrame, "pathButton", "DialogButton");
    horizontalLayout2->addWidget(f.pathEdit);
    horizontalLayout2->addWidget(f.pathButton);
    verticalLayout6->addWidget(f.nameFrame);
    verticalLayout6->addWidget(f.pathFrame);
    horizontalLayout5->addWidget(f.secondBlockNameFrame);
    horizontalLayout5->addWidget(f.secondBlockControlFrame);

    // Space.
    f.spaceFrame = styledFrame(f.bottomFrame, "spaceFrame", true);
    f.spaceAvailableLabel = plainLabel(make<QLabel>(f.spaceFrame, "spaceAvailableLabel", "Text"));
    f.spaceAvailableEdit = make<QLineEdit>(f.spaceFrame, "spaceAvailableEdit");
    f.spaceAvailableEdit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    f.spaceAvailableEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f.spaceAvailableEdit->setReadOnly(true);
    f.spaceRequiredLabel = make<QLabel>(f.spaceFrame, "spaceRequiredLabel", "Text");
    f.spaceRequiredEdit = make<QLineEdit>(f.spaceFrame, "spaceRequiredEdit");
    f.spaceRequiredEdit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    f.spaceRequiredEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f.spaceRequiredEdit->setReadOnly(true);
    f.spaceRequiredEdit->setText(QStringLiteral("0 Mb"));
    new WholeTextHolder(f.spaceAvailableEdit);
    new WholeTextHolder(f.spaceRequiredEdit);

    // Buttons and bars.
    f.buttonFrame = make<QFrame>(f.bottomFrame, "buttonFrame");
    auto* horizontalLayout6 = new QHBoxLayout(f.buttonFrame);
    horizontalLayout6->setSpacing(4);
    horizontalLayout6->setContentsMargins(0, 0, 0, 0);
    f.exportButton = make<QPushButton>(f.buttonFrame, "exportButton", "DialogButton");
    // The export starts from toggled, which only a checkable button sends. The button stays
    // checked while the export runs, and enableElements(true) releases it.
    f.exportButton->setCheckable(true);
    f.exportButton->setEnabled(false);
    f.cancelButton = make<QPushButton>(f.buttonFrame, "cancelButton", "DialogButton");
    horizontalLayout6->addWidget(f.exportButton);
    horizontalLayout6->addWidget(f.cancelButton);
    f.progressBarFrame = styledFrame(f.bottomFrame, "progressBarFrame", true);
    auto* progressLayout = new QHBoxLayout(f.progressBarFrame);
    progressLayout->setSpacing(0);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    f.progressBarTotal = make<QProgressBar>(f.progressBarFrame, "progressBarTotal");
    f.progressBar = make<QProgressBar>(f.progressBarFrame, "progressBar");
    progressLayout->addWidget(f.progressBarTotal);
    progressLayout->addWidget(f.progressBar);

    addTab(f.hddTab, QString());
}

// Sets the texts from the tab's state, so it can run again at any time. For the status label it
// follows the same precedence as the methods that fill it: too many records first, then the last
// result, then the wait for rights, then the other notes.
void ExportView::retranslate()
{
    Form& f = *ui;
    setWindowTitle(tr("TabWidget"));
    setTabText(indexOf(f.hddTab), tr("HDD/USB"));
    f.fromTimeLabel->setText(tr("From:"));
    f.toTimeLabel->setText(tr("To:"));
    f.textCheckBox->setText(tr("Text option"));
    f.nameLabel->setText(tr("Name:"));
    f.pathLabel->setText(tr("Path:"));
    f.formatLabel->setText(tr("Format:"));
    f.comboFormatType->setItemText(0, tr("Video"));
    f.comboFormat->setItemText(0, tr("AVI"));
    f.pathButton->setText(tr("Browse..."));
    f.spaceAvailableLabel->setText(f.diskRoot.isEmpty() ? tr("Disc C: space available:")
                                                       : tr("Disk %1 space available:").arg(f.diskRoot));
    f.spaceRequiredLabel->setText(tr("Space needed for export:"));
    // The state picks the texts, never the other way round.
    f.exportButton->setText(tr("Start"));
    f.cancelButton->setText(m_running ? tr("Cancel") : tr("Close"));
    // The status property, not the text, tells that the field holds N/A, since the text is in the
    // language that was just left. A figure stays as it is.
    if (f.spaceRequiredEdit->property("status").toString() == QLatin1String("na")) {
        f.spaceRequiredEdit->setText(tr("N/A"));
    }
    if (m_recordsNoteShown && m_collected.tooMany) {
        showRecordsNote();
    } else if (m_result.shown) {
        showResult();
    } else if (m_awaitingShown) {
        m_awaitingShown = false;
        showAwaitingRights();
    } else if (m_recordsNoteShown) {
        showRecordsNote();
    }
}

void ExportView::changeEvent(QEvent* event)
{
    QTabWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

void ExportView::doInitElements(const QString& path)
{
    Form& f = *ui;
    setTabIcon(0, QIcon(skinPath + QStringLiteral("icons/exporttab/hddusb_active.png")));
    tabBar()->setElideMode(Qt::ElideMiddle);
    f.progressBarTotal->setValue(0);
    f.progressBar->setValue(0);
    // Shows the record file being written, as setExportedFileName reports it, and is cleared when
    // the export ends.
    f.nameEdit->setReadOnly(true);
    f.comboFormat->hide();
    f.comboFormatType->hide();
    f.formatLabel->hide();
    f.nameEdit->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("[^<>:\"\\\\?*|/]+"), Qt::CaseSensitive), f.nameEdit));
    f.exportButton->setEnabled(false);
    enableTimeFields(!channels().isEmpty());
    f.textCheckBox->hide();

    // The preview: one playback tile of the export kind on the main stream of every server.
    m_cameraPanel = new CamerasView(m_controller, nullptr, Qt::WindowFlags(), CamerasView::PANEL_EXPORT, true,
                                    VIEW_ROLE_PLAYBACK, MONITOR_NONE, nullptr,
                                    CameraLayout(1, QStringLiteral("New Layout")), QUuid(), QString(), false);
    m_cameraPanel->setCameraMode(1);
    m_cameraPanel->setStreamType(0, std::string());
    // A widget takes one layout only, and Qt refuses a second while the first is there. Deleting a
    // null pointer does nothing, so no test is needed.
    delete f.cameraPanel->layout();
    auto* previewLayout = new QHBoxLayout(f.cameraPanel);
    previewLayout->setSpacing(0);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(m_cameraPanel);

    f.pathEdit->setText(path);
    // textChanged is not connected yet, so setting the path above has started no look at the
    // folder; this call does it.
    doSetDiskSpace(f.pathEdit->text(), 0, "doInitElements");
    setCurrentIndex(0);
}

// ---------------------------------------------------------------- channels

bool ExportView::isExportRunning() const
{
    // Either is enough. m_running covers the time from a successful Start to doStopExport in this
    // tab, while the manager answers for its own export.
    return m_running || m_exportManager.isExportRunning();
}

// Without a host, without a session or without a login the answer is no. A seam replaces the whole
// judgement, not a part of it.
bool ExportView::userMayExport() const
{
    if (m_seams.userMayExport) {
        return m_seams.userMayExport();
    }
    const boost::shared_ptr<CameraPanelHost> host = m_controller.lock();
    const UserSession* session = host ? host->userSession() : nullptr;
    return session && session->isLogged() && session->userRights().exportRight;
}

// Two parties can refuse a channel: the session's own record of it, and the rights told by its
// recorder. The first counts only if the session has such a record, the second only while the
// recorder is connected. A logged-in user thus keeps a channel with no record on a recorder that
// is offline, and loses it when a connected recorder has not told its rights yet.
bool ExportView::channelMayExport(const ChannelInfo& channel) const
{
    if (m_seams.channelMayExport) {
        return m_seams.channelMayExport(channel);
    }
    const boost::shared_ptr<CameraPanelHost> host = m_controller.lock();
    const UserSession* session = host ? host->userSession() : nullptr;
    if (session == nullptr || !session->isLogged()) {
        return false;
    }
    ChannelRecord record;
    if (session->channelRecord(channel, record) && !record.rightExport) {
        return false;
    }
    RsClient* client = rightsClient();
    const boost::shared_ptr<RsServerProxy> proxy =
        client ? client->GetServerProxy(channel.endpoint, "ExportView::channelMayExport")
               : boost::shared_ptr<RsServerProxy>();
    // A right not told yet is no right: nothing is exported on it.
    if (proxy && proxy->GetServerInfo().IsConnected() &&
        (client->IsUserRightsPending(channel.endpoint) ||
         !client->GetUserRights(channel.endpoint).CanExport(static_cast<int>(channel.chan.index())))) {
        return false;
    }
    return true;
}

bool ExportView::channelRightsPending(const ChannelInfo& channel) const
{
    RsClient* client = rightsClient();
    return client && client->IsUserRightsPending(channel.endpoint);
}

bool ExportView::hasChannelsAwaitingRights() const
{
    for (const ChannelInfo& channel : channels()) {
        if (channelRightsPending(channel)) {
            return true;
        }
    }
    return false;
}

// The left side of the test is what showAwaitingRights would store now, so a report that changes
// nothing about the waiting ends here. When it does change, a new look at the folder is needed,
// because applySpace is the one place that switches Start on again.
void ExportView::judgeAwaitingChannels()
{
    if ((!isExportRunning() && hasChannelsAwaitingRights()) == m_awaitingRights) {
        return;  // nothing came or began to wait
    }
    // The refused channels have left the tab by now (the tiles' host takes them at
    // the same report); what stays is judged for Start again.
    updateExportDirSpace("judgeAwaitingChannels");
    showAwaitingRights();
}

// Switches Start off while rights are awaited but never on. m_awaitingShown tells that the label
// holds this method's own text, so it clears that text and no one else's. The closing
// showRecordsNote returns at once while the waiting text stands.
void ExportView::showAwaitingRights()
{
    const bool awaiting = !isExportRunning() && hasChannelsAwaitingRights();
    m_awaitingRights = awaiting;
    if (awaiting) {
        ui->exportButton->setEnabled(false);
    }
    if (m_result.shown) {
        // The last export's result stays until the next start.
        m_awaitingShown = false;
        return;
    }
    if (awaiting) {
        setStatusText(tr("Waiting for the recorder to tell the export rights: the chosen channels cannot be "
                         "exported yet."),
                      QStringLiteral("warning"));
        m_awaitingShown = true;
    } else if (m_awaitingShown) {
        setStatusText(QString(), QStringLiteral("normal"));
        m_awaitingShown = false;
    }
    showRecordsNote();
}

// Gives true when the channel is among the chosen ones afterwards, also if it was there before;
// then it is only selected and reported again. While an export runs it gives false for every
// channel. On a refusal with nothing chosen, exportHasChannels(false) tells the listeners that the
// tab is still empty.
bool ExportView::addChannel(ChannelInfo channel)
{
    // A channel whose recorder has yet to tell the rights is neither refused nor
    // exportable: it stays chosen and is judged when they come.
    if (!m_exportManager.contains(channel) && !isExportRunning() && !channelMayExport(channel) &&
        !channelRightsPending(channel)) {
        Logger::Log(LOG_WARN, LOG_CLASS, "addChannel refused: no export right on %s channel %d", channel.endpoint,
                    static_cast<int>(channel.chan.index()));
        if (channels().isEmpty()) {
            emit exportHasChannels(false);
        }
        return false;
    }
    if (isExportRunning() || (!m_exportManager.contains(channel) && !m_exportManager.addChannel(channel))) {
        if (channels().isEmpty()) {
            emit exportHasChannels(false);
        }
        return false;
    }
    emit exportHasChannels(true);
    emit selectExportChannelRequested(channel.GetFullId());
    // The first channel chosen takes the preview, and later ones leave it alone until
    // removeChannel takes that channel away.
    if (!hasPreviewChannel()) {
        setPreviewChannel(channel);
    }
    doUpdateActiveChannels(channel.GetFullId(), false);
    return true;
}

void ExportView::addChannels(const QList<ChannelInfo>& list)
{
    for (const ChannelInfo& channel : list) {
        addChannel(channel);
    }
}

// False means only that an export is running; removing a channel that was not chosen still gives
// true. If the removed channel was in the preview, the last of those left takes its place, and
// with none left an empty ChannelInfo clears the tile.
bool ExportView::removeChannel(ChannelInfo channel)
{
    if (isExportRunning()) {
        return false;
    }
    m_exportManager.removeChannel(channel);
    if (previewChannel() == channel) {
        const QList<ChannelInfo> left = channels();
        setPreviewChannel(left.isEmpty() ? ChannelInfo() : left.last());
    }
    doUpdateActiveChannels(channel.GetFullId(), true);
    if (channels().isEmpty()) {
        emit exportHasChannels(false);
    }
    return true;
}

// Keeps a list without duplicates and reports only real changes: adding an id twice or removing
// one that is not there emits nothing. Both overloads of the signal are sent, one with the list
// and one with the caller's name. An id with a nil first part is ignored.
void ExportView::doUpdateActiveChannels(const ChannelFullId& id, bool remove)
{
    if (id.first.is_nil()) {
        return;
    }
    bool changed = false;
    if (remove) {
        const int index = m_activeChannels.indexOf(id);
        if (index >= 0) {
            m_activeChannels.removeAt(index);
            changed = true;
        }
    } else if (!m_activeChannels.contains(id)) {
        m_activeChannels.append(id);
        changed = true;
    }
    if (changed) {
        emit activeChannelsListChanged(m_activeChannels);
        emit activeChannelsListChanged(QStringLiteral("EXPVIEW::doUpdateActiveChannels"));
    }
}

// An empty ChannelInfo stands for no preview. hasPreviewChannel recognizes it by its nil id, and
// setPreviewChannel clears the tile when given one.
ChannelInfo ExportView::previewChannel() const
{
    const QList<ChannelInfo> shown = m_cameraPanel ? m_cameraPanel->activeChannelInfos() : QList<ChannelInfo>();
    return shown.isEmpty() ? ChannelInfo() : shown.first();
}

bool ExportView::hasPreviewChannel() const
{
    LOG_ASSERT(m_cameraPanel != nullptr);
    return !previewChannel().id.is_nil();
}

void ExportView::setPreviewChannel(ChannelInfo channel)
{
    if (m_cameraPanel == nullptr) {
        return;
    }
    if (channel.id.is_nil()) {
        m_cameraPanel->clear(false);
    } else {
        m_cameraPanel->setMainCamera(channel);
    }
}

void ExportView::setCamerasActionMode(CameraActionMode action)
{
    if (m_cameraPanel != nullptr) {
        m_cameraPanel->setCamerasActionMode(action);
    }
}

void ExportView::updateForUserSession(UserSession* session)
{
    if (m_cameraPanel != nullptr) {
        m_cameraPanel->updateForUserSession(session);
    }
}

// Whether a selection is allowed is worked out at each call on a copy, so the stored state need
// not be updated when an export starts or ends.
TimelineState ExportView::timelineState() const
{
    TimelineState state = m_timelineState;
    state.selectionEnabled = !isExportRunning();
    return state;
}

void ExportView::clear(bool)
{
}

// ---------------------------------------------------------------- interval

void ExportView::checkFieldsAccess()
{
    enableTimeFields(!channels().isEmpty());
    showAwaitingRights();
}

// Without a channel there is nothing to measure, so the figure becomes N/A. The "na" status is
// kept in the property because retranslate reads it to say the text in a new language. During an
// export the figure is left as it was given.
void ExportView::enableTimeFields(bool enable)
{
    ui->fromDateEdit->setEnabled(enable);
    ui->fromTimeEdit->setEnabled(enable);
    ui->toDateEdit->setEnabled(enable);
    ui->toTimeEdit->setEnabled(enable);
    if (!enable && !isExportRunning()) {
        ui->spaceRequiredEdit->setText(tr("N/A"));
        ui->spaceRequiredEdit->setProperty("status", QStringLiteral("na"));
        restyle(ui->spaceRequiredEdit);
    }
}

void ExportView::enableElements(bool enable)
{
    if (enable) {
        ui->exportButton->setText(tr("Start"));
        // Signals are blocked because unchecking sends toggled, which is connected to startExport.
        // doStopExport has already cleared m_running by now, so the end of one export would begin
        // the next.
        const bool blocked = ui->exportButton->blockSignals(true);
        ui->exportButton->setChecked(false);
        ui->exportButton->blockSignals(blocked);
        ui->cancelButton->setText(tr("Close"));
    }
    for (QWidget* widget : {static_cast<QWidget*>(ui->pathEdit), static_cast<QWidget*>(ui->pathButton),
                            static_cast<QWidget*>(ui->fromDateEdit), static_cast<QWidget*>(ui->fromTimeEdit),
                            static_cast<QWidget*>(ui->toDateEdit), static_cast<QWidget*>(ui->toTimeEdit),
                            static_cast<QWidget*>(ui->nameEdit)}) {
        widget->setEnabled(enable);
    }
}

// All four fields are blocked before the first is set. Otherwise each change would be reported on
// its own, and a new start could be judged against an old end. The blocks are lifted at the end
// whatever they were before, so a caller cannot keep the fields blocked across this call.
void ExportView::showInterval(const QDateTime& from, const QDateTime& to)
{
    Form& f = *ui;
    const QList<QDateTimeEdit*> fields{f.fromDateEdit, f.fromTimeEdit, f.toDateEdit, f.toTimeEdit};
    for (QDateTimeEdit* edit : fields) {
        edit->blockSignals(true);
    }
    f.fromDateEdit->setDate(from.date());
    f.fromTimeEdit->setTime(from.time());
    f.toDateEdit->setDate(to.date());
    f.toTimeEdit->setTime(to.time());
    for (QDateTimeEdit* edit : fields) {
        edit->blockSignals(false);
    }
}

// Takes an interval from outside, mainly from the timeline. It is ignored while an export runs,
// while this tab is sending its own interval, and when it is invalid, empty or reversed. Both
// times must be in UTC, which the assertions hold the caller to.
void ExportView::setExportInterval(QDateTime startTimeUtc, QDateTime endTimeUtc, qlonglong, bool complete)
{
    if (isExportRunning() || m_sendingInterval || !startTimeUtc.isValid() || !endTimeUtc.isValid()) {
        return;
    }
    LOG_ASSERT(startTimeUtc.timeSpec() == Qt::UTC);
    LOG_ASSERT(endTimeUtc.timeSpec() == Qt::UTC);
    if (startTimeUtc >= endTimeUtc) {
        return;
    }
    // Once the operator has chosen the interval, what the timeline makes of it on its own
    // (its one day of it at a show of the tab, a tab's saved selection, a default on
    // another day) would change what Start exports behind the form's back.
    const bool own = m_timeline && m_timeline->view() && m_timeline->view()->isReportingOwnSelection();
    if (m_intervalChosen && own) {
        Logger::Log(LOG_DEBUG, LOG_CLASS, "setExportInterval: the timeline's own %s--%s leaves the chosen interval",
                    startTimeUtc.toString(Qt::ISODate).toStdString(), endTimeUtc.toString(Qt::ISODate).toStdString());
        // Its part of the interval is the timeline's picture of it; anything else goes
        // back to the interval, as far as its day shows it.
        if (startTimeUtc.toSecsSinceEpoch() < m_fromUtc || endTimeUtc.toSecsSinceEpoch() > m_toUtc) {
            // Say 10:00 on one day to 14:00 on the next is chosen. A report of 10:00 to midnight
            // lies inside it and is left alone; one of 08:00 to 12:00 begins earlier, so the
            // chosen interval is sent again. The flag makes an answer that comes back during this
            // signal return at the top of the method.
            m_sendingInterval = true;
            emit exportIntervalChanged(Conversions::fromTime_t(static_cast<uint>(m_fromUtc), Qt::UTC),
                                       Conversions::fromTime_t(static_cast<uint>(m_toUtc), Qt::UTC));
            m_sendingInterval = false;
        }
        return;
    }
    // An interval the timeline did not make on its own counts as chosen, and once set the mark
    // stays. Without a timeline or its view, own is false, so such an interval counts as chosen
    // too.
    m_intervalChosen = m_intervalChosen || !own;
    Form& f = *ui;
    // What is already shown needs no new question to the recorders.
    if (f.fromDateEdit->date() == startTimeUtc.date() && f.fromTimeEdit->time() == startTimeUtc.time() &&
        f.toDateEdit->date() == endTimeUtc.date() && f.toTimeEdit->time() == endTimeUtc.time()) {
        return;
    }
    showInterval(startTimeUtc, endTimeUtc);
    // What came from the timeline does not go back to it.
    const bool blocked = blockSignals(true);
    changeDatetimeRange(complete);
    blockSignals(blocked);
}

// Stores what the fields show as whole seconds since the epoch, in m_fromUtc and m_toUtc, which
// the rest of the tab works from. The end must be later than the start: 10:00:00 to 10:00:00 is
// turned back like a reversed interval. With updateSpace the records are asked for again even if
// the interval is the same.
void ExportView::changeDatetimeRange(bool updateSpace)
{
    Form& f = *ui;
    const QDateTime from(f.fromDateEdit->date(), f.fromTimeEdit->time(), Qt::UTC);
    const QDateTime to(f.toDateEdit->date(), f.toTimeEdit->time(), Qt::UTC);
    if (to <= from) {
        // Back to the stored interval; the restored fields report nothing.
        const QDateTime storedFrom = Conversions::fromTime_t(static_cast<uint>(m_fromUtc), Qt::UTC);
        const QDateTime storedTo = Conversions::fromTime_t(static_cast<uint>(m_toUtc), Qt::UTC);
        showInterval(storedFrom, storedTo);
        return;
    }
    if (updateSpace || from.toSecsSinceEpoch() != m_fromUtc || to.toSecsSinceEpoch() != m_toUtc) {
        m_fromUtc = from.toSecsSinceEpoch();
        m_toUtc = to.toSecsSinceEpoch();
        f.fromDateEdit->calendarWidget()->setMaximumDate(to.date());
        f.toDateEdit->calendarWidget()->setMinimumDate(from.date());
        // The timeline shows one day: what it makes of an interval across days comes
        // back at once, cut to that day, and must not cut the interval typed here.
        m_sendingInterval = true;
        emit exportIntervalChanged(Conversions::addMSecsUtc(from, 0), Conversions::addMSecsUtc(to, 0));
        m_sendingInterval = false;
        collectRecords();
    }
}

// The conditions that have nothing to do with the disk; applySpace joins them with the free space.
// While records are being collected the answer is no, because the space needed still belongs to
// the previous choice.
bool ExportView::isExportPossible()
{
    if (channels().isEmpty() || isExportRunning() || hasChannelsAwaitingRights() || m_collecting ||
        m_collected.tooMany) {
        return false;
    }
    const QDateTime from = Conversions::fromTime_t(static_cast<uint>(m_fromUtc), Qt::UTC);
    const QDateTime to = Conversions::fromTime_t(static_cast<uint>(m_toUtc), Qt::UTC);
    return from.isValid() && to.isValid() && from.secsTo(to) > 0;
}

// ---------------------------------------------------------------- space

void ExportView::setRequiredSpace(qulonglong bytes)
{
    // The bound itself still counts as MiB: 1073741824 bytes show as 1024.00 MiB, one byte more as
    // 1.00 GiB. Likewise 1610612736 bytes give 1.50 GiB and 524288000 give 500.00 MiB.
    const QString text = bytes > kGiB ? tr("%1 GiB").arg(double(bytes) / double(kGiB), 0, 'f', 2)
                                      : tr("%1 MiB").arg(double(bytes) / double(kMiB), 0, 'f', 2);
    // The manager keeps the figure, and the answer of the folder look reads it back from there. It
    // therefore has to be stored before the look below is started.
    m_exportManager.setRequiredSpace(bytes);
    ui->spaceRequiredEdit->setText(text);
    doSetDiskSpace(ui->pathEdit->text(), bytes, "setRequiredSpace");
}

// An empty path means the folder now in the field, so callers that only want a new judgement need
// not know it.
void ExportView::updateExportDirSpace(const char* dbgFrom, QString path)
{
    if (path.isEmpty()) {
        path = ui->pathEdit->text();
    }
    doSetDiskSpace(path, m_exportManager.requiredSpace(), dbgFrom);
}

void ExportView::updateExportDirSpace(const char* dbgFrom)
{
    updateExportDirSpace(dbgFrom, QString());
}

// The overload connected to the path field's textChanged: every edit of the folder, typed or set
// by the program, leads to a new look.
void ExportView::updateExportDirSpace(const QString& path)
{
    updateExportDirSpace("ui->pathEdit", path);
}

void ExportView::updateExportDirSpace()
{
    updateExportDirSpace("ui->pathEdit", QString());
}

// Begins a look at the folder and returns without its result, which spaceProbed brings later. The
// path is stored as the wanted one, and an answer for any other path no longer touches the form. A
// folder already being looked at gets no second thread but a mark in m_spaceAgain, so that it is
// looked at once more afterwards.
void ExportView::doSetDiskSpace(const QString& path, quint64 need, const char* dbgFrom)
{
    Logger::Log(LOG_INFO, "EXP_SPACE", "doSetDiskSpace: IN | path=%s [from %s]", path.toStdString(), dbgFrom);
    // The note about a silent folder was for the previous path, so it goes before the new one is
    // looked at.
    if (path != m_spacePath && m_folderSilent) {
        m_folderSilent = false;
        showRecordsNote();
    }
    m_spacePath = path;
    // No folder at all would send the files to the process's current folder, or to
    // the root when the service joins the empty name with its separator.
    if (path.trimmed().isEmpty()) {
        applySpace(path, need, FreeSpace());
        return;
    }
    // Nothing is started on a judgement that the folder's answer may change.
    ui->exportButton->setEnabled(false);
    if (m_spaceLooks.contains(path)) {
        m_spaceAgain.insert(path);
    } else {
        startSpaceProbe(path);
    }
    if (isCheckingSpace()) {
        // The timer starts anew with every request, so the time until a folder counts as silent
        // runs from the latest one and not from the first key typed.
        if (m_silentFolderTimerId != 0) {
            killTimer(m_silentFolderTimerId);
        }
        m_silentFolderTimerId = startTimer(kSilentFolderMs, Qt::CoarseTimer);
    }
}

void ExportView::startSpaceProbe(const QString& path)
{
    // Each look may hold a thread for long, so their number is bounded. Only one path waits for a
    // place, and a newer one replaces it, since only the folder shown last still matters.
    // spaceProbed starts the waiting one when a look ends.
    if (m_spaceLooks.size() >= kMaxSpaceLooks) {
        m_spaceWaiting = path;
        return;
    }
    if (m_spaceWaiting == path) {
        m_spaceWaiting.clear();
    }
    m_spaceLooks.insert(path);
    // The look starting now answers whatever was asked before it, so the mark for another round is
    // dropped.
    m_spaceAgain.remove(path);
    // The folder itself: one that is a mount point (a stick, a share) is not on its parent's disk.
    const QString dir = QFileInfo(path).absoluteFilePath();
    // The thread holds its own share of the probe and knows the tab only through the QPointer. The
    // tab can be closed while a folder hangs: the pointer is tested on the application's thread,
    // and a late answer finds it null.
    const std::shared_ptr<FreeSpaceProbe> probe = m_seams.probe;
    const QPointer<ExportView> self(this);
    // A share that hangs holds this thread alone, for as long as it hangs; the window
    // and the looks at other folders go on, and what it shows comes when the folder answers.
    std::thread([probe, dir, path, self] {
        FreeSpaceProbe::PassGate(dir);
        const FreeSpace space = probe->probe(dir);
        // Once the application object is gone there is no event loop to deliver to, and the answer
        // is dropped.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, [self, path, space] {
                if (self) {
                    self->spaceProbed(path, space);
                }
            }, Qt::QueuedConnection);
        }
    }).detach();
}

// Each answer frees its place, but only one for the folder now wanted changes the form. After
// typing D:/a and then D:/ab, the answer for D:/a ends its look and no more.
void ExportView::spaceProbed(const QString& path, const FreeSpace& space)
{
    m_spaceLooks.remove(path);
    // Read here, but the mark itself stays until applySpace has run: applySpace looks for it to
    // keep Start off. It is removed afterwards, before a new look may begin.
    const bool again = m_spaceAgain.contains(path);
    if (path == m_spacePath) {
        if (m_folderSilent && !again) {
            m_folderSilent = false;
            showRecordsNote();
        }
        // The older answer shows meanwhile; Start waits for the look asked for since.
        applySpace(path, m_exportManager.requiredSpace(), space);
    }
    // Asked for again while it was looked at: looked at anew, if still wanted. A failed
    // look sends the folder to the desktop, whose look may have begun already.
    m_spaceAgain.remove(path);
    if (again && path == m_spacePath && !m_spaceLooks.contains(path)) {
        startSpaceProbe(path);
    }
    if (!m_spaceWaiting.isEmpty()) {
        // A place is free now. The waiting path is taken out before its look starts and is simply
        // dropped if the operator has moved on to another folder.
        const QString waiting = m_spaceWaiting;
        m_spaceWaiting.clear();
        if (waiting == m_spacePath && !m_spaceLooks.contains(waiting)) {
            startSpaceProbe(waiting);
        }
    }
}

// Turns a finished look into the figures shown and the state of Start. When the look failed, the
// desktop is put into the path field, and its textChanged begins a look at it, so nothing else is
// done here. If the desktop itself was the folder that failed, the text does not change, no signal
// comes, and the matter ends instead of going round.
void ExportView::applySpace(const QString& path, quint64 need, const FreeSpace& space)
{
    if (!space.ok) {
        Logger::Log(LOG_INFO, LOG_CLASS, "setDiskSpace: free space query failed: error_code=%d", space.error);
        const QString desktop = desktopFolder();
        Logger::Log(LOG_ERROR, "EXP_SPACE", "Can't calc avail space for path: %s | Change path to: %s",
                    QFileInfo(path).absolutePath().toStdString(), desktop.toStdString());
        ui->pathEdit->setText(desktop);
        return;
    }
    Form& f = *ui;
    f.spaceAvailableEdit->setText(tr("%1 GiB").arg(double(space.available) / double(kGiB), 0, 'f', 2));
    // The free space must be more than the need: with exactly 5 GiB needed and 5 GiB free the
    // result is "notenough".
    const bool enough = space.available > need;
    Logger::Log(LOG_INFO, "EXP_SPACE", "doSetDiskSpace: free %d, need %d", space.available, need);
    // Without channels and without an export the "na" status stays, so that retranslate still
    // recognizes the N/A in the field.
    if (!channels().isEmpty() || isExportRunning()) {
        f.spaceRequiredEdit->setProperty("status", enough ? QStringLiteral("enough") : QStringLiteral("notenough"));
        restyle(f.spaceRequiredEdit);
    }
    f.diskRoot = space.root;
    f.spaceAvailableLabel->setText(tr("Disk %1 space available:").arg(space.root));
    const bool possible = isExportPossible();
    // Start needs something to write, a possible export, enough space and no look still open. A
    // need of 0 keeps it off however much is free, and a second look that was asked for may yet
    // change the answer, so it is waited for.
    const bool ready = need != 0 && possible && enough && !m_spaceAgain.contains(path) && !isCheckingSpace();
    f.exportButton->setEnabled(ready);
    showAwaitingRights();
    Logger::Log(LOG_INFO, "EXP_SPACE", "ready=%d  (need=%d | exportPosiible=%d | spaceEnough=%d)", ready, need,
                possible, enough);
    if (ready) {
        emit exportReady(true);
    }
}

// ---------------------------------------------------------------- records

void ExportView::collectRecords()
{
    if (isExportRunning()) {
        return;  // the running export's records stay as they were given
    }
    // Each call takes a new number from the shared counter. A worker compares its own number with
    // the counter and stops when a later call has raised it. The counter is atomic because the
    // worker reads it from its thread.
    const quint64 generation = ++*m_recordsGeneration;
    const QDateTime from = Conversions::fromTime_t(static_cast<uint>(m_fromUtc), Qt::UTC);
    const QDateTime to = Conversions::fromTime_t(static_cast<uint>(m_toUtc), Qt::UTC);
    std::vector<ChannelFullId> ids;
    for (const ChannelInfo& channel : channels()) {
        ids.push_back(channel.GetFullId());
    }
    if (ids.empty() || !from.isValid() || !to.isValid() || !(from < to)) {
        // Nothing to ask for: no need, and no note of days left out.
        m_collectAgain = false;
        // With a worker under way the old records are not cleared here. Its answer carries an
        // outdated generation, so recordsCollected calls this method again with m_collecting
        // cleared, and the clearing happens then.
        if (!m_collecting) {
            m_collected = ExportRecords();
            m_exportManager.setRequiredSpace(0);
            showRecordsNote();
            updateExportDirSpace("collectRecords");
        }
        return;
    }
    // The space needed is unknown from here until the answer comes, and with it whether Start may
    // be pressed.
    ui->exportButton->setEnabled(false);
    if (m_collecting) {
        // The one under way sees itself stale and ends; this one follows it.
        m_collectAgain = true;
        return;
    }
    m_collecting = true;
    m_collectAgain = false;
    showRecordsNote();
    DayRecordsQuery query = m_seams.dayRecords;
    if (!query) {
        RsClient* client = rightsClient();
        const boost::shared_ptr<RsClientImpl> impl = client ? client->GetImpl() : boost::shared_ptr<RsClientImpl>();
        // The function holds a share of the client's implementation, so this stays alive as long
        // as the thread uses it. Without a client it answers false for every day asked.
        query = [impl](const ChannelFullId& channel, const QDateTime& day, RecordsList& out) {
            return impl && impl->QueryDayRecords(channel, day, out);
        };
    }
    const std::shared_ptr<std::atomic<quint64>> current = m_recordsGeneration;
    const QPointer<ExportView> self(this);
    // A slow link holds this thread alone; Start waits for what it brings.
    std::thread([query, ids, from, to, generation, current, self] {
        ExportRecords answer;
        const bool whole = collectExportRecords(ids, from, to, query, [&] { return *current != generation; }, answer);
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, [self, generation, whole, answer] {
                if (self) {
                    // A collection that was broken off reports generation 0. The counter starts at
                    // 0 and is raised before its first use, so no real request has that number,
                    // and the answer is always taken as outdated.
                    self->recordsCollected(whole ? generation : 0, answer);
                }
            }, Qt::QueuedConnection);
        }
    }).detach();
}

// Accepts an answer only if nothing was asked since; otherwise it is thrown away and the current
// choice collected. One worker runs at a time, and many changes during its run lead to a single
// new one.
void ExportView::recordsCollected(quint64 generation, const ExportRecords& answer)
{
    // Cleared first, because collectRecords would otherwise take the old worker as still running,
    // only note the wish, and nobody would come back to it.
    m_collecting = false;
    if (m_collectAgain || generation != *m_recordsGeneration) {
        m_collectAgain = false;
        collectRecords();
        return;
    }
    m_collected = answer;
    for (const auto& missing : answer.missing) {
        Logger::Log(LOG_WARN, LOG_CLASS, "the records of %s on %s could not be had: they are left out",
                    missing.first.second, missing.second.toString(Qt::ISODate).toStdString());
    }
    if (answer.tooMany) {
        Logger::Log(LOG_WARN, LOG_CLASS, "the interval holds more than %d records: it is not exported",
                    kMaxExportRecords);
    }
    showRecordsNote();
    // Starts the look at the folder that can switch Start on. m_collected has to be in place
    // before it, since isExportPossible reads it when the answer comes.
    setRequiredSpace(answer.need);
    if (answer.tooMany) {
        // Not known: what was counted is only what came before the bound.
        ui->spaceRequiredEdit->setText(tr("N/A"));
    }
}

// One entry for each channel and day that could not be had. The channel's name is used while it is
// still chosen, and the recorder's endpoint otherwise.
QStringList ExportView::leftOutNames() const
{
    QStringList names;
    const QList<ChannelInfo> chosen = channels();
    for (const auto& missing : m_collected.missing) {
        QString name = QString::fromStdString(missing.first.second);
        for (const ChannelInfo& channel : chosen) {
            if (channel == missing.first) {
                name = QString::fromStdString(channel.chan.name());
            }
        }
        names.append(QStringLiteral("%1 %2").arg(name, missing.second.toString(Qt::ISODate)));
    }
    return names;
}

void ExportView::showRecordsNote()
{
    // Picks one note by rank: too many records, then the last result, then a silent folder, then
    // the collection under way, then the days left out. m_recordsNoteShown tells that the label
    // holds a note, so that when none applies only a note is cleared and not another text. While
    // an export runs or rights are awaited the label belongs to others.
    if (m_awaitingShown || m_running) {
        return;
    }
    // Start stays off for it, and the operator is told why even over the last result.
    if (m_collected.tooMany && !m_collecting && !channels().isEmpty()) {
        setStatusText(tr("The interval holds more than %1 records, more than one export takes: choose a shorter "
                         "interval or fewer channels.")
                          .arg(kMaxExportRecords),
                      QStringLiteral("warning"));
        m_recordsNoteShown = true;
        return;
    }
    if (m_result.shown) {
        // The note of too many records may cover the last result. Once it no longer applies the
        // result is put back, and without a note the label already shows it.
        if (m_recordsNoteShown) {
            m_recordsNoteShown = false;
            showResult();
        }
        return;
    }
    if (m_folderSilent) {
        setStatusText(tr("The folder %1 does not answer: Start waits for it.").arg(m_spacePath),
                      QStringLiteral("warning"));
        m_recordsNoteShown = true;
    } else if (m_collecting) {
        setStatusText(tr("Asking the recorders for the records of the interval..."), QStringLiteral("normal"));
        m_recordsNoteShown = true;
    } else if (!m_collected.missing.isEmpty() && !channels().isEmpty()) {
        setStatusText(tr("These records could not be had and are left out: %1").arg(leftOutNames().join(QStringLiteral(", "))),
                      QStringLiteral("warning"));
        m_recordsNoteShown = true;
    } else if (m_recordsNoteShown) {
        setStatusText(QString(), QStringLiteral("normal"));
        m_recordsNoteShown = false;
    }
}

void ExportView::selectPath()
{
    const QString caption = tr("Browse directory for export");
    const QString folder =
        m_seams.chooseFolder
            ? m_seams.chooseFolder(this, caption, QDir::currentPath())
            : QFileDialog::getExistingDirectory(this, caption, QDir::currentPath(), QFileDialog::ShowDirsOnly);
    // A cancelled dialog gives an empty name and leaves the folder as it was. Setting a new one
    // starts the look at it through textChanged.
    if (!folder.isEmpty()) {
        ui->pathEdit->setText(folder);
    }
}

// ---------------------------------------------------------------- running

void ExportView::startExport(bool)
{
    // Runs on a toggle of Start. It takes the records already collected, drops the channels no
    // longer chosen or allowed, hands the rest to the manager and switches the form to running.
    // Nothing is asked of the recorders here, so what is exported is what the space was judged
    // for, less the dropped channels.
    if (m_running) {
        return;
    }
    if (m_collecting || m_collected.tooMany || !userMayExport()) {
        Logger::Log(LOG_WARN, LOG_CLASS, "startExport refused: the user lacks the export right");
        // The button was checked by the press that led here. It is released with its signals
        // blocked, since toggled would call this method once more.
        const bool blocked = ui->exportButton->blockSignals(true);
        ui->exportButton->setChecked(false);
        ui->exportButton->blockSignals(blocked);
        return;
    }
    // Every day's records of the interval, as asked of the recorders for the space needed.
    std::map<ChannelFullId, RecordsList> records = m_collected.records;
    // Only the chosen channels, and only those still allowed.
    for (auto it = records.begin(); it != records.end();) {
        ChannelInfo channel;
        channel.id = it->first.first;
        channel.endpoint = it->first.second;
        bool chosen = false;
        for (const ChannelInfo& c : channels()) {
            if (c == it->first) {
                channel = c;
                chosen = true;
            }
        }
        if (!chosen || !channelMayExport(channel)) {
            Logger::Log(LOG_WARN, LOG_CLASS, "startExport: records of %s left out", it->first.second);
            // erase gives the entry after the removed one, so the loop steps on by itself only in
            // the other branch.
            it = records.erase(it);
        } else {
            ++it;
        }
    }
    // The number of records the service is expected to start. finishExport compares it with
    // m_startedRecords: 12 queued and 9 started make a failed export even if no error was
    // reported.
    m_queuedRecords = 0;
    for (const auto& entry : records) {
        m_queuedRecords += static_cast<int>(entry.second.size());
    }
    if (m_queuedRecords == 0) {
        // The service starts nothing for an empty queue and so never reports an end:
        // the tab would wait for one for ever.
        Logger::Log(LOG_WARN, LOG_CLASS, "startExport: nothing left to export");
        const bool blocked = ui->exportButton->blockSignals(true);
        ui->exportButton->setChecked(false);
        ui->exportButton->blockSignals(blocked);
        setStatusText(tr("Nothing to export: none of the chosen channels may be exported in this interval."),
                      QStringLiteral("warning"));
        return;
    }
    m_startedRecords = 0;
    m_result = Result();
    // Copied now because the result stays on show after the export, while a new choice of channels
    // or interval replaces m_collected.
    m_result.leftOut = leftOutNames();
    m_awaitingShown = false;
    m_recordsNoteShown = false;
    m_exportManager.startExport(records, ui->pathEdit->text());
    // Set after the manager has started, which loses nothing: the service's reports are queued and
    // handled only once this method has returned, when the flag and counters are ready.
    m_running = true;
    ui->exportButton->setEnabled(false);
    ui->cancelButton->setText(tr("Cancel"));
    emit exportRunning(true);
    enableElements(false);
    m_errorText.clear();
    ui->progressBar->setValue(0);
    setStatusText(tr("Export began"), QStringLiteral("normal"));
}

// The common end of every export, finished, cancelled or broken off. The flag is cleared first,
// because the steps after it ask whether an export is running. The form is released here except
// for Start, which only the new look at the folder can switch on; the export may also have changed
// the free space.
void ExportView::doStopExport()
{
    m_running = false;
    emit exportRunning(false);
    enableElements(true);
    ui->nameEdit->clear();
    updateExportDirSpace("doStopExport");
}

void ExportView::stopAction()
{
    if (m_running) {
        cancelExport();
    } else {
        emit panelClosed();
    }
}

void ExportView::cancelExport()
{
    m_exportManager.cancelExport();
    setStatusText(tr("Export canceled"), QStringLiteral("success"));
    doStopExport();
}

// Ends an export without a word in the status label, for callers that show their own or none. It
// also covers an export that the manager still runs although m_running is already clear.
void ExportView::stopExport()
{
    if (!isExportRunning()) {
        return;
    }
    Logger::Log(LOG_INFO, LOG_CLASS, "Forced stopping export for %s", ui->nameEdit->text().toStdString());
    m_exportManager.cancelExport();
    doStopExport();
}

// The result is filled in after stopExport, so its text is the last one set. The records written
// so far still count, as the stop leaves m_result alone. From then on setStatus ignores what the
// stopped service still sends.
void ExportView::stopExportOfDeletedRecorder()
{
    if (!isExportRunning()) {
        return;
    }
    stopExport();
    m_result.recorderDeleted = true;
    m_result.failed = true;
    m_result.shown = true;
    showResult();
}

// An export counts as failed if an error was reported, a record failed, fewer records were started
// than queued, or days were left out because their records could not be had.
void ExportView::finishExport(const QString&)
{
    // Composed here rather than taken as sent, so that a language switch can say it again.
    m_result.failed = m_result.failed || !m_errorText.isEmpty() || m_startedRecords < m_queuedRecords ||
                      !m_result.leftOut.isEmpty();
    // Marked as shown before doStopExport, so that the notes raised by its look at the folder keep
    // off the label.
    m_result.shown = true;
    doStopExport();
    showResult();
}

void ExportView::recordWritten()
{
    // A report that was still queued when the export was cancelled comes too late and must not
    // change the counts.
    if (m_running) {
        ++m_result.written;
    }
}

// Every failure is counted, but only the first kNamedFailures are kept by name, so a long export
// that fails throughout does not fill the label.
void ExportView::recordFailed(const QString& file, int reason)
{
    if (!m_running) {
        return;
    }
    m_result.failed = true;
    ++m_result.failures;
    if (m_result.named.size() < kNamedFailures) {
        m_result.named.append(qMakePair(file, reason));
    }
}

// What the last export wrote and, for each record it did not, which and why. It stays
// until the next start or the tab's end, whatever is chosen, shown or reconnected meanwhile.
void ExportView::showResult()
{
    // Put together from m_result at each call and not from a stored text, so retranslate can say
    // it again in another language.
    QStringList lines{m_result.recorderDeleted
                          ? tr("Export stopped: a recorder of the export was deleted. Records written: %1")
                                .arg(m_result.written)
                          : RsClientExportService::FinishedText(m_result.written)};
    if (m_result.failures > 0) {
        lines.append(tr("Records not written: %1").arg(m_result.failures));
        for (const QPair<QString, int>& failure : m_result.named) {
            lines.append(QStringLiteral("%1: %2").arg(failure.first, RsClientExportService::FailureText(failure.second)));
        }
        // With 8 failures of which 5 are named, the last of these entries reads "and 3 more".
        const int more = m_result.failures - m_result.named.size();
        if (more > 0) {
            lines.append(tr("and %1 more").arg(more));
        }
    }
    if (!m_result.leftOut.isEmpty()) {
        lines.append(tr("Left out, their records could not be had: %1").arg(m_result.leftOut.join(QStringLiteral(", "))));
    }
    setStatusText(lines.join(QLatin1Char('\n')), m_result.failed ? QStringLiteral("error") : QStringLiteral("success"));
}

void ExportView::exportFault(const QString& error)
{
    setStatusText(error, QStringLiteral("error"));
    doStopExport();
}

void ExportView::exportWarning(const QString& warning)
{
    setStatusText(warning, QStringLiteral("warning"));
}

// Both bars keep Qt's default range of 0 to 100, so the values have to lie in it; Qt ignores a
// value outside.
void ExportView::setProgress(int total, int record)
{
    ui->progressBarTotal->setValue(total);
    ui->progressBar->setValue(record);
}

// An error stays on the label until the next start: normal and success texts are dropped once
// m_errorText is set, and only another error replaces it. The stored text also makes finishExport
// count the export as failed.
void ExportView::setStatus(ExportStatusType type, const QString& status)
{
    if (m_result.shown && !m_running) {
        return;  // what a stopped export's service still says would hide how it ended
    }
    switch (type) {
    case EXPORT_STATUS_TYPE_ERROR:
        m_errorText = status;
        setStatusText(status, QStringLiteral("error"));
        break;
    case EXPORT_STATUS_TYPE_NORMAL:
    case EXPORT_STATUS_TYPE_SUCCESS:
        if (m_errorText.isEmpty()) {
            setStatusText(status, type == EXPORT_STATUS_TYPE_NORMAL ? QStringLiteral("normal")
                                                                    : QStringLiteral("success"));
        }
        break;
    default:
        LOG_ASSERT_MSG(false, "export status type out of range");
    }
}

// One call stands for one record begun, and finishExport relies on that count. The name is shown
// in any case, but a late report after the end is not counted.
void ExportView::setExportedFileName(const QString& file)
{
    if (m_running) {
        ++m_startedRecords;
    }
    ui->nameEdit->setText(file);
}

// The status is "normal", "success", "warning" or "error". It is stored as a property for the
// style sheet, which is why the label is restyled after it.
void ExportView::setStatusText(const QString& text, const QString& status)
{
    ui->statusLabel->setText(text);
    ui->statusLabel->setProperty("status", status);
    restyle(ui->statusLabel);
}

// ---------------------------------------------------------------- show, restore and layout

void ExportView::showEvent(QShowEvent* event)
{
    QTabWidget::showEvent(event);
    if (m_restoreTimerId == 0) {
        m_restoreTimerId = startTimer(kRestoreDelayMs, Qt::CoarseTimer);
    }
    emit panelShowed();
    emit exportRunning(isExportRunning());
    // The free space may have changed while the tab was hidden, so it is looked at again at each
    // show.
    updateExportDirSpace("showEvent");
}

// Shares its timer with showEvent and starts it only if none is running. Several recorders logging
// in within the same second thus lead to one reselection.
void ExportView::restoreExportState()
{
    if (m_restoreTimerId == 0) {
        m_restoreTimerId = startTimer(kRestoreDelayMs, Qt::CoarseTimer);
    }
}

// Serves two timers that act once each. Qt timers repeat, so both are killed here, and an id of 0
// means that none is running. Timers that are not the tab's own go on to QTabWidget.
void ExportView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_silentFolderTimerId && m_silentFolderTimerId != 0) {
        killTimer(m_silentFolderTimerId);
        m_silentFolderTimerId = 0;
        // The look itself goes on. If the folder answers after all, spaceProbed takes the note
        // away again.
        if (isCheckingSpace() && !m_folderSilent) {
            m_folderSilent = true;
            Logger::Log(LOG_WARN, LOG_CLASS, "the export folder does not answer: %s", m_spacePath.toStdString());
            showRecordsNote();
        }
        return;
    }
    if (event->timerId() != m_restoreTimerId || m_restoreTimerId == 0) {
        QTabWidget::timerEvent(event);
        return;
    }
    reselectExportChannels();
    killTimer(m_restoreTimerId);
    m_restoreTimerId = 0;
}

// Sends the whole choice again and not only changes, for listeners that were not ready when the
// channels were added.
void ExportView::reselectExportChannels()
{
    for (const ChannelInfo& channel : channels()) {
        emit selectExportChannelRequested(channel.GetFullId());
    }
    emit exportRunning(isExportRunning());
}

void ExportView::resizeEvent(QResizeEvent* event)
{
    QTabWidget::resizeEvent(event);
    const int width = event->size().width();
    setLayoutMode(width < kCompactBelow, width < kStackSpaceBelow);
}

void ExportView::setLayoutMode(bool compact, bool stacked)
{
    // Stacked figures exist only in the compact form, which gives three modes: 0 wide, 1 compact,
    // 2 compact and stacked. A width of 1300 gives 0, 900 gives 1 and 700 gives 2. The same mode
    // again leaves the layout alone, so dragging the window does not rebuild it at every step; -1
    // stands for no layout yet.
    stacked = compact && stacked;
    const int mode = int(compact) + int(stacked);
    if (m_layoutMode != -1 && m_layoutMode == mode) {
        return;
    }
    m_layoutMode = mode;
    Form& f = *ui;
    // The widgets stay children of their frames; only the old trees go.
    delete f.bottomFrame->layout();
    // The disk space and the space needed side by side; on a narrow tab each pair on a
    // line of its own, so that neither label nor figure is cut.
    delete f.spaceFrame->layout();
    auto* space = new QGridLayout(f.spaceFrame);
    space->setSpacing(4);
    space->setContentsMargins(0, 0, 0, 0);
    space->addWidget(f.spaceAvailableLabel, 0, 0);
    space->addWidget(f.spaceAvailableEdit, 0, 1);
    if (stacked) {
        space->addWidget(f.spaceRequiredLabel, 1, 0);
        space->addWidget(f.spaceRequiredEdit, 1, 1);
    } else {
        space->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
        space->addWidget(f.spaceRequiredLabel, 0, 3);
        space->addWidget(f.spaceRequiredEdit, 0, 4);
    }
    if (QLayout* back = f.backFrame->layout()) {
        back->removeWidget(f.statusLabel);
    }
    // Qt hides a widget that gets a new parent, so the label is shown again at the end. On later
    // calls the parent is already this one and nothing moves.
    f.statusLabel->setParent(f.bottomFrame);
    const auto spacer = [](int w, int h, QSizePolicy::Policy hp, QSizePolicy::Policy vp) {
        return new QSpacerItem(w, h, hp, vp);
    };
    QBoxLayout* top = box(QBoxLayout::LeftToRight, 4, 0);
    QBoxLayout* rowC = box(QBoxLayout::LeftToRight, 4, 0);
    // The wide form: interval, name and folder, then space and bars, all in one row with the
    // status text below it. The buttons stand in a column of their own, pushed to the bottom by
    // the stretch.
    if (!compact) {
        QBoxLayout* columnA = box(QBoxLayout::TopToBottom, 4, 0);
        QBoxLayout* columnB = box(QBoxLayout::TopToBottom, 4, 0);
        QBoxLayout* columnG = box(QBoxLayout::TopToBottom, 4, 4);
        columnG->addWidget(f.spaceFrame);
        columnG->addWidget(f.progressBarFrame);
        rowC->addItem(spacer(20, 20, QSizePolicy::Preferred, QSizePolicy::Minimum));
        rowC->addWidget(f.firstControlBlock);
        rowC->addItem(spacer(20, 20, QSizePolicy::Preferred, QSizePolicy::Minimum));
        rowC->addWidget(f.secondControlBlock);
        rowC->addItem(spacer(20, 20, QSizePolicy::Preferred, QSizePolicy::Minimum));
        rowC->addLayout(columnG);
        columnA->addLayout(rowC);
        columnA->addWidget(f.statusLabel);
        columnB->addStretch();
        columnB->addWidget(f.buttonFrame);
        top->addLayout(columnA);
        top->addItem(spacer(40, 20, QSizePolicy::Preferred, QSizePolicy::Minimum));
        top->addLayout(columnB);
        top->addItem(spacer(20, 20, QSizePolicy::Preferred, QSizePolicy::Minimum));
        // The divider has no place in the wide layout. Left visible, it would stay wherever the
        // compact layout last put it.
        f.line->hide();
    } else {
        // The compact form: the interval left of the divider, name, folder and space to its right,
        // then a row with bars and buttons, and the status text at the bottom.
        QBoxLayout* columnF = box(QBoxLayout::TopToBottom, 4, 0);
        QBoxLayout* columnA = box(QBoxLayout::TopToBottom, 4, 0);
        QBoxLayout* columnB = box(QBoxLayout::TopToBottom, 4, 0);
        QBoxLayout* rowE = box(QBoxLayout::LeftToRight, 4, 0);
        columnA->addWidget(f.firstControlBlock);
        columnB->addWidget(f.secondControlBlock);
        columnB->addWidget(f.spaceFrame);
        rowC->addLayout(columnA);
        rowC->addSpacing(5);
        rowC->addWidget(f.line);
        rowC->addSpacing(5);
        rowC->addLayout(columnB);
        rowE->addSpacing(30);
        rowE->addWidget(f.progressBarFrame);
        rowE->addItem(spacer(10, 20, QSizePolicy::Preferred, QSizePolicy::Minimum));
        rowE->addWidget(f.buttonFrame);
        columnF->addLayout(rowC);
        columnF->addLayout(rowE);
        columnF->addWidget(f.statusLabel);
        // The margins beside the form give way before any of its texts and figures.
        top->addItem(spacer(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        top->addLayout(columnF);
        top->addItem(spacer(10, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        f.line->show();
    }
    // True for both compact modes. A style sheet can select on it, so the whole tab is restyled
    // after the change.
    setProperty("mode", compact);
    restyle(this);
    // Only now do the new layouts get an owner: the frame takes the top one, which holds the
    // others. The old layout had to be deleted before this, as Qt would refuse a second one on the
    // same frame.
    f.bottomFrame->setLayout(top);
    f.statusLabel->show();
}
