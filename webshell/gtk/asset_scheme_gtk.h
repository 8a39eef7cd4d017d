// The asset scheme ("webshell://localhost/<path>"): serves the packaged assets, decompressed,
// with their mime type. UI thread only.
#pragma once

#include <webkit2/webkit2.h>

#include "webshell/config.h"

namespace webshell::gtk {

// Registers the scheme on `context` as secure; `config` must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const Config& config);

}  // namespace webshell::gtk
