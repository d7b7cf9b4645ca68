// Text forms of attribute values: numbers, rectangles, colours, image strings, attribute
// lists and the label markup.

#include <gtest/gtest.h>

#include "ui/ControlUI.h"
#include "ui/ImageAttr.h"
#include "ui/Markup.h"

namespace zmt::ui {
namespace {

TEST(Parse, NumbersRectanglesSizesColours) {
    // Blanks around the number are skipped. Trailing junk, an empty string and a value beyond the
    // int range all yield no value.
    EXPECT_EQ(ParseInt(" 42 "), 42);
    EXPECT_EQ(ParseInt("-7"), -7);
    EXPECT_FALSE(ParseInt("4x").has_value());
    EXPECT_FALSE(ParseInt("").has_value());
    EXPECT_FALSE(ParseInt("99999999999").has_value());
    // Blanks around the commas are allowed; exactly four numbers are required.
    EXPECT_EQ(ParseRect("1, 2,3 ,4"), (Rect{1, 2, 3, 4}));
    EXPECT_FALSE(ParseRect("1,2,3").has_value());
    EXPECT_FALSE(ParseRect("1,2,3,4,5").has_value());
    EXPECT_EQ(ParseSize("640,480"), (Size{640, 480}));
    // Eight hex digits are taken as written. Six digits get an opaque 0xFF alpha, so both forms
    // give the same value. "0x" hex and plain decimal are accepted too.
    EXPECT_EQ(ParseColor("#FF2D6BA9"), 0xFF2D6BA9u);
    EXPECT_EQ(ParseColor("#2D6BA9"), 0xFF2D6BA9u);
    EXPECT_EQ(ParseColor("0x000000FF"), 0x000000FFu);
    EXPECT_EQ(ParseColor("255"), 255u);
    // Five digits, non-hex digits and nine digits (which would overflow 32 bits) are all refused.
    EXPECT_FALSE(ParseColor("#12345").has_value());
    EXPECT_FALSE(ParseColor("#GGGGGGGG").has_value());
    EXPECT_FALSE(ParseColor("#1FFFFFFFF").has_value());
    EXPECT_EQ(ParseBool("true"), true);
    EXPECT_EQ(ParseBool("0"), false);
    // Only the spellings the parser knows are accepted; "yes" is not among them.
    EXPECT_FALSE(ParseBool("yes").has_value());
    // Formatting always writes '#' and eight uppercase hex digits.
    EXPECT_EQ(FormatColor(0xFF00A0FFu), "#FF00A0FF");
}

TEST(Parse, ImageStrings) {
    // A string with no key is taken whole as the file name.
    auto plain = ParseImageAttr("pc.png");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->file, "pc.png");
    EXPECT_FALSE(plain->dest.has_value());

    // Blanks after '=' and a trailing blank inside the quotes, as skins write them.
    auto digit = ParseImageAttr("file='ToloNumber.png' dest= '0,0,31,43' source='217,0,248,43' ");
    ASSERT_TRUE(digit);
    EXPECT_EQ(digit->file, "ToloNumber.png");
    EXPECT_EQ(digit->dest, (Rect{0, 0, 31, 43}));
    EXPECT_EQ(digit->source, (Rect{217, 0, 248, 43}));

    auto full = ParseImageAttr(
        "file='btn.png' corner='2,3,2,2' fade='200' mask='#FFFF00FF' xtiled='true' hole='true'");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->corner, (Rect{2, 3, 2, 2}));
    EXPECT_EQ(full->fade, 200);
    EXPECT_EQ(full->mask, 0xFFFF00FFu);
    EXPECT_TRUE(full->xtiled && full->hole && !full->ytiled);
    // The fade value is clamped to 255 rather than refused.
    EXPECT_EQ(ParseImageAttr("file='x' fade='999'")->fade, 255);

    // An empty string parses to an empty attribute, not to a failure.
    EXPECT_TRUE(ParseImageAttr("")->IsEmpty());
    // An unclosed quote, a two-number dest and a key with no value all fail; a bare word is again
    // a file name.
    EXPECT_FALSE(ParseImageAttr("file='open").has_value());
    EXPECT_FALSE(ParseImageAttr("file='a' dest='1,2'").has_value());
    EXPECT_FALSE(ParseImageAttr("file=").has_value());
    EXPECT_EQ(ParseImageAttr("file")->file, "file");
    // The dest rect is offset by the control's origin: 100 + 31 = 131 and 50 + 43 = 93.
    EXPECT_EQ(ImageDestRect(*digit, {100, 50, 300, 150}), (Rect{100, 50, 131, 93}));
}

