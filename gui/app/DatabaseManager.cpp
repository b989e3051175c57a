#include "DatabaseManager.h"

#include "CameraLayout.h"
#include "Logging.h"
#include "SecretCipher.h"
#include "UserSession.h"
#include "ViewInfo.h"

#include "Conversions.h"
#include "ServerInfo.h"
#include "Types.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

#include <algorithm>
#include <vector>

namespace {

const char kClass[] = "DatabaseManager";

DatabaseManager::ErrorReporter& errorReporter()
{
    static DatabaseManager::ErrorReporter r;
    return r;
}

QSqlDatabase db()
{
    return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
}

// The first line of the server's message: the summary without any detail
// lines, which may quote the values of the statement.
QString errorSummary(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty()) {
        text = error.driverText().trimmed();
    }
    const int nl = text.indexOf(QLatin1Char('\n'));
    return nl >= 0 ? text.left(nl).trimmed() : text;
}

// The state of the default connection's session between statements.
struct Session {
    int transactions = 0;   // Transaction objects alive: no statement of theirs is run twice
    bool lost = false;      // found gone: opened again before the next statement runs
    QElapsedTimer lastTry;  // when the last attempt to open it again failed
    QString lastFailure;    // and why
};

Session& session()
{
    static Session s;
    return s;
}

// A failed statement in the log and, where the GUI installed one, in the error box. The
// statement text holds placeholders only; its values are never shown or logged.
void tellStatementFailure(const QString& reason, const QString& statement)
{
    Logger::Log(LOG_ERROR, kClass, "Statement failed: %s [%s]", reason.toStdString(), statement.toStdString());
    // A copy: the box's event loop may replace the reporter (an exit asked by a signal).
    if (const DatabaseManager::ErrorReporter reporter = errorReporter()) {
        reporter(QCoreApplication::translate("DatabaseManager", "Quorel Database Error"),
                 QString::fromUtf8("Невозможно выполнить запрос из базы: ") + reason + QStringLiteral(" [") + statement
                     + QStringLiteral("]"));
    }
}

// A database that cannot be reached is tried again only after this pause: a burst of
// statements (a login, a redraw) would otherwise wait for a refused or silent server
// once each.
constexpr qint64 kReopenPauseMs = 1000;

// How long opening the connection may take: a server that drops the packets (a
// firewall, a machine gone from the network) would otherwise hold the GUI for minutes.
// A session that falls silent under a statement (the server's machine or the network
// gone without a word) is found gone by the keep-alives and the time sent data may stay
// unanswered, within some 15 s, and not after the system's two hours.
const char kConnectOptions[] =
    "connect_timeout=10;keepalives=1;keepalives_idle=5;keepalives_interval=2;keepalives_count=3;"
    "tcp_user_timeout=10000";
// The same for opening a session found gone again: that is tried from the GUI thread
// while its server may still be silent, so it waits for the least libpq allows. A server
// that answers at all opens a session in far less.
const char kReopenOptions[] =
    "connect_timeout=2;keepalives=1;keepalives_idle=5;keepalives_interval=2;keepalives_count=3;"
    "tcp_user_timeout=10000";

// After a failure outside a transaction: whether the session itself is gone (the server
// ended it, restarted, or the network dropped it), as against a statement it refused.
bool sessionGone()
{
    QSqlDatabase d = db();
    if (!d.isValid()) {
        return false;
    }
    if (!d.isOpen()) {
        return true;
    }
    QSqlQuery probe(d);
    return !probe.exec(QStringLiteral("SELECT 1"));
}

// Opens a session found gone again; reason says why it could not be. Tried at most once
// per pause, whatever the number of statements that ask.
bool reopenSession(QString& reason)
{
    Session& s = session();
    QSqlDatabase d = db();
    // The driver tells a session that ended under it once a statement has met the end.
    if (d.isValid() && !d.isOpen()) {
        s.lost = true;
    }
    if (!s.lost) {
        return true;
    }
    if (s.lastTry.isValid() && s.lastTry.elapsed() < kReopenPauseMs) {
        reason = s.lastFailure;
        return false;
    }
    d.close();
    d.setConnectOptions(QLatin1String(kReopenOptions));
    if (d.open()) {
        s.lost = false;
        s.lastTry.invalidate();
        s.lastFailure.clear();
        Logger::Log(LOG_INFO, kClass, "The connection to the database was lost and is open again");
        return true;
    }
    s.lastTry.start();
    s.lastFailure = errorSummary(d.lastError());
    reason = s.lastFailure;
    Logger::Log(LOG_ERROR, kClass, "The connection to the database was lost and cannot be opened again: %s",
                reason.toStdString());
    return false;
}

// Inside a transaction, where a lost session is not opened again: whether the session is
// still there; reason says why not.
bool sessionUsable(QString& reason)
{
    Session& s = session();
    QSqlDatabase d = db();
    if (!s.lost && (!d.isValid() || d.isOpen())) {
        return true;
    }
    reason = s.lastFailure;
    if (reason.isEmpty() && d.isValid()) {
        reason = errorSummary(d.lastError());
    }
    if (reason.isEmpty()) {
        reason = QStringLiteral("no connection to the server");
    }
    return false;
}

// Several rows in one step: commit when every step succeeded, else roll back. Nothing
// of it is run twice: a session lost on its way is opened again only for the
// statements after it.
class Transaction
{
public:
    Transaction()
    {
        QString reason;
        if (reopenSession(reason) && !db().transaction() && sessionGone()) {
            // Nothing has run yet, so the transaction may begin on a new session.
            session().lost = true;
            if (reopenSession(reason)) {
                db().transaction();
            }
        }
        ++session().transactions;
    }
    ~Transaction()
    {
        if (!m_done) {
            rollback();
        }
    }
    // A COMMIT the server refuses (a deferred check, the session ended inside it) has
    // stored nothing of the transaction, and is told as any failed statement is.
    bool commit()
    {
        QSqlDatabase d = db();
        const bool open = d.isOpen();
        if (open && d.commit()) {
            return finish(true);
        }
        QString reason;
        if (open) {
            reason = errorSummary(d.lastError());
        } else {
            sessionUsable(reason);
        }
        finish(false);
        tellStatementFailure(reason, QStringLiteral("COMMIT"));
        return false;
    }
    bool rollback()
    {
        finish(db().isOpen() && db().rollback());
        return false;
    }

private:
    bool finish(bool ok)
    {
        m_done = true;
        --session().transactions;
        if (!ok && session().transactions == 0 && sessionGone()) {
            session().lost = true;
        }
        return ok;
    }

    bool m_done = false;
};

// Text columns hold empty texts, never NULL.
QString text(const QString& value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

QString uuidText(const QUuid& uuid)
{
    return uuid.toString(); // the 38-character form with braces
}

// The columns of a "Users" row, in the table's order.
UserRecord userFromRow(const QSqlQuery& q)
{
    UserRecord user;
    user.id = q.value(0).toInt();
    user.username = q.value(1).toString();
    user.password = q.value(2).toString();
    user.email = q.value(3).toString();
    user.autologin = q.value(4).toBool();
    user.currentViewIndex = q.value(5).toInt();
    return user;
}

// A view's or layout's name as it is kept and shown. The dialogs take 64 characters;
// a row written by other means may hold megabytes, which every tab, menu and title
// would copy and measure. Cut as a recorder's text fields are: at a byte width, then
// made valid UTF-8 without control characters (a cut inside a character leaves U+FFFD).
constexpr std::size_t kMaxStoredNameBytes = 256;

QString storedName(const QVariant& value)
{
    const QByteArray utf8 = value.toString().toUtf8();
    return QString::fromStdString(CleanRecorderText(ReadBoundedText(utf8.constData(), kMaxStoredNameBytes)));
}

// The most merged cells a stored layout can have: one per position of the largest grid.
constexpr int kMaxLayoutCells = CameraLayout::kLargestResolution * CameraLayout::kLargestResolution;

// A stored layout as the views can show it: a grid size a layout may have and
// merged cells inside the grid, each clear of the ones kept before it, at most one
// per position. False (the row is skipped) for a grid size out of range; cells that
// do not fit are dropped. Each finding is a WARN; the rest of the session loads.
bool fitLayoutRow(ViewLayoutRecord& l)
{
    if (l.resolution < 1 || l.resolution > CameraLayout::kLargestResolution) {
        Logger::Log(LOG_WARN, kClass, "Layout row %d has grid size %d; skipped", l.id, l.resolution);
        return false;
    }
    const int positions = l.resolution * l.resolution;
    if (l.cells.size() > positions) {
        Logger::Log(LOG_WARN, kClass, "Layout row %d has more merged cells than its %d grid positions; the rest are ignored",
                    l.id, positions);
        l.cells.erase(l.cells.begin() + positions, l.cells.end());
    }
    std::vector<bool> keep(size_t(l.cells.size()), true);
    CameraLayout::fittingCells(l.resolution, UserSession::layoutCellsFromRecord(l), [&](int index, const char* reason) {
        keep[size_t(index)] = false;
        const ViewLayoutCellRecord& c = l.cells.at(index);
        Logger::Log(LOG_WARN, kClass, "Layout row %d: merged cell row %d (%d,%d %dx%d) dropped (%s)", l.id, c.id,
                    c.position.x(), c.position.y(), c.width, c.height, reason);
    });
    QList<ViewLayoutCellRecord> kept;
    for (int i = 0; i < l.cells.size(); ++i) {
        if (keep[size_t(i)]) {
            kept.append(l.cells.at(i));
        }
    }
    l.cells = kept;
    return true;
}

// A stored view as a view can take it: each camera in a tile of its own, and an
// expanded camera that is a tile. Cameras that do not fit are dropped and an
// expanded index out of range is cleared, each with a WARN.
void fitViewRow(ViewRecord& v)
{
    if (v.expandedCameraIndex < -1 || v.expandedCameraIndex >= kViewTileCount) {
        Logger::Log(LOG_WARN, kClass, "View row %d: expanded camera %d is no tile of a view; none expanded", v.id,
                    v.expandedCameraIndex);
        v.expandedCameraIndex = -1;
    }
    std::vector<bool> taken(kViewTileCount, false);
    QList<ViewCameraRecord> kept;
    for (const ViewCameraRecord& c : v.cameras) {
        const bool tile = c.viewPos >= 0 && c.viewPos < kViewTileCount;
        if (!tile || taken[size_t(c.viewPos)]) {
            Logger::Log(LOG_WARN, kClass, "View row %d: camera row %d at tile %d dropped (%s)", v.id, c.id, c.viewPos,
                        tile ? "the tile holds an earlier camera" : "no tile of a view");
            continue;
        }
        taken[size_t(c.viewPos)] = true;
        kept.append(c);
    }
    v.cameras = kept;
}

// The columns of a "ViewLayouts" row; its cells are rows of their own.
ViewLayoutRecord layoutFromRow(const QSqlQuery& q)
{
    ViewLayoutRecord l;
    l.id = q.value(0).toInt();
    l.uuid = QUuid(q.value(1).toString());
    l.name = storedName(q.value(2));
    l.resolution = q.value(3).toInt();
    return l;
}

} // namespace

