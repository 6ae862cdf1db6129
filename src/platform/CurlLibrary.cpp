// libcurl, opened on the first transfer rather than at exec: linked in, it
// and the twenty-odd libraries behind it (TLS, Kerberos, LDAP, SSH...) were
// mapped and relocated before the main window could show, and most runs
// make no transfer at all. These are the entry points the program uses; each
// passes its call on to the library, or fails as libcurl itself fails when
// the library cannot be opened.
// The definitions below would otherwise meet the headers' checking macros.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <QtGlobal>
#include <cstdarg>

namespace {

using EasySetopt = CURLcode (*)(CURL*, CURLoption, ...);
using MultiSetopt = CURLMcode (*)(CURLM*, CURLMoption, ...);

// The table of libcurl's entry points, filled once by library(). Its pointers may be called only
// while complete is true: after a failed open they are all null, and after a failed lookup at
// least one is.
struct Library {
  void* handle = nullptr;
  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_version_info) versionInfo = nullptr;
  decltype(&curl_easy_init) easyInit = nullptr;
  EasySetopt easySetopt = nullptr;
  decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&curl_easy_strerror) easyStrerror = nullptr;
  decltype(&curl_multi_init) multiInit = nullptr;
  MultiSetopt multiSetopt = nullptr;
  decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
  decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
  decltype(&curl_multi_assign) multiAssign = nullptr;
  decltype(&curl_multi_socket_action) multiSocketAction = nullptr;
  decltype(&curl_multi_info_read) multiInfoRead = nullptr;
  decltype(&curl_multi_cleanup) multiCleanup = nullptr;
  decltype(&curl_slist_append) slistAppend = nullptr;
  decltype(&curl_slist_free_all) slistFreeAll = nullptr;
  bool complete = false;
};

// Function is deduced from the field passed in, so the cast takes exactly that field's type.
// complete is only ever cleared here, so one missing name still counts after later lookups
// succeed.
template <class Function>
void resolve(void* handle, const char* name, Function& function, bool& complete) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (!function) complete = false;
}

const Library& library() {
  // A function-local static is initialised once, even when several threads arrive together. A
  // failure is kept as well: the open is not tried again and its warning appears once. Nothing
  // closes the handle, so the pointers stay valid until the process ends.
  static const Library lib = [] {
    Library l;
    // RTLD_NOW binds the library's undefined symbols here, so an unresolved one fails this open
    // instead of a later call in mid-transfer. RTLD_LOCAL keeps its names out of the lookups of
    // libraries loaded later.
    l.handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!l.handle) {
      qWarning("libcurl cannot be opened: %s", dlerror());
      return l;
    }
    // Set before the lookups, since resolve() can only clear it.
    l.complete = true;
    resolve(l.handle, "curl_global_init", l.globalInit, l.complete);
    resolve(l.handle, "curl_version_info", l.versionInfo, l.complete);
    resolve(l.handle, "curl_easy_init", l.easyInit, l.complete);
    resolve(l.handle, "curl_easy_setopt", l.easySetopt, l.complete);
    resolve(l.handle, "curl_easy_getinfo", l.easyGetinfo, l.complete);
    resolve(l.handle, "curl_easy_cleanup", l.easyCleanup, l.complete);
    resolve(l.handle, "curl_easy_strerror", l.easyStrerror, l.complete);
    resolve(l.handle, "curl_multi_init", l.multiInit, l.complete);
    resolve(l.handle, "curl_multi_setopt", l.multiSetopt, l.complete);
    resolve(l.handle, "curl_multi_add_handle", l.multiAddHandle, l.complete);
    resolve(l.handle, "curl_multi_remove_handle", l.multiRemoveHandle, l.complete);
    resolve(l.handle, "curl_multi_assign", l.multiAssign, l.complete);
    resolve(l.handle, "curl_multi_socket_action", l.multiSocketAction, l.complete);
    resolve(l.handle, "curl_multi_info_read", l.multiInfoRead, l.complete);
    resolve(l.handle, "curl_multi_cleanup", l.multiCleanup, l.complete);
    resolve(l.handle, "curl_slist_append", l.slistAppend, l.complete);
    resolve(l.handle, "curl_slist_free_all", l.slistFreeAll, l.complete);
    if (!l.complete) qWarning("libcurl lacks an entry point the program uses");
    return l;
  }();
  return lib;
}

// Every entry point below asks this before it follows a pointer of the table; the first to ask
// opens the library.
bool usable() { return library().complete; }

