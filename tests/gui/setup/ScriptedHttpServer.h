/*
 * Serves HTTP to a client under test. An accepted connection collects bytes until the blank line
 * ending a request head, the head is parsed and stored, and the handler's answer is written back,
 * normally followed by a disconnect. The handler and the request list are shared by all
 * connections, whose sockets are children of the server. Everything runs from Qt signals, so the
 * test must keep an event loop turning. The certificate decides between plain and encrypted, both
 * on accept and in url(), so it has to be set before the first connection.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 that runs on the test's event loop, records
// every request and answers each one as the test's handler says: at once, trickled,
// cut short or stalled. With a certificate and key it speaks TLS.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

struct HttpRequest
{
    QByteArray method;
    QByteArray target;  // path and query as sent
    // parse() lowers the names before inserting; of a repeated header the last value stays.
    QMap<QByteArray, QByteArray> headers;  // lower-case names

    // An absent header reads as empty; has() tells the two apart.
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    bool has(const QByteArray& name) const { return headers.contains(name.toLower()); }
    QByteArray path() const { return target.split('?').value(0); }
};

struct HttpAnswer
{
    int status = 200;
    // A list, so order and repeated names survive.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool contentLength = true;  // "Content-Length: <body size>" unless announced is set
    // Chunked wins over this, and this wins over contentLength. With a body of 10 and 100
    // announced, the client is left waiting for 90 more bytes.
    qint64 announced = -1;      // a Content-Length of its own (to announce more than is sent)
    // The cut is made before chunk framing, so a chunk's size matches the shortened body.
    int sendOnly = -1;          // body bytes sent before the end (-1: all)
    bool stall = false;         // after sendOnly bytes keep the connection open and silent
    int trickle = 0;            // body sent in pieces of this size every 20 ms (0: at once)
    bool chunked = false;       // the body as one chunk and the last chunk, without a length

    // Appends beside the generated headers, replaces none of them, and returns the answer for
    // chaining.
    HttpAnswer& header(const QByteArray& name, const QByteArray& value)
    {
        headers.append({name, value});
        return *this;
    }
};

class ScriptedHttpServer : public QTcpServer
{
public:
    using Handler = std::function<HttpAnswer(const HttpRequest&)>;

    // Without a handler, requests are answered with 404.
    explicit ScriptedHttpServer(Handler handler = {}) : m_handler(std::move(handler)) {}

    // Port 0 lets the system pick a free port, so url() is meaningful only after this succeeds.
    bool start() { return listen(QHostAddress(QStringLiteral("127.0.0.1")), 0); }
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void useTls(const QSslCertificate& certificate, const QSslKey& key)
    {
        m_certificate = certificate;
        m_key = key;
    }
    // pathAndQuery follows the port directly and must bring its own leading slash.
    QString url(const QString& pathAndQuery, const QString& userInfo = QString()) const
    {
        const QString scheme = m_certificate.isNull() ? QStringLiteral("http") : QStringLiteral("https");
        const QString credentials = userInfo.isEmpty() ? QString() : userInfo + QLatin1Char('@');
        return scheme + QStringLiteral("://") + credentials + QStringLiteral("127.0.0.1:") +
               QString::number(serverPort()) + pathAndQuery;
    }
    const QList<HttpRequest>& requests() const { return m_requests; }
    // Has one entry per request, empty where no range was asked, so indexes match requests().
    QList<QByteArray> ranges() const
    {
        QList<QByteArray> result;
        for (const HttpRequest& r : m_requests)
            result.append(r.header("Range"));
        return result;
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        QTcpSocket* socket = nullptr;
        if (m_certificate.isNull()) {
            socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
        } else {
            auto* tls = new QSslSocket(this);
            // The descriptor, certificate and key must be in place before the handshake starts.
            tls->setSocketDescriptor(descriptor);
            tls->setLocalCertificate(m_certificate);
            tls->setPrivateKey(m_key);
            tls->startServerEncryption();
            socket = tls;
        }
        // A head may arrive in several reads; the shared buffer lives as long as the connection's
        // lambda.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const HttpRequest request = parse(buffer->left(end));
            buffer->clear();
            // Recorded before the handler runs, so the handler already finds this request in
            // requests().
            m_requests.append(request);
            answer(socket, m_handler ? m_handler(request) : HttpAnswer{404, {}, {}});
        });
        // Deletion is deferred because the socket is still emitting; a trickle timer, being its
        // child, goes with it.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    // Splitting at '\n' leaves a '\r' that trimmed() removes. "GET /a?b=1 HTTP/1.1" gives "GET"
    // and "/a?b=1"; value() turns absent parts into empty ones.
    static HttpRequest parse(const QByteArray& head)
    {
        HttpRequest request;
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        return request;
    }

    static QByteArray reason(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 416: return "Range Not Satisfiable";
        case 500: return "Internal Server Error";
        default: return "Status";
        }
    }

    void answer(QTcpSocket* socket, const HttpAnswer& a)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reason(a.status) + "\r\n";
        for (const auto& h : a.headers)
            head += h.first + ": " + h.second + "\r\n";
        if (a.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else if (a.announced >= 0)
            head += "Content-Length: " + QByteArray::number(a.announced) + "\r\n";
        else if (a.contentLength)
            head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        // Matches the disconnect below, which also marks the end of a body sent without a length.
        head += "Connection: close\r\n\r\n";
        socket->write(head);

        QByteArray body = a.sendOnly >= 0 ? a.body.left(a.sendOnly) : a.body;
        // The size is hexadecimal: 26 body bytes are sent under "1a".
        if (a.chunked)
            body = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
        const bool stall = a.stall;
        if (a.trickle <= 0) {
            socket->write(body);
            // disconnectFromHost() first lets the pending bytes go out.
            if (!stall)
                socket->disconnectFromHost();
            return;
        }
        auto* timer = new QTimer(socket);
        // Shared, because a non-mutable lambda cannot change its own copy between ticks.
        auto sent = std::make_shared<int>(0);
        const int piece = a.trickle;
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body, piece, stall] {
            // A body of 10 in pieces of 4 goes out as 4, 4 and 2; the fourth tick ends the answer.
            if (*sent >= body.size()) {
                timer->stop();
                if (!stall)
                    socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid(*sent, piece));
            *sent += piece;
        });
        timer->start(20);
    }

    Handler m_handler;
    QList<HttpRequest> m_requests;
    QSslCertificate m_certificate;
    QSslKey m_key;
};

// A handler that serves one resource the way a well-behaved server does: ranges
// ("bytes=N-"), "If-Range" against its ETag, and 416 past the end.
inline HttpAnswer ServeResource(const HttpRequest& request, const QByteArray& body, const QByteArray& etag = {})
{
    HttpAnswer a;
    // Set ahead of the branches, so 200, 206 and 416 all carry it.
    if (!etag.isEmpty())
        a.header("ETag", etag);
    const QByteArray range = request.header("Range");
    // On a mismatch the whole body is sent, so a client never joins parts of two different
    // versions.
    const bool sameResource = !request.has("If-Range") || request.header("If-Range") == etag;
    if (!range.startsWith("bytes=") || !range.endsWith('-') || !sameResource) {
        a.body = body;
        return a;
    }
    // "bytes=100-" has 10 characters: 6 are skipped and 10 - 7 = 3 are taken, giving "100".
    const qint64 first = range.mid(6, range.size() - 7).toLongLong();
    // For 10 bytes the last valid start is 9; a start of 10 already gets 416.
    if (first >= body.size()) {
        a.status = 416;
        a.header("Content-Range", "bytes */" + QByteArray::number(body.size()));
        return a;
    }
    a.status = 206;
    // From 4 of 10 bytes this reads "bytes 4-9/10", and 6 bytes follow.
    a.header("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(body.size() - 1) + '/' +
                                  QByteArray::number(body.size()));
    a.body = body.mid(first);
    return a;
}
