// Start-up marks for the benchmark's time split, loaded with LD_PRELOAD into a program under
// measurement (and, through the inherited environment, into its web and network processes).
// It changes nothing the program does: it wraps a few entry points, appends one line per mark
// to the file named by BENCH_STARTUP_MARKS and calls the real function.
//
// A line is "<CLOCK_MONOTONIC seconds> <pid> <program> <mark>". Marks: main (after dynamic
// loading and every constructor), config_done (a pthread_join returning before GTK starts: the
// configuration thread), gtk_init (entered) and gtk_ready (returned), loop (g_application_run
// or gtk_main entered), register (g_application_register entered), context and context_ready
// (webkit_web_context_new_with_website_data_manager entered and returned), show
// (gtk_widget_show_all entered), load_uri (webkit_web_view_load_uri entered), cookies and
// cookies_ready (webkit_cookie_manager_set_persistent_storage entered and returned).
//
// One opt-in change, for measuring it on a program whose source stays as it is: with
// BENCH_ACCEL_NEVER=1 the view's hardware acceleration policy is set to NEVER just before its
// first load (webkit_settings_set_hardware_acceleration_policy).
//
// Any thread may write a mark; each is one write(2) to an O_APPEND file.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef int (*main_fn)(int, char**, char**);
typedef int (*start_main_fn)(main_fn, int, char**, void (*)(void), void (*)(void),
                             void (*)(void), void*);

static main_fn real_main;
static int gtk_started;

static void mark(const char* what) {
  const char* path = getenv("BENCH_STARTUP_MARKS");
  if (!path || !*path) return;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[256];
  const int n = snprintf(line, sizeof line, "%lld.%09ld %d %s %s\n", (long long)now.tv_sec,
                         now.tv_nsec, (int)getpid(), program_invocation_short_name, what);
  if (n <= 0 || (size_t)n >= sizeof line) return;
  const int saved = errno;
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) {
    if (write(fd, line, (size_t)n) < 0) {
      // Nothing to do: a lost mark shows as a missing figure.
    }
    close(fd);
  }
  errno = saved;
}

// The next definition of `name` (the real one), as the generic function pointer type that
// casts to any other function type without a warning.
typedef void (*any_fn)(void);
static any_fn next(const char* name) {
  void* found = dlsym(RTLD_NEXT, name);
  any_fn fn;
  memcpy(&fn, &found, sizeof fn);
  return fn;
}

static int main_with_mark(int argc, char** argv, char** envp) {
  mark("main");
  return real_main(argc, argv, envp);
}

int __libc_start_main(main_fn main, int argc, char** argv, void (*init)(void),
                      void (*fini)(void), void (*rtld_fini)(void), void* stack_end) {
  start_main_fn real = (start_main_fn)next("__libc_start_main");
  real_main = main;
  return real(main_with_mark, argc, argv, init, fini, rtld_fini, stack_end);
}

int pthread_join(pthread_t thread, void** result) {
  int (*real)(pthread_t, void**) = (int (*)(pthread_t, void**))next("pthread_join");
  const int rc = real(thread, result);
  if (!__atomic_load_n(&gtk_started, __ATOMIC_RELAXED)) mark("config_done");
  return rc;
}

int gtk_init_check(int* argc, char*** argv) {
  int (*real)(int*, char***) = (int (*)(int*, char***))next("gtk_init_check");
  __atomic_store_n(&gtk_started, 1, __ATOMIC_RELAXED);
  mark("gtk_init");
  const int ok = real(argc, argv);
  mark("gtk_ready");
  return ok;
}

void gtk_init(int* argc, char*** argv) {
  void (*real)(int*, char***) = (void (*)(int*, char***))next("gtk_init");
  __atomic_store_n(&gtk_started, 1, __ATOMIC_RELAXED);
  mark("gtk_init");
  real(argc, argv);
  mark("gtk_ready");
}

int g_application_run(void* app, int argc, char** argv) {
  int (*real)(void*, int, char**) = (int (*)(void*, int, char**))next("g_application_run");
  mark("loop");
  return real(app, argc, argv);
}

void gtk_main(void) {
  void (*real)(void) = (void (*)(void))next("gtk_main");
  mark("loop");
  real();
}

static void accel_never(void* view) {
  const char* wanted = getenv("BENCH_ACCEL_NEVER");
  if (!wanted || strcmp(wanted, "1") != 0) return;
  void* (*settings_of)(void*) = (void* (*)(void*))next("webkit_web_view_get_settings");
  void (*set_policy)(void*, int) =
      (void (*)(void*, int))next("webkit_settings_set_hardware_acceleration_policy");
  if (settings_of && set_policy) set_policy(settings_of(view), 2 /* NEVER */);
}

void webkit_web_view_load_uri(void* view, const char* uri) {
  void (*real)(void*, const char*) = (void (*)(void*, const char*))next("webkit_web_view_load_uri");
  mark("load_uri");
  accel_never(view);
  real(view, uri);
}

int g_application_register(void* app, void* cancellable, void** error) {
  int (*real)(void*, void*, void**) = (int (*)(void*, void*, void**))next("g_application_register");
  mark("register");
  return real(app, cancellable, error);
}

void* webkit_web_context_new_with_website_data_manager(void* manager) {
  void* (*real)(void*) = (void* (*)(void*))next("webkit_web_context_new_with_website_data_manager");
  mark("context");
  void* context = real(manager);
  mark("context_ready");
  return context;
}

void gtk_widget_show_all(void* widget) {
  void (*real)(void*) = (void (*)(void*))next("gtk_widget_show_all");
  mark("show");
  real(widget);
}

void webkit_cookie_manager_set_persistent_storage(void* manager, const char* file, int kind) {
  void (*real)(void*, const char*, int) =
      (void (*)(void*, const char*, int))next("webkit_cookie_manager_set_persistent_storage");
  mark("cookies");
  real(manager, file, kind);
  mark("cookies_ready");
}
