/*
 * Keeps a slider, an optional spin box and a value label on one number, which lives in the slider.
 * Slider moves and the step buttons change the slider, whose valueChanged first runs setValue to
 * update the other two and is then passed on as the control's own valueChanged. setValue works
 * with both inputs silenced, so a value set by the program is shown but not announced.
 */
#include "SliderEx.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

SliderEx::SliderEx(QWidget* parent)
    : QFrame(parent)
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_spinBox(new QSpinBox(this))
    , m_valueLabel(new QLabel(QStringLiteral("0"), this))
    , m_signLabel(new QLabel(this))
{
    m_slider->setObjectName(QStringLiteral("slider"));
    m_slider->setRange(0, 100);
    m_slider->setPageStep(m_step);
    m_slider->setTickPosition(QSlider::TicksBothSides);
    m_slider->setTickInterval(m_step);
    m_spinBox->setObjectName(QStringLiteral("spinBox"));
    m_spinBox->setRange(0, 100);
    m_spinBox->hide();
    m_valueLabel->setObjectName(QStringLiteral("valueLabel"));
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_signLabel->setObjectName(QStringLiteral("signLabel"));
    m_signLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_signLabel->hide();

    QPushButton* downButton = new QPushButton(this);
    downButton->setObjectName(QStringLiteral("downButton"));
    downButton->setAutoRepeat(true);
    QPushButton* upButton = new QPushButton(this);
    upButton->setObjectName(QStringLiteral("upButton"));
    upButton->setAutoRepeat(true);

    QHBoxLayout* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_valueLabel);
    row->addWidget(m_signLabel);
    row->addWidget(downButton);
    row->addWidget(m_slider, 1);
    row->addWidget(upButton);
    row->addWidget(m_spinBox);

    connect(m_slider, &QSlider::valueChanged, this, &SliderEx::setValue);
    connect(m_spinBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &SliderEx::setValue);
    connect(downButton, &QPushButton::clicked, this, &SliderEx::stepDown);
    connect(upButton, &QPushButton::clicked, this, &SliderEx::stepUp);
    // Connected after setValue, so listeners already find the label and the spin box updated.
    connect(m_slider, &QSlider::valueChanged, this, &SliderEx::valueChanged);
}

int SliderEx::value() const { return m_slider->value(); }
int SliderEx::minimum() const { return m_slider->minimum(); }
int SliderEx::maximum() const { return m_slider->maximum(); }
void SliderEx::setMinimum(int value) { m_slider->setMinimum(value); }
void SliderEx::setMaximum(int value) { m_slider->setMaximum(value); }
void SliderEx::setSignText(const QString& text) { m_signLabel->setText(text); }
void SliderEx::setSignVisible(bool visible) { m_signLabel->setVisible(visible); }
void SliderEx::setSpinBoxVisible(bool visible) { m_spinBox->setVisible(visible); }
QString SliderEx::valueText() const { return m_valueLabel->text(); }

void SliderEx::setFactor(double factor)
{
    m_factor = factor;
    // Runs the unchanged value through setValue again, only to have the label recomputed.
    setValue(value());
}

void SliderEx::setStep(int step)
{
    m_step = step;
    m_slider->setTickInterval(step);
    m_slider->setPageStep(step);
    m_slider->setSingleStep(step);
    m_spinBox->setSingleStep(step);
}

void SliderEx::setValue(int value)
{
    // Without the blocking, the slider would announce a change made by the program and both
    // widgets would call back into this method. The earlier blocking state is put back afterwards,
    // so a caller's own block survives.
    const bool sliderBlocked = m_slider->blockSignals(true);
    const bool spinBlocked = m_spinBox->blockSignals(true);
    m_slider->setValue(value);
    m_spinBox->setValue(value);
    m_slider->blockSignals(sliderBlocked);
    m_spinBox->blockSignals(spinBlocked);
    // Rounded to one decimal: factor 33 and value 37 give 12.21, then 122.1, 122 and 12.2. The 'g'
    // format leaves out a trailing zero, so factor 100 shows 37 and not 37.0.
    m_valueLabel->setText(QStringLiteral("%1").arg(qRound(m_factor / 100.0 * value * 10.0) / 10.0, 0, 'g', -1));
}

void SliderEx::setRange(int min, int max)
{
    m_slider->setRange(min, max);
    m_spinBox->setRange(min, max);
}

void SliderEx::stepUp()
{
    // Goes through the slider without blocking it, so a step is announced; at the maximum the
    // slider stays put and nothing is emitted.
    m_slider->setValue(m_slider->value() + m_slider->singleStep());
}

void SliderEx::stepDown()
{
    m_slider->setValue(m_slider->value() - m_slider->singleStep());
}

void SliderEx::mousePressEvent(QMouseEvent* event)
{
    QFrame::mousePressEvent(event);
    // Sent on the press, not the release.
    emit clicked();
}
