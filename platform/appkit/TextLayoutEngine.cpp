// Text laid out by Pango in a thread's own context.
#include "platform/appkit/TextLayoutEngine.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>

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

// The text in UTF-8, with an attribute list giving each run its font at the
// run's byte range.
PangoAttrList* fontAttributes(std::u16string_view text, const std::vector<FontRun>& runs, std::string& utf8) {
    PangoAttrList* attributes = pango_attr_list_new();
    std::size_t unit = 0;
    for (const auto& run : runs) {
        const auto start = utf8.size();
        utf8 += unicode::encodeUTF8(text.substr(unit, run.length));
        unit += run.length;
        const auto description = describe(*run.font);
        PangoAttribute* attribute = pango_attr_font_desc_new(description.get());
        attribute->start_index = static_cast<guint>(start);
        attribute->end_index = static_cast<guint>(utf8.size());
        pango_attr_list_insert(attributes, attribute);
    }
    return attributes;
}

std::size_t glyphsOf(PangoLayout* layout) {
    std::size_t glyphs = 0;
    for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next)
        for (GSList* run = static_cast<PangoLayoutLine*>(line->data)->runs; run; run = run->next)
            glyphs += static_cast<std::size_t>(static_cast<PangoGlyphItem*>(run->data)->glyphs->num_glyphs);
    return glyphs;
}

}  // namespace

Result<LaidOutText> layOutText(std::u16string_view text, const std::vector<FontRun>& runs, double width) {
    PangoContext* context = threadContext();
    if (!context) return fail("the font engine cannot be started");
    if (text.empty()) return LaidOutText{Size{0, 0}, 0};

    std::string utf8;
    utf8.reserve(text.size());
    PangoAttrList* attributes = fontAttributes(text, runs, utf8);
    if (utf8.size() > INT_MAX) {
        pango_attr_list_unref(attributes);
        return fail("the text is too long for the font engine");
    }
    const GObjectRef<PangoLayout> layout(pango_layout_new(context));
    pango_layout_set_attributes(layout.get(), attributes);
    pango_attr_list_unref(attributes);
    pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    constexpr double kWidestLine = static_cast<double>(INT_MAX / PANGO_SCALE);
    if (width < kWidestLine)
        pango_layout_set_width(layout.get(), static_cast<int>(std::lround(std::max(width, 0.0) * PANGO_SCALE)));

    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return LaidOutText{
        Size{static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE},
        glyphsOf(layout.get())};
}

}  // namespace ns::detail
