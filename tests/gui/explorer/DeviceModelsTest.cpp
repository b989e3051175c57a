// The table of configured recorders and the table of found ones, with the real
// client and simulated recorders: status texts, cells, sorting, the rows following
// the client, the search's filters, credentials offered, ticks and cell editors.

#include "DeviceTestSupport.h"

#include "AuthItemDelegate.h"
#include "ConfigFile.h"
#include "ConnectionTypeItemDelegate.h"
#include "DeviceConnectionsModel.h"
#include "DeviceSearchModel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStyleOptionViewItem>

using namespace devtest;

namespace {

// An empty address selects the P2P method; with an address the method is IP even when a P2P id is
// given too. The name is fixed, so a test that wants a nameless device has to clear it afterwards.
ServerInfo server(const std::string& address, int port, const std::string& p2pId = std::string())
{
    ServerInfo s;
    s.connection.connectionMethod = address.empty() ? CONNECTION_METHOD_P2PID : CONNECTION_METHOD_IP;
    s.connection.address = address;
    s.connection.p2pId = p2pId;
    s.connection.port = port;
    s.connection.name = "Recorder";
    return s;
}

// Converts to text, so an invalid value and an empty string look the same here. Checks on a cell's
// type or validity therefore call model.data() directly.
QString cell(const QAbstractItemModel& model, int row, int column, int role = Qt::DisplayRole)
{
    return model.data(model.index(row, column), role).toString();
}

// Walks the rows in the order of the model passed in, so a sort proxy yields the sorted order and
// the source model yields its own.
QStringList column(const QAbstractItemModel& model, int col)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row) {
        values << cell(model, row, col);
    }
    return values;
}

// Takes the position in servers() as the table row, which holds only while both keep the same
// order. Returns -1 for an unknown endpoint, and rows can move after a removal, so look the row up
// again instead of keeping it.
int rowOf(const DeviceConnectionsModel& model, const std::string& endpoint)
{
    const ServerInfoList servers = model.servers();
    for (int row = 0; row < servers.size(); ++row) {
        if (servers.at(row).GetEndpoint() == endpoint) {
            return row;
        }
    }
    return -1;
}

class DeviceModels : public DeviceSuite
{
};

}  // namespace