DatabaseManager::DatabaseManager(QObject* parent)
    : QObject(parent)
{
}

bool DatabaseManager::open()
{
    // A settings file that cannot be read has been reported by ConfigFile; its
    // defaults hold no password to try.
    bool readable = true;
    const DatabaseSettings settings = ConfigFile::loadDatabaseSettings(&readable);
    return readable && open(settings);
}

bool DatabaseManager::open(const DatabaseSettings& settings)
{
    QSqlDatabase database = QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection))
        ? QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false)
        : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"));
    if (database.isOpen()) {
        database.close();
    }
    database.setHostName(settings.host);
    database.setPort(settings.port);
    database.setDatabaseName(settings.name);
    database.setUserName(settings.user);
    database.setPassword(settings.password);
    database.setConnectOptions(QLatin1String(kConnectOptions));
    session() = Session();
    if (database.open()) {
        return true;
    }
    const QString message = QCoreApplication::translate("QObject", "Can't open database:")
        + errorSummary(database.lastError())
        + QCoreApplication::translate("QObject", "\nDrivers: ") + QSqlDatabase::drivers().join(QStringLiteral("; "))
        + QCoreApplication::translate("QObject", "\nLibPaths: ")
        + QCoreApplication::libraryPaths().join(QStringLiteral("; "));
    Logger::Log(LOG_ERROR, kClass, "%s", message.toStdString());
    // A copy: the box's event loop may replace the reporter (an exit asked by a signal).
    if (const ErrorReporter reporter = errorReporter()) {
        reporter(QCoreApplication::translate("QObject", "Application will be closed."), message);
    }
    return false;
}

void DatabaseManager::close()
{
    const QString name = QLatin1String(QSqlDatabase::defaultConnection);
    if (QSqlDatabase::contains(name)) {
        {
            QSqlDatabase database = QSqlDatabase::database(name, false);
            database.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    session() = Session();
}

void DatabaseManager::setErrorReporter(ErrorReporter reporter)
{
    errorReporter() = std::move(reporter);
}

void DatabaseManager::reportError(const QString& text)
{
    if (const ErrorReporter reporter = errorReporter()) {
        reporter(tr("Quorel Database Error"), text);
    }
}

bool DatabaseManager::execQuery(QSqlQuery& query, const QString& statement, bool prepareFirst)
{
    if (prepareFirst) {
        return runStatement(query, statement, [](QSqlQuery&) {});
    }
    if (query.exec()) {
        return true;
    }
    reportStatementFailure(errorSummary(query.lastError()), statement);
    return false;
}

void DatabaseManager::reportStatementFailure(const QString& reason, const QString& statement)
{
    tellStatementFailure(reason, statement);
}

bool DatabaseManager::runStatement(QSqlQuery& query, const QString& statement,
                                   const std::function<void(QSqlQuery&)>& bind)
{
    // A transaction whose session is gone has lost what it wrote: a new session would run
    // its remaining statements on their own.
    QString unreachable;
    if (session().transactions > 0 ? !sessionUsable(unreachable) : !reopenSession(unreachable)) {
        reportStatementFailure(unreachable, statement);
        return false;
    }
    for (bool again = true;; again = false) {
        bool prepared = query.prepare(statement);
        if (prepared) {
            bind(query);
            if (query.exec()) {
                return true;
            }
        }
        const QSqlError error = query.lastError();
        QString reason = errorSummary(error);
        if (reason.isEmpty()) {
            reason = errorSummary(db().lastError());
        }
        // Inside a transaction the statements before this one may have run: its end
        // finds out whether the session is gone, and nothing is run twice.
        if (session().transactions == 0 && sessionGone()) {
            session().lost = true;
            // Only a statement that never ran is run again: one that failed to be
            // prepared, or one the server ended without committing it. A reply lost
            // on the way back may follow a statement that did its work.
            const QString code = error.nativeErrorCode();
            const bool unrun = !prepared || code.startsWith(QLatin1String("57P"));
            QString reopenFailure;
            if (!reopenSession(reopenFailure)) {
                reason += QStringLiteral("; ") + reopenFailure;
            } else if (again && unrun) {
                Logger::Log(LOG_WARN, kClass, "Statement run again on a new connection after: %s [%s]",
                            reason.toStdString(), statement.toStdString());
                continue;
            }
        }
        reportStatementFailure(reason, statement);
        return false;
    }
}

int DatabaseManager::firstId(QSqlQuery& query)
{
    if (query.next()) {
        return query.value(0).toInt();
    }
    return -1;
}

bool DatabaseManager::run(QSqlQuery& query, const QString& statement, const std::vector<NamedValue>& values)
{
    return runStatement(query, statement, [&values](QSqlQuery& q) {
        for (const NamedValue& v : values) {
            q.bindValue(QString::fromLatin1(v.first), v.second);
        }
    });
}

bool DatabaseManager::runInOrder(QSqlQuery& query, const QString& statement, const QVariantList& values)
{
    return runStatement(query, statement, [&values](QSqlQuery& q) {
        for (int i = 0; i < values.size(); ++i) {
            q.bindValue(i, values.at(i));
        }
    });
}

// ---------------------------------------------------------------- users

bool DatabaseManager::addUser(const UserRecord& user, int language)
{
    Transaction tx;
    int addedUserId = -1;
    if (!insertUser(user, addedUserId) || addedUserId == -1) {
        if (addedUserId == -1) {
            Logger::Log(LOG_ERROR, kClass, "addUser: the user row was not written");
        }
        return tx.rollback();
    }
    const bool ok = insertUserRights(addedUserId) && copyAdminDevices(addedUserId)
        && insertDefaultSettings(addedUserId, language) && createLayoutTemplates(addedUserId);
    if (!ok) {
        return tx.rollback();
    }
    return tx.commit();
}

bool DatabaseManager::insertUser(const UserRecord& user, int& newId)
{
    QSqlQuery q;
    if (!runInOrder(q,
                    QStringLiteral("INSERT INTO public.\"Users\" (id, username, password, email ) "
                                   "VALUES (DEFAULT, ?, ?, ? ) RETURNING id"),
                    {text(user.username), text(user.password), text(user.email)})) {
        return false;
    }
    if (q.next()) {
        newId = q.value(0).toInt();
    }
    return true;
}

bool DatabaseManager::deleteUsers(const QStringList& names)
{
    // A user leaves with every row that is the user's alone: the tabs, bookmarks and
    // layouts, the rights and settings, and the recorders with their stored logins and
    // passwords. Dependent rows first (cameras, cells, channels), then their owners,
    // then the user.
    static const char* const statements[] = {
        "DELETE FROM public.\"ViewCameras\" as vc USING public.\"Views\" as v, public.\"Users\" as u "
        "WHERE vc.\"ViewId\" = v.\"id\" AND v.\"UserId\" = u.\"id\" AND u.\"username\"= :name",
        "DELETE FROM public.\"ViewLayoutCells\" as vlc USING public.\"ViewLayouts\" as lay, public.\"Users\" as u "
        "WHERE vlc.\"LayoutId\" = lay.\"id\" AND lay.\"UserId\" = u.\"id\" AND u.\"username\"= :name",
        "DELETE FROM public.\"ViewLayouts\" as lay USING public.\"Users\" as u "
        "WHERE lay.\"UserId\" = u.\"id\" AND u.\"username\"= :name",
        "DELETE FROM public.\"Views\" as v USING public.\"Users\" as u "
        "WHERE v.\"UserId\" = u.\"id\" AND u.\"username\"= :name",
        "DELETE FROM public.\"Channels\" as ch USING public.\"Devices\" as dev, public.\"Users\" as u "
        "WHERE ch.\"DeviceId\" = dev.\"id\" AND dev.\"UserId\" = u.\"id\" AND u.\"username\"= :name",
        "DELETE FROM public.\"Devices\" as dev USING public.\"Users\" as u "
        "WHERE dev.\"UserId\" = u.\"id\" AND u.\"username\"= :name",
        "DELETE FROM public.\"Settings\" as s USING public.\"Users\" as u "
        "WHERE s.\"UserId\" = u.\"id\" AND u.\"username\"= :name",
        "DELETE FROM public.\"UserRights\" as r USING public.\"Users\" as u "
        "WHERE r.\"UserId\" = u.\"id\" AND u.\"username\"= :name",
        "DELETE FROM public.\"Users\" as u WHERE u.\"username\"= :name",
    };
    Transaction tx;
    for (const QString& name : names) {
        for (const char* statement : statements) {
            QSqlQuery q;
            if (!run(q, QString::fromLatin1(statement), {{":name", text(name)}})) {
                return tx.rollback();
            }
        }
    }
    return tx.commit();
}

bool DatabaseManager::updateUser(const UserRecord& user)
{
    QSqlQuery q;
    return run(q,
               QStringLiteral("UPDATE public.\"Users\" as u SET (username, password, email) = "
                              "(:name, :password, :email) WHERE u.\"id\"= :id"),
               {{":name", text(user.username)},
                {":password", text(user.password)},
                {":email", text(user.email)},
                {":id", user.id}});
}

bool DatabaseManager::updatePassword(int userId, const QString& storedForm)
{
    QSqlQuery q;
    return run(q, QStringLiteral("UPDATE public.\"Users\" as u SET password = :password WHERE u.\"id\"= :id"),
               {{":password", text(storedForm)}, {":id", userId}});
}

QList<int> DatabaseManager::userIds()
{
    QList<int> ids;
    QSqlQuery q;
    if (!run(q, QStringLiteral("SELECT u.\"id\" FROM public.\"Users\" as u ORDER BY u.\"id\" ASC"), {})) {
        return ids;
    }
    while (q.next()) {
        ids.append(q.value(0).toInt());
    }
    return ids;
}

QStringList DatabaseManager::userNames()
{
    QStringList names;
    QSqlQuery q;
    if (!run(q, QStringLiteral("SELECT u.\"username\" FROM public.\"Users\" as u ORDER BY u.\"id\" ASC"), {})) {
        return names;
    }
    while (q.next()) {
        names.append(q.value(0).toString());
    }
    return names;
}

bool DatabaseManager::findUser(const QString& name, bool autologinOnly, UserRecord& user)
{
    QSqlQuery q;
    const QString sql = autologinOnly
        ? QStringLiteral("SELECT * FROM public.\"Users\" as u WHERE u.\"username\"= :name AND u.\"autologin\" = true")
        : QStringLiteral("SELECT * FROM public.\"Users\" as u WHERE u.\"username\"= :name");
    if (!run(q, sql, {{":name", text(name)}}) || !q.next()) {
        return false;
    }
    user = userFromRow(q);
    return true;
}

bool DatabaseManager::userIdByName(const QString& name, int& id)
{
    UserRecord u;
    if (!findUser(name, false, u)) {
        return false;
    }
    id = u.id;
    return true;
}

bool DatabaseManager::userPassword(const QString& name, QString& password)
{
    UserRecord u;
    if (!findUser(name, false, u)) {
        return false;
    }
    password = u.password;
    return true;
}

bool DatabaseManager::userEmail(const QString& name, QString& email)
{
    UserRecord u;
    if (!findUser(name, false, u)) {
        return false;
    }
    email = u.email;
    return true;
}

bool DatabaseManager::loadUserInfo(int userId, UserRecord& user)
{
    QSqlQuery q;
    if (!run(q, QStringLiteral("SELECT * FROM public.\"Users\" as u WHERE u.\"id\"= :id"), {{":id", userId}})
        || !q.next()) {
        return false;
    }
    user = userFromRow(q);
    return true;
}

int DatabaseManager::adminUserId()
{
    int id = -1;
    userIdByName(QStringLiteral("admin"), id);
    return id;
}

bool DatabaseManager::autologinUserName(QString& name)
{
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("SELECT * FROM public.\"Users\" as u WHERE u.\"autologin\"= true "
                            "ORDER BY u.\"id\" ASC"),
             {})
        || !q.next()) {
        return false;
    }
    name = q.value(1).toString();
    return true;
}

