// The floor of the start-up benchmark: one GTK 3 window holding one WebKitGTK web view that
// loads the address given on the command line, and nothing else. Options switch on the single
// changes whose cost or gain the benchmark measures:
//
//   --accel-never    hardware acceleration policy NEVER on the view's settings
//   --blank-first    create the web view and load about:blank right after gtk_init, before
//                    --work-ms, so the web process starts while the main thread is busy
//   --view-first     create the web view right after gtk_init, before --work-ms (load after)
//   --work-ms=N      block the main thread N ms after gtk_init, standing for the work a real
//                    shell does before its window exists (configuration, profile, schemes)
//   --cache-viewer   WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER (no page cache, small memory cache)
//   --lean           switch off engine features a writing panel does not use (WebGL, WebAudio,
//                    media stream, encrypted media, back/forward gestures)
//   --shell-settings the two drawing settings of the shell: hardware acceleration NEVER and
//                    the engine's DMA-BUF renderer off (GDK_GL=disable, set before gtk_init)
//   --classic-scrollbars  GTK's gtk-overlay-scrolling setting FALSE, before the view exists
//   --scrollbar-style     a user style sheet giving the page scrollbars where it sets none
//   --no-smooth      the view's smooth scrolling off
//   --maximize       ask for the window maximized before it is shown, as the shell does
//   --size=WxH       the window's default size (1280x800 otherwise)
//   --feature-off=ID an engine feature off by its identifier (webkit_settings_get_all_features);
//                    up to 8
//
// Single-threaded: everything runs on the main thread.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

struct options {
  gboolean accel_never;
  gboolean blank_first;
  gboolean view_first;
  gboolean cache_viewer;
  gboolean lean;
  gboolean shell_settings;
  gboolean classic_scrollbars;
  gboolean scrollbar_style;
  gboolean no_smooth;
  gboolean maximize;
  int width, height;
  const char* features_off[8];
  int feature_count;
  long work_ms;
  const char* address;
};

static void on_destroy(GtkWidget* window, gpointer data) {
  (void)window;
  (void)data;
  if (gtk_main_level() > 0) gtk_main_quit();
}

static void block_main_thread(long ms) {
  if (ms <= 0) return;
  struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0) {
  }
}

static int parse_options(int argc, char** argv, struct options* out) {
  memset(out, 0, sizeof *out);
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (strcmp(arg, "--accel-never") == 0) {
      out->accel_never = TRUE;
    } else if (strcmp(arg, "--blank-first") == 0) {
      out->blank_first = TRUE;
    } else if (strcmp(arg, "--view-first") == 0) {
      out->view_first = TRUE;
    } else if (strcmp(arg, "--cache-viewer") == 0) {
      out->cache_viewer = TRUE;
    } else if (strcmp(arg, "--lean") == 0) {
      out->lean = TRUE;
    } else if (strcmp(arg, "--shell-settings") == 0) {
      out->shell_settings = TRUE;
    } else if (strcmp(arg, "--classic-scrollbars") == 0) {
      out->classic_scrollbars = TRUE;
    } else if (strcmp(arg, "--scrollbar-style") == 0) {
      out->scrollbar_style = TRUE;
    } else if (strcmp(arg, "--no-smooth") == 0) {
      out->no_smooth = TRUE;
    } else if (strcmp(arg, "--maximize") == 0) {
      out->maximize = TRUE;
    } else if (strncmp(arg, "--size=", 7) == 0) {
      if (sscanf(arg + 7, "%dx%d", &out->width, &out->height) != 2 || out->width <= 0 ||
          out->height <= 0) {
        fprintf(stderr, "bench_minimal_window: bad %s\n", arg);
        return -1;
      }
    } else if (strncmp(arg, "--feature-off=", 14) == 0 && out->feature_count < 8) {
      out->features_off[out->feature_count++] = arg + 14;
    } else if (strncmp(arg, "--work-ms=", 10) == 0) {
      char* end = NULL;
      out->work_ms = strtol(arg + 10, &end, 10);
      if (*end != '\0' || out->work_ms < 0 || out->work_ms > 60000) {
        fprintf(stderr, "bench_minimal_window: bad %s\n", arg);
        return -1;
      }
    } else if (arg[0] == '-') {
      fprintf(stderr, "bench_minimal_window: unknown option %s\n", arg);
      return -1;
    } else if (!out->address) {
      out->address = arg;
    } else {
      fprintf(stderr, "bench_minimal_window: one address only\n");
      return -1;
    }
  }
  if (!out->address) {
    fprintf(stderr, "usage: bench_minimal_window [options] URL\n");
    return -1;
  }
  return 0;
}

static void make_lean(WebKitSettings* settings) {
  webkit_settings_set_enable_webgl(settings, FALSE);
  webkit_settings_set_enable_webaudio(settings, FALSE);
  webkit_settings_set_enable_media_stream(settings, FALSE);
  webkit_settings_set_enable_encrypted_media(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
}

static void switch_feature_off(WebKitSettings* settings, const char* id) {
  WebKitFeatureList* all = webkit_settings_get_all_features();
  gboolean found = FALSE;
  for (gsize i = 0; i < webkit_feature_list_get_length(all); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(all, i);
    if (strcmp(webkit_feature_get_identifier(feature), id) == 0) {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
      found = TRUE;
    }
  }
  webkit_feature_list_unref(all);
  if (!found) fprintf(stderr, "bench_minimal_window: no feature %s\n", id);
}

static void add_scrollbar_style(WebKitUserContentManager* content) {
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
      "::-webkit-scrollbar{width:10px;height:10px;background:transparent}"
      "::-webkit-scrollbar-thumb{background:rgba(0,0,0,.35);border-radius:5px;"
      "border:2px solid transparent;background-clip:padding-box}",
      WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_STYLE_LEVEL_USER, NULL, NULL);
  webkit_user_content_manager_add_style_sheet(content, sheet);
  webkit_user_style_sheet_unref(sheet);
}

int main(int argc, char** argv) {
  struct options opt;
  if (parse_options(argc, argv, &opt) != 0) return 2;
  if (opt.shell_settings) {
    setenv("GDK_GL", "disable", 0);
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  }
  if (!gtk_init_check(NULL, NULL)) {
    fprintf(stderr, "bench_minimal_window: cannot open the display\n");
    return 1;
  }

  if (opt.classic_scrollbars)
    g_object_set(gtk_settings_get_default(), "gtk-overlay-scrolling", FALSE, NULL);
  WebKitWebContext* context = webkit_web_context_get_default();
  if (opt.cache_viewer) webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  WebKitWebView* view = NULL;
  if (opt.view_first || opt.blank_first)
    view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  if (opt.blank_first) webkit_web_view_load_uri(view, "about:blank");
  block_main_thread(opt.work_ms);
  if (!view) view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  if (opt.accel_never)
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (opt.lean) make_lean(settings);
  if (opt.shell_settings)
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (opt.no_smooth) webkit_settings_set_enable_smooth_scrolling(settings, FALSE);
  for (int i = 0; i < opt.feature_count; ++i) switch_feature_off(settings, opt.features_off[i]);
  if (opt.scrollbar_style) add_scrollbar_style(webkit_web_view_get_user_content_manager(view));

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), opt.width ? opt.width : 1280,
                              opt.height ? opt.height : 800);
  if (opt.maximize) gtk_window_maximize(GTK_WINDOW(window));
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), NULL);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(view, opt.address);
  gtk_main();
  return 0;
}
