/*
 * Keeps a checkable button, the slider button inside it and the captions on one shared state, the
 * button's own checked flag. A click on either part ends in toggled, which passes the state to the
 * children and then goes out as valueChanged. A language change sets the captions again.
 */
#include "OnOffButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVariant>

OnOffButton::OnOffButton(QWidget* parent)
    : QPushButton(parent)
    , m_slider(new QPushButton(this))
    , m_onLabel(new QLabel(this))
    , m_offLabel(new QLabel(this))
    , m_icon(new QLabel(this))
{
    setCheckable(true);
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setProperty("class", QStringLiteral("Icon"));
    m_icon->setEnabled(false);
    m_offLabel->setObjectName(QStringLiteral("offLabel"));
    m_offLabel->setText(tr("off"));
    m_slider->setObjectName(QStringLiteral("slider"));
    m_slider->setCheckable(true);
    m_onLabel->setObjectName(QStringLiteral("onLabel"));
    m_onLabel->setText(tr("on"));
    m_onLabel->setEnabled(false);

    QHBoxLayout* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_icon);
    row->addWidget(m_offLabel);
    row->addWidget(m_slider, 1);
    row->addWidget(m_onLabel);

    connect(this, &QPushButton::toggled, m_slider, &QPushButton::setChecked);
    connect(this, &QPushButton::toggled, m_icon, &QWidget::setEnabled);
    connect(this, &QPushButton::toggled, m_onLabel, &QWidget::setEnabled);
    connect(this, &QPushButton::toggled, m_offLabel, &QWidget::setDisabled);
    connect(this, &QPushButton::toggled, this, &OnOffButton::valueChanged);
    // The slider's own toggle is passed back to the button. The loop ends because setChecked emits
    // nothing when the state is unchanged, so one click gives one valueChanged.
    connect(m_slider, &QPushButton::toggled, this, &QPushButton::setChecked);
}

void OnOffButton::setValue(bool value)
{
    setChecked(value);
    // With blocked signals setChecked emits no toggled, so the children are updated by hand;
    // otherwise they would keep showing the old state.
    if (signalsBlocked()) {
        m_slider->setChecked(value);
        m_icon->setEnabled(value);
        m_onLabel->setEnabled(value);
        m_offLabel->setDisabled(value);
    }
}

void OnOffButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    // Spreads the row over the whole button, contents margins included.
    layout()->setGeometry(QRect(QPoint(0, 0), event->size()));
}

void OnOffButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        m_offLabel->setText(tr("off"));
        m_onLabel->setText(tr("on"));
    }
}
