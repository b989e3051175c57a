/*
 * Builds one large menu tile as a push button whose face is a frame of labels laid over it. The
 * constructor chooses the icon, fills the labels and lays them out; setTexts later replaces the
 * words without rebuilding anything. The size is worked out in updateSize from a fixed base and
 * the main window's scale factor, and sizeHint reports the result. A tile with a submenu swallows
 * mouse presses, while other tiles behave as normal buttons.
 */
#include "AppMenuButton.h"

#include "MainWindow.h"
#include "SkinPaths.h"
#include "UiController.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QVariant>

namespace {

// Turns a bare icon name into a skin file: "arrow" becomes icons/appmenu/arrow.png behind
// skinPath.
QString appMenuIcon(const QString& name)
{
    return skinPath + QStringLiteral("icons/appmenu/") + name + QStringLiteral(".png");
}

}  // namespace

AppMenuButton::AppMenuButton(boost::shared_ptr<UiController> controller, QWidget* parent, const QString& title,
                             const QString& info, const QString& iconName, const QString& iconPath, bool hasSubmenu)
    : QPushButton(parent)
    , m_controller(controller)
    , m_hasSubmenu(hasSubmenu)
    , m_iconPath(iconPath)
    , m_title(title)
    , m_info(info)
{
    setMouseTracking(true);
    // A given path wins over the icon name; the name counts only when the path is empty.
    m_iconFile = iconPath.isEmpty() ? appMenuIcon(iconName) : iconPath;

    m_contentFrame = new QFrame(this);
    m_contentFrame->setObjectName(QStringLiteral("contentFrame"));
    // The frame covers the whole button, so mouse events must pass through it and its labels to
    // reach the button itself.
    m_contentFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_titleLabel = new QLabel(title, m_contentFrame);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setProperty("class", QStringLiteral("TitleLarge"));
    m_infoLabel = new QLabel(info, m_contentFrame);
    m_infoLabel->setObjectName(QStringLiteral("infoLabel"));
    m_infoLabel->setWordWrap(true);
    m_infoLabel->setProperty("class", QStringLiteral("Text"));
    m_infoLabel->setVisible(!info.isEmpty());
    m_iconLabel = new QLabel(m_contentFrame);
    m_iconLabel->setObjectName(QStringLiteral("icon"));
    m_iconLabel->setPixmap(loadSkinPixmap(m_iconFile));
    m_arrowLabel = new QLabel(m_contentFrame);
    m_arrowLabel->setObjectName(QStringLiteral("arrow"));
    m_arrowLabel->setPixmap(loadSkinPixmap(appMenuIcon(QStringLiteral("arrow"))));
    // Hidden explicitly when there is no submenu, because showing the tile would otherwise show
    // this child too; the layout below then leaves it out as well.
    m_arrowLabel->setVisible(hasSubmenu);

    QHBoxLayout* content = new QHBoxLayout(m_contentFrame);
    content->setContentsMargins(5, 5, 5, 5);
    content->setSpacing(3);
    content->addWidget(m_iconLabel);
    QVBoxLayout* texts = new QVBoxLayout();
    texts->setSpacing(3);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->addWidget(m_titleLabel);
    // The stretch of 1 gives spare height to the explanation, which keeps the title compact above
    // it.
    texts->addWidget(m_infoLabel, 1);
    content->addLayout(texts);
    if (hasSubmenu) {
        content->addWidget(m_arrowLabel, 0, Qt::AlignRight);
    }
    QHBoxLayout* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_contentFrame);

    // A null controller is accepted; the tile is then built without asking for a session.
    if (m_controller) {
        updateForUserSession(m_controller->userSession().get());
    }
}

// Stored strings and labels change together, so title() and info() agree with what is shown. An
// empty explanation hides its label, which then takes no room in the layout.
void AppMenuButton::setTexts(const QString& title, const QString& info)
{
    m_title = title;
    m_info = info;
    m_titleLabel->setText(title);
    m_infoLabel->setText(info);
    m_infoLabel->setVisible(!info.isEmpty());
}

void AppMenuButton::updateSize()
{
    // Scaling starts from the base size each time, so repeated calls do not add up: at a factor of
    // 1.5, 210 by 90 gives 315 by 135.
    m_currentSize = m_baseSize * MainWindow::scaleFactor();
}

void AppMenuButton::mousePressEvent(QMouseEvent* event)
{
    // The base class is not called, so the button never goes down and the mouse release makes no
    // click. Accepting the event also keeps it from travelling on to the parent widget.
    if (m_hasSubmenu) {
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void AppMenuButton::showEvent(QShowEvent* event)
{
    // The scale factor is read again at each show, so a change made while the tile was hidden is
    // taken up.
    updateSize();
    QWidget::showEvent(event);
}

void AppMenuButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
}
