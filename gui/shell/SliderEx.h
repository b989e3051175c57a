#pragma once

#include <QFrame>

class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

// A horizontal slider with step buttons and a label that shows the value scaled by a
// factor in percent (50 shows 37 as 18.5).
class SliderEx : public QFrame
{
    Q_OBJECT

public:
    explicit SliderEx(QWidget* parent = nullptr);

    int value() const;
    int minimum() const;
    int maximum() const;
    void setMinimum(int value);
    void setMaximum(int value);
    double factor() const { return m_factor; }
    void setFactor(double factor);
    void setStep(int step);
    void setSignText(const QString& text);
    void setSignVisible(bool visible);
    void setSpinBoxVisible(bool visible);
    QString valueText() const;

signals:
    // A move by the operator or a step button; setValue does not announce.
    void valueChanged(int value);
    void clicked();

public slots:
    void setValue(int value);
    void setRange(int min, int max);
    void stepUp();
    void stepDown();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QSlider* m_slider;
    QSpinBox* m_spinBox;
    QLabel* m_valueLabel;
    QLabel* m_signLabel;
    int m_step = 1;
    double m_factor = 100.0;
};
