#include "platform/transfer/Transfer.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "platform/os/SafeFile.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Pump.h"

#ifndef CURL_WRITEFUNC_ERROR
#define CURL_WRITEFUNC_ERROR 0  // before curl 7.87 any short count stops the transfer
#endif

namespace vix::transfer {

namespace {

using Clock = std::chrono::steady_clock;

// Where the system keeps its hashed certificate authorities; kept in use when an extra CA
// file replaces curl's default bundle.
constexpr char kSystemCaPath[] = "/etc/ssl/certs";
// The schemes a transfer can ever use; the options narrow them.
constexpr const char* kKnownSchemes[] = {"http", "https", "ftp"};

// The known schemes that `list` names (commas between, blanks and letter case ignored), each
// once, joined by commas as libcurl takes them; empty when it names none.
std::string knownSchemes(const std::string& list) {
  std::string joined;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string word;
    for (size_t i = start; i < end; ++i) {
      if (list[i] != ' ' && list[i] != '\t')
        word += static_cast<char>(tolower(static_cast<unsigned char>(list[i])));
    }
    for (const char* known : kKnownSchemes) {
      const std::string padded = "," + joined + ",";
      if (word == known && padded.find("," + word + ",") == std::string::npos) {
        joined += (joined.empty() ? "" : ",") + word;
      }
    }
    start = end + 1;
  }
  return joined;
}

bool listed(const char* scheme, const std::string& joined) {
  size_t start = 0;
  while (start < joined.size()) {
    size_t end = joined.find(',', start);
    if (end == std::string::npos) end = joined.size();
    if (strlen(scheme) == end - start && strncasecmp(scheme, joined.data() + start, end - start) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

#if LIBCURL_VERSION_NUM < 0x075500
long schemeMask(const std::string& joined) {
  long mask = 0;
  if (listed("http", joined)) mask |= CURLPROTO_HTTP;
  if (listed("https", joined)) mask |= CURLPROTO_HTTPS;
  if (listed("ftp", joined)) mask |= CURLPROTO_FTP;
  return mask;
}
#endif

void initialiseCurl() {
  static const CURLcode once = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (once != CURLE_OK) raise(err::kCannotCreate, "TRANSFER", "libcurl could not be initialised");
}

struct Job {
  const Sink* sink;
  int64_t cap;
  const ProgressHandler* progress;
  CURL* easy = nullptr;
  int64_t received = 0;
  bool tooLarge = false;
  bool sinkFailed = false;
  bool cancelled = false;
  Clock::time_point lastData = Clock::now();
  Progress last{State::Connecting, 0, -1};
  // What the address and the redirects may use, and whether the landing was checked.
  std::string addressSchemes{};
  std::string redirectSchemes{};
  long maxRedirects = 0;
  bool landingChecked = false;
  bool refused = false;
  // An exception of the receiver or the progress handler, caught before it could unwind
  // through libcurl's frames; the transfer then fails with it.
  bool receiverThrew = false;
  bool progressThrew = false;
  std::string thrown{};
};

// What a callback threw, for the result's message.
std::string thrownText() {
  try {
    throw;
  } catch (const VixError& e) {
    return e.description();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unknown exception";
  }
}

// libcurl keeps to the schemes and the redirect limit it was given; before the first body
// byte the scheme the transfer ended up on and the redirects it took are checked once more,
// so that no reply from a place the options forbid ever reaches the receiver.
bool landedAllowed(Job& job) {
  job.landingChecked = true;
  long redirects = 0;
  const char* scheme = nullptr;
  curl_easy_getinfo(job.easy, CURLINFO_REDIRECT_COUNT, &redirects);
  curl_easy_getinfo(job.easy, CURLINFO_SCHEME, &scheme);
  const std::string& allowed = redirects > 0 ? job.redirectSchemes : job.addressSchemes;
  if (redirects > job.maxRedirects || !scheme || !listed(scheme, allowed)) job.refused = true;
  return !job.refused;
}

int64_t announcedLength(CURL* easy) {
  curl_off_t length = -1;
  curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  return length;
}

// Tells the progress handler where the transfer stands; false when it asks to stop.
bool report(Job& job) {
  job.last = {job.received > 0 ? State::Receiving : State::Connecting, job.received,
              announcedLength(job.easy)};
  if (!(*job.progress)(job.last)) job.cancelled = true;
  return !job.cancelled;
}

// curl calls this about once a second even while nothing arrives, so a cancel request
// ends a transfer that is still connecting or has stalled.
// libcurl's callbacks let nothing unwind through its frames: whatever they throw ends the
// transfer as a failure.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  Job& job = *static_cast<Job*>(user);
  try {
    return report(job) ? 0 : 1;
  } catch (...) {
    job.progressThrew = true;
    job.thrown = thrownText();
    return 1;
  }
}

size_t takeBody(Job& job, char* data, size_t size, size_t count);

size_t onBody(char* data, size_t size, size_t count, void* user) noexcept {
  Job& job = *static_cast<Job*>(user);
  try {
    return takeBody(job, data, size, count);
  } catch (...) {
    // The receiver's own exceptions are caught where it is called; this is the progress
    // handler's, or the landing check's.
    job.progressThrew = true;
    job.thrown = thrownText();
    return CURL_WRITEFUNC_ERROR;
  }
}

size_t takeBody(Job& job, char* data, size_t size, size_t count) {
  if (!job.landingChecked && !landedAllowed(job)) return CURL_WRITEFUNC_ERROR;
  const size_t n = size * count;
  if (static_cast<int64_t>(n) > job.cap - job.received) {
    job.tooLarge = true;
    return CURL_WRITEFUNC_ERROR;
  }
  bool taken = false;
  try {
    taken = (*job.sink)(std::string_view(data, n));
  } catch (...) {
    job.receiverThrew = true;
    job.thrown = thrownText();
    return CURL_WRITEFUNC_ERROR;
  }
  if (!taken) {
    job.sinkFailed = true;
    return CURL_WRITEFUNC_ERROR;
  }
  job.received += static_cast<int64_t>(n);
  job.lastData = Clock::now();
  // Reported per piece: one wait round may carry many megabytes on a fast line.
  if (*job.progress && !report(job)) return CURL_WRITEFUNC_ERROR;
  return n;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void configure(CURL* easy, const std::string& url, const Options& options, Job& job, char* errorBuffer,
               curl_slist* headers) {
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &job);
  // The receive buffer of the curl program itself; the receiver gets each piece in curl's own
  // buffer and writes it through as it is.
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 100L * 1024);
  if (*job.progress) {
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &job);
  }
  // With no scheme left for redirects, none is followed: a redirect then fails as too many.
  const std::string& redirectSchemes = job.redirectSchemes.empty() ? job.addressSchemes : job.redirectSchemes;
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, job.addressSchemes.c_str());
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, redirectSchemes.c_str());
#else
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS, schemeMask(job.addressSchemes));
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, schemeMask(redirectSchemes));
#endif
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, job.maxRedirects);
  // A failing status ends the transfer before any error page reaches the receiver, unless
  // the caller wants that page.
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, options.keepErrorBody ? 0L : 1L);
  if (!options.userName.empty()) {
    curl_easy_setopt(easy, CURLOPT_USERNAME, options.userName.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, options.password.c_str());
  }
  if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytes);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.lowSpeedTime.count()));
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodySize));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.extraCaFile.empty()) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, options.extraCaFile.c_str());
    curl_easy_setopt(easy, CURLOPT_CAPATH, kSystemCaPath);
  }
}

