#pragma once

#include "BaseDialog.h"
#include "ServerInfo.h"

#include <boost/weak_ptr.hpp>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class UiController;
class WaitPanel;

// The form "NEW DEVICE" / "EDIT DEVICE" for one recorder entered by hand. The typed
// record is validated by the client and then handed to it (the edited server removed
// first), and the database follows the client's signals; only an edit has the
// controller rewrite the stored recorder first, so that every user keeps its channels'
// rights.
class DeviceConnectionsEditDialog : public BaseDialog
{
    Q_OBJECT

public:
    DeviceConnectionsEditDialog(QWidget* parent, bool editMode, const ServerInfo& server,
                                boost::weak_ptr<UiController> controller = boost::weak_ptr<UiController>());

    WaitPanel* waitPanel() const { return m_waitPanel; }
    ServerConnectionInfoEx pendingConnection() const { return m_pendingConnection; }

    // Whether the text is taken for a P2P id rather than an address or host name.
    static bool isP2pIdText(const QString& text);
    // What the typed address must be: an IPv4 address or a host name for the IP type,
    // a P2P id of letters and digits for the P2P type.
    static bool isValidHostText(const QString& text);
    static bool isValidP2pIdText(const QString& text);

public slots:
    void save(ServerConnectionInfoEx info, bool connectionValid, bool loginValid, bool supported);
    void validateFields();
    void validateDevice();
    void chooseConnectionType(QString ip);

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupUi();
    void retranslate();
    bool isIpType() const;
    bool fieldsFilled() const;
    void showError(const QString& text);

    bool m_editMode;
    ServerInfo m_server;
    boost::weak_ptr<UiController> m_controller;
    ServerConnectionInfoEx m_pendingConnection;
    WaitPanel* m_waitPanel;

    QLabel* m_titleLabel = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_typeLabel = nullptr;
    QLabel* m_ipLabel = nullptr;
    QLabel* m_portLabel = nullptr;
    QLabel* m_loginLabel = nullptr;
    QLabel* m_passLabel = nullptr;
    QLabel* m_errorLabel = nullptr;
    QFrame* m_typeFrame = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QComboBox* m_typeCombo = nullptr;
    QLineEdit* m_ipEdit = nullptr;
    QLineEdit* m_portEdit = nullptr;
    QLineEdit* m_loginEdit = nullptr;
    QLineEdit* m_passEdit = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};
