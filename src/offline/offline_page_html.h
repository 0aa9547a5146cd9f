// The offline page: an HTML text that names the problem in Persian and English, shows the error code and
// retries the start address.
#pragma once

#include <string>
#include <string_view>

namespace kavro::offline {

// "&" -> "&amp;", then "<" -> "&lt;", ">" -> "&gt;", '"' -> "&quot;"; every other character unchanged.
std::string escape_html(std::string_view text);

// The text as a script string literal that is safe inside an HTML script element: its value is exactly the
// text, and no character of it can end the string or the element.
std::string script_string_in_html(std::string_view text);

// The error line under the button: "کدِ خطا · error " and the status in decimal.
std::string error_line(int web_error_status);

// The whole page: title and error line HTML-escaped; the retry address as a script string. The page replaces
// its location with the retry address on the button and every 10 seconds.
std::string offline_page_html(std::string_view title, std::string_view error_text,
                              std::string_view retry_address);

}  // namespace kavro::offline