TEST(Parse, AttributeListsWithNestedQuotes) {
    bool ok = false;
    // A value in double quotes may hold single quotes and the reverse, and blanks may surround the
    // '='.
    auto list = SplitAttributeList(
        R"(width="75" bkimage="file='unsel.bmp'" hotimage = 'file="h.png"' align="center")", &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[1], (std::pair<std::string, std::string>{"bkimage", "file='unsel.bmp'"}));
    EXPECT_EQ(list[2].second, "file=\"h.png\"");
    // An unterminated value clears the flag, as does a name with no value.
    SplitAttributeList(R"(a="1" b="unterminated)", &ok);
    EXPECT_FALSE(ok);
    SplitAttributeList(R"(novalue)", &ok);
    EXPECT_FALSE(ok);

    ControlUI c;
    // Known attributes are applied; only the names the control does not know are returned.
    auto rejected =
        c.ApplyAttributeList(R"(width="16" height="16" sparkle="yes" padding="0,1,0,0")");
    EXPECT_EQ(rejected, (std::vector<std::string>{"sparkle"}));
    EXPECT_EQ(c.GetFixedWidth(), 16);
    EXPECT_EQ(c.GetPadding(), (Rect{0, 1, 0, 0}));
}

TEST(Parse, LabelMarkup) {
    using K = MarkupRun::Kind;
    auto runs = ParseMarkup("<i warn.png><x 4>Hi <b>bold <c #FF0000>red</c></b> end<n>2");
    // The eight runs are the icon, the space, "Hi ", "bold ", "red", " end", the line break and
    // "2".
    ASSERT_EQ(runs.size(), 8u);
    EXPECT_EQ(runs[0].kind, K::Icon);
    EXPECT_EQ(runs[0].text, "warn.png");
    EXPECT_EQ(runs[1].kind, K::Space);
    EXPECT_EQ(runs[1].space, 4);
    EXPECT_EQ(runs[2].text, "Hi ");
    EXPECT_FALSE(runs[2].bold);
    EXPECT_EQ(runs[3].text, "bold ");
    EXPECT_TRUE(runs[3].bold);
    EXPECT_EQ(runs[4].text, "red");
    // A six-digit colour in a tag gets the same opaque alpha as in ParseColor.
    EXPECT_EQ(runs[4].color, 0xFFFF0000u);
    // Bold set outside carries into the nested colour run.
    EXPECT_TRUE(runs[4].bold);
    EXPECT_EQ(runs[5].text, " end");
    EXPECT_FALSE(runs[5].bold);
    // After both closers, the style reverts to the plain style in effect before either tag opened.
    EXPECT_FALSE(runs[5].color.has_value());
    EXPECT_EQ(runs[6].kind, K::LineBreak);
    // Unknown or broken tags stay text; unbalanced closers do nothing.
    EXPECT_EQ(MarkupPlainText("a<q>b</b></c><c nope>c<x -1><i>"), "a<q>b<c nope>c<x -1><i>");
    // A '<' that starts no tag stays as text.
    EXPECT_EQ(MarkupPlainText("1 < 2"), "1 < 2");
}

}  // namespace
}  // namespace zmt::ui

namespace zmt::ui {
namespace {

// A tooltip goes beside the pointer, on the screen, and never over what its control keeps
// clear (a chart's cursor box): below it, above it, or beside it when neither fits.
TEST(PlaceToolTipTest, TheTipKeepsOffTheAreaItMustNotCover) {
    const Rect screen{0, 0, 1280, 800};
    const Size tip{300, 20};
    struct Case {
        const char* name;
        Point pointer;
        std::optional<Rect> keep;
        Rect expected;
    };
    // In the traced cases, below the box gives top 160 + 4 = 164, above it gives bottom 660 - 4 =
    // 656, and beside it gives left 260 + 4 = 264 while keeping the preferred y of 420.
    const Case cases[] = {
        {"nothing to keep clear", {100, 100}, std::nullopt, {112, 120, 412, 140}},
        {"an area elsewhere", {100, 100}, Rect{600, 600, 700, 700}, {112, 120, 412, 140}},
        {"under the box beside the pointer",
         {100, 100},
         Rect{112, 60, 260, 160},
         {112, 164, 412, 184}},
        {"above it near the bottom", {100, 700}, Rect{112, 660, 260, 790}, {112, 636, 412, 656}},
        {"beside it when it fills the height",
         {100, 400},
         Rect{112, 0, 260, 800},
         {264, 420, 564, 440}},
    };
    for (const Case& c : cases) {
        const Rect r =
            PlaceToolTip(tip, {c.pointer.x + 12, c.pointer.y + 20}, c.pointer, screen, c.keep, 4);
        EXPECT_EQ(r, c.expected) << c.name;
        if (c.keep) {
            // Whatever the case, the tip must not overlap the area it keeps clear.
            EXPECT_FALSE(r.Intersects(*c.keep)) << c.name;
        }
        // The tip must also stay within the screen.
        EXPECT_TRUE(screen.Contains(r)) << c.name;
    }
}

}  // namespace
}  // namespace zmt::ui
