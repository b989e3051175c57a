/*
 * Reads and writes small files while checking what a path really names. read opens first and
 * judges the open descriptor, so the checks and the data concern the same file even if the path
 * changes meanwhile. write fills a temporary file through createTemporary and renames it over the
 * target, so a reader sees the old content or the new, not a part. create accepts only a name that
 * is still free, and narrow takes group and other permissions away. Failures come back as a status
 * or false with a translated text.
 */
#include "PrivateFile.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the free functions here a static tr with the translation context PrivateFile.
struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(PrivateFile)
};

// Takes the code as a value because errno may be changed by any call made in between.
QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Closes the descriptor however the function leaves.
class Fd
{
public:
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // Two owners of one descriptor would close it twice, and the second close could hit a file
    // opened under the same number meanwhile.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// O_NONBLOCK: opening a FIFO for reading must not wait for a writer; it is
// refused once fstat has said what it is.
int openForInspection(const QByteArray& native, PrivateFile::Links links)
{
    // With O_NOFOLLOW, open fails with ELOOP if the last part of the path is a link; links among
    // the directories before it are still followed. O_NOCTTY keeps a terminal device from becoming
    // the controlling terminal.
    const int noFollow = links == PrivateFile::Links::Refuse ? O_NOFOLLOW : 0;
    return ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow);
}

bool isSymlink(const QByteArray& native)
{
    struct stat st {};
    // lstat describes the link itself, where stat would describe its target.
    return ::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

QString symlinkRefused(const QString& path)
{
    return Texts::tr("%1 is not a regular file: it is a symbolic link").arg(path);
}

void narrowOpen(int fd, const struct stat& st)
{
    // Mode 0644 becomes 0600 and 0755 becomes 0700; a file already private is not touched. The
    // mask 07777 drops the file type bits that st_mode also holds.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        // Fails only for a file of another user, which then stays as it is.
        (void)::fchmod(fd, st.st_mode & ~(S_IRWXG | S_IRWXO) & 07777);
    }
}

