#pragma once

#include "CameraLayout.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QUuid>

class CameraPanelButton;
class QGridLayout;
class QMenu;
class QPushButton;
class UserSession;

// The pop-up grid of layout buttons under the menu bar's layout button: one button per
// layout of the logged-in user, drawn as the layout's picture, and the edit button that
// opens the layout dialog. It keeps the layout of the current view for the dialog.
class CameraLayoutPanel : public QFrame
{
    Q_OBJECT

public:
    // At most this many layouts get a button (with the edit button a grid of 6 by 6);
    // the layout dialog takes it as its maximum of user layouts.
    static constexpr int MAX_LAYOUTS = 35;

    // The session is the logged-in user's (it lives as long as the program's controller);
    // the layout dialog opens centred on dialogParent, the program's main window.
    explicit CameraLayoutPanel(UserSession* session, QWidget* parent = nullptr, QWidget* dialogParent = nullptr);
    ~CameraLayoutPanel() override;

    QList<CameraLayout>& layouts() { return m_layouts; }
    CameraLayout currentLayout() const { return m_currentLayout; }
    void setDialogParent(QWidget* parent) { m_dialogParent = parent; }

    virtual void updateForUserSession(UserSession* session);

    // A pop-up menu named "layoutMenu" holding the panel, hidden by the panel's triggered().
    static QMenu* createMenu(QWidget* panel, QWidget* parent);

signals:
    void triggered();
    void layoutChanged(const CameraLayout& layout, const QUuid& viewId);
    void heightChanged(int height);

public slots:
    void saveCurrentLayout(const CameraLayout& layout);
    void updateDynamicHeight();
    void changeLayout(const QString& id, const QUuid& viewId);
    void changeLayout(const QString& id);
    void changeLayout();
    void openCameraLayoutDialog();
    void resetLayouts();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    int rows() const;

    QPointer<UserSession> m_session;
    QPointer<QWidget> m_dialogParent;
    QList<CameraLayout> m_layouts;
    QSize m_buttonSize{58, 48};
    CameraLayout m_currentLayout;
    QPushButton* m_editButton = nullptr;
    QList<CameraPanelButton*> m_buttons;
};
