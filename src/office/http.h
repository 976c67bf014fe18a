#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

namespace kovra::office {

struct HttpResponse
{
    int status = 0;           // HTTP status; 0 when no answer came
    QByteArray body;          // GET only
    QString error;            // why no answer came
    bool ok() const { return status >= 200 && status < 300; }
};

// Plain HTTP(S) requests with short timeouts. Only http and https addresses
// are accepted (KovraError otherwise); a network failure is an answer with
// status 0, not an exception, since callers treat it as "not there".
class HttpClient
{
public:
    virtual ~HttpClient() = default;
    virtual HttpResponse head(const QUrl& url) = 0;
    virtual HttpResponse get(const QUrl& url) = 0;

    static HttpClient& instance();
    static void setInstance(HttpClient* client);
};

class CurlHttpClient : public HttpClient
{
public:
    struct Limits
    {
        int connectTimeoutMs = 5000;
        int totalTimeoutMs = 15000;
        qint64 maxBodyBytes = 32 * 1024 * 1024;
    };
    CurlHttpClient() = default;
    explicit CurlHttpClient(const Limits& limits) : m_limits(limits) {}

    HttpResponse head(const QUrl& url) override;
    HttpResponse get(const QUrl& url) override;

private:
    HttpResponse request(const QUrl& url, bool headOnly);
    Limits m_limits;
};

class ScopedHttpClient
{
public:
    explicit ScopedHttpClient(HttpClient& client) { HttpClient::setInstance(&client); }
    ~ScopedHttpClient() { HttpClient::setInstance(nullptr); }
    ScopedHttpClient(const ScopedHttpClient&) = delete;
    ScopedHttpClient& operator=(const ScopedHttpClient&) = delete;
};

} // namespace kovra::office
