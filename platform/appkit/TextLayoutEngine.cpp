// Text laid out by Pango in a thread's own context.
#include "platform/appkit/TextLayoutEngine.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <pango/pangocairo.h>

#include "platform/foundation/Unicode.hpp"

namespace ns::detail {

namespace {

constexpr double kDotsPerInch = 72;

template <class T>
struct GObjectRelease {
    void operator()(T* object) const { g_object_unref(object); }
};
template <class T>
using GObjectRef = std::unique_ptr<T, GObjectRelease<T>>;

struct DescriptionRelease {
    void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
};
using DescriptionRef = std::unique_ptr<PangoFontDescription, DescriptionRelease>;

// One font map and context per thread: Pango's objects are not to be shared
// between threads.
class ThreadContext {
public:
    ThreadContext() : map_(pango_cairo_font_map_new()) {
        if (!map_) return;
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map_.get()), kDotsPerInch);
        context_.reset(pango_font_map_create_context(map_.get()));
        if (!context_) return;
        pango_cairo_context_set_resolution(context_.get(), kDotsPerInch);
        // Unhinted metrics and unrounded positions: widths in fractions of
        // a point, the same at every size, as the platform measures.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context_.get(), options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context_.get(), FALSE);
    }

    PangoContext* context() const { return context_.get(); }

private:
    GObjectRef<PangoFontMap> map_;
    GObjectRef<PangoContext> context_;
};

PangoContext* threadContext() {
    thread_local const ThreadContext context;
    return context.context();
}

PangoStyle styleOf(Font::Face::Slant slant) {
    switch (slant) {
        case Font::Face::Slant::Italic: return PANGO_STYLE_ITALIC;
        case Font::Face::Slant::Oblique: return PANGO_STYLE_OBLIQUE;
        case Font::Face::Slant::Roman: break;
    }
    return PANGO_STYLE_NORMAL;
}

// fontconfig's widths (50 to 200) as Pango's nine stretches.
PangoStretch stretchOf(int width) {
    constexpr int kWidths[] = {50, 62, 75, 87, 100, 112, 125, 150, 200};
    int stretch = 0;
    while (stretch < 8 && width > (kWidths[stretch] + kWidths[stretch + 1]) / 2) ++stretch;
    return static_cast<PangoStretch>(stretch);
}

DescriptionRef describe(const Font& font) {
    DescriptionRef description(pango_font_description_new());
    const auto& face = font.face();
    pango_font_description_set_family(description.get(), face.family.c_str());
    pango_font_description_set_weight(description.get(), static_cast<PangoWeight>(face.weight));
    pango_font_description_set_style(description.get(), styleOf(face.slant));
    pango_font_description_set_stretch(description.get(), stretchOf(face.width));
    pango_font_description_set_absolute_size(description.get(), font.pointSize() * PANGO_SCALE);
    return description;
}

// A run of a font over the units [start, end) of the whole text.
struct PlacedRun {
    std::size_t start, end;
    const Font* font;
};

// The runs at their places in the text.
std::vector<PlacedRun> placed(const std::vector<FontRun>& runs) {
    std::vector<PlacedRun> places;
    std::size_t start = 0;
    for (const auto& run : runs) {
        if (run.length > 0) places.push_back({start, start + run.length, run.font.get()});
        start += run.length;
    }
    return places;
}

// The paragraph's text in UTF-8, with an attribute list giving each part of
// it the font of its run. runs start at the first run that reaches into the
// paragraph, and ascend.
PangoAttrList* paragraphAttributes(std::u16string_view text, std::size_t start, std::size_t end,
                                   std::vector<PlacedRun>::const_iterator run,
                                   std::vector<PlacedRun>::const_iterator runsEnd, std::string& utf8) {
    PangoAttrList* attributes = pango_attr_list_new();
    for (; run != runsEnd && run->start < end; ++run) {
        const auto from = std::max(run->start, start), to = std::min(run->end, end);
        const auto byte = utf8.size();
        utf8 += unicode::encodeUTF8(text.substr(from, to - from));
        const auto description = describe(*run->font);
        PangoAttribute* attribute = pango_attr_font_desc_new(description.get());
        attribute->start_index = static_cast<guint>(byte);
        attribute->end_index = static_cast<guint>(utf8.size());
        pango_attr_list_insert(attributes, attribute);
    }
    return attributes;
}

