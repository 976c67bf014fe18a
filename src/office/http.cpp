/*
 * Sends HEAD and GET requests through libcurl, with a fresh handle for each request. Both go
 * through CurlHttpClient::request, which gives curl a Sink on its stack; collect fills the
 * response body through it while curl_easy_perform runs. An address of another scheme throws,
 * whereas a failed setup or transfer is reported in HttpResponse::error with status 0.
 * HttpClient::instance() returns the replacement if one is set, otherwise a shared CurlHttpClient.
 */
#include "office/http.h"

#include "core/errors.h"

#include <curl/curl.h>

#include <atomic>

namespace kovra::office {

namespace {

std::atomic<HttpClient*> replacement{nullptr};

// What collect needs during one transfer; body points into the HttpResponse that request is
// filling.
struct Sink
{
    QByteArray* body;
    qint64 limit;
    bool overflow = false;
};

size_t collect(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    // Checked before appending, so the body never grows past the limit: with a limit of 100 and 90
    // bytes held, a chunk of 10 is taken and one of 11 stops the transfer.
    if (sink->body->size() + qint64(bytes) > sink->limit) {
        sink->overflow = true;
        return 0; // makes curl stop with a write error
    }
    sink->body->append(data, qsizetype(bytes));
    return bytes;
}

} // namespace

HttpClient& HttpClient::instance()
{
    static CurlHttpClient real;
    HttpClient* current = replacement.load();
    return current ? *current : real;
}

void HttpClient::setInstance(HttpClient* client)
{
    replacement.store(client);
}

HttpResponse CurlHttpClient::head(const QUrl& url)
{
    return request(url, true);
}

HttpResponse CurlHttpClient::get(const QUrl& url)
{
    return request(url, false);
}

HttpResponse CurlHttpClient::request(const QUrl& url, bool headOnly)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw core::KovraError(QStringLiteral("Only http and https addresses can be requested: %1")
                                   .arg(url.toDisplayString()));

    HttpResponse response;
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.error = QStringLiteral("HTTP client could not be initialised");
        return response;
    }
    const QByteArray address = url.toEncoded();
    Sink sink{&response.body, m_limits.maxBodyBytes};
    char errorText[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Holds redirects to the same two schemes; the check above sees only the first address.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(m_limits.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(m_limits.totalTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (headOnly)
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);

    const CURLcode rc = curl_easy_perform(curl);
    // A completed exchange counts as an answer whatever its status: a 404 sets status and leaves
    // error empty.
    if (rc == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        response.status = int(status);
    } else {
        // Drops what had arrived, so a failed request never passes on a truncated body.
        response.body.clear();
        response.error = sink.overflow ? QStringLiteral("Answer larger than %1 bytes").arg(m_limits.maxBodyBytes)
                                       : QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc));
    }
    curl_easy_cleanup(curl);
    return response;
}

} // namespace kovra::office
