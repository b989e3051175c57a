// quorel-dbtool: small set-up helper of the local database, used by scripts/db.sh
// (the help text below says what it does).

#include "ConfigFile.h"
#include "Logging.h"
#include "PasswordHash.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

const char kHelp[] =
    "quorel-dbtool: the set-up helper of the client's local database (scripts/db.sh setup\n"
    "runs it; it touches no database itself).\n"
    "\n"
    "usage: quorel-dbtool COMMAND\n"
    "\n"
    "commands:\n"
    "  hash-password   reads a password (one line) from standard input and prints the form\n"
    "                  in which the client stores an account's password\n"
    "  write-settings  writes where the database is and how to log in to it into the\n"
    "                  settings file (owner-only) and prints the file's path\n"
    "  --help          this text\n"
    "\n"
    "variables read by write-settings (unset or empty: the default):\n"
    "  QUOREL_DB_HOST      host name of the database server (localhost)\n"
    "  QUOREL_DB_PORT      its port, 1 to 65535 (9797)\n"
    "  QUOREL_DB_NAME      database name: lowercase letters, digits, _ (quorel_db)\n"
    "  QUOREL_DB_USER      role name: lowercase letters, digits, _ (quorel_app)\n"
    "  QUOREL_DB_PASSWORD  the role's password (none)\n"
    "\n"
    "The settings file is $XDG_CONFIG_HOME/QuorelDirurodo/QuorelDirurodo.Client.ini\n"
    "(~/.config when XDG_CONFIG_HOME is unset).\n";

QString env(const char* name, const QString& fallback)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? fallback : QString::fromLocal8Bit(value);
}

void refuse(const char* name, const char* rule)
{
    std::fprintf(stderr, "quorel-dbtool: %s=\"%s\" is not valid: %s\n", name, qgetenv(name).constData(), rule);
}

// The connection keys from the environment over the defaults; false (with a
// message) when a value is not of its form, so nothing half-right is written.
bool settingsFromEnvironment(DatabaseSettings& db)
{
    static const QRegularExpression identifier(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9._:-]{1,253}$"));
    bool ok = true;
    db.host = env("QUOREL_DB_HOST", db.host);
    if (!hostName.match(db.host).hasMatch()) {
        refuse("QUOREL_DB_HOST", "a host name or address (letters, digits, . - : _)");
        ok = false;
    }
    const QString port = env("QUOREL_DB_PORT", QString::number(db.port));
    bool isNumber = false;
    db.port = port.toInt(&isNumber);
    if (!isNumber || port.trimmed() != port || port.startsWith(QLatin1Char('+')) || db.port < 1 || db.port > 65535) {
        refuse("QUOREL_DB_PORT", "a port number from 1 to 65535");
        ok = false;
    }
    db.name = env("QUOREL_DB_NAME", db.name);
    if (!identifier.match(db.name).hasMatch()) {
        refuse("QUOREL_DB_NAME", "lowercase letters, digits and _, at most 63, not starting with a digit");
        ok = false;
    }
    db.user = env("QUOREL_DB_USER", db.user);
    if (!identifier.match(db.user).hasMatch()) {
        refuse("QUOREL_DB_USER", "lowercase letters, digits and _, at most 63, not starting with a digit");
        ok = false;
    }
    db.password = env("QUOREL_DB_PASSWORD", db.password);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The set-up prints its own messages; the settings file's backup lines are not for it.
    SetLogger(std::make_unique<Logger>("/dev/null", 0, false));
    QCoreApplication::setOrganizationName(QStringLiteral("QuorelDirurodo"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorelDirurodo.Client"));
    const QStringList args = QCoreApplication::arguments();
    const QString command = args.size() > 1 ? args.at(1) : QString();

    if (command == QLatin1String("hash-password")) {
        std::string line;
        std::getline(std::cin, line);
        const QString password = QString::fromStdString(line);
        if (password.isEmpty()) {
            std::fprintf(stderr, "quorel-dbtool: an empty password is not accepted\n");
            return 1;
        }
        const QString stored = PasswordHash::make(password);
        if (stored.isEmpty()) {
            std::fprintf(stderr, "quorel-dbtool: the password could not be hashed\n");
            return 1;
        }
        std::printf("%s\n", stored.toLatin1().constData());
        return 0;
    }
    if (command == QLatin1String("write-settings")) {
        DatabaseSettings db;
        if (!settingsFromEnvironment(db)) {
            std::fprintf(stderr, "quorel-dbtool: nothing written (quorel-dbtool --help lists the variables)\n");
            return 2;
        }
        if (!ConfigFile::saveDatabaseSettings(db)) {
            std::fprintf(stderr, "quorel-dbtool: the settings file %s was not written: %s\n",
                         ConfigFile::path().toLocal8Bit().constData(), ConfigFile::lastError().toLocal8Bit().constData());
            return 1;
        }
        std::printf("%s\n", ConfigFile::path().toLocal8Bit().constData());
        return 0;
    }
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (!command.isEmpty()) {
        std::fprintf(stderr, "quorel-dbtool: unknown command \"%s\"\n", command.toLocal8Bit().constData());
    }
    std::fprintf(stderr, "usage: quorel-dbtool hash-password|write-settings|--help\n");
    return 2;
}