bool DatabaseManager::setAutologin(const QString& name)
{
    Transaction tx;
    QSqlQuery clear;
    if (!run(clear, QStringLiteral("UPDATE public.\"Users\" as u SET autologin = false "), {})) {
        return tx.rollback();
    }
    if (name.isEmpty()) {
        return tx.commit();
    }
    QSqlQuery set;
    if (!run(set, QStringLiteral("UPDATE public.\"Users\" as u SET autologin = true WHERE u.\"username\"= :name"),
             {{":name", text(name)}})) {
        return tx.rollback();
    }
    return tx.commit();
}

bool DatabaseManager::setCurrentViewIndex(int userId, int index)
{
    QSqlQuery q;
    return run(q,
               QStringLiteral("UPDATE public.\"Users\" as u SET \"currentViewIndex\" = :index "
                              "WHERE u.\"id\"= :userid "),
               {{":index", index}, {":userid", userId}});
}

// ---------------------------------------------------------------- rights

bool DatabaseManager::insertUserRights(int userId)
{
    UserRightsRecord r;
    r.playback = true;
    r.exportRight = true;
    r.userSetup = false;
    r.tabs = true;
    r.guiSetup = true;
    r.clientSetup = true;
    r.devices = false;
    r.audio = true;
    r.multiMonitor = true;
    r.ptz = true;
    return insertUserRights(userId, r);
}

bool DatabaseManager::insertUserRights(int userId, const UserRightsRecord& r)
{
    QSqlQuery q;
    return run(q,
               QStringLiteral("INSERT INTO public.\"UserRights\" VALUES ( DEFAULT, :userid, :playback, "
                              ":export, :usersetup, :tabs, :guisetup, :clientsetup, :devices, :audio, "
                              ":multimon, :ptz ) "),
               {{":userid", userId},
                {":playback", r.playback},
                {":export", r.exportRight},
                {":usersetup", r.userSetup},
                {":tabs", r.tabs},
                {":guisetup", r.guiSetup},
                {":clientsetup", r.clientSetup},
                {":devices", r.devices},
                {":audio", r.audio},
                {":multimon", r.multiMonitor},
                {":ptz", r.ptz}});
}

bool DatabaseManager::loadUserRights(int userId, UserRightsRecord& rights)
{
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("SELECT * FROM public.\"UserRights\" as ur WHERE ur.\"UserId\"= :userid "
                            "ORDER BY ur.\"id\" ASC"),
             {{":userid", userId}})
        || !q.next()) {
        return false;
    }
    rights.devices = q.value(8).toBool();
    rights.playback = q.value(2).toBool();
    rights.exportRight = q.value(3).toBool();
    rights.userSetup = q.value(4).toBool();
    rights.guiSetup = q.value(6).toBool();
    rights.clientSetup = q.value(7).toBool();
    rights.multiMonitor = q.value(10).toBool();
    rights.audio = q.value(9).toBool();
    rights.ptz = q.value(11).toBool();
    rights.tabs = q.value(5).toBool();
    return true;
}

bool DatabaseManager::loadUserRightsByName(const QString& name, UserRightsRecord& rights)
{
    int id = -1;
    return userIdByName(name, id) && loadUserRights(id, rights);
}

bool DatabaseManager::updateUserRights(int userId, const UserRightsRecord& r)
{
    QSqlQuery q;
    return runInOrder(q,
                      QStringLiteral("UPDATE public.\"UserRights\" as ur SET ( \"Right_Playback\", \"Right_Export\", "
                                     "\"Right_Tabs\", \"Right_GUISetup\", \"Right_ClientSetup\", \"Right_Devices\", "
                                     "\"Right_Audio\", \"Right_MultiMonitor\", \"Right_PTZ\" )  = "
                                     "( ?, ?, ?, ?, ?, ?, ?, ?, ? ) WHERE ur.\"UserId\"= ?"),
                      {r.playback, r.exportRight, r.tabs, r.guiSetup, r.clientSetup, r.devices, r.audio,
                       r.multiMonitor, r.ptz, userId});
}

// ---------------------------------------------------------------- settings

bool DatabaseManager::loadUserSettings(int userId, QMap<QString, SettingRecord>& settings)
{
    settings.clear();
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("SELECT * FROM public.\"Settings\" as s WHERE s.\"UserId\"= :userid "
                            "ORDER BY s.\"id\" ASC"),
             {{":userid", userId}})) {
        return false;
    }
    while (q.next()) {
        SettingRecord s;
        s.id = q.value(0).toInt();
        s.name = q.value(1).toString();
        s.value = QVariant(q.value(2).toString());
        if (s.name.isEmpty()) {
            Logger::Log(LOG_WARN, kClass, "Settings row %d of user %d has no name; skipped", s.id, userId);
            continue;
        }
        settings.insert(s.name, s);
    }
    return true;
}

