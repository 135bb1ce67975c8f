// The product's web page, a setting of the build (VORLEK_WEB_PAGE): the installer and the
// uninstaller show it in their link labels and open it on a click.
#pragma once

namespace product {

extern const char* const kWebPage;

}  // namespace product
