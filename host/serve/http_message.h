// The messages of the service as its HTTP layer reads and writes them (Boost.Beast's).
#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <string>
#include <string_view>

namespace stockloc::host::serve {

using Request = boost::beast::http::request<boost::beast::http::string_body>;
using RequestHead = boost::beast::http::request_header<>;
using Response = boost::beast::http::response<boost::beast::http::string_body>;

// The answer's body and its media type.
inline void set_content(Response& response, std::string body, std::string_view type) {
  response.set(boost::beast::http::field::content_type, type);
  response.body() = std::move(body);
}

}  // namespace stockloc::host::serve
