/*
 * Builds the widget tree in a single pass and keeps plain pointers to its parts, so that the owner
 * can reach them directly. setupUi() stacks the sections from top to bottom in one vertical layout
 * and ends with retranslateUi(), which fills in the texts. The private helpers create the frames,
 * row layouts and styled buttons in a uniform way. The pointers have no value until setupUi() has
 * run, and the widgets belong to their Qt parents, so they live as long as the form and this class
 * deletes none of them.
 */
#pragma once

// The form of the timeline's control bar: title, playback controls, the four channel
// rows and the zoom slider, with the object names and style classes that the skin's
// style sheets select on.

#include "PlainText.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <QVariant>

namespace Ui {

// Holds pointers without initial values and has no destructor: reading a member before setupUi()
// is undefined, and destroying this object leaves the widgets to the form they were built on.
class TimelineControl
{
public:
    QVBoxLayout* verticalLayout;
    QFrame* titleFrame;
    QHBoxLayout* horizontalLayout_2;
    QLabel* title;
    QPushButton* todayButton;
    QFrame* controlFrame;
    QHBoxLayout* horizontalLayout_8;
    QVBoxLayout* verticalLayout_5;
    QHBoxLayout* horizontalLayout;
    QLabel* playbackTimeLabel;
    QComboBox* recordsGroupCombo;
    QFrame* speedFrame;
    QVBoxLayout* verticalLayout_3;
    QFrame* speedTextFrame;
    QLabel* speedLabel;
    QSlider* speedSlider;
    QFrame* playFrame;
    QVBoxLayout* verticalLayout_4;
    QPushButton* playButton;
    QHBoxLayout* shiftLayout;
    QPushButton* shiftLeftButton;
    QPushButton* shiftRightButton;
    // The six camera arrays run in parallel: the same index in each of them is the same row. Index
    // 0 is the row whose object names carry the number 1.
    QFrame* cameraFrames[4];
    QHBoxLayout* cameraLayouts[4];
    QLabel* cameraAnimIcons[4];
    QLabel* cameraNames[4];
    QPushButton* cameraLeftButtons[4];
    QPushButton* cameraRightButtons[4];
    QFrame* zoomFrame;
    QHBoxLayout* horizontalLayout_3;
    QScrollBar* zoomSlider;