bool DatabaseManager::insertDefaultSettings(int userId, int language)
{
    const QMap<QString, QVariant> defaults = UserSession::defaultSettings();
    QString sql = QStringLiteral("INSERT INTO public.\"Settings\" VALUES ( DEFAULT, 'cs_language', :lang, :user0 )");
    int others = 0;
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        if (it.key() != QLatin1String("cs_language")) {
            sql += QStringLiteral(", ( DEFAULT, :name%1, :value%1, :user%2 )").arg(others).arg(others + 1);
            ++others;
        }
    }
    QSqlQuery q;
    return runStatement(q, sql, [&](QSqlQuery& bound) {
        bound.bindValue(QStringLiteral(":lang"), language);
        bound.bindValue(QStringLiteral(":user0"), userId);
        int n = 0;
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
            if (it.key() == QLatin1String("cs_language")) {
                continue;
            }
            bound.bindValue(QStringLiteral(":name%1").arg(n), it.key());
            bound.bindValue(QStringLiteral(":value%1").arg(n), it.value());
            bound.bindValue(QStringLiteral(":user%1").arg(n + 1), userId);
            ++n;
        }
    });
}

int DatabaseManager::insertSetting(int userId, const QString& name, const QVariant& value)
{
    if (name.isEmpty()) {
        Logger::Log(LOG_ERROR, kClass, "insertSetting: a setting needs a name");
        return -1;
    }
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("INSERT INTO public.\"Settings\" VALUES ( DEFAULT, :name, :value, :userid) "
                            "RETURNING id"),
             {{":name", text(name)}, {":value", value}, {":userid", userId}})) {
        return -1;
    }
    return firstId(q);
}

int DatabaseManager::settingId(int userId, const QString& name)
{
    QSqlQuery q;
    if (!runInOrder(q,
                    QStringLiteral("SELECT * FROM public.\"Settings\" as s WHERE s.\"UserId\"= ? AND s.\"Name\"= ? "
                                   "ORDER BY s.\"id\" ASC"),
                    {userId, text(name)})) {
        return -1;
    }
    return firstId(q);
}

bool DatabaseManager::updateSetting(int userId, const QString& name, const QVariant& value)
{
    const int id = settingId(userId, name);
    if (id == -1) {
        return false;
    }
    QSqlQuery q;
    return runInOrder(q, QStringLiteral("UPDATE public.\"Settings\" as s SET \"Value\" = ? WHERE s.\"id\"= ? "),
                      {value, id});
}

// ---------------------------------------------------------------- devices

bool DatabaseManager::addDeviceForAllUsers(const DeviceRecord& device)
{
    const QString endpoint = device.endpoint();
    Transaction tx;
    const QList<int> ids = userIds();
    for (int userId : ids) {
        if (deviceId(userId, endpoint) != -1) {
            continue; // this user holds the recorder already
        }
        DeviceRecord copy = device;
        copy.channels.clear();
        int newId = -1;
        if (!insertDeviceRow(userId, copy, endpoint, newId)) {
            return tx.rollback();
        }
    }
    return tx.commit();
}

void DatabaseManager::warnOfLostKey()
{
    QString error;
    if (SecretCipher::keyState(&error) != SecretCipher::KeyState::Missing) {
        return;
    }
    QSqlQuery q;
    if (!run(q, QStringLiteral("SELECT count(*) FROM public.\"Devices\" as dev WHERE dev.\"pass\" LIKE :prefix"),
             {{":prefix", SecretCipher::PREFIX + QLatin1Char('%')}})
        || !q.next() || q.value(0).toInt() == 0) {
        return;
    }
    // The first encryption makes a new key; without this the old values would
    // only fail at the next log-in to their recorders.
    reportError(tr("%1: the %2 recorder passwords stored with it cannot be read any more and must be entered "
                   "again. A new key file is made for the passwords stored from now on.")
                    .arg(error)
                    .arg(q.value(0).toInt()));
}

bool DatabaseManager::deviceValues(const DeviceRecord& device, const QString& endpoint,
                                   std::vector<NamedValue>& values)
{
    QString storedPass = device.pass;
    if (!storedPass.isEmpty()) {
        warnOfLostKey();
        QString error;
        storedPass = SecretCipher::encrypt(device.pass, &error);
        if (storedPass.isEmpty()) {
            Logger::Log(LOG_ERROR, kClass, "The recorder password of %s could not be encrypted; not stored",
                        endpoint.toStdString());
            reportError(error);
            return false;
        }
    }
    // A recorder without a name is stored under its endpoint text.
    values = {{":name", device.name.isEmpty() ? endpoint : device.name},
              {":adr", text(device.address)},
              {":port", device.port},
              {":p2pid", text(device.p2pid)},
              {":login", text(device.login)},
              {":pass", storedPass},
              {":cmet", device.cmet},
              {":dmet", device.dmet},
              {":endpoint", text(endpoint)}};
    return true;
}

bool DatabaseManager::insertDeviceRow(int userId, const DeviceRecord& device, const QString& endpoint, int& newId)
{
    std::vector<NamedValue> values;
    if (!deviceValues(device, endpoint, values)) {
        return false;
    }
    values.emplace_back(":userid", userId);
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("INSERT INTO public.\"Devices\"  VALUES ( DEFAULT, :name, :adr, :port, :p2pid, "
                            ":login, :pass, :cmet, :dmet, :userid, :endpoint ) RETURNING id"),
             values)) {
        return false;
    }
    if (q.next()) {
        newId = q.value(0).toInt();
    }
    return true;
}

bool DatabaseManager::replaceDevice(int userId, const QString& oldEndpoint, const DeviceRecord& device)
{
    // The editor's row takes the whole edit. Every user keeps an own name, login and
    // password of a recorder, the password encrypted with the key of the workstation
    // where it was entered, which another workstation may not have: another user's row
    // written from here could no longer be read there. So the other users' rows take
    // only a new address, and keep the rest.
    const QString endpoint = device.endpoint();
    std::vector<NamedValue> values;
    if (!deviceValues(device, endpoint, values)) {
        return false;
    }
    values.emplace_back(":userid", userId);
    values.emplace_back(":old", text(oldEndpoint));
    const bool moved = endpoint != oldEndpoint;
    Transaction tx;
    QSqlQuery q;
    if (moved) {
        // An edit stored already (its answer lost, or the same account editing on another
        // workstation) finds the editor's row at the new endpoint: that row is the edited
        // one, and keeps its channels and their rights.
        const int held = deviceId(userId, oldEndpoint);
        // A user who holds the recorder at both endpoints keeps one row of it: the editor
        // the edited one, every other user the one already at the new endpoint.
        if (held != -1
            && (!run(q,
                     QStringLiteral("DELETE FROM public.\"Channels\" as ch USING public.\"Devices\" as dev "
                                    "WHERE ch.\"DeviceId\" = dev.\"id\" AND dev.\"UserId\"= :userid "
                                    "AND dev.\"Endpoint\"= :endpoint"),
                     {{":userid", userId}, {":endpoint", text(endpoint)}})
                || !run(q,
                        QStringLiteral("DELETE FROM public.\"Devices\" as dev WHERE dev.\"UserId\"= :userid "
                                       "AND dev.\"Endpoint\"= :endpoint"),
                        {{":userid", userId}, {":endpoint", text(endpoint)}}))) {
            return tx.rollback();
        }
        const QString heldAtBoth = QStringLiteral(
            "dev.\"Endpoint\"= :old AND dev.\"UserId\" <> :userid AND EXISTS ( SELECT 1 FROM public.\"Devices\" as "
            "there WHERE there.\"UserId\" = dev.\"UserId\" AND there.\"Endpoint\"= :endpoint )");
        const std::vector<NamedValue> both = {
            {":old", text(oldEndpoint)}, {":userid", userId}, {":endpoint", text(endpoint)}};
        if (!run(q,
                 QStringLiteral("DELETE FROM public.\"Channels\" as ch USING public.\"Devices\" as dev "
                                "WHERE ch.\"DeviceId\" = dev.\"id\" AND ")
                     + heldAtBoth,
                 both)
            || !run(q, QStringLiteral("DELETE FROM public.\"Devices\" as dev WHERE ") + heldAtBoth, both)
            || !run(q,
                    QStringLiteral("UPDATE public.\"Devices\" as dev SET ( address, port, p2pid, cmet, dmet, "
                                   "\"Endpoint\" ) = ( :adr, :port, :p2pid, :cmet, :dmet, :endpoint ) "
                                   "WHERE dev.\"Endpoint\"= :old AND dev.\"UserId\" <> :userid"),
                    {{":adr", text(device.address)},
                     {":port", device.port},
                     {":p2pid", text(device.p2pid)},
                     {":cmet", device.cmet},
                     {":dmet", device.dmet},
                     {":endpoint", text(endpoint)},
                     {":old", text(oldEndpoint)},
                     {":userid", userId}})) {
            return tx.rollback();
        }
    }
    // In place: the row keeps its id, so its channels keep the rights the user was given.
    const QString update = QStringLiteral(
        "UPDATE public.\"Devices\" as dev SET ( name, address, port, p2pid, login, pass, cmet, dmet, \"Endpoint\" ) "
        "= ( :name, :adr, :port, :p2pid, :login, :pass, :cmet, :dmet, :endpoint ) WHERE dev.\"UserId\"= :userid "
        "AND dev.\"Endpoint\"= %1 RETURNING dev.\"id\"");
    if (!run(q, update.arg(QStringLiteral(":old")), values)) {
        return tx.rollback();
    }
    bool stored = q.next();
    if (!stored && moved) {
        if (!run(q, update.arg(QStringLiteral(":endpoint")), values)) {
            return tx.rollback();
        }
        stored = q.next();
    }
    // The user held no row of the recorder (removed meanwhile): the edit stores one.
    if (!stored
        && !run(q,
                QStringLiteral("INSERT INTO public.\"Devices\"  VALUES ( DEFAULT, :name, :adr, :port, :p2pid, "
                               ":login, :pass, :cmet, :dmet, :userid, :endpoint ) RETURNING id"),
                values)) {
        return tx.rollback();
    }
    // Every user's stored views and bookmarks follow the recorder to its new address.
    if (moved
        && !run(q, QStringLiteral("UPDATE public.\"ViewCameras\" as vc SET endpoint = :endpoint WHERE vc.endpoint = :old"),
                {{":endpoint", text(endpoint)}, {":old", text(oldEndpoint)}})) {
        return tx.rollback();
    }
    return tx.commit();
}

