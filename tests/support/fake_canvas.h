#pragma once
// A canvas of fixed metrics that records what is drawn, for the layout, title
// and logo tests. Every character of a font is as wide as that font's entry
// of charWidth (by default half its pixel height at 96 dpi); a text measures
// as its longest line, lines ending at CR, LF or CR LF. Each line is as high
// as the font's entry of lineHeight (by default its pixel height at 96 dpi
// and 5 pixels of leading, as a font's cell is taller than its characters);
// a line holding a wide character past U+00FF is tallGlyphs pixels taller,
// as a line with a fallback face's glyphs can be.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "display/canvas.h"
#include "display/layout.h"

struct DrawnText {
  std::string text;  // 8-bit text; wide text as its low bytes
  FontId font;
  Rgb color;
  CanvasRect rect;
};

struct DrawnImage {
  std::string path;
  int x;
  int y;
  bool operator==(const DrawnImage&) const = default;
};

class FakeCanvas final : public Canvas {
 public:
  explicit FakeCanvas(CanvasRect client = {0, 0, 1024, 768}) : client_(client) {
    for (int i = 0; i < kStringFontCount; ++i) charWidth[i] = FontPixelHeight(StringFontPoints(i), 96) / 2;
    charWidth[kLabelFont] = FontPixelHeight(14, 96) / 2;
    charWidth[kTitleFont] = FontPixelHeight(10, 96) / 2;
    charWidth[kCreditsFont] = FontPixelHeight(14, 96) / 2;
    for (int i = 0; i < kStringFontCount; ++i) lineHeight[i] = FontPixelHeight(StringFontPoints(i), 96) + 5;
    lineHeight[kLabelFont] = FontPixelHeight(14, 96) + 5;
    lineHeight[kTitleFont] = FontPixelHeight(10, 96) + 5;
    lineHeight[kCreditsFont] = FontPixelHeight(14, 96) + 5;
  }

  std::array<int, kFontIdCount> charWidth{};
  std::array<int, kFontIdCount> lineHeight{};
  int tallGlyphs = 0;
  std::vector<CanvasRect> fills;
  std::vector<DrawnText> texts;
  std::vector<DrawnImage> images;
  std::vector<CanvasPoint> logos;
  // "fill", "text", "image", "logo", "measure" (a width), "height" as they came
  std::vector<std::string> order;
  FontId font = -1;
  Rgb color{1, 2, 3};

  CanvasRect ClientRect() override { return client_; }
  void FillBlack(const CanvasRect& rect) override {
    fills.push_back(rect);
    order.push_back("fill");
  }
  void SelectFont(FontId f) override { font = f; }
  void SetTextColor(Rgb c) override { color = c; }
  void DrawText(const PackText& text, const CanvasRect& rect) override {
    texts.push_back({Plain(text), font, color, rect});
    order.push_back("text");
  }
  int MeasureText(FontId f, const PackText& text, const CanvasRect&) override {
    order.push_back("measure");
    std::size_t longest = 0, line = 0;
    const std::string plain = Plain(text);
    for (char c : plain) {
      if (c == '\r' || c == '\n') {
        line = 0;
        continue;
      }
      longest = std::max(longest, ++line);
    }
    return static_cast<int>(longest) * charWidth[f];
  }
  int MeasureTextHeight(FontId f, const PackText& text, const CanvasRect&) override {
    order.push_back("height");
    return Height(f, text);
  }
  // One measuring, as the width: recorded as "measure".
  TextExtent MeasureTextExtent(FontId f, const PackText& text, const CanvasRect& rect) override {
    const int width = MeasureText(f, text, rect);
    return {width, Height(f, text) - lineHeight[f]};
  }
  void DrawImageFile(const PlatformPath& path, int x, int y) override {
    images.push_back({Plain(path), x, y});
    order.push_back("image");
  }
  void DrawLogo(int x, int y) override {
    logos.push_back({x, y});
    order.push_back("logo");
  }

 private:
  int Height(FontId f, const PackText& text) const {
    const std::u16string units = text.wide ? text.units : std::u16string(text.bytes.begin(), text.bytes.end());
    int height = 0;
    bool tall = false;
    for (std::size_t i = 0; i <= units.size(); ++i) {
      if (i == units.size() || units[i] == u'\r' || units[i] == u'\n') {
        height += lineHeight[f] + (tall ? tallGlyphs : 0);
        tall = false;
        if (i + 1 < units.size() && units[i] == u'\r' && units[i + 1] == u'\n') ++i;
        continue;
      }
      tall = tall || (text.wide && units[i] > 0xFF);
    }
    return height;
  }
  static std::string Plain(const PackText& text) {
    if (!text.wide) return text.bytes;
    std::string out;
    for (char16_t u : text.units) out += static_cast<char>(u);
    return out;
  }
  CanvasRect client_;
};
