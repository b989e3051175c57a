#pragma once
// The "FISHEYE CONTROL" panel of the left dock: it takes the PTZ panel's place
// for a fisheye channel and chooses how the selected tile's player dewarps the
// picture, first by the camera's mount (Ceiling, Desktop, Wall, Tilt), then by
// one of the display modes that mount offers. Each choice is the player's mode
// number (0 to 40) and goes to the tile unchanged; 41 means none chosen yet.
//
// The tile is held by a guarded pointer: a tile destroyed while it is still the
// panel's is never touched.

#include <QFrame>
#include <QPointer>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <memory>

class CameraPanel;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class UiController;
class UserSession;

class FisheyePanel : public QFrame
{
    Q_OBJECT

public:
    // Ids of the mount buttons in their group.
    enum Mount
    {
        MOUNT_CEILING = 1,
        MOUNT_DESKTOP = 2,
        MOUNT_WALL = 3,
        MOUNT_TILT = 4,
    };
    static constexpr int kModeButtons = 16;
    static constexpr int kNoMode = 41;

    struct Form {
        QVBoxLayout* verticalLayout = nullptr;
        QFrame* titleFrame = nullptr;
        QLabel* title = nullptr;
        QFrame* sizeFrame = nullptr;
        QPushButton* sizeButton = nullptr;
        QFrame* controlFrame = nullptr;
        QPushButton* orientCeilingBtn = nullptr;
        QPushButton* orientWallBtn = nullptr;
        QPushButton* orientDesktopBtn = nullptr;
        QPushButton* orientTiltBtn = nullptr;
        QFrame* workFrame = nullptr;
        QPushButton* turn[kModeButtons] = {};  // by the number in their object names
    };

    explicit FisheyePanel(QWidget* parent = nullptr);
    ~FisheyePanel() override;

    virtual void updateForUserSession(UserSession* session);

    void setController(boost::weak_ptr<UiController> controller);
    // The selected tile of a fisheye channel; the first one given while no mode
    // was chosen gets the Ceiling fisheye view (mode 0).
    void setCamera(CameraPanel* camera);
    CameraPanel* camera() const { return m_camera.data(); }
    // The mode last sent to a tile; kNoMode before any.
    int mode() const { return m_mode; }
    const Form& form() const { return m_ui; }

    // The player's mode number of a mode button (0..15) for a mount (MOUNT_*);
    // -1 where the mount does not offer the button.
    static int modeNumber(int mount, int button);
    // The same default as at the first showing.
    void applyDefaultMode();
    // Checks the mount and button of a mode number (0..40) and sends it.
    void selectMode(int mode);

public slots:
    void updateTurnButtonsGroup();
    void setFisheyeMode();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupForm();
    void retranslate();
    // The checked mount by the order Ceiling, Wall, Desktop, Tilt; 0 when none.
    int checkedMount() const;
    bool buttonShown(int button, int mount) const;
    void arrangeTurnButtons();
    void sendMode(int mode);

    Form m_ui;
    boost::shared_ptr<UiController> m_controller;
    // Groups of no parent, as the form has them: owned here.
    std::unique_ptr<QButtonGroup> m_mountGroup;
    std::unique_ptr<QButtonGroup> m_modeGroup;
    QPointer<CameraPanel> m_camera;
    int m_mode = kNoMode;
};
