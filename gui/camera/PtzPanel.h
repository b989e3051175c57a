#pragma once
// The "PTZ CONTROL" panel of the left dock: a joystick, zoom, focus and iris
// buttons, a speed control and a scan switch for the camera of the selected
// tile. A press sends its command with the start flag, the release the same
// command with the flag cleared.
//
// The camera a press aims at is remembered until its release (and a scan
// until it is switched off), so a selection changed meanwhile can never leave
// a camera moving. Every send checks the user's PTZ right, the channel's
// stored PTZ right and the recorder account's PTZ right for that channel.

#include <QFrame>
#include <QPointer>

#include <boost/shared_ptr.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/weak_ptr.hpp>

#include <functional>
#include <map>
#include <string>

class CameraPanel;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SpeedControl;
class UiController;
class UserSession;

class PtzPanel : public QFrame
{
    Q_OBJECT

public:
    // The recorder SDK's command numbers.
    enum Command
    {
        PTZ_UP = 1,
        PTZ_DOWN = 2,
        PTZ_LEFT = 3,
        PTZ_RIGHT = 4,
        PTZ_ZOOM_IN = 11,
        PTZ_ZOOM_OUT = 12,
        PTZ_FOCUS_IN = 13,
        PTZ_FOCUS_OUT = 14,
        PTZ_IRIS_OPEN = 15,
        PTZ_IRIS_CLOSE = 16,
        PTZ_SCAN = 21,
    };

    struct Form {
        QVBoxLayout* verticalLayout = nullptr;
        QFrame* titleFrame = nullptr;
        QLabel* title = nullptr;
        QFrame* sizeFrame = nullptr;
        QPushButton* sizeButton = nullptr;
        QFrame* workFrame = nullptr;
        QHBoxLayout* workLayout = nullptr;
        SpeedControl* speedControl = nullptr;
        QFrame* joyFrame = nullptr;
        QVBoxLayout* joyFrameLayout = nullptr;
        QHBoxLayout* joyLayout = nullptr;
        QPushButton* joyUp = nullptr;
        QPushButton* joyLeft = nullptr;
        QPushButton* joyCenter = nullptr;
        QPushButton* joyRight = nullptr;
        QPushButton* joyDown = nullptr;
        QFrame* controlFrame = nullptr;
        QLabel* zoom = nullptr;
        QPushButton* zoomInButton = nullptr;
        QPushButton* zoomOutButton = nullptr;
        QLabel* focus = nullptr;
        QPushButton* focusInButton = nullptr;
        QPushButton* focusOutButton = nullptr;
        QLabel* lens = nullptr;
        QPushButton* lensInButton = nullptr;
        QPushButton* lensOutButton = nullptr;
        QPushButton* osdButton = nullptr;
        QFrame* presetFrame = nullptr;
        QComboBox* presetCombo = nullptr;
        QPushButton* presetButton = nullptr;
        QFrame* menuFrame = nullptr;
        QPushButton* menuButton = nullptr;
    };

    explicit PtzPanel(QWidget* parent = nullptr);
    ~PtzPanel() override;

    virtual void updateForUserSession(UserSession* session);

    void setController(boost::weak_ptr<UiController> controller);
    // Where each command finds its tile at the moment it is sent: the selected tile of
    // the current tab. Without it, the tile last given to setSelectedCamera.
    void setSelectedCameraLookup(std::function<CameraPanel*()> lookup);
    const Form& form() const { return m_ui; }

signals:
    void ptzToggled(bool checked);

public slots:
    // The tile selected in the current tab; its owner connects its selection to it.
    void setSelectedCamera(CameraPanel* camera);

    void scan(bool checked);
    void irisOpenStart() { send(PTZ_IRIS_OPEN, true); }
    void irisOpenStop() { send(PTZ_IRIS_OPEN, false); }
    void irisCloseStart() { send(PTZ_IRIS_CLOSE, true); }
    void irisCloseStop() { send(PTZ_IRIS_CLOSE, false); }
    void focusInStart() { send(PTZ_FOCUS_IN, true); }
    void focusInStop() { send(PTZ_FOCUS_IN, false); }
    void focusOutStart() { send(PTZ_FOCUS_OUT, true); }
    void focusOutStop() { send(PTZ_FOCUS_OUT, false); }
    void zoomInStart() { send(PTZ_ZOOM_IN, true); }
    void zoomInStop() { send(PTZ_ZOOM_IN, false); }
    void zoomOutStart() { send(PTZ_ZOOM_OUT, true); }
    void zoomOutStop() { send(PTZ_ZOOM_OUT, false); }
    void panLeftStart() { send(PTZ_LEFT, true); }
    void panLeftStop() { send(PTZ_LEFT, false); }
    void panRightStart() { send(PTZ_RIGHT, true); }
    void panRightStop() { send(PTZ_RIGHT, false); }
    void panTopStart() { send(PTZ_UP, true); }
    void panTopStop() { send(PTZ_UP, false); }
    void panBottomStart() { send(PTZ_DOWN, true); }
    void panBottomStop() { send(PTZ_DOWN, false); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Target {
        std::string endpoint;
        boost::uuids::uuid id;
    };

    void setupForm();
    void retranslate();
    // Start: a held command (an auto-repeat's press) keeps its target, a new one
    // takes the selected tile's channel. Stop: to the held target; the target is
    // let go unless the button is still down (an auto-repeat's release).
    void send(int command, bool start);
    bool selectedTarget(Target& out) const;
    void sendTo(const Target& target, int command, bool start);
    bool isHeld(int command) const;

    Form m_ui;
    boost::shared_ptr<UiController> m_controller;
    QPointer<CameraPanel> m_selected;
    std::function<CameraPanel*()> m_lookup;
    std::map<int, Target> m_held;
};