bool writeAll(int fd, const QByteArray& data)
{
    // write may take fewer bytes than offered: of 10 bytes it may take 6, and the next round
    // offers the other 4 from offset 6. Empty data succeeds without a call.
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A result of 0 counts as failure too, or the loop might not end. It need not set errno,
        // so the callers use EIO when errno is 0.
        if (n <= 0) {
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

PrivateFile::Content PrivateFile::read(const QString& path, qint64 maxBytes, bool narrow, Links links)
{
    Content content;
    const QByteArray native = QFile::encodeName(path);
    Fd fd(openForInspection(native, links));
    if (fd.get() < 0) {
        // Saved at once, since the lstat in isSymlink can overwrite errno.
        const int code = errno;
        if (code == ENOENT) {
            content.status = Status::Missing;
        } else {
            content.status = Status::Refused;
            // ELOOP also reports too many links among the directories, so isSymlink confirms that
            // the path itself is the link before the message says so.
            content.error = code == ELOOP && links == Links::Refuse && isSymlink(native)
                ? symlinkRefused(path)
                : Texts::tr("%1 cannot be opened: %2").arg(path, systemError(code));
        }
        return content;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        content.status = Status::Refused;
        content.error = Texts::tr("%1 cannot be examined: %2").arg(path, systemError(errno));
        return content;
    }
    // Filled in before the type and size checks, so a file refused there still reports its mode
    // and owner. This is the mode from before any narrowing.
    content.mode = st.st_mode & 07777;
    content.owner = st.st_uid;
    if (!S_ISREG(st.st_mode)) {
        content.status = Status::Refused;
        content.error = Texts::tr("%1 is not a regular file").arg(path);
        return content;
    }
    if (st.st_size > maxBytes) {
        content.status = Status::Refused;
        content.error = Texts::tr("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
        return content;
    }
    // Comes after the checks, so a file refused for its type or its size at opening keeps its
    // permissions.
    if (narrow) {
        narrowOpen(fd.get(), st);
    }
    // One byte more than allowed tells a file that grew meanwhile.
    QByteArray data(int(maxBytes + 1), Qt::Uninitialized);
    qint64 total = 0;
    // With maxBytes 100 the buffer holds 101 bytes: a file of 100 ends the loop with a read of 0,
    // while one that has grown fills all 101 and is refused below.
    while (total < data.size()) {
        const ssize_t n = ::read(fd.get(), data.data() + total, size_t(data.size() - total));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            content.status = Status::Refused;
            content.error = Texts::tr("%1 cannot be read: %2").arg(path, systemError(errno));
            return content;
        }
        if (n == 0) {
            break;
        }
        total += n;
    }
    if (total > maxBytes) {
        content.status = Status::Refused;
        content.error = Texts::tr("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
        return content;
    }
    // Cuts off the part of the buffer that was not read into, which is uninitialized memory.
    data.resize(int(total));
    content.data = data;
    content.status = Status::Ok;
    return content;
}

bool PrivateFile::write(const QString& path, const QByteArray& data, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error) {
            *error = text;
        }
        return false;
    };
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // A missing file is no error here: ENOENT leads on to the rename, which then creates the name.
    if (::lstat(native.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            return fail(symlinkRefused(path));
        }
        if (!S_ISREG(st.st_mode)) {
            return fail(Texts::tr("%1 is not a regular file").arg(path));
        }
    } else if (errno != ENOENT) {
        return fail(Texts::tr("%1 cannot be examined: %2").arg(path, systemError(errno)));
    }

    const QString temp = createTemporary(path, data, error);
    // createTemporary has already filled error, so its text is left as it is.
    if (temp.isEmpty()) {
        return false;
    }
    const QByteArray nativeTemp = QFile::encodeName(temp);
    // rename replaces the name itself: whatever took the place of the file since
    // the check above, nothing is written through it.
    if (::rename(nativeTemp.constData(), native.constData()) != 0) {
        // Kept before unlink, which may change errno.
        const int code = errno;
        ::unlink(nativeTemp.constData());
        return fail(Texts::tr("%1 cannot be replaced: %2").arg(path, systemError(code)));
    }
    return true;
}

QString PrivateFile::createTemporary(const QString& path, const QByteArray& data, QString* error)
{
    // mkstemp creates the file 0600 whatever the umask allows.
    QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
    // mkstemp replaces the six X in temp with the characters it chose, so temp holds the real name
    // from here on. The file lies beside the target because rename cannot move between file
    // systems.
    Fd fd(::mkstemp(temp.data()));
    if (fd.get() < 0) {
        if (error) {
            *error = Texts::tr("%1 cannot be written: %2").arg(path, systemError(errno));
        }
        return QString();
    }
    // fsync brings the data to the disk before the caller renames the file; otherwise a crash
    // could leave the new name with incomplete content.
    if (!writeAll(fd.get(), data) || ::fsync(fd.get()) != 0) {
        const int code = errno ? errno : EIO;
        ::unlink(temp.constData());
        if (error) {
            *error = Texts::tr("%1 cannot be written: %2").arg(path, systemError(code));
        }
        return QString();
    }
    // The file now belongs to the caller, who has to rename or remove it; its descriptor is closed
    // on return.
    return QFile::decodeName(temp);
}

bool PrivateFile::create(const QString& path, const QByteArray& data, QString* error, int* errnoValue)
{
    const QByteArray native = QFile::encodeName(path);
    // With O_EXCL an existing name, even a link, fails with EEXIST, which a caller can tell from
    // other failures through errnoValue.
    Fd fd(::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    int code = fd.get() < 0 ? errno : 0;
    // Removes the half-written file only when this call created it; after a failed open the name
    // may belong to an existing file and is left alone.
    if (fd.get() >= 0 && !writeAll(fd.get(), data)) {
        code = errno ? errno : EIO;
        ::unlink(native.constData());
    }
    if (code == 0) {
        return true;
    }
    if (errnoValue) {
        *errnoValue = code;
    }
    if (error) {
        *error = Texts::tr("%1 cannot be created: %2").arg(path, systemError(code));
    }
    return false;
}

void PrivateFile::narrow(const QString& path)
{
    Fd fd(openForInspection(QFile::encodeName(path), Links::Refuse));
    struct stat st {};
    // Quietly does nothing for a path that is missing, unreadable, a link or not a regular file.
    if (fd.get() >= 0 && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) {
        narrowOpen(fd.get(), st);
    }
}