bool DatabaseManager::insertDeviceRecord(int userId, const DeviceRecord& device, int& newId)
{
    const QString endpoint = device.endpoint();
    if (deviceId(userId, endpoint) != -1) {
        return false;
    }
    if (!insertDeviceRow(userId, device, endpoint, newId)) {
        return false;
    }
    for (auto it = device.channels.cbegin(); it != device.channels.cend(); ++it) {
        int channelRowId = -1;
        if (!insertChannel(newId, it.value().uuid, it.value().name, channelRowId)) {
            return false;
        }
    }
    return true;
}

int DatabaseManager::deviceId(int userId, const QString& endpoint)
{
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("SELECT * FROM public.\"Devices\" as dev WHERE dev.\"UserId\"= :userid "
                            "AND dev.\"Endpoint\" = :endpoint ORDER BY dev.\"id\" ASC"),
             {{":userid", userId}, {":endpoint", text(endpoint)}})) {
        return -1;
    }
    return firstId(q);
}

bool DatabaseManager::loadUserEndpoints(int userId, QSet<QString>& endpoints)
{
    endpoints.clear();
    QSqlQuery q;
    if (!run(q, QStringLiteral("SELECT dev.\"Endpoint\" FROM public.\"Devices\" as dev WHERE dev.\"UserId\"= :userid"),
             {{":userid", userId}})) {
        return false;
    }
    while (q.next()) {
        endpoints.insert(q.value(0).toString());
    }
    return true;
}

bool DatabaseManager::deleteDevice(const QString& endpoint, StoredCameras cameras)
{
    // Every user's row of the recorder goes with the channels below it and with the
    // cameras of it in every user's stored views, or nothing does. The logged-in user's
    // tabs drop them in the window; a user who is not logged in has only these rows, which
    // would otherwise bring the cameras of a recorder nobody stores back at the next login.
    Transaction tx;
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("DELETE FROM public.\"Channels\" as ch USING public.\"Devices\" as dev "
                            "WHERE ch.\"DeviceId\" = dev.\"id\" AND dev.\"Endpoint\"= :endpoint"),
             {{":endpoint", text(endpoint)}})
        || (cameras == StoredCameras::Remove
            && !run(q, QStringLiteral("DELETE FROM public.\"ViewCameras\" as vc WHERE vc.endpoint = :endpoint"),
                    {{":endpoint", text(endpoint)}}))
        || !run(q, QStringLiteral("DELETE FROM public.\"Devices\" as dev WHERE dev.\"Endpoint\"= :endpoint "),
                {{":endpoint", text(endpoint)}})) {
        return tx.rollback();
    }
    return tx.commit();
}

bool DatabaseManager::loadUserDevices(int userId, QList<DeviceRecord>& devices, QList<UnreadablePassword>* unreadable)
{
    devices.clear();
    if (unreadable) {
        unreadable->clear();
    }
    QList<UnreadablePassword> found;
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("SELECT * FROM public.\"Devices\" as dev WHERE dev.\"UserId\"= :userid "
                            "ORDER BY dev.\"id\" ASC"),
             {{":userid", userId}})) {
        return false;
    }
    while (q.next()) {
        DeviceRecord d;
        d.id = q.value(0).toInt();
        d.name = q.value(1).toString();
        d.address = q.value(2).toString();
        d.port = q.value(3).toInt();
        d.p2pid = q.value(4).toString();
        d.login = q.value(5).toString();
        bool ok = true;
        QString error;
        const QString stored = q.value(6).toString();
        d.pass = SecretCipher::decrypt(stored, &ok, &error);
        d.cmet = q.value(7).toInt();
        d.dmet = q.value(8).toInt();
        if (!ok) {
            Logger::Log(LOG_ERROR, kClass, "The stored recorder password of device row %d does not decrypt: %s",
                        d.id, error.toStdString());
            found.append({d.endpoint(), d.name, stored, error});
        }
        devices.append(d);
    }
    if (unreadable) {
        *unreadable = found;
    } else {
        reportUnreadablePasswords(found);
    }
    for (DeviceRecord& d : devices) {
        if (!loadDeviceChannels(d.id, d.channels)) {
            return false;
        }
    }
    return true;
}

void DatabaseManager::reportUnreadablePasswords(const QList<UnreadablePassword>& unreadable)
{
    if (unreadable.isEmpty()) {
        return;
    }
    QStringList names;
    QStringList endpoints;
    for (const UnreadablePassword& u : unreadable) {
        if (!endpoints.contains(u.endpoint)) {
            endpoints.append(u.endpoint);
            names.append(u.name);
        }
    }
    reportError(tr("The stored passwords of these recorders cannot be read: %1. %2. Enter them again.")
                    .arg(names.join(QStringLiteral(", ")), unreadable.last().reason));
}

bool DatabaseManager::loadDeviceChannels(int deviceId, QMap<QString, ChannelRecord>& channels)
{
    channels.clear();
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("SELECT * FROM public.\"Channels\" as ch WHERE ch.\"DeviceId\"= :devid "
                            "ORDER BY ch.\"id\" ASC"),
             {{":devid", deviceId}})) {
        return false;
    }
    while (q.next()) {
        ChannelRecord c;
        c.id = q.value(0).toInt();
        c.uuid = q.value(1).toString();
        c.name = q.value(3).toString();
        c.rightLive = q.value(4).toBool();
        c.rightPlayback = q.value(5).toBool();
        c.rightExport = q.value(6).toBool();
        c.rightAudio = q.value(7).toBool();
        c.rightPtz = q.value(8).toBool();
        channels.insert(c.uuid, c);
    }
    return true;
}

namespace {

// A stored recorder row copied for other users as it is stored: its password stays the
// text encrypted with the key of the workstation that stored it, which this one may not
// have. Read here and written again it would be empty where it cannot be read, and the
// copy would log in with no password, wherever its key is. %1 narrows the users.
const char kCopyDeviceRow[] =
    "INSERT INTO public.\"Devices\" ( name, address, port, p2pid, login, pass, cmet, dmet, \"UserId\", \"Endpoint\" ) "
    "SELECT src.name, src.address, src.port, src.p2pid, src.login, src.pass, src.cmet, src.dmet, u.id, "
    "src.\"Endpoint\" FROM public.\"Devices\" as src, public.\"Users\" as u WHERE src.id = :src AND %1 "
    "AND NOT EXISTS ( SELECT 1 FROM public.\"Devices\" as dev WHERE dev.\"UserId\" = u.id "
    "AND dev.\"Endpoint\" = src.\"Endpoint\" ) RETURNING id";

} // namespace

bool DatabaseManager::copyDeviceForAllUsers(int deviceRowId)
{
    QSqlQuery q;
    return run(q, QString::fromLatin1(kCopyDeviceRow).arg(QStringLiteral("u.id <> src.\"UserId\"")),
               {{":src", deviceRowId}});
}

bool DatabaseManager::copyAdminDevices(int userId)
{
    int adminId = -1;
    if (!userIdByName(QStringLiteral("admin"), adminId) || adminId == -1) {
        Logger::Log(LOG_ERROR, kClass, "There is no user \"admin\" whose recorders a new user receives");
        reportError(tr("There is no user \"admin\" in the database."));
        return false;
    }
    // The admin's rows as they are stored: a password of the admin's that cannot be read
    // here is not told now, but at the admin's own login.
    QList<DeviceRecord> devices;
    QList<UnreadablePassword> untold;
    if (!loadUserDevices(adminId, devices, &untold)) {
        return false;
    }
    for (const DeviceRecord& d : devices) {
        QSqlQuery q;
        if (!run(q, QString::fromLatin1(kCopyDeviceRow).arg(QStringLiteral("u.id = :userid")),
                 {{":src", d.id}, {":userid", userId}})) {
            return false;
        }
        const int newId = firstId(q);
        if (newId == -1) {
            return false;
        }
        for (auto it = d.channels.cbegin(); it != d.channels.cend(); ++it) {
            int channelRowId = -1;
            if (!insertChannel(newId, it.value().uuid, it.value().name, channelRowId)) {
                return false;
            }
        }
    }
    return true;
}

