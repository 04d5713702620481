// The files the service serves from the executable itself: the console page and the API's
// description. Both are built in from host/serve/ (assets.cpp.in), so the service needs no
// files at run time.
#pragma once

#include <string_view>

namespace stockloc::host::serve {

std::string_view console_page();      // console.html, served at /
std::string_view openapi_document();  // openapi.json, served at /openapi.json

}  // namespace stockloc::host::serve
