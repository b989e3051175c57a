#pragma once

// Pieces that the shell's dialog forms share: a styled frame with a "class", a push
// button with a "class", and the title bar (title label, close button above a spacer).

#include "PlainText.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVariant>

namespace ShellForms {

inline QFrame* styledFrame(QWidget* parent, const char* name, const char* styleClass = nullptr,
                           QFrame::Shadow shadow = QFrame::Plain)
{
    QFrame* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(shadow);
    if (styleClass) {
        frame->setProperty("class", QString::fromLatin1(styleClass));
    }
    return frame;
}

inline QPushButton* classButton(QWidget* parent, const char* name, const char* styleClass)
{
    QPushButton* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setProperty("class", QString::fromLatin1(styleClass));
    return button;
}

inline void setMargins(QLayout* layout, int spacing, int margin)
{
    layout->setSpacing(spacing);
    layout->setContentsMargins(margin, margin, margin, margin);
}

struct TitleBar {
    QFrame* frame;
    QLabel* label;
    QPushButton* closeButton;
};

// "titleFrame" (class "TitleFrame"): the title, an expanding spacer, and the close
// button (class "CloseButton", no text) above an expanding spacer.
inline TitleBar titleBar(QWidget* dialog, QFrame::Shadow shadow = QFrame::Plain)
{
    TitleBar bar;
    bar.frame = styledFrame(dialog, "titleFrame", "TitleFrame", shadow);
    QHBoxLayout* row = new QHBoxLayout(bar.frame);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    setMargins(row, 0, 0);
    // Titles carry names (a layout's, a user's): never markup.
    bar.label = plainLabel(new QLabel(bar.frame));
    bar.label->setObjectName(QStringLiteral("titleLabel"));
    row->addWidget(bar.label);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    QVBoxLayout* closeColumn = new QVBoxLayout();
    closeColumn->setObjectName(QStringLiteral("verticalLayout_5"));
    closeColumn->setSpacing(6);
    bar.closeButton = classButton(bar.frame, "closeButton", "CloseButton");
    closeColumn->addWidget(bar.closeButton);
    closeColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    row->addLayout(closeColumn);
    return bar;
}

// The dialog's column ("verticalLayout", margins 0) holding the title bar and the
// work frame ("workFrame", class "WorkFrame", its "verticalLayout_2" with margins 0).
struct DialogColumn {
    QVBoxLayout* column;
    TitleBar title;
    QFrame* work;
    QVBoxLayout* workLayout;
};

inline DialogColumn dialogColumn(QWidget* dialog, int spacing = 0, int workSpacing = 0,
                                 QFrame::Shadow shadow = QFrame::Plain)
{
    DialogColumn parts;
    parts.column = new QVBoxLayout(dialog);
    parts.column->setObjectName(QStringLiteral("verticalLayout"));
    setMargins(parts.column, spacing, 0);
    parts.title = titleBar(dialog, shadow);
    parts.column->addWidget(parts.title.frame);
    parts.work = styledFrame(dialog, "workFrame", "WorkFrame", shadow);
    parts.workLayout = new QVBoxLayout(parts.work);
    parts.workLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    setMargins(parts.workLayout, workSpacing, 0);
    return parts;
}

}  // namespace ShellForms
