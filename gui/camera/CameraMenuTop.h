#pragma once
// The button bar at the top of a tile's context menu: the four mouse modes,
// full screen, audio, closing the tile and the (not offered) presets. Any
// click first hides the menu, then runs the button's own action.

#include <QFrame>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

class CameraPanel;
class QGridLayout;
class QPushButton;
class UiController;
class UserSession;

class CameraMenuTop : public QFrame
{
    Q_OBJECT

public:
    struct Form {
        QGridLayout* gridLayout = nullptr;
        QPushButton* handButton = nullptr;
        QPushButton* moveButton = nullptr;
        QPushButton* fullscreenButton = nullptr;
        QPushButton* closeButton = nullptr;
        QPushButton* zoomInButton = nullptr;
        QPushButton* zoomOutButton = nullptr;
        QPushButton* audioButton = nullptr;
        QPushButton* presetButton = nullptr;
    };

    CameraMenuTop(boost::weak_ptr<UiController> controller, QWidget* parent, CameraPanel* camera);
    ~CameraMenuTop() override;

    virtual void updateForUserSession(UserSession* /*session*/) {}

    const Form& form() const { return *m_ui; }

signals:
    void triggered();
    void closeCameraRequested();

public slots:
    void updateActionMode();
    void showExpand();
    void changeWindowMode();
    void setAudio(bool on);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void setupForm();
    void connectButtons();

    Form* m_ui;
    boost::shared_ptr<UiController> m_controller;
    CameraPanel* m_camera;
};
