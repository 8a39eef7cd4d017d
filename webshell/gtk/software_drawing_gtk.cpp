// Web views draw without compositing (hardware acceleration policy NEVER), so nothing in the
// shell needs OpenGL; yet two start-up probes load the GL driver anyway. Without a GPU that is
// Mesa's software driver with LLVM, about 100 ms of each start:
//  - GDK opens GLX on the X display to pick GL-capable visuals (GDK_GL=disable skips it; GDK
//    reads the variable once, in gtk_init);
//  - the web engine sets up EGL and DMA-BUF buffers to share pages between its processes
//    (WEBKIT_DISABLE_DMABUF_RENDERER=1 makes it share them in plain shared memory).
// Both are environment variables, which the engine's own processes inherit as they should;
// the programs the application starts get the environment without them (child_environment).
// A value the user set stays as it is.
#include "gtk/software_drawing_gtk.h"

#include "webshell/child_environment.h"

namespace webshell::gtk {

void draw_without_gl() {
  set_engine_variable("GDK_GL", "disable");
  set_engine_variable("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
}

}  // namespace webshell::gtk
