#pragma once

#include <QFrame>

// A panel whose style sheet can be applied again after a dynamic property that the
// sheets select on (such as "class") has changed; Qt does not re-evaluate by itself.
class StylesUpdatableFrame : public QFrame
{
public:
    explicit StylesUpdatableFrame(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void updateStyles(bool = false);
};
