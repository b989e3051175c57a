#include "HttpDownloader.h"

#include "Logging.h"

#include <QAuthenticator>
#include <QDir>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MAX_REDIRECTS = 10;
// What the reply may hold before it stops reading from the connection; the body
// is written out as it arrives, so this bounds the memory of any download.
constexpr qint64 READ_BUFFER_SIZE = 256 * 1024;
// An export of a long span of video runs to gigabytes; a body past this is none.
constexpr qint64 DEFAULT_MAXIMUM_SIZE = qint64(16) << 30;
// Long enough for that size over a slow link; a part cut here can be continued.
constexpr int DEFAULT_DEADLINE_MS = 8 * 60 * 60 * 1000;
// The most an answer's header lines may take, as sent: far above any real server's,
// far below what a hostile one can pour into the connection's parser.
constexpr qint64 MAX_HEADER_BYTES = 64 * 1024;
// A resume record holds a number and a header value.
constexpr qint64 MAX_RESUME_RECORD = 4096;
// contentLength of a header that is there but holds no count.
constexpr qint64 INVALID_LENGTH = -2;

// An address as it may appear in a log line or an error text: credentials and
// query (which often carries an access token) stay out.
QString safeUrl(const QUrl& url)
{
    return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

bool isWebScheme(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool isHttps(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// One name inside the target folder; anything that could leave it is refused.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

// "Content-Length" as a count: -1 when missing, INVALID_LENGTH when it is not one
// decimal count (a sign, a second value, or more digits than any file has).
qint64 contentLength(const QNetworkReply* reply)
{
    if (!reply->hasRawHeader("Content-Length"))
        return -1;
    const QByteArray text = reply->rawHeader("Content-Length").trimmed();
    if (text.isEmpty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return INVALID_LENGTH;
    return text.toLongLong();
}

// "Content-Range: bytes <first>-<last>/<total>" or "bytes */<total>"; total -1 for "*".
struct ContentRange
{
    bool valid = false;
    bool unsatisfied = false;
    qint64 first = -1;
    qint64 last = -1;
    qint64 total = -1;
};

ContentRange parseContentRange(const QByteArray& value)
{
    static const QRegularExpression satisfied(QStringLiteral("^bytes\\s+(\\d{1,18})-(\\d{1,18})/(\\d{1,18}|\\*)$"));
    static const QRegularExpression unsatisfied(QStringLiteral("^bytes\\s+\\*/(\\d{1,18})$"));
    ContentRange range;
    const QString text = QString::fromLatin1(value.trimmed());
    QRegularExpressionMatch match = satisfied.match(text);
    if (match.hasMatch()) {
        range.first = match.captured(1).toLongLong();
        range.last = match.captured(2).toLongLong();
        range.total = match.captured(3) == QLatin1String("*") ? -1 : match.captured(3).toLongLong();
        range.valid = range.last >= range.first && (range.total < 0 || range.last < range.total);
        return range;
    }
    match = unsatisfied.match(text);
    if (match.hasMatch()) {
        range.valid = true;
        range.unsatisfied = true;
        range.total = match.captured(1).toLongLong();
    }
    return range;
}

// The answer's validator for a later "If-Range": a strong ETag, else Last-Modified.
QByteArray validatorOf(const QNetworkReply* reply)
{
    const QByteArray etag = reply->rawHeader("ETag").trimmed();
    if (!etag.isEmpty() && !etag.startsWith("W/"))
        return etag;
    return reply->rawHeader("Last-Modified").trimmed();
}

// A header value read back from disk must stay one printable line.
bool isPlainHeaderValue(const QByteArray& value)
{
    return std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// Opens a file by its path without following a symlink at its last name, and only
// when it is a regular file: a FIFO or a device in its place is refused without
// blocking. The descriptor is made blocking again before the file takes it.
// The file object forgets the name, so callers keep it.
bool openRegularFile(QFile& file, const QString& path, int flags, mode_t mode, QIODevice::OpenMode openMode)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        errno = EINVAL;
        return false;
    }
    if (!file.open(fd, openMode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

// Why openRegularFile failed, from the errno it left.
QString openError(int error)
{
    // A symlink at the name (ELOOP) or something else than a file there.
    if (error == ELOOP || error == EINVAL || error == EISDIR || error == ENXIO)
        return QStringLiteral("Not a regular file");
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

HttpDownloader::HttpDownloader()
    : m_transferTimeout(QNetworkRequest::DefaultTransferTimeoutConstant)
    , m_deadline(DEFAULT_DEADLINE_MS)
    , m_maximumSize(DEFAULT_MAXIMUM_SIZE)
{
    connect(&m_manager, &QNetworkAccessManager::authenticationRequired, this,
            &HttpDownloader::slotAuthenticationRequired);
    m_deadlineTimer.setSingleShot(true);
    connect(&m_deadlineTimer, &QTimer::timeout, this, &HttpDownloader::deadlineReached);
}

HttpDownloader::~HttpDownloader()
{
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    // The partial file and its resume record stay for a later continuation.
    delete m_file;
    m_file = nullptr;
}

bool HttpDownloader::download(const QString& url, const QString& directory, const QString& fileName, bool restart)
{
    if (isDownloading()) {
        Logger::Log(LOG_WARN, LOG_CLASS, "Download refused, another one is running: %s",
                    safeUrl(QUrl(url)).toStdString());
        return false;
    }

    m_url = QUrl(url);
    m_bytesRead = 0;
    m_totalBytes = 0;
    m_offset = 0;
    m_expectedSize = -1;
    m_knownTotal = -1;
    m_validator.clear();
    m_redirects = 0;
    m_restarted = false;
    m_answer = Answer::Pending;

    auto refuse = [this](const QString& error, const QString& target) {
        m_errorString = error;
        Logger::Log(LOG_WARN, LOG_CLASS, "Download failed: %s (%s)", error.toStdString(), target.toStdString());
        emit finished(m_url, false);
        return true;
    };
    if (!isPlainFileName(fileName))
        return refuse(QStringLiteral("Invalid file name"), fileName);
    const QString path = QDir(directory).filePath(fileName);
    if (!m_url.isValid() || !isWebScheme(m_url) || m_url.host().isEmpty())
        return refuse(QStringLiteral("Unsupported address %1").arg(safeUrl(m_url)), path);

    // Unbuffered, so that a short write (a full disk) shows at the write that made it.
    m_path = path;
    m_file = new QFile;
    if (!openRegularFile(*m_file, m_path, O_WRONLY | O_CREAT | O_APPEND, 0666,
                         QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_errorString = openError(errno) + QStringLiteral("(") + path + QStringLiteral(")");
        Logger::Log(LOG_WARN, LOG_CLASS, "Can't open file for writing %s", path.toStdString());
        delete m_file;
        m_file = nullptr;
        emit finished(m_url, false);
        return true;
    }

    uint64_t offset = 0;
    if (restart) {
        QFile::remove(resumePath());
        if (!m_file->resize(0)) {
            fail(m_file->errorString(), Leftover::Delete);
            return true;
        }
    } else {
        offset = uint64_t(m_file->size());
        if (offset == 0)
            QFile::remove(resumePath());
        else
            readResumeInfo();
    }

    m_aborted = false;
    if (m_deadline > 0)
        m_deadlineTimer.start(m_deadline);
    startRequest(m_url, offset);
    emit started();
    return true;
}

void HttpDownloader::cancelDownload()
{
    if (!m_reply)
        return;
    Logger::Log(LOG_INFO, LOG_CLASS, "Download canceled: %s", safeUrl(m_url).toStdString());
    m_aborted = true;
    m_reply->abort();
}

bool HttpDownloader::isDownloading() const
{
    return m_file != nullptr;
}

QUrl HttpDownloader::url() const
{
    return m_url;
}

QString HttpDownloader::errorString() const
{
    return m_errorString;
}

void HttpDownloader::setMetadataOnly(bool metadataOnly)
{
    m_metadataOnly = metadataOnly;
}

void HttpDownloader::clearUrl()
{
    m_url = QUrl(QString());
}

qint64 HttpDownloader::totalBytes() const
{
    return m_totalBytes;
}

void HttpDownloader::setTransferTimeout(int msecs)
{
    m_transferTimeout = std::max(0, msecs);
}

void HttpDownloader::setDeadline(int msecs)
{
    m_deadline = std::max(0, msecs);
}

void HttpDownloader::setMaximumSize(qint64 bytes)
{
    m_maximumSize = std::max<qint64>(0, bytes);
}

void HttpDownloader::deadlineReached()
{
    if (m_file && m_reply)
        fail(QStringLiteral("Timed out"), Leftover::Keep);
}

void HttpDownloader::startRequest(const QUrl& url, uint64_t offset)
{
    m_offset = offset;
    m_expectedSize = -1;
    m_bodyLength = -1;
    m_bodyWritten = 0;
    m_answer = Answer::Pending;

    // No credentials ever leave with a request, not even those written into the address.
    QUrl target = url;
    target.setUserInfo(QString());
    QNetworkRequest request(target);
    request.setRawHeader("Range", "bytes=" + QByteArray::number(qulonglong(offset)) + "-");
    if (offset > 0 && !m_validator.isEmpty())
        request.setRawHeader("If-Range", m_validator);
    // Ranges count bytes of the stored form; a compressed transfer would shift them.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(m_transferTimeout);

    m_reply = m_manager.get(request);
    m_reply->setReadBufferSize(READ_BUFFER_SIZE);
    connect(m_reply, &QNetworkReply::finished, this, &HttpDownloader::httpFinished);
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpDownloader::httpReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &HttpDownloader::downloadProgress);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &HttpDownloader::updateDataReadProgress);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HttpDownloader::metadata);
}

void HttpDownloader::metadata()
{
    if (!m_reply)
        return;
    qint64 headerBytes = 0;
    for (const QNetworkReply::RawHeaderPair& header : m_reply->rawHeaderPairs())
        headerBytes += header.first.size() + header.second.size() + 4;  // ": " and the line's end
    if (headerBytes > MAX_HEADER_BYTES) {
        // Nothing of this answer is written; a part from an earlier run stays good.
        fail(QStringLiteral("The answer's headers exceed the limit of %1 bytes").arg(MAX_HEADER_BYTES),
             Leftover::Keep);
        return;
    }
    m_totalBytes = std::max<qint64>(0, contentLength(m_reply));
    if (m_metadataOnly) {
        m_errorString.clear();
        cancelDownload();
        return;
    }
    if (m_answer == Answer::Pending)
        evaluateAnswer();
}

// Decides, from the status and the range headers, where the body goes.
void HttpDownloader::evaluateAnswer()
{
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const ContentRange range = parseContentRange(m_reply->rawHeader("Content-Range"));
    const qint64 length = contentLength(m_reply);
    if (length == INVALID_LENGTH) {
        // Nothing of this answer is written; a part from an earlier run stays good.
        fail(QStringLiteral("Invalid Content-Length"), Leftover::Keep);
        return;
    }

    if (status == 200) {
        // A full answer: the server ignored the range or the file changed (If-Range).
        if (length > m_maximumSize) {
            failTooLarge();
            return;
        }
        if (m_offset > 0) {
            if (!m_file->resize(0)) {
                fail(m_file->errorString(), Leftover::Delete);
                return;
            }
            m_offset = 0;
        }
        m_expectedSize = length;
        m_bodyLength = length;
        writeResumeInfo(length, validatorOf(m_reply));
        m_answer = Answer::Body;
        return;
    }
    if (status == 206) {
        if (!range.valid || range.unsatisfied || !acceptRange(range.first, range.total)) {
            restartFromZero();
            return;
        }
        // The range, not the length, says what belongs to the file; a body that
        // runs past it is cut there.
        m_expectedSize = range.total >= 0 ? range.total : range.last + 1;
        m_bodyLength = range.last - range.first + 1;
        if (m_expectedSize > m_maximumSize) {
            failTooLarge();
            return;
        }
        writeResumeInfo(range.total, validatorOf(m_reply));
        m_answer = Answer::Body;
        return;
    }
    if (status == 416) {
        // Nothing left to fetch when the file already holds the announced total.
        if (range.valid && range.unsatisfied && qint64(m_offset) == range.total &&
            (m_knownTotal < 0 || m_knownTotal == range.total)) {
            m_answer = Answer::Satisfied;
            return;
        }
        // The reply already counts as failed; the new request follows its end.
        m_answer = Answer::Restart;
        return;
    }
    if (status >= 300 && status < 400 && m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid()) {
        m_answer = Answer::Redirect;
        return;
    }
    m_answer = Answer::Refused;
}

// A partial answer continues the file only where it ends and, when an earlier run
// recorded the resource's total, only for a resource of that total.
bool HttpDownloader::acceptRange(qint64 first, qint64 total) const
{
    if (first != qint64(m_offset))
        return false;
    return m_knownTotal < 0 || total < 0 || total == m_knownTotal;
}

void HttpDownloader::restartFromZero()
{
    if (m_restarted) {
        fail(QStringLiteral("The server's range does not fit the file"), Leftover::Delete);
        return;
    }
    m_restarted = true;
    Logger::Log(LOG_INFO, LOG_CLASS, "Download restarted from the beginning: %s", safeUrl(m_url).toStdString());
    startOver();
}

// A new request for the whole resource at the current address, into an empty file.
void HttpDownloader::startOver()
{
    dropReply();
    m_knownTotal = -1;
    m_validator.clear();
    QFile::remove(resumePath());
    if (!m_file->resize(0)) {
        fail(m_file->errorString(), Leftover::Delete);
        return;
    }
    startRequest(m_url, 0);
}

void HttpDownloader::httpFinished()
{
    if (!m_reply)
        return;

    if (m_aborted) {
        m_file->close();
        removeTarget();
        endDownload(false);
        return;
    }

    switch (m_answer) {
    case Answer::Satisfied:
        succeed();
        return;
    case Answer::Restart:
        restartFromZero();
        return;
    case Answer::Refused: {
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString error = m_reply->error() != QNetworkReply::NoError
                                  ? safeText(m_reply->errorString())
                                  : QStringLiteral("Unexpected HTTP status %1").arg(status);
        fail(error, Leftover::Delete);
        return;
    }
    default:
        break;
    }

    if (m_reply->error() != QNetworkReply::NoError) {
        // Only the transfer timeout aborts a reply that was not cancelled here.
        const QString error = m_reply->error() == QNetworkReply::OperationCanceledError
                                  ? QStringLiteral("Timed out")
                                  : safeText(m_reply->errorString());
        fail(error, Leftover::Keep);
        return;
    }
    if (m_answer == Answer::Redirect) {
        redirect(m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
        return;
    }
    if (m_answer != Answer::Body) {
        fail(QStringLiteral("No answer"), Leftover::Keep);
        return;
    }
    succeed();
}

void HttpDownloader::redirect(const QUrl& target)
{
    const QUrl next = m_url.resolved(target);
    if (++m_redirects > MAX_REDIRECTS) {
        fail(QStringLiteral("Too many redirects"), Leftover::Delete);
        return;
    }
    if (!isWebScheme(next) || (isHttps(m_url) && !isHttps(next))) {
        fail(QStringLiteral("Redirect refused: %1").arg(safeUrl(next)), Leftover::Delete);
        return;
    }
    m_url = next;
    startOver();
}

void HttpDownloader::httpReadyRead()
{
    if (!m_file || !m_reply)
        return;
    if (m_answer == Answer::Pending)
        evaluateAnswer();
    if (!m_reply)
        return;
    // At most the read buffer's worth: the rest waits in the connection.
    const QByteArray data = m_reply->readAll();
    if (m_answer != Answer::Body)
        return;  // the body of a redirect or an error page is no part of the file
    const qint64 fileRoom = m_maximumSize - qint64(m_offset) - m_bodyWritten;
    const qint64 bodyRoom = m_bodyLength >= 0 ? m_bodyLength - m_bodyWritten : fileRoom;
    const qint64 size = std::max<qint64>(0, std::min({qint64(data.size()), fileRoom, bodyRoom}));
    qint64 written = 0;
    while (written < size) {
        const qint64 n = m_file->write(data.constData() + written, size - written);
        if (n <= 0) {
            fail(m_file->errorString(), Leftover::Delete);
            return;
        }
        written += n;
    }
    m_bodyWritten += written;
    if (size == data.size())
        return;
    if (m_bodyLength >= 0 && bodyRoom <= fileRoom) {
        // What was announced is in the file; the surplus is not trusted as its continuation.
        fail(QStringLiteral("The answer runs past its announced length"), Leftover::Keep);
        return;
    }
    failTooLarge();
}

void HttpDownloader::updateDataReadProgress(qlonglong bytesRead, qlonglong totalBytes)
{
    Q_UNUSED(totalBytes)
    if (!m_aborted)
        m_bytesRead = bytesRead;
}

void HttpDownloader::slotAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator)
{
    // No credentials are supplied: the request ends with its authentication error.
    Q_UNUSED(reply)
    Q_UNUSED(authenticator)
}

void HttpDownloader::sslErrors(QNetworkReply* reply, const QList<QSslError>& errors)
{
    // TLS errors are never ignored; the request ends with its error.
    Q_UNUSED(reply)
    Q_UNUSED(errors)
}

void HttpDownloader::writeResumeInfo(qint64 total, const QByteArray& validator)
{
    const QString path = resumePath();
    if (total < 0 && validator.isEmpty()) {
        QFile::remove(path);
        return;
    }
    // Owner-only from its creation; a symlink or anything but a file in its place is left alone.
    QFile record;
    if (!openRegularFile(record, path, O_WRONLY | O_CREAT, 0600, QIODevice::WriteOnly))
        return;  // a continuation then relies on the range alone
    record.resize(0);
    record.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    record.write(QByteArray::number(total) + '\n' + validator + '\n');
}

void HttpDownloader::readResumeInfo()
{
    QFile record;
    if (!openRegularFile(record, resumePath(), O_RDONLY, 0, QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = record.read(MAX_RESUME_RECORD).split('\n');
    bool ok = false;
    const qint64 total = lines.value(0).toLongLong(&ok);
    m_knownTotal = ok && total >= 0 ? total : -1;
    const QByteArray validator = lines.value(1).trimmed();
    if (isPlainHeaderValue(validator))
        m_validator = validator;
}

void HttpDownloader::failTooLarge()
{
    fail(QStringLiteral("The file exceeds the limit of %1 bytes").arg(m_maximumSize), Leftover::Delete);
}

void HttpDownloader::fail(const QString& error, Leftover leftover)
{
    m_errorString = error;
    Logger::Log(LOG_WARN, LOG_CLASS, "Download failed: %s (%s)", error.toStdString(),
                m_path.toStdString());
    dropReply();
    m_file->close();
    if (leftover == Leftover::Delete || QFileInfo(m_path).size() == 0)
        removeTarget();
    endDownload(false);
}

void HttpDownloader::succeed()
{
    const qint64 size = m_file->size();
    if (m_expectedSize >= 0 && size != m_expectedSize) {
        fail(QStringLiteral("Incomplete download: %1 of %2 bytes").arg(size).arg(m_expectedSize),
             size < m_expectedSize ? Leftover::Keep : Leftover::Delete);
        return;
    }
    m_file->close();
    QFile::remove(resumePath());
    m_errorString.clear();
    endDownload(true);
}

// Emits the one `finished` of the download; receivers still see it attached.
void HttpDownloader::endDownload(bool success)
{
    m_deadlineTimer.stop();
    dropReply();
    QPointer<HttpDownloader> self(this);
    emit finished(m_url, success);
    if (!self)
        return;
    delete m_file;
    m_file = nullptr;
}

void HttpDownloader::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

// Deletes the target and its resume record; never anything but a regular file.
void HttpDownloader::removeTarget()
{
    const QString& path = m_path;
    if (QFileInfo(path).isFile())
        QFile::remove(path);
    QFile::remove(resumePath());
}

QString HttpDownloader::safeText(const QString& text) const
{
    QList<QUrl> urls{m_url};
    if (m_reply)
        urls.append(m_reply->url());
    QString result = text;
    for (const QUrl& url : urls) {
        const QString safe = safeUrl(url);
        QStringList forms;
        for (QUrl::FormattingOptions options :
             {QUrl::FormattingOptions(QUrl::None), QUrl::FormattingOptions(QUrl::RemovePassword),
              QUrl::FormattingOptions(QUrl::RemoveUserInfo), QUrl::FormattingOptions(QUrl::RemoveQuery),
              QUrl::FormattingOptions(QUrl::RemovePassword | QUrl::RemoveQuery)}) {
            forms << url.toString(options) << url.toString(options | QUrl::FullyEncoded);
        }
        forms << url.toDisplayString();
        std::sort(forms.begin(), forms.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        for (const QString& form : forms) {
            if (!form.isEmpty() && form != safe)
                result.replace(form, safe);
        }
    }
    return result;
}

QString HttpDownloader::resumePath() const
{
    return m_path + QStringLiteral(".resume");
}
