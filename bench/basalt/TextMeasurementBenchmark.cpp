// sizeUsingFont over 10,000 paragraphs, as one text and as one call per
// paragraph, against the yardstick of the bare engine: one Pango layout of
// the same UTF-8 text in a context made once, with the same resolution,
// metrics and wrapping. The difference is what the text store, the layout
// manager, the conversion from UTF-16 and the font description cost.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/appkit/Font.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Unicode.hpp"

namespace {

using namespace ns;

constexpr int kParagraphs = 10'000;
constexpr double kWidth = 400;
constexpr double kPoints = 13;

// Paragraphs of 20 to 80 words from a fixed seed, so that every run
// measures the same text.
const std::vector<std::u16string>& paragraphs() {
    static const std::vector<std::u16string> all = [] {
        static constexpr const char16_t* kWords[] = {u"sandbox",      u"badge",    u"application", u"green",  u"a",
                                                     u"signature",    u"verifies", u"the",         u"bundle", u"of",
                                                     u"entitlements", u"yellow",   u"red",         u"Finder", u"tool"};
        std::vector<std::u16string> list;
        std::uint32_t seed = 7;
        auto next = [&seed] { return seed = seed * 1664525 + 1013904223; };
        for (int i = 0; i < kParagraphs; ++i) {
            std::u16string paragraph;
            const auto words = 20 + (next() >> 8) % 61;
            for (std::uint32_t w = 0; w < words; ++w) {
                if (w > 0) paragraph.push_back(u' ');
                paragraph += kWords[(next() >> 8) % std::size(kWords)];
            }
            list.push_back(std::move(paragraph));
        }
        return list;
    }();
    return all;
}

const Ref<String>& wholeText() {
    static const Ref<String> text = [] {
        std::u16string units;
        for (const auto& paragraph : paragraphs()) units += paragraph + u"\n";
        return String::withUnits(std::move(units));
    }();
    return text;
}

void basaltWholeText(benchmark::State& state) {
    const auto font = Font::systemFontOfSize(kPoints);
    for (auto _ : state) benchmark::DoNotOptimize(basalt::sizeUsingFont(wholeText(), font, kWidth));
}
BENCHMARK(basaltWholeText)->Unit(benchmark::kMillisecond);

void basaltEachParagraph(benchmark::State& state) {
    const auto font = Font::systemFontOfSize(kPoints);
    std::vector<Ref<String>> texts;
    for (const auto& paragraph : paragraphs()) texts.push_back(String::withUnits(std::u16string_view(paragraph)));
    for (auto _ : state)
        for (const auto& text : texts) benchmark::DoNotOptimize(basalt::sizeUsingFont(text, font, kWidth));
}
BENCHMARK(basaltEachParagraph)->Unit(benchmark::kMillisecond);

// The bare engine, set up once as the text system sets up its own.
class BarePango {
public:
    BarePango() : map_(pango_cairo_font_map_new()), context_(pango_font_map_create_context(map_)) {
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map_), 72);
        pango_cairo_context_set_resolution(context_, 72);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context_, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context_, FALSE);
        font_ = pango_font_description_from_string("DejaVu Sans");
        pango_font_description_set_absolute_size(font_, kPoints * PANGO_SCALE);
    }
    ~BarePango() {
        pango_font_description_free(font_);
        g_object_unref(context_);
        g_object_unref(map_);
    }
    BarePango(const BarePango&) = delete;
    BarePango& operator=(const BarePango&) = delete;

    PangoRectangle measure(const std::string& utf8) const {
        PangoLayout* layout = pango_layout_new(context_);
        pango_layout_set_font_description(layout, font_);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_width(layout, static_cast<int>(kWidth * PANGO_SCALE));
        pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        g_object_unref(layout);
        return logical;
    }

private:
    PangoFontMap* map_;
    PangoContext* context_;
    PangoFontDescription* font_;
};

void pangoWholeText(benchmark::State& state) {
    const BarePango pango;
    const auto utf8 = wholeText()->UTF8String();
    for (auto _ : state) benchmark::DoNotOptimize(pango.measure(utf8));
}
BENCHMARK(pangoWholeText)->Unit(benchmark::kMillisecond);

void pangoEachParagraph(benchmark::State& state) {
    const BarePango pango;
    std::vector<std::string> texts;
    for (const auto& paragraph : paragraphs()) texts.push_back(unicode::encodeUTF8(paragraph));
    for (auto _ : state)
        for (const auto& text : texts) benchmark::DoNotOptimize(pango.measure(text));
}
BENCHMARK(pangoEachParagraph)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