bool DatabaseManager::addChannelForAllUsers(const QString& endpoint, const QString& uuid, const QString& name)
{
    Transaction tx;
    const QList<int> ids = userIds();
    for (int userId : ids) {
        const int devId = deviceId(userId, endpoint);
        if (devId == -1) {
            // This user has no copy of the recorder (added while the user was
            // away, or deleted meanwhile): nothing to attach the channel to.
            Logger::Log(LOG_WARN, kClass, "User %d has no device %s; channel not added for this user", userId,
                        endpoint.toStdString());
            continue;
        }
        int newId = -1;
        if (!insertChannel(devId, uuid, name, newId)) {
            return tx.rollback();
        }
    }
    return tx.commit();
}

bool DatabaseManager::insertChannel(int deviceId, const QString& uuid, const QString& name, int& newId)
{
    if (uuid.isEmpty() || channelId(deviceId, uuid) != -1) {
        return true;
    }
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("INSERT INTO public.\"Channels\"  VALUES ( DEFAULT, :uuid, :devid, :name, :live, "
                            ":play, :export, :audio, :ptz ) RETURNING id"),
             {{":uuid", text(uuid)},
              {":devid", deviceId},
              {":name", text(name)},
              {":live", true},
              {":play", true},
              {":export", true},
              {":audio", true},
              {":ptz", true}})) {
        return false;
    }
    if (q.next()) {
        newId = q.value(0).toInt();
    }
    return true;
}

bool DatabaseManager::insertChannel(int deviceId, const ChannelRecord& channel, int& newId)
{
    return insertChannel(deviceId, channel.uuid, channel.name, newId);
}

int DatabaseManager::channelId(int deviceId, const QString& uuid)
{
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("SELECT * FROM public.\"Channels\" as ch WHERE ch.\"DeviceId\"= :devid "
                            "AND ch.\"Uuid\" = :uuid ORDER BY ch.\"id\" ASC"),
             {{":devid", deviceId}, {":uuid", text(uuid)}})) {
        return -1;
    }
    return firstId(q);
}

int DatabaseManager::userChannelId(int userId, const QString& uuid)
{
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("SELECT * FROM public.\"Channels\" as ch  INNER JOIN public.\"Devices\" as dev "
                            "ON ch.\"DeviceId\" = dev.\"id\"  WHERE dev.\"UserId\"= :userid "
                            "AND ch.\"Uuid\" = :uuid ORDER BY ch.\"id\" ASC"),
             {{":userid", userId}, {":uuid", text(uuid)}})) {
        return -1;
    }
    return firstId(q);
}

bool DatabaseManager::renameChannel(int userId, const QString& uuid, const QString& name)
{
    const int id = userChannelId(userId, uuid);
    if (id == -1) {
        return false;
    }
    QSqlQuery q;
    return runInOrder(q, QStringLiteral("UPDATE public.\"Channels\" as ch SET \"Name\" = ? WHERE ch.\"id\"= ?"),
                      {text(name), id});
}

bool DatabaseManager::updateChannelRights(const ChannelRecord& channel)
{
    QSqlQuery q;
    return run(q,
               QStringLiteral("UPDATE public.\"Channels\" as ch SET ( \"Right_Live\", \"Right_Playback\", "
                              "\"Right_Export\", \"Right_Audio\", \"Right_PTZ\" )   = ( :live, :play, :exp, "
                              ":audio, :ptz ) WHERE ch.\"id\"= :chanid "),
               {{":live", channel.rightLive},
                {":play", channel.rightPlayback},
                {":exp", channel.rightExport},
                {":audio", channel.rightAudio},
                {":ptz", channel.rightPtz},
                {":chanid", channel.id}});
}

bool DatabaseManager::updateUserChannelRights(const QList<DeviceRecord>& devices)
{
    Transaction tx;
    for (const DeviceRecord& d : devices) {
        for (auto it = d.channels.cbegin(); it != d.channels.cend(); ++it) {
            if (!updateChannelRights(it.value())) {
                return tx.rollback();
            }
        }
    }
    return tx.commit();
}

// ---------------------------------------------------------------- layouts

// The predefined layouts are stored under their names in this class's context, in the
// language of the moment the user is made; the names are listed here so that the
// translation files carry them in this context too (the same names as the layout table).
[[maybe_unused]] static const char* const kStoredTemplateNames[] = {
    QT_TRANSLATE_NOOP("DatabaseManager", "One camera"),
    QT_TRANSLATE_NOOP("DatabaseManager", "4 cameras (2x2)"),
    QT_TRANSLATE_NOOP("DatabaseManager", "9 cameras (3x3)"),
    QT_TRANSLATE_NOOP("DatabaseManager", "16 cameras (4x4)"),
    QT_TRANSLATE_NOOP("DatabaseManager", "25 cameras (5x5)"),
    QT_TRANSLATE_NOOP("DatabaseManager", "36 cameras (6x6)"),
    QT_TRANSLATE_NOOP("DatabaseManager", "3x3 with 2x2"),
    QT_TRANSLATE_NOOP("DatabaseManager", "4x4 with 3x3"),
    QT_TRANSLATE_NOOP("DatabaseManager", "4x4 with 2x2"),
    QT_TRANSLATE_NOOP("DatabaseManager", "4x4 with 2 x (2x2)"),
    QT_TRANSLATE_NOOP("DatabaseManager", "4x4 with 3 x (2x2)"),
};

bool DatabaseManager::createLayoutTemplates(int userId)
{
    const QList<CameraLayout> layouts = CameraLayout::predefinedLayouts("DatabaseManager");
    for (const CameraLayout& l : layouts) {
        if (insertLayout(userId, l.resolution(), l.name(), true, QUuid(), l.mergedCells()) == -1) {
            return false;
        }
    }
    return true;
}

int DatabaseManager::insertLayout(int userId, int resolution, const QString& name, bool isTemplate,
                                  const QUuid& uuid, const QList<CameraLayoutCell>& cells)
{
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("INSERT INTO public.\"ViewLayouts\"  VALUES ( DEFAULT, :uuid, :name, :res, "
                            ":userid, :template, DEFAULT ) RETURNING id"),
             {{":uuid", uuidText(uuid.isNull() ? QUuid::createUuid() : uuid)},
              {":name", text(name)},
              {":res", resolution},
              {":userid", userId},
              {":template", isTemplate}})) {
        return -1;
    }
    const int id = firstId(q);
    if (id == -1) {
        return -1;
    }
    for (const CameraLayoutCell& c : cells) {
        if (!insertLayoutCell(id, c)) {
            return -1;
        }
    }
    return id;
}

bool DatabaseManager::insertLayoutCell(int layoutId, const CameraLayoutCell& cell)
{
    QSqlQuery q;
    return run(q,
               QStringLiteral("INSERT INTO public.\"ViewLayoutCells\"  VALUES ( DEFAULT, :layid, :width, "
                              ":height, :x, :y ) RETURNING id"),
               {{":layid", layoutId},
                {":width", cell.span.width()},
                {":height", cell.span.height()},
                {":x", cell.position.x()},
                {":y", cell.position.y()}});
}

bool DatabaseManager::addLayout(int userId, bool isTemplate, const ViewLayoutRecord& layout)
{
    return insertLayout(userId, layout.resolution, layout.name, isTemplate, layout.uuid,
                        UserSession::layoutCellsFromRecord(layout)) != -1;
}

bool DatabaseManager::deleteLayout(int userId, const QUuid& uuid)
{
    // Only selectable layouts: a saved view may own a layout row with the same uuid.
    // Their merged cells go first, so no cell row outlives its layout.
    QSqlQuery cells;
    QSqlQuery q;
    return run(cells,
               QStringLiteral("DELETE FROM public.\"ViewLayoutCells\" as vlc WHERE vlc.\"LayoutId\" IN "
                              "(SELECT vl.id FROM public.\"ViewLayouts\" as vl WHERE vl.\"UserId\"= :userid "
                              "AND vl.\"Uuid\"= :uuid AND vl.\"IsTemplate\" = true)"),
               {{":userid", userId}, {":uuid", uuidText(uuid)}})
        && run(q,
               QStringLiteral("DELETE FROM public.\"ViewLayouts\" as vl  WHERE vl.\"UserId\"= :userid "
                              "AND vl.\"Uuid\"= :uuid AND vl.\"IsTemplate\" = true"),
               {{":userid", userId}, {":uuid", uuidText(uuid)}});
}

bool DatabaseManager::deleteLayoutCells(int layoutId)
{
    QSqlQuery q;
    return run(q, QStringLiteral("DELETE FROM public.\"ViewLayoutCells\" as vlc WHERE vlc.\"LayoutId\"= :layid"),
               {{":layid", layoutId}});
}

bool DatabaseManager::rewriteLayout(int layoutId, const ViewLayoutRecord& layout)
{
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("UPDATE public.\"ViewLayouts\" as lay SET ( \"Name\", \"Resolution\") = "
                            "( :name, :res ) WHERE lay.\"id\"= :layid"),
             {{":name", text(layout.name)}, {":res", layout.resolution}, {":layid", layoutId}})
        || !deleteLayoutCells(layoutId)) {
        return false;
    }
    for (const ViewLayoutCellRecord& c : layout.cells) {
        if (!insertLayoutCell(layoutId, UserSession::layoutCellFromRecord(c))) {
            return false;
        }
    }
    return true;
}

bool DatabaseManager::updateLayout(int userId, const ViewLayoutRecord& layout)
{
    const int id = layoutId(userId, layout.uuid);
    if (id == -1) {
        return false;
    }
    Transaction tx;
    if (!rewriteLayout(id, layout)) {
        return tx.rollback();
    }
    return tx.commit();
}

