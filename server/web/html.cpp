/*
 * Builds the server's web pages as strings: one function turns plain text into text a browser
 * shows literally, the other sets a finished body into the shared frame with its inline style. The
 * frame escapes the title itself but copies the body as it stands, so callers escape each value
 * before it goes into a body.
 */
#include "server/web/html.h"

namespace zorvex::server::web {

std::string escape(std::string_view text) {
    std::string out;
    // An entity is longer than the character it replaces, so an eighth is reserved on top; text
    // that needs more just makes the string grow.
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
            // Input is read once and output never reread, so the ampersand of an entity written
            // here is not escaped again.
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

std::string page(std::string_view title, std::string_view bodyHtml) {
    std::string out;
    out.reserve(bodyHtml.size() + 1024);
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    // Callers pass the title raw, as in "Terms & Conditions"; escaping it beforehand would show
    // the entity to the reader.
    out += escape(title);
    out += "</title>\n<style>\n"
           "body{font-family:sans-serif;max-width:40em;margin:0 auto;padding:1em;line-height:1.5;"
           "background:#0d6ee4;color:#fff}\n"
           "main{background:#fff;color:#222;border-radius:12px;padding:1em 1.5em}\n"
           "h1{margin-top:0;color:#0d6ee4}\nlabel{display:block;margin-top:.8em}\n"
           "input,select{font-size:1em;padding:.4em;width:100%;box-sizing:border-box}\n"
           "button{margin-top:1em;font-size:1.1em;padding:.6em 1.2em;border:0;border-radius:8px;"
           "background:#5ae307;color:#fff}\n.error{color:#b00}\n.note{color:#555;font-size:.9em}\n"
           "table{border-collapse:collapse}td,th{padding:.2em .6em;border-bottom:1px solid #ddd;text-align:left}\n"
           "</style>\n</head>\n<body>\n<main>\n<h1>";
    out += escape(title);
    out += "</h1>\n";
    out += bodyHtml;
    out += "\n</main>\n</body>\n</html>\n";
    return out;
}

}  // namespace zorvex::server::web
