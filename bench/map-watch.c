/* Starts a program and reports when its first top-level window is mapped on the display:
 *   map-watch PROGRAM [ARGS...]
 * prints "<pid> <seconds from the start to the map>" and leaves the program running. The display
 * is a private one, so the first window mapped there is the program's. */
#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  return (double)T.tv_sec + (double)T.tv_nsec / 1e9;
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: map-watch PROGRAM [ARGS...]\n");
    return 2;
  }
  Display *Dpy = XOpenDisplay(NULL);
  if (!Dpy) {
    fprintf(stderr, "map-watch: no display\n");
    return 1;
  }
  XSelectInput(Dpy, DefaultRootWindow(Dpy), SubstructureNotifyMask);
  XSync(Dpy, False);
  double Start = Now();
  pid_t Pid = fork();
  if (Pid < 0)
    return 1;
  if (Pid == 0) {
    close(ConnectionNumber(Dpy));
    /* Our output is the answer alone: whoever reads it to its end must not wait for the program. */
    int Null = open("/dev/null", O_WRONLY);
    if (Null >= 0)
      dup2(Null, STDOUT_FILENO);
    setsid(); /* the program outlives this watcher */
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  for (;;) {
    XEvent Event;
    XNextEvent(Dpy, &Event);
    /* Windows GTK keeps unmapped or off screen (its group leader, menus) never come here as a
       mapped top level without override-redirect. */
    if (Event.type == MapNotify && !Event.xmap.override_redirect) {
      printf("%d %.3f\n", (int)Pid, Now() - Start);
      fflush(stdout);
      XCloseDisplay(Dpy);
      return 0;
    }
  }
}