bool DatabaseManager::updateViewLayout(int viewId, const ViewLayoutRecord& layout)
{
    const int id = viewLayoutId(viewId);
    if (id == -1) {
        return false;
    }
    return rewriteLayout(id, layout);
}

int DatabaseManager::layoutId(int userId, const QUuid& uuid)
{
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("SELECT * FROM public.\"ViewLayouts\" as lay  WHERE lay.\"UserId\"= :userid "
                            "AND lay.\"Uuid\" = :uuid AND lay.\"IsTemplate\" = true ORDER BY lay.\"id\" ASC"),
             {{":userid", userId}, {":uuid", uuidText(uuid)}})) {
        return -1;
    }
    return firstId(q);
}

int DatabaseManager::viewLayoutId(int viewId)
{
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("SELECT * FROM public.\"ViewLayouts\" as lay  WHERE lay.\"ViewId\"= :viewid "
                            "ORDER BY lay.\"id\" ASC"),
             {{":viewid", viewId}})) {
        return -1;
    }
    return firstId(q);
}

DatabaseManager::LoadResult DatabaseManager::loadLayoutRow(int layoutId, ViewLayoutRecord& layout)
{
    QSqlQuery q;
    if (!run(q, QStringLiteral("SELECT * FROM public.\"ViewLayouts\" as lay  WHERE lay.\"id\"= :layid"),
             {{":layid", layoutId}})) {
        return LoadResult::Failed;
    }
    return readLayoutRow(q, layout);
}

DatabaseManager::LoadResult DatabaseManager::readLayoutRow(QSqlQuery& q, ViewLayoutRecord& layout)
{
    if (!q.next()) {
        return LoadResult::Missing;
    }
    ViewLayoutRecord l = layoutFromRow(q);
    if (l.uuid.isNull()) {
        Logger::Log(LOG_WARN, kClass, "Layout row %d has no valid uuid", l.id);
        return LoadResult::Missing;
    }
    if (!loadLayoutCells(l.id, l.cells)) {
        return LoadResult::Failed;
    }
    if (!fitLayoutRow(l)) {
        return LoadResult::Missing;
    }
    layout = l;
    return LoadResult::Ok;
}

bool DatabaseManager::loadLayout(int layoutId, ViewLayoutRecord& layout)
{
    return loadLayoutRow(layoutId, layout) == LoadResult::Ok;
}

bool DatabaseManager::loadLayoutCells(int layoutId, QList<ViewLayoutCellRecord>& cells)
{
    cells.clear();
    QSqlQuery q;
    // One row past what any grid can hold shows that there are too many.
    if (!run(q,
             QStringLiteral("SELECT * FROM public.\"ViewLayoutCells\" as vlc WHERE vlc.\"LayoutId\"= :layid "
                            "ORDER BY vlc.\"id\" ASC LIMIT :limit"),
             {{":layid", layoutId}, {":limit", kMaxLayoutCells + 1}})) {
        return false;
    }
    while (q.next()) {
        ViewLayoutCellRecord c;
        c.id = q.value(0).toInt();
        c.width = q.value(2).toInt();
        c.height = q.value(3).toInt();
        c.position = QPoint(q.value(4).toInt(), q.value(5).toInt());
        cells.append(c);
    }
    return true;
}

bool DatabaseManager::loadUserLayouts(int userId, QList<ViewLayoutRecord>& layouts)
{
    layouts.clear();
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("SELECT * FROM public.\"ViewLayouts\" as vl WHERE vl.\"UserId\"= :userid "
                            "AND vl.\"IsTemplate\"= :template ORDER BY vl.\"id\" ASC"),
             {{":userid", userId}, {":template", true}})) {
        return false;
    }
    while (q.next()) {
        const ViewLayoutRecord l = layoutFromRow(q);
        if (l.uuid.isNull()) {
            Logger::Log(LOG_WARN, kClass, "Layout row %d of user %d has no valid uuid; skipped", l.id, userId);
            continue;
        }
        layouts.append(l);
    }
    for (ViewLayoutRecord& l : layouts) {
        if (!loadLayoutCells(l.id, l.cells)) {
            return false;
        }
    }
    layouts.erase(std::remove_if(layouts.begin(), layouts.end(), [](ViewLayoutRecord& l) { return !fitLayoutRow(l); }),
                  layouts.end());
    return true;
}

bool DatabaseManager::loadUserLayout(int userId, const QString& uuid, ViewLayoutRecord& layout)
{
    QSqlQuery q;
    return run(q,
               QStringLiteral("SELECT * FROM public.\"ViewLayouts\" as lay  WHERE lay.\"UserId\"= :userid "
                              "AND lay.\"Uuid\" = :uuid ORDER BY lay.\"id\" ASC"),
               {{":userid", userId}, {":uuid", text(uuid)}})
        && readLayoutRow(q, layout) == LoadResult::Ok;
}

// ---------------------------------------------------------------- views

bool DatabaseManager::insertView(int userId, bool bookmark, const ViewRecord& view)
{
    if (view.uuid.isNull() || viewId(userId, bookmark, view.uuid) != -1) {
        return false;
    }
    Transaction tx;
    const int layId = insertLayout(userId, view.layout.resolution, view.layout.name, false, view.layout.uuid,
                                   UserSession::layoutCellsFromRecord(view.layout));
    if (layId == -1) {
        return tx.rollback();
    }
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("INSERT INTO public.\"Views\"  VALUES ( DEFAULT, :uuid, :name, :bookmark, "
                            ":montype, :monindex, :expandindex, :layid, :userid, :tabindex ) RETURNING id"),
             {{":uuid", uuidText(view.uuid)},
              {":name", text(view.name)},
              {":bookmark", bookmark},
              {":montype", view.monitorType},
              {":monindex", view.monitorScreenIndex},
              {":expandindex", view.expandedCameraIndex},
              {":layid", layId},
              {":userid", userId},
              {":tabindex", view.tabIndex}})) {
        return tx.rollback();
    }
    const int newViewId = firstId(q);
    if (newViewId == -1) {
        return tx.rollback();
    }
    for (const ViewCameraRecord& c : view.cameras) {
        if (insertViewCamera(newViewId, c) == -1) {
            return tx.rollback();
        }
    }
    if (!setLayoutView(layId, newViewId)) {
        return tx.rollback();
    }
    return tx.commit();
}

bool DatabaseManager::updateView(int viewId, const ViewRecord& view)
{
    Transaction tx;
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("UPDATE public.\"Views\" as v SET ( \"Name\",  \"MonitorType\", "
                            "\"MonitorScreenIndex\",  \"ExpandedCameraIndex\", \"TabIndex\" )  = "
                            "( :name, :montype, :monindex, :expandindex, :tabindex ) WHERE v.\"id\"= :viewid"),
             {{":name", text(view.name)},
              {":montype", view.monitorType},
              {":monindex", view.monitorScreenIndex},
              {":expandindex", view.expandedCameraIndex},
              {":tabindex", view.tabIndex},
              {":viewid", viewId}})) {
        return tx.rollback();
    }
    const int layId = viewLayoutId(viewId);
    if (layId == -1 || !rewriteLayout(layId, view.layout)) {
        return tx.rollback();
    }
    if (!deleteViewCameras(viewId)) {
        return tx.rollback();
    }
    for (const ViewCameraRecord& c : view.cameras) {
        if (insertViewCamera(viewId, c) == -1) {
            return tx.rollback();
        }
    }
    return tx.commit();
}

bool DatabaseManager::deleteView(int viewId)
{
    // The view leaves with its cameras and its own layout: nothing of it stays behind.
    Transaction tx;
    QSqlQuery q;
    if (!deleteViewCameras(viewId)
        || !run(q,
                QStringLiteral("DELETE FROM public.\"ViewLayoutCells\" as vlc WHERE vlc.\"LayoutId\" IN "
                               "( SELECT lay.\"id\" FROM public.\"ViewLayouts\" as lay "
                               "WHERE lay.\"ViewId\"= :viewid AND NOT lay.\"IsTemplate\" )"),
                {{":viewid", viewId}})
        || !run(q,
                QStringLiteral("DELETE FROM public.\"ViewLayouts\" as lay "
                               "WHERE lay.\"ViewId\"= :viewid AND NOT lay.\"IsTemplate\""),
                {{":viewid", viewId}})
        || !run(q, QStringLiteral("DELETE FROM public.\"Views\" as v  WHERE v.\"id\"= :viewid"),
                {{":viewid", viewId}})) {
        return tx.rollback();
    }
    return tx.commit();
}

bool DatabaseManager::renameView(int viewId, const QString& name)
{
    QSqlQuery q;
    return run(q, QStringLiteral("UPDATE public.\"Views\" as v SET \"Name\" = :name WHERE v.\"id\"= :viewid"),
               {{":name", text(name)}, {":viewid", viewId}});
}

bool DatabaseManager::setViewTabIndex(int viewId, int index)
{
    QSqlQuery q;
    return run(q, QStringLiteral("UPDATE public.\"Views\" as v SET \"TabIndex\" = :index WHERE v.\"id\"= :viewid"),
               {{":index", index}, {":viewid", viewId}});
}

