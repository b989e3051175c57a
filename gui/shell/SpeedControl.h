#pragma once

#include <QFrame>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

// The PTZ panel's vertical "SPEED" control: a slider from 0 to 100 with step buttons,
// and a bar beside it that fills from the top down to the slider's handle.
class SpeedControl : public QFrame
{
    Q_OBJECT

public:
    explicit SpeedControl(QWidget* parent = nullptr);

    int value() const;

public slots:
    // The bar shows its maximum minus the value.
    void setValue(int value);
    void stepUp();
    void stepDown();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();

    QFrame* m_sliderFrame;
    QPushButton* m_upButton;
    QSlider* m_slider;
    QPushButton* m_downButton;
    QFrame* m_progressFrame;
    QLabel* m_speed;
    QProgressBar* m_progress;
};
