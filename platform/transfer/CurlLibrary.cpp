// libcurl is loaded on the first transfer, not when a program starts: every program of the
// suite links the transfer layer, but most runs never fetch anything, and libcurl with its
// TLS, Kerberos and LDAP libraries is a large part of a program's start-up. The functions the
// transfer layer calls are defined here and forward to the library once it is loaded; when it
// cannot be loaded they fail the way libcurl itself fails (no handle, CURLE_FAILED_INIT).
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <mutex>

namespace {

struct CurlFunctions {
  CURLcode (*globalInit)(long) = nullptr;
  CURL* (*easyInit)() = nullptr;
  void (*easyCleanup)(CURL*) = nullptr;
  CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
  const char* (*easyStrerror)(CURLcode) = nullptr;
  CURLM* (*multiInit)() = nullptr;
  CURLMcode (*multiCleanup)(CURLM*) = nullptr;
  CURLMcode (*multiAddHandle)(CURLM*, CURL*) = nullptr;
  CURLMcode (*multiRemoveHandle)(CURLM*, CURL*) = nullptr;
  CURLMcode (*multiPerform)(CURLM*, int*) = nullptr;
  CURLMcode (*multiPoll)(CURLM*, curl_waitfd[], unsigned int, int, int*) = nullptr;
  CURLMsg* (*multiInfoRead)(CURLM*, int*) = nullptr;
  const char* (*multiStrerror)(CURLMcode) = nullptr;
  curl_slist* (*slistAppend)(curl_slist*, const char*) = nullptr;
  void (*slistFreeAll)(curl_slist*) = nullptr;
  bool loaded = false;
};

template <typename Function>
bool bind(void* pLibrary, const char* pName, Function& prFunction) {
  prFunction = reinterpret_cast<Function>(dlsym(pLibrary, pName));
  return prFunction != nullptr;
}

const CurlFunctions& curl() {
  static CurlFunctions functions;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    CurlFunctions& f = functions;
    f.loaded = bind(library, "curl_global_init", f.globalInit) &&
               bind(library, "curl_easy_init", f.easyInit) &&
               bind(library, "curl_easy_cleanup", f.easyCleanup) &&
               bind(library, "curl_easy_setopt", f.easySetopt) &&
               bind(library, "curl_easy_getinfo", f.easyGetinfo) &&
               bind(library, "curl_easy_strerror", f.easyStrerror) &&
               bind(library, "curl_multi_init", f.multiInit) &&
               bind(library, "curl_multi_cleanup", f.multiCleanup) &&
               bind(library, "curl_multi_add_handle", f.multiAddHandle) &&
               bind(library, "curl_multi_remove_handle", f.multiRemoveHandle) &&
               bind(library, "curl_multi_perform", f.multiPerform) &&
               bind(library, "curl_multi_poll", f.multiPoll) &&
               bind(library, "curl_multi_info_read", f.multiInfoRead) &&
               bind(library, "curl_multi_strerror", f.multiStrerror) &&
               bind(library, "curl_slist_append", f.slistAppend) &&
               bind(library, "curl_slist_free_all", f.slistFreeAll);
  });
  return functions;
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long pFlags) {
  return curl().loaded ? curl().globalInit(pFlags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
  return curl().loaded ? curl().easyInit() : nullptr;
}

void curl_easy_cleanup(CURL* pEasy) {
  if (curl().loaded) curl().easyCleanup(pEasy);
}

// libcurl's own declarations end the fixed arguments with an enumeration, which C++ counts as
// promoted; its underlying type is int here, so va_start finds the variable arguments as C does.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

// The option's number tells the type of its one argument, as in libcurl's own type checks.
CURLcode curl_easy_setopt(CURL* pEasy, CURLoption pOption, ...) {
  if (!curl().loaded) return CURLE_FAILED_INIT;
  va_list arguments;
  va_start(arguments, pOption);
  CURLcode result;
  if (pOption < CURLOPTTYPE_OBJECTPOINT) {
    result = curl().easySetopt(pEasy, pOption, va_arg(arguments, long));
  } else if (pOption < CURLOPTTYPE_FUNCTIONPOINT) {
    result = curl().easySetopt(pEasy, pOption, va_arg(arguments, void*));
  } else if (pOption < CURLOPTTYPE_OFF_T) {
    using AnyFunction = void (*)();
    result = curl().easySetopt(pEasy, pOption, va_arg(arguments, AnyFunction));
  } else if (pOption < CURLOPTTYPE_BLOB) {
    result = curl().easySetopt(pEasy, pOption, va_arg(arguments, curl_off_t));
  } else {
    result = curl().easySetopt(pEasy, pOption, va_arg(arguments, void*));
  }
  va_end(arguments);
  return result;
}

// Every kind of information is handed out through one pointer.
CURLcode curl_easy_getinfo(CURL* pEasy, CURLINFO pInfo, ...) {
  if (!curl().loaded) return CURLE_FAILED_INIT;
  va_list arguments;
  va_start(arguments, pInfo);
  void* target = va_arg(arguments, void*);
  va_end(arguments);
  return curl().easyGetinfo(pEasy, pInfo, target);
}

const char* curl_easy_strerror(CURLcode pCode) {
  return curl().loaded ? curl().easyStrerror(pCode) : "libcurl could not be loaded";
}

CURLM* curl_multi_init() {
  return curl().loaded ? curl().multiInit() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* pMulti) {
  return curl().loaded ? curl().multiCleanup(pMulti) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* pMulti, CURL* pEasy) {
  return curl().loaded ? curl().multiAddHandle(pMulti, pEasy) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* pMulti, CURL* pEasy) {
  return curl().loaded ? curl().multiRemoveHandle(pMulti, pEasy) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* pMulti, int* pcRunning) {
  return curl().loaded ? curl().multiPerform(pMulti, pcRunning) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* pMulti, curl_waitfd pExtra[], unsigned int pExtraCount, int pTimeoutMs,
                          int* pcReady) {
  return curl().loaded ? curl().multiPoll(pMulti, pExtra, pExtraCount, pTimeoutMs, pcReady)
                       : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* pMulti, int* pcQueued) {
  return curl().loaded ? curl().multiInfoRead(pMulti, pcQueued) : nullptr;
}

const char* curl_multi_strerror(CURLMcode pCode) {
  return curl().loaded ? curl().multiStrerror(pCode) : "libcurl could not be loaded";
}

curl_slist* curl_slist_append(curl_slist* pList, const char* pText) {
  return curl().loaded ? curl().slistAppend(pList, pText) : nullptr;
}

void curl_slist_free_all(curl_slist* pList) {
  if (curl().loaded) curl().slistFreeAll(pList);
}

}  // extern "C"