int DatabaseManager::viewId(int userId, bool bookmark, const QUuid& uuid)
{
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("SELECT * FROM public.\"Views\" as v WHERE v.\"UserId\"= :userid AND "
                            "v.\"Uuid\" = :uuid AND v.\"IsBookmark\" = :book ORDER BY v.\"id\" ASC"),
             {{":userid", userId}, {":uuid", uuidText(uuid)}, {":book", bookmark}})) {
        return -1;
    }
    return firstId(q);
}

bool DatabaseManager::loadViews(int userId, bool bookmark, QMap<QUuid, ViewRecord>& views)
{
    views.clear();
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("SELECT * FROM public.\"Views\" as v WHERE v.\"UserId\"= :userid AND "
                            "v.\"IsBookmark\" = :book ORDER BY v.\"TabIndex\" ASC, v.\"id\" ASC"),
             {{":userid", userId}, {":book", bookmark}})) {
        return false;
    }
    QList<QPair<ViewRecord, int>> rows;
    while (q.next()) {
        ViewRecord v;
        v.id = q.value(0).toInt();
        v.uuid = QUuid(q.value(1).toString());
        v.name = storedName(q.value(2));
        v.bookmark = q.value(3).toBool();
        v.monitorType = q.value(4).toInt();
        v.monitorScreenIndex = q.value(5).toInt();
        v.expandedCameraIndex = q.value(6).toInt();
        v.tabIndex = q.value(9).toInt();
        if (v.uuid.isNull()) {
            Logger::Log(LOG_WARN, kClass, "View row %d of user %d has no valid uuid; skipped", v.id, userId);
            continue;
        }
        rows.append(qMakePair(v, q.value(7).toInt()));
    }
    for (auto& row : rows) {
        ViewRecord& v = row.first;
        const LoadResult layout = loadLayoutRow(row.second, v.layout);
        if (layout == LoadResult::Failed) {
            return false;
        }
        if (layout == LoadResult::Missing) {
            Logger::Log(LOG_WARN, kClass, "View row %d has no readable layout row %d; skipped", v.id, row.second);
            continue;
        }
        if (!loadViewCameras(v.id, v.cameras)) {
            return false;
        }
        fitViewRow(v);
        views.insert(v.uuid, v);
    }
    return true;
}

bool DatabaseManager::loadTabViews(int userId, QMap<QUuid, ViewRecord>& views)
{
    return loadViews(userId, false, views);
}

bool DatabaseManager::loadBookmarkViews(int userId, QMap<QUuid, ViewRecord>& views)
{
    return loadViews(userId, true, views);
}

bool DatabaseManager::setLayoutView(int layoutId, int viewId)
{
    QSqlQuery q;
    return run(q,
               QStringLiteral("UPDATE public.\"ViewLayouts\" as lay SET \"ViewId\" = :viewid "
                              "WHERE lay.\"id\"= :layid"),
               {{":viewid", viewId}, {":layid", layoutId}});
}

// ---------------------------------------------------------------- view cameras

int DatabaseManager::insertViewCamera(int viewId, const ViewCameraRecord& camera)
{
    QSqlQuery q;
    if (!run(q,
             QStringLiteral("INSERT INTO public.\"ViewCameras\"  VALUES ( DEFAULT, :viewid, :viewpos, "
                            ":chanuuid, :endpoint, :chandata ) RETURNING id"),
             {{":viewid", viewId},
              {":viewpos", camera.viewPos},
              {":chanuuid", text(camera.chanUuid)},
              {":endpoint", text(camera.endpoint)},
              {":chandata", camera.chanData.toHex()}})) {
        return -1;
    }
    return firstId(q);
}

bool DatabaseManager::loadViewCameras(int viewId, QList<ViewCameraRecord>& cameras)
{
    cameras.clear();
    QSqlQuery q;
    // One row past the tiles of a view shows that there are too many.
    if (!run(q,
             QStringLiteral("SELECT * FROM public.\"ViewCameras\" as vc WHERE vc.\"ViewId\"= :viewid "
                            "ORDER BY vc.\"id\" ASC LIMIT :limit"),
             {{":viewid", viewId}, {":limit", kViewTileCount + 1}})) {
        return false;
    }
    while (q.next()) {
        if (cameras.size() == kViewTileCount) {
            Logger::Log(LOG_WARN, kClass, "View row %d has more cameras than a view has tiles; the rest are ignored",
                        viewId);
            break;
        }
        ViewCameraRecord c;
        c.id = q.value(0).toInt();
        c.viewPos = q.value(2).toInt();
        c.chanUuid = q.value(3).toString();
        c.endpoint = q.value(4).toString();
        c.chanData = QByteArray::fromHex(q.value(5).toByteArray());
        cameras.append(c);
    }
    return true;
}

bool DatabaseManager::deleteServerViewCameras(int userId, const QString& endpoint)
{
    QSqlQuery q;
    return run(q,
               QStringLiteral("DELETE FROM public.\"ViewCameras\" as vc USING public.\"Views\" as v "
                              "WHERE vc.\"ViewId\" = v.\"id\" AND v.\"UserId\"= :userid AND vc.endpoint = :endpoint"),
               {{":userid", userId}, {":endpoint", text(endpoint)}});
}

bool DatabaseManager::deleteViewCameras(int viewId)
{
    QSqlQuery q;
    return run(q, QStringLiteral("DELETE FROM public.\"ViewCameras\" as vc WHERE vc.\"ViewId\"= :viewid"),
               {{":viewid", viewId}});
}

// ---------------------------------------------------------------- the client's records

namespace {

DeviceRecord deviceRecordFromServer(const ServerConnectionInfoEx& server)
{
    DeviceRecord d;
    d.name = QString::fromStdString(server.GetName());
    d.address = QString::fromStdString(server.GetAddress());
    d.port = server.port;
    d.p2pid = QString::fromStdString(server.p2pId);
    d.login = QString::fromStdString(server.GetLogin());
    d.pass = QString::fromStdString(server.GetPassword());
    d.cmet = server.connectionMethod;
    d.dmet = server.dmet;
    return d;
}

QString channelUuidText(const ChannelInfo& channel)
{
    if (channel.id.is_nil()) {
        return QString();
    }
    return QString::fromStdString(boost::lexical_cast<std::string>(channel.id));
}

} // namespace

bool DatabaseManager::replaceDevice(int userId, const QString& oldEndpoint, const ServerConnectionInfoEx& server)
{
    if (server.GetEndpoint().empty()) {
        Logger::Log(LOG_ERROR, kClass, "A recorder without an endpoint is not stored");
        return false;
    }
    return replaceDevice(userId, oldEndpoint, deviceRecordFromServer(server));
}

bool DatabaseManager::addDeviceForAllUsers(const ServerConnectionInfoEx& server)
{
    if (server.GetEndpoint().empty()) {
        Logger::Log(LOG_ERROR, kClass, "A recorder without an endpoint is not stored");
        return false;
    }
    return addDeviceForAllUsers(deviceRecordFromServer(server));
}

bool DatabaseManager::insertDevice(int userId, const ServerConnectionInfoEx& server, int& newId)
{
    const QString endpoint = QString::fromStdString(server.GetEndpoint());
    if (endpoint.isEmpty() || deviceId(userId, endpoint) != -1) {
        return false;
    }
    return insertDeviceRow(userId, deviceRecordFromServer(server), endpoint, newId);
}

int DatabaseManager::deviceId(int userId, const ServerConnectionInfoEx& server)
{
    return deviceId(userId, QString::fromStdString(server.GetEndpoint()));
}

bool DatabaseManager::addChannelForAllUsers(const ChannelInfo& channel)
{
    return addChannelForAllUsers(QString::fromStdString(channel.endpoint), channelUuidText(channel),
                                 QString::fromStdString(channel.chan.name()));
}

bool DatabaseManager::insertChannel(int deviceId, const ChannelInfo& channel, int& newId)
{
    return insertChannel(deviceId, channelUuidText(channel), QString::fromStdString(channel.chan.name()), newId);
}

bool DatabaseManager::renameChannel(int userId, const ChannelInfo& channel, const QString& name)
{
    return renameChannel(userId, channelUuidText(channel), name);
}

ViewRecord DatabaseManager::viewRecordFromInfo(const ViewInfo& view)
{
    ViewRecord r;
    r.uuid = view.uuid;
    r.name = view.name;
    r.bookmark = view.isBookmark;
    r.monitorType = view.monitorType;
    r.monitorScreenIndex = view.monitorScreenIndex;
    r.expandedCameraIndex = view.expandedCameraIndex;
    r.layout = UserSession::viewLayoutRecordFromInfo(view.layout);
    r.tabIndex = view.tabIndex;
    for (const ViewCameraInfo& c : view.cameras) {
        ViewCameraRecord cam;
        cam.viewPos = c.position;
        cam.chanUuid = channelUuidText(c.channel);
        cam.endpoint = QString::fromStdString(c.channel.endpoint);
        std::string bytes;
        c.channel.chan.SerializePartialToString(&bytes);
        cam.chanData = QByteArray(bytes.data(), static_cast<int>(bytes.size()));
        r.cameras.append(cam);
    }
    return r;
}

bool DatabaseManager::insertView(int userId, bool bookmark, const ViewInfo& view)
{
    return insertView(userId, bookmark, viewRecordFromInfo(view));
}

bool DatabaseManager::updateView(int viewId, const ViewInfo& view)
{
    return updateView(viewId, viewRecordFromInfo(view));
}