    // Meant to run once per form. A widget takes one layout, so a second call on the same form
    // would leave the new vertical layout uninstalled and a second set of child widgets beside the
    // first.
    void setupUi(QFrame* form)
    {
        // A name the caller gave the form earlier is kept, because style sheet selectors and
        // object lookups may depend on it.
        if (form->objectName().isEmpty()) {
            form->setObjectName(QStringLiteral("TimelineControl"));
        }
        form->resize(362, 266);
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        titleFrame = frame(form, "titleFrame", "TimelineTitleFrame");
        // The false leaves the style's default margins in place for a moment; the explicit margins
        // below then replace them, here and in the camera rows.
        horizontalLayout_2 = hbox(titleFrame, "horizontalLayout_2", false);
        // The title shares the ruler's date row: the default margins above and below
        // made the title frame 38 px of the 75 px band.
        horizontalLayout_2->setContentsMargins(9, 0, 9, 0);
        title = new QLabel(titleFrame);
        title->setObjectName(QStringLiteral("title"));
        title->setProperty("class", QStringLiteral("TitleMain"));
        horizontalLayout_2->addWidget(title);
        // The expanding spacer takes all spare width, which keeps the title at the left and the
        // Today button at the right edge.
        horizontalLayout_2->addItem(new QSpacerItem(142, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        todayButton = new QPushButton(titleFrame);
        todayButton->setObjectName(QStringLiteral("todayButton"));
        horizontalLayout_2->addWidget(todayButton);
        verticalLayout->addWidget(titleFrame);

        controlFrame = frame(form, "controlFrame", nullptr);
        horizontalLayout_8 = hbox(controlFrame, "horizontalLayout_8", true);
        // This layout and the two other nested ones (horizontalLayout, shiftLayout) are created
        // without a parent. addLayout() adopts them later, and until then no widget owns them.
        verticalLayout_5 = new QVBoxLayout();
        verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
        verticalLayout_5->setSpacing(0);
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(0);
        playbackTimeLabel = new QLabel(controlFrame);
        playbackTimeLabel->setObjectName(QStringLiteral("playbackTimeLabel"));
        playbackTimeLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        horizontalLayout->addWidget(playbackTimeLabel);
        recordsGroupCombo = new QComboBox(controlFrame);
        recordsGroupCombo->setObjectName(QStringLiteral("recordsGroupCombo"));
        // The items start empty but must exist before retranslateUi() runs, since setItemText() on
        // a missing index does nothing. Their order ties index 0 to 3 to the texts set there.
        for (int i = 0; i < 4; ++i) {
            recordsGroupCombo->addItem(QString());
        }
        horizontalLayout->addWidget(recordsGroupCombo);
        verticalLayout_5->addLayout(horizontalLayout);
        speedFrame = frame(controlFrame, "speedFrame", nullptr);
        speedFrame->setEnabled(true);
        speedFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        verticalLayout_3 = new QVBoxLayout(speedFrame);
        verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
        verticalLayout_3->setSpacing(0);
        verticalLayout_3->setContentsMargins(0, 0, 0, 0);
        speedTextFrame = frame(speedFrame, "speedTextFrame", nullptr);
        // The speed label is placed by fixed geometry and not by a layout, so it gives its frame
        // no size hint. Without this minimum, equal to the label's 16 px height, the frame could
        // collapse and cut the text off.
        speedTextFrame->setMinimumHeight(16);
        speedLabel = new QLabel(speedTextFrame);
        speedLabel->setObjectName(QStringLiteral("speedLabel"));
        speedLabel->setGeometry(0, 0, 31, 16);
        speedLabel->setAlignment(Qt::AlignCenter);
        verticalLayout_3->addWidget(speedTextFrame);
        speedSlider = new QSlider(Qt::Horizontal, speedFrame);
        speedSlider->setObjectName(QStringLiteral("speedSlider"));
        // Seven whole positions, from -2 to 4, with 0 as the start. The value is a position and
        // not the speed itself; TimelineControl::speedForPosition() takes such a position.
        speedSlider->setRange(-2, 4);
        speedSlider->setSingleStep(1);
        speedSlider->setPageStep(1);
        speedSlider->setValue(0);
        verticalLayout_3->addWidget(speedSlider);
        verticalLayout_5->addWidget(speedFrame);
        horizontalLayout_8->addLayout(verticalLayout_5);

        playFrame = frame(controlFrame, "playFrame", nullptr);
        verticalLayout_4 = new QVBoxLayout(playFrame);
        verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
        verticalLayout_4->setSpacing(0);
        verticalLayout_4->setContentsMargins(0, 0, 0, 0);
        playButton = new QPushButton(playFrame);
        playButton->setObjectName(QStringLiteral("playButton"));
        // Being checkable, the button keeps its pressed look after a click, so its checked state
        // can show whether playback runs. A click flips that state by itself.
        playButton->setCheckable(true);
        verticalLayout_4->addWidget(playButton);
        // Fixed vertically, so the gap above the shift buttons stays 12 px however high the frame
        // grows.
        verticalLayout_4->addItem(new QSpacerItem(20, 12, QSizePolicy::Minimum, QSizePolicy::Fixed));
        shiftLayout = new QHBoxLayout();
        shiftLayout->setObjectName(QStringLiteral("shiftLayout"));
        shiftLayout->setSpacing(0);
        shiftLeftButton = button(playFrame, "shiftLeftButton", "ShiftButton");
        shiftLayout->addWidget(shiftLeftButton);
        shiftLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        shiftRightButton = button(playFrame, "shiftRightButton", "ShiftButton");
        shiftLayout->addWidget(shiftRightButton);
        verticalLayout_4->addLayout(shiftLayout);
        horizontalLayout_8->addWidget(playFrame);
        verticalLayout->addWidget(controlFrame);

        for (int i = 0; i < 4; ++i) {
            // Object names count from 1 while the arrays count from 0: i = 0 gives camera1Frame
            // and camera1Name, i = 3 gives camera4Frame and camera4Name.
            const QString n = QString::number(i + 1);
            cameraFrames[i] = frame(form, nullptr, "CameraFrame");
            cameraFrames[i]->setObjectName(QStringLiteral("camera%1Frame").arg(n));
            // The helpers get a null name here because the row's names are composed from its
            // number and set right afterwards.
            cameraLayouts[i] = hbox(cameraFrames[i], nullptr, false);
            // The row is 22 px high: a default margin above and below left the name 4 px.
            cameraLayouts[i]->setContentsMargins(9, 0, 0, 0);
            // Gives horizontalLayout_4 to horizontalLayout_7, which fits between
            // horizontalLayout_3 of the zoom frame and horizontalLayout_8 of the control frame
            // without a clash.
            cameraLayouts[i]->setObjectName(QStringLiteral("horizontalLayout_%1").arg(i + 4));
            cameraAnimIcons[i] = new QLabel(cameraFrames[i]);
            cameraAnimIcons[i]->setObjectName(QStringLiteral("camera%1AnimIcon").arg(n));
            cameraAnimIcons[i]->setProperty("class", QStringLiteral("Icon"));
            cameraLayouts[i]->addWidget(cameraAnimIcons[i]);
            // The channel's name as the recorder or the user gave it: never markup.
            cameraNames[i] = plainLabel(new QLabel(cameraFrames[i]));
            cameraNames[i]->setObjectName(QStringLiteral("camera%1Name").arg(n));
            cameraLayouts[i]->addWidget(cameraNames[i]);
            cameraLeftButtons[i] = button(cameraFrames[i], nullptr, "CameraLeftButton");
            cameraLeftButtons[i]->setObjectName(QStringLiteral("camera%1LeftButton").arg(n));
            cameraLayouts[i]->addWidget(cameraLeftButtons[i]);
            cameraRightButtons[i] = button(cameraFrames[i], nullptr, "CameraRightButton");
            cameraRightButtons[i]->setObjectName(QStringLiteral("camera%1RightButton").arg(n));
            cameraLayouts[i]->addWidget(cameraRightButtons[i]);
            verticalLayout->addWidget(cameraFrames[i]);
        }

        zoomFrame = frame(form, "zoomFrame", nullptr);
        horizontalLayout_3 = hbox(zoomFrame, "horizontalLayout_3", true);
        zoomSlider = new QScrollBar(Qt::Horizontal, zoomFrame);
        zoomSlider->setObjectName(QStringLiteral("zoomSlider"));
        // Minimum and maximum are equal, so the bar has no travel until a wider range is set.
        zoomSlider->setRange(1, 1);
        zoomSlider->setSingleStep(1);
        zoomSlider->setPageStep(1);
        zoomSlider->setValue(1);
        horizontalLayout_3->addWidget(zoomSlider);
        verticalLayout->addWidget(zoomFrame);

        // Has to come last: it writes to the title, the button, the combo items and the speed
        // label, which must all exist by now.
        retranslateUi(form);
    }

    // Sets the texts alone and creates nothing, so it can run again after a language change.
    // Replacing item texts in place keeps the combo's current index, whereas refilling the combo
    // would lose it.
    void retranslateUi(QFrame* form)
    {
        form->setWindowTitle(QCoreApplication::translate("TimelineControl", "Form"));
        title->setText(QCoreApplication::translate("TimelineControl", "TIMELINE"));
        todayButton->setText(QCoreApplication::translate("TimelineControl", "Today"));
        recordsGroupCombo->setItemText(0, QCoreApplication::translate("TimelineControl", "All  Records"));
        recordsGroupCombo->setItemText(1, QCoreApplication::translate("TimelineControl", "Only Normal Records"));
        recordsGroupCombo->setItemText(2, QCoreApplication::translate("TimelineControl", "Only Motion Records"));
        recordsGroupCombo->setItemText(3, QCoreApplication::translate("TimelineControl", "Only Alarm Records"));
        speedLabel->setText(QStringLiteral("4x"));
    }

private:
    // A null name or styleClass is skipped, which leaves the object name empty or the class
    // property unset. The class is a dynamic property that style sheets match on; it is set right
    // at creation because a later change would not restyle an already polished widget by itself.
    static QFrame* frame(QWidget* parent, const char* name, const char* styleClass)
    {
        QFrame* f = new QFrame(parent);
        if (name) {
            f->setObjectName(QLatin1String(name));
        }
        if (styleClass) {
            f->setProperty("class", QLatin1String(styleClass));
        }
        f->setFrameShape(QFrame::StyledPanel);
        f->setFrameShadow(QFrame::Raised);
        return f;
    }
    // Passing the parent installs the layout on that widget, so the parent must not have a layout
    // yet. Without noMargins the style's default margins stay, and the caller can set its own.
    static QHBoxLayout* hbox(QWidget* parent, const char* name, bool noMargins)
    {
        QHBoxLayout* layout = new QHBoxLayout(parent);
        if (name) {
            layout->setObjectName(QLatin1String(name));
        }
        layout->setSpacing(0);
        if (noMargins) {
            layout->setContentsMargins(0, 0, 0, 0);
        }
        return layout;
    }
    // A null name is allowed and leaves naming to the caller; the style class is applied without a
    // check.
    static QPushButton* button(QWidget* parent, const char* name, const char* styleClass)
    {
        QPushButton* b = new QPushButton(parent);
        if (name) {
            b->setObjectName(QLatin1String(name));
        }
        b->setProperty("class", QLatin1String(styleClass));
        return b;
    }
};

}  // namespace Ui
