/*
 * Builds a frameless, movable dialog in code: a title bar, three slider rows and a reset button,
 * stacked without gaps. Slider changes run updateConfig, while reset zeroes the sliders silently
 * and then runs it once. The dialog keeps its own copy of the channel, and a removal signal from
 * the client that matches this copy ends the dialog with reject, whereas the close button ends it
 * with accept. Visible texts are set in one place, so a language change at run time can repeat
 * that step.
 */
#include "CameraDisplayConfigDialog.h"

#include "CameraPanel.h"
#include "CameraPanelHost.h"
#include "Logging.h"
#include "RsClient.h"
#include "SliderEx.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QVariant>

namespace {

// The class goes into a dynamic property, which Qt style sheets can select on; a null cls leaves
// the property unset.
QFrame* styledFrame(QWidget* parent, const char* name, const char* cls)
{
    QFrame* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    if (cls != nullptr) {
        frame->setProperty("class", QString::fromLatin1(cls));
    }
    return frame;
}

// Constructing the layout with a parent installs it on that widget, so the parent must not have a
// layout yet.
template <typename Layout>
Layout* tightLayout(QWidget* parent, const char* name)
{
    Layout* layout = new Layout(parent);
    layout->setObjectName(QString::fromLatin1(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

}  // namespace

CameraDisplayConfigDialog::CameraDisplayConfigDialog(QWidget* parent, CameraPanel* camera)
    : BaseDialog(parent, true, Qt::FramelessWindowHint)
    , m_camera(camera)
{
    setObjectName(QStringLiteral("CameraDisplayConfigDialog"));
    resize(296, 189);
    QVBoxLayout* column = tightLayout<QVBoxLayout>(this, "verticalLayout");

    m_titleFrame = styledFrame(this, "titleFrame", "TitleFrame");
    m_titleFrame->setMinimumHeight(35);
    m_titleFrame->setMaximumHeight(30);
    QHBoxLayout* titleRow = tightLayout<QHBoxLayout>(m_titleFrame, "horizontalLayout");
    QLabel* titleIcon = new QLabel(m_titleFrame);
    titleIcon->setObjectName(QStringLiteral("titleIcon"));
    titleIcon->setProperty("class", QStringLiteral("Icon"));
    m_titleLabel = new QLabel(m_titleFrame);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Created without a parent, because it is nested: addLayout below hands it to the title row.
    QVBoxLayout* closeColumn = new QVBoxLayout();
    closeColumn->setObjectName(QStringLiteral("verticalLayout_5"));
    m_closeButton = new QPushButton(m_titleFrame);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setProperty("class", QStringLiteral("CloseButton"));
    closeColumn->addWidget(m_closeButton);
    // The expanding spacer takes the spare height and keeps the close button at the top.
    closeColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    titleRow->addWidget(titleIcon);
    titleRow->addWidget(m_titleLabel);
    titleRow->addLayout(closeColumn);
    column->addWidget(m_titleFrame);

    QFrame* workFrame = styledFrame(this, "workFrame", "WorkFrame");
    workFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    QVBoxLayout* rows = tightLayout<QVBoxLayout>(workFrame, "verticalLayout_4");
    // The rows layout is already installed on workFrame here, which addRow relies on to find the
    // parent for its widgets.
    m_brightness = addRow(rows, "brightnessFrame", "brightnessIcon", "brightnessLabel", "brightnessSlider",
                          "horizontalLayout_9", &m_brightnessLabel);
    m_contrast = addRow(rows, "contrastFrame", "contrastIcon", "contrastLabel", "contrastSlider",
                        "horizontalLayout_10", &m_contrastLabel);
    m_saturation = addRow(rows, "saturationFrame", "saturationIcon", "saturationLabel", "saturationSlider",
                          "horizontalLayout_11", &m_saturationLabel);
    m_contrastLabel->setProperty("class", QString());
    column->addWidget(workFrame);

    QFrame* buttonFrame = styledFrame(this, "buttonFrame", "ButtonFrame");
    QHBoxLayout* buttonRow = tightLayout<QHBoxLayout>(buttonFrame, "horizontalLayout_2");
    m_resetButton = new QPushButton(buttonFrame);
    m_resetButton->setObjectName(QStringLiteral("resetButton"));
    m_resetButton->setProperty("class", QStringLiteral("DialogButton"));
    // Equal expanding spacers on both sides keep the button centred.
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonRow->addWidget(m_resetButton);
    buttonRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addWidget(buttonFrame);
    // Must follow the creation of the labels and the reset button, since it dereferences them.
    retranslate();

    setMovable(true);
    LOG_ASSERT(camera);
    m_channel = camera->channel();
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);
    for (SliderEx* slider : {m_brightness, m_contrast, m_saturation}) {
        slider->setRange(-100, 100);
    }
    m_titleFrame->setCursor(Qt::SizeAllCursor);
    // A child widget without a cursor of its own shows its parent's, so the button would otherwise
    // get the title bar's move cursor.
    m_closeButton->setCursor(Qt::ArrowCursor);
    for (SliderEx* slider : {m_brightness, m_contrast, m_saturation}) {
        // Set before connecting, so the starting zero does not run updateConfig.
        slider->setValue(0);
        connect(slider, &SliderEx::valueChanged, this, &CameraDisplayConfigDialog::updateConfig);
    }
    connect(m_resetButton, &QPushButton::clicked, this, &CameraDisplayConfigDialog::reset);
    if (RsClient* client = CameraPanelHost::client()) {
        // Queued, so the dialog closes from its own event loop and not inside the client's emit.
        // Qt must know the signal's argument types as meta types to queue them. Without a client
        // the dialog simply stays open until the user closes it.
        connect(client, &RsClient::channelRemoved, this, &CameraDisplayConfigDialog::removeChannel,
                Qt::QueuedConnection);
    }
}

CameraDisplayConfigDialog::~CameraDisplayConfigDialog() = default;

// Adds one row of icon, text and slider to column, which must already be installed on a widget.
// The slider is returned and the text label comes back through text, which must not be null; its
// wording is left to retranslate.
SliderEx* CameraDisplayConfigDialog::addRow(QLayout* column, const char* frame, const char* icon, const char* label,
                                            const char* slider, const char* layout, QLabel** text)
{
    QWidget* parent = column->parentWidget();
    QFrame* row = styledFrame(parent, frame, "SetupFrame");
    QHBoxLayout* line = tightLayout<QHBoxLayout>(row, layout);
    QLabel* iconLabel = new QLabel(row);
    iconLabel->setObjectName(QString::fromLatin1(icon));
    iconLabel->setProperty("class", QStringLiteral("Icon"));
    QLabel* textLabel = new QLabel(row);
    textLabel->setObjectName(QString::fromLatin1(label));
    textLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    SliderEx* sliderEx = new SliderEx(row);
    sliderEx->setObjectName(QString::fromLatin1(slider));
    sliderEx->setFrameShape(QFrame::StyledPanel);
    sliderEx->setFrameShadow(QFrame::Raised);
    line->addWidget(iconLabel);
    line->addWidget(textLabel);
    line->addWidget(sliderEx);
    column->addWidget(row);
    *text = textLabel;
    return sliderEx;
}

// Holds the dialog's visible wording; a new text belongs here and not in the constructor, or it
// would keep the old language after a switch.
void CameraDisplayConfigDialog::retranslate()
{
    setWindowTitle(tr("Dialog"));
    m_titleLabel->setText(tr("DISPLAY CONFIG"));
    m_brightnessLabel->setText(tr("Brightness:"));
    m_contrastLabel->setText(tr("Contrast:"));
    m_saturationLabel->setText(tr("Saturation:"));
    m_resetButton->setText(tr("Reset"));
}

void CameraDisplayConfigDialog::changeEvent(QEvent* event)
{
    BaseDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

// Changes only which channel's removal closes the dialog; the sliders keep their values.
void CameraDisplayConfigDialog::setChannel(ChannelInfo data)
{
    m_channel = data;
}

void CameraDisplayConfigDialog::updateConfig()
{
    // Where the values would reach the picture; nothing applies them yet.
    const int brightness = m_brightness->value();
    const int saturation = m_saturation->value();
    const int contrast = m_contrast->value();
    (void)brightness;
    (void)saturation;
    (void)contrast;
}

void CameraDisplayConfigDialog::removeChannel(std::string endpoint, boost::uuids::uuid id)
{
    // Both must match: the same id reported from a different endpoint leaves the dialog open.
    if (id == m_channel.id && endpoint == m_channel.endpoint) {
        reject();
    }
}

// Blocks each slider's signals while it is zeroed, so updateConfig runs once with all three values
// at 0. With sliders at 20, -5 and 30, unblocked calls would run it on half-reset sets such as 0,
// -5 and 30. Other listeners to these sliders' signals are not told of the reset either.
void CameraDisplayConfigDialog::reset()
{
    for (SliderEx* slider : {m_brightness, m_contrast, m_saturation}) {
        const bool blocked = slider->blockSignals(true);
        slider->setValue(0);
        // Restores the earlier state instead of plain false, so a block set by a caller survives.
        slider->blockSignals(blocked);
    }
    updateConfig();
}

void CameraDisplayConfigDialog::showEvent(QShowEvent* event)
{
    // Taken at show time because the layout has not yet sized the frame in the constructor. The
    // origin fits because the title frame is the first item in a layout without margins.
    setDragArea(QRect(QPoint(0, 0), m_titleFrame->size()));
    BaseDialog::showEvent(event);
}