// Where the paragraph that starts at start ends (at its delimiter, or the
// end of the text), and how long its delimiter is: a line feed, a carriage
// return, both together, or U+2029, as Pango tells paragraphs apart.
std::pair<std::size_t, std::size_t> paragraphEnd(std::u16string_view text, std::size_t start) {
    for (auto at = start; at < text.size(); ++at) {
        const char16_t unit = text[at];
        if (unit == u'\r') return {at, at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1};
        if (unit == u'\n' || unit == u'\u2029') return {at, 1};
    }
    return {text.size(), 0};
}

std::size_t glyphsOf(PangoLayout* layout) {
    std::size_t glyphs = 0;
    for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next)
        for (GSList* run = static_cast<PangoLayoutLine*>(line->data)->runs; run; run = run->next)
            glyphs += static_cast<std::size_t>(static_cast<PangoGlyphItem*>(run->data)->glyphs->num_glyphs);
    return glyphs;
}

// One paragraph without its delimiter; empty, it takes a line of the font
// at its place.
Result<PangoRectangle> layOutParagraph(PangoContext* context, PangoAttrList* attributes, const std::string& utf8,
                                       const Font& fontHere, double width, std::size_t& glyphs) {
    if (utf8.size() > INT_MAX) return fail("a paragraph is too long for the font engine");
    const GObjectRef<PangoLayout> layout(pango_layout_new(context));
    const auto description = describe(fontHere);
    pango_layout_set_font_description(layout.get(), description.get());
    pango_layout_set_attributes(layout.get(), attributes);
    pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    constexpr auto kWidestLine = static_cast<double>(INT_MAX / PANGO_SCALE);
    if (width < kWidestLine)
        pango_layout_set_width(layout.get(), static_cast<int>(std::lround(std::max(width, 0.0) * PANGO_SCALE)));
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    glyphs += glyphsOf(layout.get());
    return logical;
}

}  // namespace

// Paragraphs are laid out one by one: lines never run across a paragraph's
// end, so the text's room is the widest paragraph and the sum of their
// heights, and Pango takes far longer over one long layout than over its
// paragraphs apart.
Result<LaidOutText> layOutText(std::u16string_view text, const std::vector<FontRun>& runs, double width) {
    PangoContext* context = threadContext();
    if (!context) return fail("the font engine cannot be started");
    if (text.empty()) return LaidOutText{Size{0, 0}, 0};

    const auto places = placed(runs);
    if (places.empty()) return fail("the text has no font");
    auto run = places.cbegin();
    std::int64_t widest = 0, height = 0;  // in Pango units
    std::size_t glyphs = 0;
    for (std::size_t start = 0;;) {
        const auto [end, delimiter] = paragraphEnd(text, start);
        while (run != places.cend() && run->end <= start && run + 1 != places.cend()) ++run;
        std::string utf8;
        utf8.reserve(end - start);
        PangoAttrList* attributes = paragraphAttributes(text, start, end, run, places.cend(), utf8);
        const auto laidOut = layOutParagraph(context, attributes, utf8, *run->font, width, glyphs);
        pango_attr_list_unref(attributes);
        if (!laidOut) return laidOut.failure();
        widest = std::max<std::int64_t>(widest, laidOut->width);
        height += laidOut->height;
        if (delimiter == 0) break;
        start = end + delimiter;  // a text that ends in a delimiter ends in an empty paragraph
    }
    return LaidOutText{Size{static_cast<double>(widest) / PANGO_SCALE, static_cast<double>(height) / PANGO_SCALE},
                       glyphs};
}

}  // namespace ns::detail
