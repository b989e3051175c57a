#pragma once
// A plain-text label over a playing picture. Its background lets the picture
// through, so it is painted again with every new picture under it: it keeps
// what it painted, background and text, and only lays that over the new
// picture, painting afresh once its text, size, font, colours or style change.
// Labels with anything but one line of plain text paint as any label does.

#include <QLabel>
#include <QPixmap>

class OverlayLabel : public QLabel
{
    Q_OBJECT

public:
    explicit OverlayLabel(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool isPlainTextLine() const;
    // What the widget machinery paints under paintEvent: the fill and the style's background.
    void paintBackground(QPainter& painter);
    void paintText(QPainter& painter);

    QPixmap m_painted;
    QString m_paintedText;
    QRect m_paintedContents;
    Qt::Alignment m_paintedAlignment;
    int m_paintedMargin = 0;
    int m_paintedIndent = 0;
    bool m_paintedEnabled = true;
    bool m_stale = true;
};