Failure classify(CURLcode code, const Job& job, long status, bool isHttp) {
  if (job.receiverThrew) return Failure::Write;
  if (job.progressThrew) return Failure::Other;
  if (job.refused) return Failure::Refused;
  if (job.tooLarge || code == CURLE_FILESIZE_EXCEEDED) return Failure::TooLarge;
  if (job.sinkFailed) return Failure::Write;
  if (job.cancelled) return Failure::Cancelled;
  switch (code) {
    case CURLE_OK:
      return isHttp && status >= 400 ? Failure::Server : Failure::None;
    case CURLE_URL_MALFORMAT:
      return Failure::BadAddress;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
      return Failure::Refused;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return Failure::Connect;
    case CURLE_OPERATION_TIMEDOUT:
      return Failure::Timeout;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
      return Failure::Certificate;
    case CURLE_HTTP_RETURNED_ERROR:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_LOGIN_DENIED:
      return Failure::Server;
    case CURLE_WRITE_ERROR:
      return Failure::Write;
    default:
      return Failure::Other;
  }
}

}  // namespace

Result fetch(const std::string& url, const Sink& sink, const Options& options) {
  initialiseCurl();
  Result result;
  Job job{&sink, std::max<int64_t>(options.maxBodySize, 0), &options.progress};
  char errorBuffer[CURL_ERROR_SIZE] = "";
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) raise(err::kOutOfMemory, "TRANSFER", "libcurl could not create a transfer");
  job.easy = easy.get();
  job.addressSchemes = knownSchemes(options.schemes);
  job.redirectSchemes = knownSchemes(options.redirectSchemes);
  job.maxRedirects = job.redirectSchemes.empty() ? 0 : std::max(options.maxRedirects, 0L);
  if (job.addressSchemes.empty()) {
    result.failure = Failure::Refused;
    result.message = "No scheme is allowed for this transfer";
    if (options.progress) options.progress({State::Failed, 0, -1});
    return result;
  }
  std::unique_ptr<curl_slist, ListDeleter> headers;
  for (const std::string& line : options.headers) {
    curl_slist* longer = curl_slist_append(headers.get(), line.c_str());
    if (!longer) raise(err::kOutOfMemory, "TRANSFER", "libcurl could not take a header");
    headers.release();
    headers.reset(longer);
  }
  configure(easy.get(), url, options, job, errorBuffer, headers.get());
  curl_multi_add_handle(multi.get(), easy.get());
  // Removed before the handles go, whichever way the loop ends (a pumped handler may throw).
  struct Detach {
    CURLM* multi;
    CURL* easy;
    ~Detach() { curl_multi_remove_handle(multi, easy); }
  } detach{multi.get(), easy.get()};

  const Clock::time_point deadline = Clock::now() + options.wholeWait;
  CURLcode code = CURLE_OK;
  bool finished = false;
  if (options.progress && !options.progress(job.last)) job.cancelled = true;

  while (!job.cancelled) {
    pumpEvents();
    int running = 0;
    const CURLMcode m = curl_multi_perform(multi.get(), &running);
    if (m != CURLM_OK) {
      result.failure = Failure::Other;
      result.message = curl_multi_strerror(m);
      break;
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
      if (msg->msg == CURLMSG_DONE) {
        code = msg->data.result;
        finished = true;
      }
    }
    if (finished) break;
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
      result.failure = Failure::Timeout;
      result.message = "The whole wait of the transfer ran out";
      break;
    }
    if (options.idleTimeout.count() > 0 && now - job.lastData >= options.idleTimeout) {
      result.failure = Failure::Timeout;
      result.message = "No data arrived for " + std::to_string(options.idleTimeout.count()) + " ms";
      break;
    }
    // Wakes at once when data arrives, and at the latest after one pump round.
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    const int wait = static_cast<int>(std::clamp<int64_t>(remaining.count(), 1, 10));
    curl_multi_poll(multi.get(), nullptr, 0, wait, nullptr);
  }

  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &result.status);
  result.received = job.received;
  if (job.cancelled && !finished) {
    result.failure = Failure::Cancelled;
  } else if (finished) {
    const char* scheme = nullptr;
    curl_easy_getinfo(easy.get(), CURLINFO_SCHEME, &scheme);
    const bool isHttp = scheme && strncasecmp(scheme, "http", 4) == 0;
    // A reply without a body never passed the check in the receiver.
    if (code == CURLE_OK && !job.landingChecked) landedAllowed(job);
    result.failure = classify(code, job, result.status, isHttp);
    if (job.receiverThrew || job.progressThrew) {
      result.message =
          (job.receiverThrew ? "The receiver failed: " : "The progress handler failed: ") + job.thrown;
    } else if (result.failure == Failure::Server && isHttp && result.status >= 400) {
      result.message = "HTTP status " + std::to_string(result.status);
    } else if (job.refused) {
      result.message = "The transfer was led to a scheme or past a number of redirects not allowed";
    } else if (code == CURLE_OUT_OF_MEMORY && job.received == 0) {
      // libcurl reports a header line past its limit as "Out of memory", with no text of its own.
      result.message = "The server's answer has a header line longer than " +
                       std::to_string(CURL_MAX_HTTP_HEADER) + " bytes";
    } else if (result.failure == Failure::TooLarge) {
      result.message = "The body is larger than " + std::to_string(options.maxBodySize) + " bytes";
    } else if (result.failure != Failure::None && result.failure != Failure::Cancelled) {
      result.message = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    }
  }
  if (result.failure == Failure::Cancelled) result.message = "The transfer was cancelled";
  if (options.progress) {
    options.progress(
        {result.ok() ? State::Complete : State::Failed, job.received, announcedLength(easy.get())});
  }
  return result;
}

Result fetchToMemory(const std::string& url, std::string& body, const Options& options) {
  body.clear();
  return fetch(
      url,
      [&body](std::string_view piece) {
        body.append(piece);
        return true;
      },
      options);
}

Result fetchToFd(const std::string& url, int fd, const Options& options) {
  const std::string name = "descriptor " + std::to_string(fd);
  std::string problem;
  Result result = fetch(
      url,
      [fd, &name, &problem](std::string_view piece) {
        try {
          os::writeAll(fd, piece, name);
          return true;
        } catch (const VixError& e) {
          problem = e.description();
          return false;
        }
      },
      options);
  if (result.failure == Failure::Write && !problem.empty()) result.message = problem;
  return result;
}

}  // namespace vix::transfer
