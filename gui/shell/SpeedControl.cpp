/*
 * Builds a vertical slider between two step buttons, with a progress bar beside it that mirrors
 * the slider's position. The slider holds the value; a drag or a step button changes it, and its
 * valueChanged drives setValue, which moves only the bar. Captions are set in retranslateUi, at
 * construction and after a language change.
 */
#include "SpeedControl.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

// Each frame is declared before the widgets inside it, which take it as their parent. Members are
// initialised in declaration order, so the order in the header counts.
SpeedControl::SpeedControl(QWidget* parent)
    : QFrame(parent)
    , m_sliderFrame(new QFrame(this))
    , m_upButton(new QPushButton(m_sliderFrame))
    , m_slider(new QSlider(m_sliderFrame))
    , m_downButton(new QPushButton(m_sliderFrame))
    , m_progressFrame(new QFrame(this))
    , m_speed(new QLabel(m_progressFrame))
    , m_progress(new QProgressBar(m_progressFrame))
{
    setObjectName(QStringLiteral("SpeedControl"));
    resize(69, 134);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    QHBoxLayout* row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);

    m_sliderFrame->setObjectName(QStringLiteral("sliderFrame"));
    m_sliderFrame->setFrameShape(QFrame::StyledPanel);
    m_sliderFrame->setFrameShadow(QFrame::Raised);
    QVBoxLayout* sliderColumn = new QVBoxLayout(m_sliderFrame);
    sliderColumn->setObjectName(QStringLiteral("verticalLayout"));
    sliderColumn->setSpacing(0);
    sliderColumn->setContentsMargins(0, 0, 0, 0);
    m_upButton->setObjectName(QStringLiteral("upButton"));
    m_upButton->setAutoRepeat(true);
    m_slider->setObjectName(QStringLiteral("slider"));
    m_slider->setOrientation(Qt::Vertical);
    m_slider->setRange(0, 100);
    // Set before valueChanged is connected, so the bar has to be given its starting value
    // separately below.
    m_slider->setValue(13);
    m_slider->setSingleStep(1);
    m_downButton->setObjectName(QStringLiteral("downButton"));
    m_downButton->setAutoRepeat(true);
    sliderColumn->addWidget(m_upButton);
    sliderColumn->addWidget(m_slider);
    sliderColumn->addWidget(m_downButton);
    row->addWidget(m_sliderFrame);

    m_progressFrame->setObjectName(QStringLiteral("progressFrame"));
    m_progressFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_progressFrame->setFrameShape(QFrame::StyledPanel);
    m_progressFrame->setFrameShadow(QFrame::Raised);
    QVBoxLayout* progressColumn = new QVBoxLayout(m_progressFrame);
    progressColumn->setObjectName(QStringLiteral("verticalLayout_2"));
    progressColumn->setSpacing(0);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    m_speed->setObjectName(QStringLiteral("speed"));
    m_speed->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setValue(0);
    m_progress->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_progress->setTextVisible(false);
    m_progress->setOrientation(Qt::Vertical);
    m_progress->setInvertedAppearance(true);
    m_progress->setFormat(QStringLiteral("%p%"));
    progressColumn->addWidget(m_speed);
    progressColumn->addWidget(m_progress);
    row->addWidget(m_progressFrame);

    // Stacking: the buttons lie above the slider where they meet.
    m_downButton->raise();
    m_upButton->raise();
    // The two chained pairs give the tab order slider, up, down.
    setTabOrder(m_slider, m_upButton);
    setTabOrder(m_upButton, m_downButton);
    retranslateUi();

    // The range has to come before the value, which is computed from the maximum: with the slider
    // at 13 the bar gets 100 - 13 = 87.
    m_progress->setRange(m_slider->minimum(), m_slider->maximum());
    m_progress->setValue(m_progress->maximum() - m_slider->value());
    // Index 1 is the gap between the up button and the slider; the negative size pulls the two
    // together, and the raised button stays on top where they overlap.
    sliderColumn->insertSpacing(1, -3);
    connect(m_slider, &QSlider::valueChanged, this, &SpeedControl::setValue);
    connect(m_upButton, &QPushButton::clicked, this, &SpeedControl::stepUp);
    connect(m_downButton, &QPushButton::clicked, this, &SpeedControl::stepDown);
}

int SpeedControl::value() const
{
    return m_slider->value();
}

void SpeedControl::setValue(int value)
{
    // With a value of 30 the bar stands at 70. value() goes on reading the slider.
    m_progress->setValue(m_progress->maximum() - value);
}

void SpeedControl::stepUp()
{
    // The slider limits the result to its range and, if it moved, updates the bar through its
    // signal. Auto-repeat brings further calls while the button is held down.
    m_slider->setValue(m_slider->value() + m_slider->singleStep());
}

void SpeedControl::stepDown()
{
    m_slider->setValue(m_slider->value() - m_slider->singleStep());
}

void SpeedControl::retranslateUi()
{
    setWindowTitle(tr("Frame"));
    m_upButton->setText(QString());
    m_downButton->setText(QString());
    m_speed->setText(tr("SPEED"));
}

void SpeedControl::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
    }
}
