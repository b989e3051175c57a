#pragma once

#include <QIcon>
#include <QPushButton>

// A layout button of the layout panel: shows its pressed picture while it is held down.
class CameraPanelButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CameraPanelButton(QWidget* parent = nullptr);

    void setIcons(const QIcon& normal, const QIcon& pressed);
    QIcon normalIcon() const { return m_normalIcon; }
    QIcon pressedIcon() const { return m_pressedIcon; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QIcon m_normalIcon;
    QIcon m_pressedIcon;
};
