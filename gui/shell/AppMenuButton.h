/*
 * Declares a push button that draws its content with child labels and reports a size of its own
 * making instead of one derived from text and icon. The size hint returns a stored value, which
 * updateSize renews when the tile is shown. Texts can be replaced after construction, while the
 * icon and the submenu flag are fixed by the constructor.
 */
#pragma once

#include <QPushButton>
#include <QSize>
#include <QString>

#include <boost/shared_ptr.hpp>

class QFrame;
class QLabel;
class UiController;
class UserSession;

// One tile of the application menu: icon, title, a line of explanation and, for an
// entry with a submenu, an arrow. Pressing an entry with a submenu does nothing.
class AppMenuButton : public QPushButton
{
    Q_OBJECT

public:
    AppMenuButton(boost::shared_ptr<UiController> controller, QWidget* parent, const QString& title,
                  const QString& info, const QString& iconName, const QString& iconPath, bool hasSubmenu);

    QSize sizeHint() const override { return m_currentSize; }
    // An invalid size means that no minimum is recommended, so a layout may make the tile smaller
    // than its hint.
    QSize minimumSizeHint() const override { return QSize(); }
    virtual void updateForUserSession(UserSession*) {}

    QString title() const { return m_title; }
    QString info() const { return m_info; }
    QString iconFile() const { return m_iconFile; }
    bool hasSubmenu() const { return m_hasSubmenu; }
    void setTexts(const QString& title, const QString& info);
    void updateSize();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    boost::shared_ptr<UiController> m_controller;
    QFrame* m_contentFrame = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_infoLabel = nullptr;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_arrowLabel = nullptr;
    bool m_hasSubmenu;
    // The path as passed in, possibly empty; m_iconFile holds the file actually chosen.
    QString m_iconPath;
    QString m_iconFile;
    QString m_title;
    QString m_info;
    QSize m_baseSize{210, 90};
    // Equals the base size, so sizeHint has a usable answer before the first updateSize.
    QSize m_currentSize{210, 90};
};