TEST_F(DeviceModels, ConnectionsTableShowsStatusNameAddressPortAndFirmware)
{
    DeviceConnectionsModel model(nullptr);
    ASSERT_EQ(model.rowCount(), 0);
    const QStringList headers = {"Device name", "IP/P2P", "Port", "Status", "FW Version"};
    ASSERT_EQ(model.columnCount(), headers.size());
    for (int i = 0; i < headers.size(); ++i) {
        EXPECT_EQ(model.headerData(i, Qt::Horizontal).toString(), headers.at(i));
        EXPECT_FALSE(model.headerData(i, Qt::Vertical).isValid());
        EXPECT_FALSE(model.headerData(i, Qt::Horizontal, Qt::ToolTipRole).isValid());
    }

    // Status of every state the client can report, the first rule that holds.
    struct Case {
        int connection;
        int authentication;
        int error;
        const char* status;
    };
    // The first two cases carry a password error that must stay hidden: a lost connection outranks
    // a login, and a login outranks an error. The errors count only for a connected recorder that
    // is not logged in, and one without a text of its own, such as LOGIN_ERROR_NO_RIGHT, ends as
    // "unknown" just like no error.
    const Case cases[] = {
        {CONNECTION_STATE_DISCONNECTED, AUTHENTICATION_STATE_LOGGEDIN, LOGIN_ERROR_PASSWORD, "offline"},
        {CONNECTION_STATE_CONNECTED, AUTHENTICATION_STATE_LOGGEDIN, LOGIN_ERROR_PASSWORD, "online"},
        {CONNECTION_STATE_CONNECTED, AUTHENTICATION_STATE_NONE, LOGIN_ERROR_MAX_USERS, "too many users"},
        {CONNECTION_STATE_CONNECTED, AUTHENTICATION_STATE_NONE, LOGIN_ERROR_PASSWORD, "invalid login|password"},
        {CONNECTION_STATE_CONNECTED, AUTHENTICATION_STATE_LOGGINGIN, LOGIN_ERROR_FAILED,
         "login failed due unknown reason"},
        {CONNECTION_STATE_CONNECTED, AUTHENTICATION_STATE_NONE, LOGIN_ERROR_NONE, "unknown"},
        {CONNECTION_STATE_CONNECTED, AUTHENTICATION_STATE_NONE, LOGIN_ERROR_NO_RIGHT, "unknown"},
    };
    for (const Case& c : cases) {
        ServerInfo s = server("10.0.0.1", 8000);
        s.stateConnection = c.connection;
        s.stateAuthentication = c.authentication;
        s.loginError = c.error;
        EXPECT_EQ(DeviceConnectionsModel::statusText(s), QString::fromLatin1(c.status)) << c.status;
    }

    // Cells: address and P2P id, "N/A" for no name and no firmware.
    ServerInfo both = server("192.168.1.20", 9000, "RSV0123456789ABCDEF");
    both.connection.name.clear();
    ServerInfo p2p = server("", 6000, "CHAA0000000000000001");
    p2p.deviceText = "V8.1.0-20240101";
    // An endpoint the table does not have yet is appended, so this device becomes row 0 and the
    // next one row 1. The checks below rely on that order.
    model.updateDevice(both);
    model.updateDevice(p2p);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(cell(model, 0, 0), QStringLiteral("N/A"));
    EXPECT_EQ(cell(model, 0, 1), QStringLiteral("192.168.1.20 / RSV0123456789ABCDEF"));
    // The raw variant is checked because cell() would turn a number and a text into the same
    // string.
    EXPECT_EQ(model.data(model.index(0, 2)).type(), QVariant::Int);
    EXPECT_EQ(cell(model, 0, 4), QStringLiteral("N/A"));
    EXPECT_EQ(cell(model, 1, 0), QStringLiteral("Recorder"));
    EXPECT_EQ(cell(model, 1, 1), QStringLiteral("CHAA0000000000000001"));
    EXPECT_EQ(cell(model, 1, 4), QStringLiteral("V8.1.0-20240101"));
    for (int col = 0; col < model.columnCount(); ++col) {
        const QModelIndex index = model.index(1, col);
        // 129 is 0x81, Qt::AlignLeft (0x01) plus Qt::AlignVCenter (0x80).
        EXPECT_EQ(model.data(index, Qt::TextAlignmentRole).toInt(), 129);
        EXPECT_EQ(model.data(index, Qt::ToolTipRole).toString(), QString());
        // Each column hands out the whole record under this role, so a caller can start from
        // whichever cell was clicked.
        EXPECT_EQ(model.data(index, DeviceConnectionsModel::SERVER_ROLE).value<ServerInfo>().GetEndpoint(),
                  p2p.GetEndpoint());
        EXPECT_EQ(model.flags(index), Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren);
        EXPECT_FALSE(model.setData(index, QStringLiteral("x")));
    }
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
    EXPECT_FALSE(model.data(QModelIndex()).isValid());

    // The port sorts as a number, the status as text.
    model.updateDevice(server("10.0.0.2", 800));
    model.updateDevice(server("10.0.0.3", 10000));
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.sort(DeviceConnectionsModel::COLUMN_PORT, Qt::AscendingOrder);
    // Sorted as text the order would be 10000, 6000, 800, 9000, so this fails if the port cell
    // ever becomes a string.
    EXPECT_EQ(column(proxy, 2), QStringList({"800", "6000", "9000", "10000"}));

    // A second update replaces in place and is announced; unknown removals change nothing.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // A copy keeps the address and port and with them the endpoint, which is what makes
    // updateDevice() find row 0 instead of adding a fifth row.
    ServerInfo online = both;
    online.stateConnection = CONNECTION_STATE_CONNECTED;
    online.stateAuthentication = AUTHENTICATION_STATE_LOGGEDIN;
    model.updateDevice(online);
    EXPECT_EQ(model.rowCount(), 4);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(cell(model, 0, 3), QStringLiteral("online"));
    model.removeDevice("tcp://10.9.9.9:1", true);
    EXPECT_EQ(model.rowCount(), 4);
    model.removeDevice(p2p.GetEndpoint(), false);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(rowOf(model, p2p.GetEndpoint()), -1);
}

