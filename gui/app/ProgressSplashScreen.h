#pragma once

#include <QColor>
#include <QRect>
#include <QSplashScreen>
#include <QString>

class Ui_ProgressSplashScreen;

// A start-up splash that plays the numbered pictures "<folder>/0.png" to "<count>.png",
// one every 200 ms, stays on the last one, and shows a status message. Start-up does
// not show one; it is ready for when it should.
class ProgressSplashScreen : public QSplashScreen
{
    Q_OBJECT

public:
    explicit ProgressSplashScreen(const QPixmap& pixmap = QPixmap(), Qt::WindowFlags flags = Qt::WindowFlags());
    ~ProgressSplashScreen() override;

    // count must be above 0; shows picture 0 at once.
    void setFrames(int count, const QString& folder);
    void setMessage(const QString& message);
    void setMessageColor(const QColor& color);
    void setMessageRect(const QRect& rect, int alignment);

    void startAnimation();
    void stopAnimation();

    // The picture shown last (for the ones that watch it), -1 before setFrames.
    int currentFrame() const { return m_frames > 0 ? m_currentFrame : -1; }
    bool isAnimated() const { return m_timerId != 0; }

public slots:
    void showStatusMessage(const QString& message, const QColor& color);
    void showStatusMessage(const QString& message);

protected:
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void drawContents(QPainter* painter) override;

private:
    void showFrame();

    Ui_ProgressSplashScreen* ui;
    QString m_framesFolder;
    int m_timerId = 0;
    int m_frames = 0;
    int m_currentFrame = 0;
    QString m_message;
    int m_alignment = Qt::AlignLeft;
    QColor m_color;
    QRect m_messageRect;
};
