/*
 * Declares a frame that offers its buttons' clicks as signals and takes state back through slots.
 * The two directions are separate: a user's click emits a signal, whereas a check slot sets a
 * button without emitting one. Code outside can also reach the buttons directly through the
 * accessors.
 */
#pragma once

#include "StylesUpdatableFrame.h"

#include <QSize>

#include <boost/shared_ptr.hpp>

class QLabel;
class QPushButton;
class UiController;
class UserSession;

// The bar of four toggles (explorer, PTZ, timeline, events) above the left dock. The
// window keeps it hidden; only its timeline toggle follows the timeline.
class ControlPanel : public StylesUpdatableFrame
{
    Q_OBJECT

public:
    ControlPanel(boost::shared_ptr<UiController> controller, QWidget* parent);

    // Does nothing with the session here; a derived class may override it.
    virtual void updateForUserSession(UserSession*) {}

    QPushButton* closeButton() const { return m_closeButton; }
    QPushButton* explorerButton() const { return m_explorerButton; }
    QPushButton* ptzButton() const { return m_ptzButton; }
    QPushButton* timeLineButton() const { return m_timeLineButton; }
    QPushButton* eventButton() const { return m_eventButton; }

signals:
    void sizeChanged(QSize size);
    // Follows a click on the close button and then carries false, so the argument says nothing
    // about what was open.
    void hideAllPanels(bool);
    void explorerToggled(bool);
    void ptzToggled(bool);
    void timelineToggled(bool);
    void eventToggled(bool);

public slots:
    void checkExplorerButton(bool checked);
    void checkPtzButton(bool checked);
    void checkEventButton(bool checked);
    void checkTimelineButton(bool checked);
    // Meant to run from a button's click, since it looks at sender(); called directly from
    // ordinary code it simply works out the state afresh.
    void enableCloseButton();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    boost::shared_ptr<UiController> m_controller;
    QLabel* m_title = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_explorerButton = nullptr;
    QPushButton* m_ptzButton = nullptr;
    QPushButton* m_timeLineButton = nullptr;
    QPushButton* m_eventButton = nullptr;
};
