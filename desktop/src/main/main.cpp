// The process entry of the shell. Arguments are not read: the shell takes no options.
#include "panel_address.h"
#include "startup.h"

int main() { orlix::run_shell(orlix::kPanelAddress); }
