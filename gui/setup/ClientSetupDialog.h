#pragma once

#include "BaseDialog.h"

#include <QFileDialog>
#include <QSize>
#include <QString>

#include <boost/weak_ptr.hpp>

#include <functional>

class UiController;
class UserSession;
class QLineEdit;

namespace Ui {
class ClientSetupDialog;
}

// "Client Setup": the logged-in user's language, snapshot and export folders, playback
// limit and alarm tab settings. Shows the values of the user's session, writes all of
// them through the controller on Apply (each write notifies the session's observers,
// which is how the rest of the window learns of them) and switches the interface
// language at once. Writes only for a user who holds the client setup right.
class ClientSetupDialog : public BaseDialog
{
    Q_OBJECT

public:
    // The folder chooser: parent, caption, start folder, options; an empty answer is a
    // cancel. Tests put their own answer in place of the file dialog.
    using DirectoryChooser = std::function<QString(QWidget*, const QString&, const QString&, QFileDialog::Options)>;

    ClientSetupDialog(QWidget* parent, boost::weak_ptr<UiController> controller);
    ~ClientSetupDialog() override;

    virtual void updateForUserSession(UserSession* session);

    bool isChanged() const { return m_changed; }
    // An empty chooser restores QFileDialog::getExistingDirectory.
    static void setDirectoryChooser(DirectoryChooser chooser);

    // "v" and the four numbers of the build's version.
    static QString buildVersion();

public slots:
    void doSetLanguage(const UserSession& session);

private slots:
    void save();
    bool apply();
    void cancel();
    void setChanged();
    void browseSnapshotPath();
    void browseExportPath();
    void showPlaybackLimitList(bool show);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool writeSettings();
    void setPlaybackLimit(int limit);
    void blockEditorSignals(bool block);
    void initWidgets();
    void connectSignals();
    void storeBaseSizes();
    void adaptToScale();
    void fitLanguageList();
    void browsePath(QLineEdit* edit);
    void setVersionText();
    bool mayWrite() const;

    Ui::ClientSetupDialog* ui;
    boost::weak_ptr<UiController> m_controller;
    bool m_changed;
    bool m_saving;
    QSize m_baseSize;
    int m_titleHeight = 0;
    int m_rowHeight = 0;
    int m_buttonFrameHeight = 0;
};
