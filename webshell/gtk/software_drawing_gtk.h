// Drawing without OpenGL in this process tree: the toolkit and the web engine are told, before
// they start, not to set up GL at all. Main thread, before gtk_init and before any other
// thread exists.
#pragma once

namespace webshell::gtk {

void draw_without_gl();

}  // namespace webshell::gtk