TEST_F(DeviceModels, ConnectionsTableFollowsTheClientsRecorders)
{
    recsim::RecorderSimulator& good = startRecorder(recorder());
    recsim::RecorderSimulator& refusing = startRecorder(recorder());
    recsim::RecorderSimulator& stopped = startRecorder(recorder());
    // Endpoint and connection data are taken while the simulator still runs; after Stop() they
    // describe a recorder that nobody answers for, which gives the "offline" row.
    const std::string stoppedEndpoint = stopped.Endpoint();
    const ServerConnectionInfoEx stoppedInfo = infoOf(stopped, "Stopped");
    stopped.Stop();
    client().AddServer(infoOf(good, "Good"));
    // The login is awaited before the model is built, so this recorder can reach the table only
    // through the model's initial snapshot and not through a later signal.
    ASSERT_TRUE(waitFor([&] { return isLoggedIn(good.Endpoint()); }));

    // The snapshot holds what the client had; the rest arrives by its signals.
    DeviceConnectionsModel model(nullptr);
    ASSERT_EQ(model.rowCount(), 1);
    client().AddServer(infoOf(refusing, "Refusing", "Wrong-pass-1"));
    client().AddServer(stoppedInfo);
    // Gives an empty text while the row does not exist, so the wait below can poll before the
    // client's signals have created the rows.
    const auto status = [&](const std::string& endpoint) {
        const int row = rowOf(model, endpoint);
        return row < 0 ? QString() : cell(model, row, DeviceConnectionsModel::COLUMN_STATUS);
    };
    // All three states are awaited together because the recorders may settle in any order. The
    // texts streamed after the check are evaluated only on failure and show where each one got
    // stuck.
    EXPECT_TRUE(waitFor([&] {
        return status(good.Endpoint()) == QLatin1String("online")
               && status(refusing.Endpoint()) == QLatin1String("invalid login|password")
               && status(stoppedEndpoint) == QLatin1String("offline");
    })) << status(good.Endpoint()).toStdString() << " " << status(refusing.Endpoint()).toStdString() << " "
        << status(stoppedEndpoint).toStdString();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(cell(model, rowOf(model, good.Endpoint()), 0), QStringLiteral("Good"));
    EXPECT_EQ(cell(model, rowOf(model, good.Endpoint()), 1), QStringLiteral("127.0.0.1"));

    // Re-adding an endpoint never makes a second row; removal takes the row away.
    client().AddServer(infoOf(good, "Good again"));
    // Name and status are awaited together, since a new name alone does not show that the recorder
    // is logged in again. The row is looked up on each poll because it may move or vanish for a
    // moment.
    EXPECT_TRUE(waitFor([&] {
        const int row = rowOf(model, good.Endpoint());
        return row >= 0 && cell(model, row, 0) == QLatin1String("Good again") && status(good.Endpoint()) == "online";
    }));
    EXPECT_EQ(model.rowCount(), 3);
    client().RemoveServer(refusing.Endpoint(), true);
    EXPECT_TRUE(waitFor([&] { return rowOf(model, refusing.Endpoint()) < 0; }));
    EXPECT_EQ(model.rowCount(), 2);
}

