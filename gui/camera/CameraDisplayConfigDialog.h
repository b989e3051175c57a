#pragma once
// "DISPLAY CONFIG": brightness, contrast and saturation of one tile's channel
// with a reset. The values are read on every change and after a reset but not
// applied anywhere yet, and nothing in the program opens the dialog. It closes
// itself when the client reports its channel removed.

#include "BaseDialog.h"
#include "Types.h"

#include <boost/uuid/uuid.hpp>

#include <string>

class CameraPanel;
class QFrame;
class QLabel;
class QPushButton;
class SliderEx;

class CameraDisplayConfigDialog : public BaseDialog
{
    Q_OBJECT

public:
    CameraDisplayConfigDialog(QWidget* parent, CameraPanel* camera);
    ~CameraDisplayConfigDialog() override;

    SliderEx* brightnessSlider() const { return m_brightness; }
    SliderEx* contrastSlider() const { return m_contrast; }
    SliderEx* saturationSlider() const { return m_saturation; }
    QPushButton* resetButton() const { return m_resetButton; }
    QPushButton* closeButton() const { return m_closeButton; }

public slots:
    void setChannel(ChannelInfo data);
    void updateConfig();
    void removeChannel(std::string endpoint, boost::uuids::uuid id);
    void reset();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    SliderEx* addRow(QLayout* column, const char* frame, const char* icon, const char* label, const char* slider,
                     const char* layout, QLabel** text);
    void retranslate();

    ChannelInfo m_channel;
    CameraPanel* m_camera = nullptr;
    QFrame* m_titleFrame = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_brightnessLabel = nullptr;
    QLabel* m_contrastLabel = nullptr;
    QLabel* m_saturationLabel = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPushButton* m_resetButton = nullptr;
    SliderEx* m_brightness = nullptr;
    SliderEx* m_contrast = nullptr;
    SliderEx* m_saturation = nullptr;
};