// An option's number tells the type of its one argument, as in libcurl's own
// headers: a long, an object pointer, a function pointer, a curl_off_t or a blob.
template <class Handle, class Option, class Result, class Setopt>
Result forwardOption(Setopt setopt, Handle* handle, Option option, va_list args) {
  // The bounds rise in steps of 10000, so the first one above the option decides. CURLOPT_NOSIGNAL
  // (99) is read as a long, CURLOPT_URL (10002) as an object pointer, CURLOPT_WRITEFUNCTION
  // (20011) as a function pointer. va_arg must name the type the caller passed, so a numeric
  // option needs 1L, not 1.
  if (option < CURLOPTTYPE_OBJECTPOINT) return setopt(handle, option, va_arg(args, long));
  if (option < CURLOPTTYPE_FUNCTIONPOINT) return setopt(handle, option, va_arg(args, void*));
  if (option < CURLOPTTYPE_OFF_T) return setopt(handle, option, va_arg(args, void (*)()));
  if (option < CURLOPTTYPE_BLOB) return setopt(handle, option, va_arg(args, curl_off_t));
  return setopt(handle, option, va_arg(args, void*));
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) { return usable() ? library().globalInit(flags) : CURLE_FAILED_INIT; }

// Callers must expect null here, as trustAuthorities does before it reads capath.
curl_version_info_data* curl_version_info(CURLversion version) {
  return usable() ? library().versionInfo(version) : nullptr;
}

CURL* curl_easy_init(void) { return usable() ? library().easyInit() : nullptr; }

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  // A null handle is what curl_easy_init gives when the library is unusable, so a caller may set
  // its options unchecked and each call just fails.
  if (!usable() || !curl) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, option);
  const CURLcode result = forwardOption<CURL, CURLoption, CURLcode>(library().easySetopt, curl, option, args);
  va_end(args);
  return result;
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  // On this path the caller's variable is not written: CurlMulti::finish presets its response code
  // to 0 and keeps that.
  if (!usable() || !curl) return CURLE_FAILED_INIT;
  // Every kind of information is answered through one pointer.
  va_list args;
  va_start(args, info);
  void* answer = va_arg(args, void*);
  va_end(args);
  return library().easyGetinfo(curl, info, answer);
}

void curl_easy_cleanup(CURL* curl) {
  if (usable() && curl) library().easyCleanup(curl);
}

const char* curl_easy_strerror(CURLcode code) {
  return usable() ? library().easyStrerror(code) : "libcurl cannot be opened";
}

CURLM* curl_multi_init(void) { return usable() ? library().multiInit() : nullptr; }

CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
  // The same bounds serve the multi options, which are numbered alike: CURLMOPT_TIMERDATA (10005)
  // goes on as an object pointer.
  if (!usable() || !multi) return CURLM_BAD_HANDLE;
  va_list args;
  va_start(args, option);
  const CURLMcode result = forwardOption<CURLM, CURLMoption, CURLMcode>(library().multiSetopt, multi, option, args);
  va_end(args);
  return result;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
  // Any result but CURLM_OK makes CurlMulti::add report the transfer as finished with
  // CURLE_FAILED_INIT from the event loop, so its owner still hears of it.
  if (!usable() || !multi) return CURLM_BAD_HANDLE;
  if (!curl) return CURLM_BAD_EASY_HANDLE;
  return library().multiAddHandle(multi, curl);
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
  if (!usable() || !multi) return CURLM_BAD_HANDLE;
  if (!curl) return CURLM_BAD_EASY_HANDLE;
  return library().multiRemoveHandle(multi, curl);
}

CURLMcode curl_multi_assign(CURLM* multi, curl_socket_t socket, void* data) {
  return usable() && multi ? library().multiAssign(multi, socket, data) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_socket_action(CURLM* multi, curl_socket_t socket, int mask, int* running) {
  return usable() && multi ? library().multiSocketAction(multi, socket, mask, running) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
  if (!usable() || !multi) {
    // Null ends a caller's read loop, and the count is set to agree with it.
    if (queued) *queued = 0;
    return nullptr;
  }
  return library().multiInfoRead(multi, queued);
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  return usable() && multi ? library().multiCleanup(multi) : CURLM_BAD_HANDLE;
}

// Null means failure, and the list passed in is then unchanged and still the caller's to free.
// Assigning the result straight over the only pointer to it would lose it.
curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  return usable() ? library().slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (usable() && list) library().slistFreeAll(list);
}

}  // extern "C"
