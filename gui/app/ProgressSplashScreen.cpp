/*
 * Plays a run of numbered pictures on a splash screen and draws a status message over them.
 * setFrames picks the folder and shows picture 0; showing the widget starts a timer, and its ticks
 * move m_currentFrame on and load the next picture until the count is reached. The message setters
 * fill members that drawContents reads at each repaint.
 */
#include "ProgressSplashScreen.h"

#include "Logging.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimerEvent>

namespace {
const int FRAME_INTERVAL_MS = 200;
}

// The splash's form: only its name, size and title.
class Ui_ProgressSplashScreen
{
public:
    void setupUi(QSplashScreen* splash)
    {
        if (splash->objectName().isEmpty()) {
            splash->setObjectName(QStringLiteral("ProgressSplashScreen"));
        }
        splash->resize(400, 300);
        retranslateUi(splash);
        QMetaObject::connectSlotsByName(splash);
    }
    void retranslateUi(QSplashScreen* splash)
    {
        splash->setWindowTitle(QCoreApplication::translate("ProgressSplashScreen", "ProgressSplashScreen"));
    }
};

ProgressSplashScreen::ProgressSplashScreen(const QPixmap& pixmap, Qt::WindowFlags flags)
    : QSplashScreen(pixmap, flags)
    , ui(new Ui_ProgressSplashScreen)
{
    ui->setupUi(this);
    QFont f = font();
    f.setFamily(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPixelSize(11);
    f.setStretch(125);
    setFont(f);
}

ProgressSplashScreen::~ProgressSplashScreen()
{
    stopAnimation();
    delete ui;
}

void ProgressSplashScreen::setFrames(int count, const QString& folder)
{
    LOG_ASSERT(count > 0);
    m_framesFolder = folder;
    m_frames = count;
    m_currentFrame = 0;
    showFrame();
}

// Only stores the text; it appears at the next repaint, such as the one the next picture brings.
void ProgressSplashScreen::setMessage(const QString& message)
{
    m_message = message;
}

void ProgressSplashScreen::setMessageColor(const QColor& color)
{
    m_color = color;
}

void ProgressSplashScreen::setMessageRect(const QRect& rect, int alignment)
{
    m_messageRect = rect;
    m_alignment = alignment;
}

void ProgressSplashScreen::showStatusMessage(const QString& message, const QColor& color)
{
    // The members are set first because showMessage makes the splash repaint, and drawContents
    // takes its text and colour from them.
    m_message = message;
    m_color = color;
    showMessage(message, m_alignment, color);
}

void ProgressSplashScreen::showStatusMessage(const QString& message)
{
    showStatusMessage(message, Qt::black);
}

void ProgressSplashScreen::startAnimation()
{
    // An id of 0 means that no timer runs, so a repeated show or call does not start a second one.
    if (m_timerId == 0) {
        m_timerId = startTimer(FRAME_INTERVAL_MS, Qt::CoarseTimer);
    }
}

void ProgressSplashScreen::stopAnimation()
{
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void ProgressSplashScreen::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId || m_timerId == 0) {
        QSplashScreen::timerEvent(event);
        return;
    }
    // With a count of 3, setFrames shows picture 0 and the ticks show 1, 2 and 3. At 3 the check 3
    // > 2 stops the timer, but picture 3 is still loaded below and stays.
    ++m_currentFrame;
    if (m_currentFrame > m_frames - 1) {
        stopAnimation();
    }
    showFrame();
}

void ProgressSplashScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startAnimation();
}

void ProgressSplashScreen::drawContents(QPainter* painter)
{
    painter->setPen(m_color);
    painter->drawText(m_messageRect, m_alignment, m_message);
}

void ProgressSplashScreen::showFrame()
{
    // A missing picture shows as an empty one for its step.
    setPixmap(QPixmap(QStringLiteral("%1/%2.png").arg(m_framesFolder).arg(m_currentFrame)));
}
