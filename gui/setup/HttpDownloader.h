#pragma once
// Fetches one resource over HTTP(S) into a file, continuing a partly fetched file
// by asking for the remaining bytes. Redirects are followed here (at most 10,
// http and https only, never from https down to http). A continued file is only
// extended when the server proves it is the same resource: the validator and the
// total length of the first answer are kept beside the target in "<name>.resume"
// (owner-only, removed on completion) and sent back as "If-Range".
//
// A cut connection or a timeout keeps the partial file for a later continuation;
// an HTTP error status, a refused answer, a write failure and a cancellation delete
// it. The fetched file is only written, never opened or run.
//
// Nothing the server sends can grow without bound: the reply's read buffer is
// small and drained as data arrives, a body stops at the length its headers
// announced (its range, for a partial answer) or at the size limit, and the whole
// download ends at a deadline even while bytes keep trickling in. An answer whose
// header lines come to more than 64 KiB is refused; Qt reads the header block whole
// (a byte at a time) before the downloader sees any of it, so what a flood of headers
// costs until then is bounded only by the transfer time-out and the deadline. The
// target and its resume record are never opened through a symlink or as anything
// but a regular file.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <cstdint>

class QAuthenticator;

class HttpDownloader : public QObject
{
    Q_OBJECT

public:
    HttpDownloader();
    // Aborts a running request; the partial file stays for a later continuation.
    ~HttpDownloader() override;

    // Starts fetching url into directory/fileName; restart discards the file's present
    // content, otherwise the download continues after it. False (and nothing else
    // happens) while a download runs; every other outcome ends in one `finished`.
    bool download(const QString& url, const QString& directory, const QString& fileName, bool restart);
    void cancelDownload();
    // True while a target file is attached, also inside a receiver of `finished`.
    bool isDownloading() const;
    QUrl url() const;
    QString errorString() const;
    // Stops each download as soon as the first answer's headers have arrived.
    void setMetadataOnly(bool metadataOnly);
    void clearUrl();
    // "Content-Length" of the latest answer, 0 when it had none.
    qint64 totalBytes() const;
    // Milliseconds without any received byte after which a request fails (the
    // partial file is kept); 0 waits for ever.
    void setTransferTimeout(int msecs);
    // Milliseconds a whole download (its redirects included) may take before it
    // fails like a timeout; 0 waits for ever. Applies to downloads started later.
    void setDeadline(int msecs);
    // The largest file a download may produce; a larger announced size is refused
    // and a body without one is cut there. Applies to downloads started later.
    void setMaximumSize(qint64 bytes);

signals:
    void downloadProgress(qlonglong bytesRead, qlonglong totalBytes);
    void started();
    void finished(const QUrl& url, bool success);

private slots:
    void startRequest(const QUrl& url, uint64_t offset);
    void metadata();
    void httpFinished();
    void httpReadyRead();
    void updateDataReadProgress(qlonglong bytesRead, qlonglong totalBytes);
    void slotAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);
    void sslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

private:
    // What the current answer's headers made of its body.
    enum class Answer
    {
        Pending,   // headers not examined yet
        Body,      // the body is the file's content from m_offset on
        Satisfied, // 416 for a file that already holds the whole resource
        Redirect,  // the next request goes to the announced location
        Restart,   // the next request starts the file over
        Refused,   // an HTTP error status: nothing of the body is kept
    };

    // How a failed download leaves the target file.
    enum class Leftover
    {
        Keep,   // a continuation may pick it up
        Delete,
    };

    void evaluateAnswer();
    bool acceptRange(qint64 first, qint64 total) const;
    void restartFromZero();
    void startOver();
    void redirect(const QUrl& target);
    void writeResumeInfo(qint64 total, const QByteArray& validator);
    void readResumeInfo();
    void deadlineReached();
    void fail(const QString& error, Leftover leftover);
    void failTooLarge();
    void succeed();
    void endDownload(bool success);
    void dropReply();
    void removeTarget();
    QString safeText(const QString& text) const;
    QString resumePath() const;

    QString m_errorString;
    bool m_metadataOnly = false;
    QUrl m_url;
    QNetworkAccessManager m_manager;
    QNetworkReply* m_reply = nullptr;
    QFile* m_file = nullptr;
    QString m_path;  // of m_file, which does not keep it
    bool m_aborted = false;
    qint64 m_bytesRead = 0;
    qint64 m_totalBytes = 0;

    int m_transferTimeout;
    int m_deadline;
    qint64 m_maximumSize;
    QTimer m_deadlineTimer;
    uint64_t m_offset = 0;        // where the current request's body goes in the file
    qint64 m_expectedSize = -1;   // the file's announced final length, -1 when unknown
    qint64 m_knownTotal = -1;     // total length recorded by an earlier run, -1 when unknown
    qint64 m_bodyLength = -1;     // bytes the current answer announced for its body, -1 when unknown
    qint64 m_bodyWritten = 0;     // bytes of the current answer's body in the file
    QByteArray m_validator;       // validator recorded by an earlier run, sent as "If-Range"
    int m_redirects = 0;
    bool m_restarted = false;
    Answer m_answer = Answer::Pending;
};
