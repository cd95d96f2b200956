#pragma once
// Plain text of a field exported as HTML (a note field of a flash-card
// export): tags and comments are dropped, <br> becomes a line break (CR LF),
// and character references (&amp;, &eacute;, &#233;, &#xE9;) are decoded.
// Nothing else of HTML is interpreted: white space stays as it is.
#include <string>
#include <string_view>

inline constexpr const char* kLineBreak = "\r\n";

// html is UTF-8; so is the result.
std::string HtmlToText(std::string_view html);
