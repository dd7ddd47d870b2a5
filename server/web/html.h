#pragma once
// Plain HTML for the server's web pages: escaping and the shared page frame.
#include <string>
#include <string_view>

namespace zorvex::server::web {

// Escapes text for an HTML element or a quoted attribute value: & < > " ' become entities.
std::string escape(std::string_view text);

// A whole page: title and body (the body is HTML already; escape every value put into it).
std::string page(std::string_view title, std::string_view bodyHtml);

}  // namespace zorvex::server::web
