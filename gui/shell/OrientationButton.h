/*
 * Declares a push button whose orientation and mirrored flag together choose one of four ways to
 * draw it. It starts out horizontal and not mirrored, which needs no turn at all.
 */
#pragma once

#include <QPushButton>

// A push button that paints itself turned: upright when vertical, upside down when
// horizontal and mirrored.
class OrientationButton : public QPushButton
{
public:
    OrientationButton(const QIcon& icon, const QString& text, QWidget* parent = nullptr);
    explicit OrientationButton(const QString& text, QWidget* parent = nullptr);
    explicit OrientationButton(QWidget* parent = nullptr);

    Qt::Orientation orientation() const { return static_cast<Qt::Orientation>(m_orientation); }
    void setOrientation(Qt::Orientation orientation);
    bool mirrored() const { return m_mirrored; }
    // Only stores the flag; call update() to have it shown at once.
    void setMirrored(bool mirrored) { m_mirrored = mirrored; }
    void resetOrientation();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize turned(QSize size) const;

    // Holds a Qt::Orientation value; orientation() casts it back.
    int m_orientation = Qt::Horizontal;
    bool m_mirrored = false;
};