TEST_F(DeviceModels, SearchTableKeepsTheMakersDevicesOnceWithUsableAddresses)
{
    // This recorder is held by the client itself, while the one on port 7001 below is only in the
    // configured list. The first must end up disabled in the table, the second stays selectable
    // and merely lends its credentials.
    recsim::RecorderSimulator& held = startRecorder(recorder());
    client().AddServer(infoOf(held, "Held"));
    ASSERT_TRUE(waitFor([&] { return isLoggedIn(held.Endpoint()); }));
    ServerInfoList configured;
    ServerInfo known;
    known.connection = ServerConnectionInfoEx("127.0.0.1", 7001, "", "", "Known", "keeper", "Known-pass-9", 0,
                                              CONNECTION_METHOD_IP);
    configured << known;
    DeviceSearchModel model(configured, nullptr);
    EXPECT_EQ(model.columnCount(), 9);
    const QStringList headers = {"Select", "Device", "IP", "Port", "MAC", "Login", "Password", "IP/P2P", "P2P ID"};
    for (int i = 0; i < headers.size(); ++i) {
        EXPECT_EQ(model.headerData(i, Qt::Horizontal).toString(), headers.at(i));
    }

    struct Report {
        ServerConnectionInfoEx info;
        bool kept;
    };
    const Report reports[] = {
        {found("127.0.0.1", 7001, vendorMac("-5A-00-01"), "Known"), true},
        {found("127.0.0.1", 7002, "AA-BB-CC-00-00-01", "Foreign"), false},
        {found("127.0.0.1", 7001, vendorMac("-5A-00-77"), "Same endpoint"), false},
        {found("127.0.0.1", 7003, vendorMac("-5A-00-03"), "", "RSV00000000000000003"), true},
        {found("", 7004, vendorMac("-5A-00-04")), false},
        {found("127.0.0.1", 0, vendorMac("-5A-00-05")), false},
        {found("127.0.0.1", 70000, vendorMac("-5A-00-06")), false},
        {found("not an address", 7007, vendorMac("-5A-00-07")), false},
        {found("127.0.0.1", held.Port(), vendorMac("-5A-00-08"), "Held"), true},
    };
    for (const Report& r : reports) {
        model.addDevice(r.info);
    }
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(column(model, 1), QStringList({"Known", "N/A", "Held"}));
    // Only the four address and port failures write this message; the foreign and the repeated
    // device are dropped without it. The count is taken before the second round of reports further
    // down.
    EXPECT_EQ(log.text().count(QStringLiteral("search reply without a usable address or port dropped")), 4);

    // Credentials: the configured device's, else "admin" without a password.
    EXPECT_EQ(cell(model, 0, 5), QStringLiteral("keeper"));
    // The mask has five characters whatever the length, here for a password of twelve, so the
    // table does not reveal it. The real value comes only with Qt::EditRole, which the cell editor
    // needs.
    EXPECT_EQ(cell(model, 0, 6), QStringLiteral("*****"));
    EXPECT_EQ(cell(model, 0, 6, Qt::EditRole), QStringLiteral("Known-pass-9"));
    EXPECT_EQ(cell(model, 1, 5), QStringLiteral("admin"));
    // An empty password shows as empty rather than as stars, so the user can see that none is set.
    EXPECT_EQ(cell(model, 1, 6), QString());

    // Cells and flags.
    EXPECT_EQ(cell(model, 1, 7), QStringLiteral("IP"));
    EXPECT_EQ(cell(model, 1, 8), QStringLiteral("RSV00000000000000003"));
    EXPECT_EQ(model.data(model.index(1, 3)).type(), QVariant::Int);
    EXPECT_EQ(model.data(model.index(1, 4)).toString(), QString::fromStdString(vendorMac("-5A-00-03")));
    EXPECT_EQ(model.data(model.index(1, 2), Qt::TextAlignmentRole).toInt(), 0x81);
    EXPECT_EQ(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(model.data(model.index(1, 1), Qt::CheckStateRole).isValid());
    EXPECT_TRUE(model.flags(model.index(1, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(model.flags(model.index(1, 5)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(1, 6)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(1, 7)) & Qt::ItemIsEditable);
    // Row 0 was found without a P2P id, so there is nothing to choose between. setData() refuses
    // as well, since a caller can reach it without asking for the flags.
    EXPECT_FALSE(model.flags(model.index(0, 7)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 7), QStringLiteral("P2P")));
    EXPECT_FALSE(model.flags(model.index(1, 1)) & Qt::ItemIsEditable);
    // The choice made here carries over to checkedDevices(), where the same device must come back
    // with the P2P method.
    ASSERT_TRUE(model.setData(model.index(1, 7), QStringLiteral("P2P")));
    EXPECT_EQ(cell(model, 1, 7), QStringLiteral("P2P"));

    // The device the client holds: shown disabled, never ticked.
    for (int col = 0; col < 9; ++col) {
        EXPECT_FALSE(model.flags(model.index(2, col)) & Qt::ItemIsEnabled) << col;
        EXPECT_FALSE(model.flags(model.index(2, col)) & (Qt::ItemIsUserCheckable | Qt::ItemIsEditable)) << col;
    }
    // The same spy serves the refused tick and the two accepted ones, so its later count of 2 also
    // confirms that the refusal sent nothing.
    QSignalSpy ticked(&model, &DeviceSearchModel::deviceChecked);
    EXPECT_FALSE(model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(ticked.size(), 0);

    // Ticks come back in the order found, whatever the view's order.
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // Descending by name gives N/A, Known, Held, so proxy row 0 is source row 1 and proxy row 1 is
    // source row 0. Port 7003 is therefore ticked before 7001, yet checkedDevices() must list 7001
    // first.
    proxy.sort(1, Qt::DescendingOrder);
    ASSERT_EQ(cell(proxy, 0, 1), QStringLiteral("N/A"));
    EXPECT_TRUE(proxy.setData(proxy.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(proxy.setData(proxy.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(ticked.size(), 2);
    QList<ServerConnectionInfoEx> checked = model.checkedDevices();
    ASSERT_EQ(checked.size(), 2);
    EXPECT_EQ(checked.at(0).port, 7001);
    EXPECT_EQ(checked.at(1).port, 7003);
    EXPECT_EQ(checked.at(1).connectionMethod, CONNECTION_METHOD_P2PID);
    EXPECT_TRUE(model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(model.checkedDevices().size(), 1);

    // After clear() the same reports are taken again.
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.checkedDevices().isEmpty());
    for (const Report& r : reports) {
        model.addDevice(r.info);
    }
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(DeviceModels, FoundDevicesAreOfferedTheFactoryAccountOfTheSettings)
{
    // Kept in one place because it is encrypted for the settings, compared with the offered value
    // and finally searched for in the log.
    const char* const factoryPassword = "Fy3-factory-secret";
    struct Case {
        const char* what;
        QString login;
        QString password;  // stored form written to the settings file
        QString shownLogin;
        QString offeredPassword;
    };
    // Without settings the offer is "admin" and no password. A stored password counts only in its
    // encrypted form; one written in clear is treated as if none were set, so the last case
    // expects an empty offer.
    const Case cases[] = {
        {"no settings", QString(), QString(), "admin", QString()},
        {"login and encrypted password", "installer", SecretCipher::encrypt(QString::fromLatin1(factoryPassword)),
         "installer", QString::fromLatin1(factoryPassword)},
        {"password in clear is not used", QString(), QString::fromLatin1(factoryPassword), "admin", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner block destroys the QSettings object before the model is built, so its
            // pending changes are handed over by then.
            QSettings file(ConfigFile::path(), QSettings::IniFormat);
            // Removing the group drops the keys of the previous case. Without it the last case
            // would still find the login "installer" and not fall back to "admin".
            file.remove(QStringLiteral("recorder"));
            // Empty values are not written, so these cases test a missing key and not a key with
            // an empty value.
            if (!c.login.isEmpty()) {
                file.setValue(QLatin1String(DeviceSearchModel::FACTORY_LOGIN_KEY), c.login);
            }
            if (!c.password.isEmpty()) {
                file.setValue(QLatin1String(DeviceSearchModel::FACTORY_PASSWORD_KEY), c.password);
            }
        }
        // The configured list is empty, so no known device can supply credentials and the offer
        // comes from the settings or the defaults.
        DeviceSearchModel model(ServerInfoList(), nullptr);
        model.addDevice(found("127.0.0.1", 7100, vendorMac("-5A-01-00")));
        ASSERT_EQ(model.rowCount(), 1);
        EXPECT_EQ(cell(model, 0, 5), c.shownLogin);
        EXPECT_EQ(cell(model, 0, 6, Qt::EditRole), c.offeredPassword);
        EXPECT_EQ(cell(model, 0, 6), c.offeredPassword.isEmpty() ? QString() : QStringLiteral("*****"));
    }
    // Leaves no factory account behind for tests that use the same settings file.
    QSettings(ConfigFile::path(), QSettings::IniFormat).remove(QStringLiteral("recorder"));
    // Checked after the loop, so it covers the password that was decrypted as well as the one that
    // was refused.
    EXPECT_FALSE(log.text().contains(QLatin1String(factoryPassword)));
}

TEST_F(DeviceModels, CellEditorsShowTheStoredValuesAndWriteWhatWasChosen)
{
    DeviceSearchModel model(ServerInfoList(), nullptr);
    model.addDevice(found("127.0.0.1", 7200, vendorMac("-5A-02-00"), "P2P capable", "RSV00000000000000200"));
    // Gives the masked editor something to load; the login stays at its default "admin".
    ASSERT_TRUE(model.setData(model.index(0, 6), QStringLiteral("Stored-pw-1")));
    // Parent of the editors. It is declared before the smart pointers that own them, so each
    // editor is deleted first and detaches itself, and the host does not delete it a second time.
    QWidget host;
    QStyleOptionViewItem option;
    // An unusual position and size, so the geometry check cannot pass with a widget's default
    // rectangle.
    option.rect = QRect(3, 4, 90, 20);

    AuthItemDelegate plain(false, nullptr);
    AuthItemDelegate masked(true, nullptr);
    // Both delegates go through the same steps; the constructor flag decides between plain and
    // password echo, and the column follows from it, 5 for the login and 6 for the password.
    for (AuthItemDelegate* delegate : {&plain, &masked}) {
        const int col = delegate == &masked ? 6 : 5;
        std::unique_ptr<QWidget> editor(delegate->createEditor(&host, option, model.index(0, col)));
        QLineEdit* line = qobject_cast<QLineEdit*>(editor.get());
        ASSERT_TRUE(line);
        EXPECT_EQ(line->parentWidget(), &host);
        EXPECT_EQ(line->echoMode(), delegate == &masked ? QLineEdit::Password : QLineEdit::Normal);
        // The editor must load the Qt::EditRole value. Had it taken the displayed "*****", closing
        // it without typing would store the stars as the new password.
        delegate->setEditorData(line, model.index(0, col));
        EXPECT_EQ(line->text(), col == 6 ? QStringLiteral("Stored-pw-1") : QStringLiteral("admin"));
        delegate->updateEditorGeometry(line, option, model.index(0, col));
        EXPECT_EQ(line->geometry(), option.rect);
        // Closed without typing: the value stays.
        delegate->setModelData(line, &model, model.index(0, col));
        EXPECT_EQ(cell(model, 0, col, Qt::EditRole), col == 6 ? QStringLiteral("Stored-pw-1") : QStringLiteral("admin"));
        line->setText(QStringLiteral("typed"));
        delegate->setModelData(line, &model, model.index(0, col));
        EXPECT_EQ(cell(model, 0, col, Qt::EditRole), QStringLiteral("typed"));
    }
    // Editing the credentials must not tick the device.
    EXPECT_EQ(model.checkedDevices().size(), 0);

    ConnectionTypeItemDelegate types(nullptr);
    std::unique_ptr<QWidget> editor(types.createEditor(&host, option, model.index(0, 7)));
    QComboBox* combo = qobject_cast<QComboBox*>(editor.get());
    ASSERT_TRUE(combo);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("IP"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("P2P"));
    types.setEditorData(combo, model.index(0, 7));
    // Index 0 matches the stored "IP", the initial choice for a device found with an address.
    EXPECT_EQ(combo->currentIndex(), 0);
    combo->setCurrentIndex(1);
    // The chosen entry reaches the model only here; changing the combo box alone leaves the cell
    // as it was.
    types.setModelData(combo, &model, model.index(0, 7));
    EXPECT_EQ(cell(model, 0, 7), QStringLiteral("P2P"));
    types.setEditorData(combo, model.index(0, 7));
    EXPECT_EQ(combo->currentIndex(), 1);
}
