#include "src/offline/offline_page_html.h"

#include "platform/escape.h"

namespace kavro::offline {
namespace {

constexpr std::string_view page_head = R"HTML(<!DOCTYPE html>
<html lang="fa" dir="rtl">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1">
<title>)HTML";

constexpr std::string_view page_style = R"HTML(</title>
<style>
html,body{margin:0;height:100%;background:#0b1220;color:#e6edf6;font-family:"Vazirmatn","Segoe UI","Tahoma",sans-serif}
main{min-height:100%;display:flex;flex-direction:column;align-items:center;justify-content:center;gap:14px;padding:24px;text-align:center}
h1{font-size:22px;margin:0}
p{margin:0;color:#9fb0c8;line-height:1.9;max-width:520px}
.en{direction:ltr;font-size:13px;color:#7f8ea6}
button{margin-top:8px;padding:10px 26px;border-radius:12px;border:none;background:#2f8f5b;color:#fff;font-size:15px;cursor:pointer}
small{color:#56657d;direction:ltr}
</style>
</head>
<body>
<main>
<div style="font-size:44px">📡</div>
<h1>)HTML";

constexpr std::string_view page_texts = R"HTML(</h1>
<p>به کارسازِ کاورو دسترسی نیست. پیوندِ اینترنت را بررسی کنید؛ هر ده ثانیه خودمان دوباره میکوشیم.</p>
<p class="en">The Kavro server cannot be reached. Check the internet connection — we retry every 10 seconds.</p>
<button id="r">دوباره بکوش · Retry</button>
<small>)HTML";

constexpr std::string_view page_script = R"HTML(</small>
</main>
<script>
var retryAddress=)HTML";

constexpr std::string_view page_end = R"HTML(;
function retry(){location.replace(retryAddress);}
document.getElementById("r").addEventListener("click",retry);
setInterval(retry,10000);
</script>
</body>
</html>
)HTML";

}  // namespace

std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string script_string_in_html(std::string_view text) {
    // The quoted string ends only at an unescaped quotation mark and holds no line terminator; a "<" is
    // always a character of its own there (no escape contains one), so writing each as an escape keeps the
    // HTML parser from seeing "</script" or "<!--" inside the element.
    const std::string quoted = platform::quoted_script_string(text);
    std::string out;
    out.reserve(quoted.size());
    for (char c : quoted) {
        if (c == '<') {
            out += "\\x3c";
        } else {
            out += c;
        }
    }
    return out;
}

std::string error_line(int web_error_status) {
    return "کدِ خطا · error " + std::to_string(web_error_status);
}

std::string offline_page_html(std::string_view title, std::string_view error_text,
                              std::string_view retry_address) {
    const std::string shown_title = escape_html(title);
    std::string page;
    page += page_head;
    page += shown_title;
    page += page_style;
    page += shown_title;
    page += page_texts;
    page += escape_html(error_text);
    page += page_script;
    page += script_string_in_html(retry_address);
    page += page_end;
    return page;
}

}  // namespace kavro::offline
