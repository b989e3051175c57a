#pragma once
// The frames of the dock panels' forms: named, styled-panel shape, raised shadow.

#include <QFrame>
#include <QString>

inline QFrame* panelFrame(QWidget* parent, const char* name)
{
    QFrame* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}
