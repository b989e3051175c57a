#pragma once

#include <QByteArray>
#include <QString>

// Files that hold secrets (the settings file with the database password, its
// backup, the recorder-password key). Reading never blocks on, or runs away
// with, something that is not a regular file: a FIFO, a device or a folder in
// the file's place, or a symlink to one, is refused with a reason. Writing
// gives the file owner-only permissions from its first byte.
class PrivateFile
{
public:
    enum class Status { Ok, Missing, Refused };
    // Whether a symbolic link at the path is read through or refused.
    enum class Links { Follow, Refuse };

    struct Content
    {
        Status status = Status::Missing;
        QByteArray data;
        unsigned mode = 0; // permission bits as found, before any narrowing
        unsigned owner = 0;
        QString error; // why it was refused
    };

    // The whole file when it is a regular file of at most maxBytes (a symlink is
    // followed to its target, or refused). With narrow, group and other
    // permissions are taken away before anything is read.
    static Content read(const QString& path, qint64 maxBytes, bool narrow, Links links = Links::Follow);

    // Replaces the file's content through an owner-only temporary file in the
    // same folder and a rename, so a reader sees the old or the new content,
    // never a mix, and the file is always a new one of the calling user's.
    // Refused when the path is something other than a regular file: a symlink
    // is never written through (a dangling one would create its target with
    // whatever permissions, wherever it points).
    static bool write(const QString& path, const QByteArray& data, QString* error);

    // A new owner-only file with the data beside path, named after it with a
    // unique suffix; its name, or empty with the reason in error.
    static QString createTemporary(const QString& path, const QByteArray& data, QString* error);

    // Creates the file owner-only with the data when it does not exist yet;
    // false (with EEXIST as errnoValue) when something is already there.
    static bool create(const QString& path, const QByteArray& data, QString* error, int* errnoValue = nullptr);

    // Takes group and other permissions away from an existing regular file (not
    // through a symlink).
    static void narrow(const QString& path);
};
