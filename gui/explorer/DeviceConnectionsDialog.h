#pragma once

#include "BaseDialog.h"
#include "ServerInfo.h"

#include <boost/weak_ptr.hpp>

class DeviceConnectionsModel;
class QLabel;
class QPushButton;
class QTableView;
class UiController;

// "MANAGE DEVICE CONNECTIONS": the table of configured recorders with search, manual
// entry, editing and deletion. Stores nothing itself: a deletion goes to the controller,
// which stores it before the recorder client lets the recorder go; every other change
// goes to the client, and the table, the explorer and the database follow its signals.
// Only an operator with the device-management right gets anything done here.
class DeviceConnectionsDialog : public BaseDialog
{
    Q_OBJECT

public:
    // device: a server whose edit form opens at once; a default ServerInfo for none.
    // controller: whose session's rights are asked before every change, and which stores
    // a deletion.
    DeviceConnectionsDialog(QWidget* parent, const ServerInfo& device, boost::weak_ptr<UiController> controller);

    DeviceConnectionsModel* model() const { return m_model; }
    QTableView* table() const { return m_table; }

    // The wait of the search dialog for its first report (tests shorten it).
    void setSearchTimeout(int ms) { m_searchTimeoutMs = ms; }

signals:
    void created(ServerInfo device);

public slots:
    void add();
    void edit();
    void edit(ServerInfo device);
    void remove();
    void search();
    void checkEnableButtons();
    void showContextMenu(QPoint point);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    // True with the device-management right; else a WARN naming the refused action.
    bool mayManage(const char* action) const;
    void runEditForm(bool editMode, const ServerInfo& device);

    boost::weak_ptr<UiController> m_controller;
    DeviceConnectionsModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_titleLabel = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_closeButton2 = nullptr;
    int m_searchTimeoutMs;
};
