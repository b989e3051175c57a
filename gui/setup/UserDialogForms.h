#pragma once

// The title bar of the user administration dialogs: "titleFrame" (class "TitleFrame")
// with the icon (class "Icon"), the title and the close button above a spacer. The
// user setup dialog centres a large title between two spacers.

#include "ShellForms.h"

namespace UserDialogForms {

struct IconTitleBar {
    QFrame* frame;
    QLabel* icon;
    QLabel* label;
    QPushButton* closeButton;
};

inline IconTitleBar iconTitleBar(QWidget* dialog, int spacing, bool centredLargeTitle)
{
    using namespace ShellForms;
    IconTitleBar bar;
    bar.frame = styledFrame(dialog, "titleFrame", "TitleFrame");
    QHBoxLayout* row = new QHBoxLayout(bar.frame);
    setMargins(row, spacing, 0);
    bar.icon = new QLabel(bar.frame);
    bar.icon->setObjectName(QStringLiteral("titleIcon"));
    bar.icon->setProperty("class", QStringLiteral("Icon"));
    row->addWidget(bar.icon);
    if (centredLargeTitle) {
        row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    }
    // The title carries the user's name: never markup.
    bar.label = plainLabel(new QLabel(bar.frame));
    bar.label->setObjectName(QStringLiteral("titleLabel"));
    row->addWidget(bar.label);
    if (centredLargeTitle) {
        bar.label->setProperty("class", QStringLiteral("TitleLarge"));
        row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    }
    QVBoxLayout* closeColumn = new QVBoxLayout();
    bar.closeButton = classButton(bar.frame, "closeButton", "CloseButton");
    closeColumn->addWidget(bar.closeButton);
    closeColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    row->addLayout(closeColumn);
    return bar;
}

}  // namespace UserDialogForms
