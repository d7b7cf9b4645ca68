/*
 * Turns label markup into a flat list of runs (text, icon, space, line break) in one left-to-right
 * scan that carries the current bold and colour style along. `<b>` and `<c>` each push the whole
 * style onto their own stack, and the matching close tag restores only its own field from that
 * stack, so bold and colour nest independently of each other. Adjacent text of the same style
 * merges into one run. Any tag that is not recognised, or whose argument does not parse, is
 * appended as literal text. MarkupPlainText reuses the parser and keeps only the text and line
 * breaks.
 */
#include "ui/Markup.h"

#include <cctype>

namespace zmt::ui {
namespace {

struct Style {
    std::optional<Color> color;
    bool bold = false;
};

std::string_view TrimView(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

std::vector<MarkupRun> ParseMarkup(std::string_view text) {
    std::vector<MarkupRun> runs;
    std::vector<Style> colorStack;  // styles saved by <c>
    std::vector<Style> boldStack;   // styles saved by <b>
    Style style;

    auto appendText = [&](std::string_view s) {
        if (s.empty()) return;
        // Merges only into a Text run with the same colour and bold; an icon, space or style
        // change starts a new run. For example, "a<b></b>b" yields one run "ab", because `</b>`
        // restores bold to false before "b" arrives.
        if (!runs.empty() && runs.back().kind == MarkupRun::Kind::Text &&
            runs.back().color == style.color && runs.back().bold == style.bold) {
            runs.back().text += s;
            return;
        }
        MarkupRun run;
        run.text = std::string(s);
        run.color = style.color;
        run.bold = style.bold;
        runs.push_back(std::move(run));
    };

    size_t i = 0;
    while (i < text.size()) {
        size_t open = text.find('<', i);
        if (open == std::string_view::npos) {
            appendText(text.substr(i));
            break;
        }
        appendText(text.substr(i, open - i));
        size_t close = text.find('>', open + 1);
        // With no closing '>', the rest of the input from '<' onwards is kept as text, so "1 < 2"
        // comes out as the single run "1 < 2".
        if (close == std::string_view::npos) {
            appendText(text.substr(open));
            break;
        }
        std::string_view tag = text.substr(open + 1, close - open - 1);
        std::string_view whole = text.substr(open, close - open + 1);
        i = close + 1;
        // The head is the tag up to its first space and the argument is the trimmed remainder: "x
        // 12" gives "x" and "12", and "b " still counts as a bare `<b>`.
        std::string_view head = tag.substr(0, tag.find(' '));
        std::string_view arg = TrimView(tag.size() > head.size() ? tag.substr(head.size()) : "");
        if (head == "b" && arg.empty()) {
            boldStack.push_back(style);
            style.bold = true;
        } else if (head == "/b") {
            // A close tag with nothing to close is dropped silently.
            if (!boldStack.empty()) {
                style.bold = boldStack.back().bold;
                boldStack.pop_back();
            }
        } else if (head == "c") {
            auto c = ParseColor(arg);
            if (!c) {
                appendText(whole);
                continue;
            }
            colorStack.push_back(style);
            style.color = *c;
        } else if (head == "/c") {
            if (!colorStack.empty()) {
                style.color = colorStack.back().color;
                colorStack.pop_back();
            }
        } else if (head == "i" && !arg.empty()) {
            MarkupRun run;
            run.kind = MarkupRun::Kind::Icon;
            run.text = std::string(arg);
            runs.push_back(std::move(run));
        } else if (head == "x") {
            auto n = ParseInt(arg);
            // A width that fails to parse or is negative shows the whole tag as text.
            if (!n || *n < 0) {
                appendText(whole);
                continue;
            }
            MarkupRun run;
            run.kind = MarkupRun::Kind::Space;
            run.space = *n;
            runs.push_back(std::move(run));
        } else if (head == "n" && arg.empty()) {
            MarkupRun run;
            run.kind = MarkupRun::Kind::LineBreak;
            runs.push_back(std::move(run));
        } else {
            appendText(whole);
        }
    }
    return runs;
}

std::string MarkupPlainText(std::string_view text) {
    std::string out;
    // Icons and spaces contribute nothing to the plain text.
    for (const auto& run : ParseMarkup(text)) {
        if (run.kind == MarkupRun::Kind::Text)
            out += run.text;
        else if (run.kind == MarkupRun::Kind::LineBreak)
            out += '\n';
    }
    return out;
}

}  // namespace zmt::ui
