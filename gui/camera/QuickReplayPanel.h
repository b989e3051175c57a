#pragma once
// Buttons that ask to replay the last few seconds: each carries its interval
// (the user's settings qp_btn_interval1 to 3) and emits it when clicked. Shown
// inside popup menus; what the interval starts is the receiver's business.

#include <QFrame>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

class QPushButton;
class UiController;
class UserSession;

class QuickReplayPanel : public QFrame
{
    Q_OBJECT

public:
    QuickReplayPanel(boost::weak_ptr<UiController> controller, QWidget* parent);
    ~QuickReplayPanel() override;

    virtual void updateForUserSession(UserSession* session);

    QPushButton* button(int index) const { return m_buttons[index]; }

signals:
    void timeRelSelected(uint secs);
    // Emitted just before timeRelSelected, so a menu closed on it is hidden first.
    void triggered();

public slots:
    void setRelativeTime();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void updateQuickPlaybackIntervals(UserSession* session);

    boost::shared_ptr<UiController> m_controller;
    QFrame* m_buttonFrame = nullptr;
    QPushButton* m_buttons[5] = {};
};
