/*
 * Fails the build unless VORLEK_WEB_PAGE is defined, then holds its value.
 */
#include "product/WebPage.h"

#ifndef VORLEK_WEB_PAGE
#error "VORLEK_WEB_PAGE, the product's web page, is a setting of the build"
#endif

namespace product {

const char* const kWebPage = VORLEK_WEB_PAGE;

}  // namespace product
