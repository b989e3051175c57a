// quorel-dbtool: small set-up helper of the local database, used by scripts/db.sh.
//   quorel-dbtool hash-password    reads a password from standard input (one line)
//                                  and prints its stored form
//   quorel-dbtool write-settings   writes the connection keys into the settings
//                                  file (QUOREL_DB_HOST, _PORT, _NAME, _USER,
//                                  _PASSWORD override the defaults)

#include "ConfigFile.h"
#include "Logging.h"
#include "PasswordHash.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

QString env(const char* name, const QString& fallback)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? fallback : QString::fromLocal8Bit(value);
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
        db.host = env("QUOREL_DB_HOST", db.host);
        db.port = env("QUOREL_DB_PORT", QString::number(db.port)).toInt();
        db.name = env("QUOREL_DB_NAME", db.name);
        db.user = env("QUOREL_DB_USER", db.user);
        db.password = env("QUOREL_DB_PASSWORD", db.password);
        ConfigFile::saveDatabaseSettings(db);
        std::printf("%s\n", ConfigFile::path().toLocal8Bit().constData());
        return 0;
    }
    std::fprintf(stderr, "usage: quorel-dbtool hash-password|write-settings\n");
    return 2;
}
