// Start-up timer: starts a program and prints the milliseconds from its exec
// to the mapping of its top-level window with the given title, then ends it.
// Watching MapNotify on the root window avoids the granularity of polling.
//   korvel-bench-mapwatch TITLE TIMEOUT_S PROGRAM [ARGS...]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string property(Display* d, Window w, Atom name) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, name, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after, &data) !=
          Success ||
      !data)
    return {};
  std::string text(reinterpret_cast<char*>(data), format == 8 ? count : 0);
  XFree(data);
  return text;
}

int quietErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s TITLE TIMEOUT_S PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  const std::string title = argv[1];
  const double timeout = std::atof(argv[2]);
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "cannot open display\n");
    return 2;
  }
  XSetErrorHandler(quietErrors);
  const Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);
  const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);

  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execv(argv[3], argv + 3);
    _exit(127);
  }
  const int fd = ConnectionNumber(d);
  int result = 1;
  for (;;) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed > timeout) {
      std::fprintf(stderr, "window '%s' not shown within %.0f s\n", title.c_str(), timeout);
      break;
    }
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != MapNotify) continue;
      std::string name = property(d, e.xmap.window, netName);
      if (name.empty()) name = property(d, e.xmap.window, XA_WM_NAME);
      if (name == title) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("%.1f\n", ms);
        result = 0;
        goto done;
      }
    }
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    timeval tv{0, 20000};
    select(fd + 1, &fds, nullptr, nullptr, &tv);
  }
done:
  // SIGTERM would open the program's crash report window and keep it running.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  XCloseDisplay(d);
  return result;
}
