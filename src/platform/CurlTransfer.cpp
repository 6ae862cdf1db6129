#include "CurlTransfer.h"

#include <QFile>
#include <QtGlobal>

#include "CurlMulti.h"

namespace {

const QByteArray kHidden = QByteArrayLiteral("[hidden]");

// The extra authorities of KORVEL_CA_FILE come beside the system's, never
// instead of them: libcurl reads the file, OpenSSL keeps the system folder.
void trustAuthorities(CURL* easy) {
  const QByteArray extra = qgetenv("KORVEL_CA_FILE");
  if (extra.isEmpty()) return;
  curl_easy_setopt(easy, CURLOPT_CAINFO, extra.constData());
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  const char* systemFolder = info && info->capath ? info->capath : "/etc/ssl/certs";
  curl_easy_setopt(easy, CURLOPT_CAPATH, systemFolder);
}

bool startsWithHeader(const QByteArray& line, const char* name) {
  return line.trimmed().toLower().startsWith(QByteArray(name).toLower());
}

}  // namespace

std::shared_ptr<CurlTransfer> CurlTransfer::create(const QString& url) {
  CurlMulti::instance();  // libcurl's global set-up comes before the first handle
  return std::shared_ptr<CurlTransfer>(new CurlTransfer(url));
}

CurlTransfer::CurlTransfer(const QString& url) : address(url) {
  easy = curl_easy_init();
  const QByteArray urlBytes = url.toUtf8();
  curl_easy_setopt(easy, CURLOPT_URL, urlBytes.constData());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  trustAuthorities(easy);
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::writeBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &CurlTransfer::debugRecord);
  curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
  // The progress function also serves cancel(), so it is always on.
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
}

CurlTransfer::~CurlTransfer() { curl_easy_cleanup(easy); }

void CurlTransfer::setProxy(const QString& proxy, const QString& userName, const QString& password) {
  const QByteArray proxyBytes = proxy.toUtf8();
  curl_easy_setopt(easy, CURLOPT_PROXY, proxyBytes.constData());
  if (!userName.isEmpty() || !password.isEmpty()) {
    curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, userName.toUtf8().constData());
    curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, password.toUtf8().constData());
  }
  for (const QString& secret : {userName, password})
    if (!secret.isEmpty()) secrets.append(secret.toUtf8());
}

void CurlTransfer::setProgressHandler(ProgressHandler handler) { onProgress = std::move(handler); }

void CurlTransfer::start() {
  if (running) return;
  CurlMulti::instance().add(shared_from_this());
}

void CurlTransfer::cancel() {
  if (!running || cancelled) return;
  cancelled = true;
  // libcurl asks the progress function only while the transfer moves; a
  // stalled one is ended from the loop as well.
  CurlMulti::instance().abortSoon(this);
}

size_t CurlTransfer::writeBody(char* data, size_t size, size_t count, void* self) {
  auto* me = static_cast<CurlTransfer*>(self);
  const size_t bytes = size * count;
  if (me->bodyLimit >= 0 && qint64(me->received.size()) + qint64(bytes) > me->bodyLimit) {
    long status = 0;
    curl_easy_getinfo(me->easy, CURLINFO_RESPONSE_CODE, &status);
    // An error page is not the body asked for: its excess is dropped and the
    // transfer ends as the server ends it, with its status.
    if (status < 200 || status > 299) return bytes;
    me->overLimit = true;
    return 0;  // libcurl ends the transfer with a write error
  }
  me->received.append(data, qsizetype(bytes));
  return bytes;
}

int CurlTransfer::debugRecord(CURL*, curl_infotype type, char* data, size_t size, void* self) {
  if (type == CURLINFO_TEXT || type == CURLINFO_HEADER_IN || type == CURLINFO_HEADER_OUT)
    static_cast<CurlTransfer*>(self)->appendTrace(type, QByteArray(data, qsizetype(size)));
  return 0;
}

int CurlTransfer::progress(void* self, curl_off_t downloadTotal, curl_off_t downloaded,
                           curl_off_t uploadTotal, curl_off_t uploaded) {
  auto* me = static_cast<CurlTransfer*>(self);
  if (me->cancelled) return 1;
  if (me->onProgress && me->onProgress(downloadTotal, downloaded, uploadTotal, uploaded)) {
    me->cancelled = true;
    return 1;
  }
  return 0;
}

void CurlTransfer::appendTrace(curl_infotype type, QByteArray record) {
  if (traceCut) return;
  const char* prefix = type == CURLINFO_TEXT ? "* " : type == CURLINFO_HEADER_IN ? "< " : "> ";
  QByteArray text;
  for (QByteArray line : record.split('\n')) {
    if (line.isEmpty() || line == "\r") continue;
    if (startsWithHeader(line, "Proxy-Authorization:") || startsWithHeader(line, "Authorization:"))
      line = line.left(line.indexOf(':') + 1) + ' ' + kHidden;
    for (const QByteArray& secret : secrets) line.replace(secret, kHidden);
    if (line.endsWith('\r')) line.chop(1);
    text += prefix + line + '\n';
  }
  if (traceText.size() + text.size() > kMaxTraceBytes) {
    traceText += "* (trace shortened)\n";
    traceCut = true;
    return;
  }
  traceText += text;
}

void CurlTransfer::finished(int result) {
  running = false;
  // The handler is taken out first: what it captured goes when it is done,
  // and a handler cannot run twice.
  FinishedHandler handler = std::move(onFinished);
  onFinished = nullptr;
  onProgress = nullptr;
  if (handler) handler(*this, result);
}
