#pragma once

#include <QPushButton>

class QLabel;

// An on/off switch: "off", a slider and "on", with an icon lit while on. Clicking the
// switch or its slider flips both.
class OnOffButton : public QPushButton
{
    Q_OBJECT

public:
    explicit OnOffButton(QWidget* parent = nullptr);

signals:
    void valueChanged(bool value);

public slots:
    void setValue(bool value);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPushButton* m_slider;
    QLabel* m_onLabel;
    QLabel* m_offLabel;
    QLabel* m_icon;
};
