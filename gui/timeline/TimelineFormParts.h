#pragma once
// Parts the timeline's hand-built forms share.

#include <QFrame>
#include <QString>

// A frame of the forms: styled panel, raised, named for the style sheets.
inline QFrame* makeFormFrame(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}
