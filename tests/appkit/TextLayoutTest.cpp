// Fonts and text layout on the installed DejaVu faces: font look-up by
// name, one-line measurement, and the layout manager's wrapping, its lazy
// layout and its forgetting of it after an edit.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include "platform/appkit/AttributedString.hpp"
#include "platform/appkit/Font.hpp"
#include "platform/appkit/LayoutManager.hpp"
#include "platform/appkit/StringDrawing.hpp"
#include "platform/appkit/TextContainer.hpp"
#include "platform/appkit/TextStorage.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Unicode.hpp"

using namespace ns;

namespace {

Ref<Dictionary> inFont(const Ref<Font>& font) {
    return Dictionary::withEntries({{String::withUnits(NSFontAttributeName), font}});
}

Size measured(const char16_t* text, const Ref<Font>& font) {
    return sizeWithAttributes(String::withUnits(text), inFont(font));
}

TEST(Fonts, TheSystemFontsAndInstalledFacesByName) {
    const auto system = Font::systemFontOfSize(13);
    EXPECT_EQ(utf8(system->fontName()), "DejaVuSans");
    EXPECT_EQ(system->pointSize(), 13);
    EXPECT_EQ(utf8(Font::boldSystemFontOfSize(0)->fontName()), "DejaVuSans-Bold");
    EXPECT_EQ(Font::boldSystemFontOfSize(0)->pointSize(), 13);

    const struct {
        const char16_t* name;
        double size;
        bool found;
        double pointSize;
        int weight;
    } cases[] = {
        {u"DejaVuSans", 9.5, true, 9.5, 400},     {u"DejaVuSans-Bold", 20, true, 20, 700},
        {u"DejaVuSansMono", 0, true, 12, 400},  // no size: the user font size
        {u"DejaVu Sans", 12, false, 0, 0},      // a family, not a face's name
        {u"NoSuchFace-Regular", 12, false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto font = Font::fontWithName(String::withUnits(c.name), c.size);
        ASSERT_EQ(font != nullptr, c.found) << utf8(String::withUnits(c.name));
        if (!font) continue;
        EXPECT_EQ(font->fontName()->units(), c.name);
        EXPECT_EQ(font->pointSize(), c.pointSize);
        EXPECT_EQ(font->face().weight, c.weight);
    }
    EXPECT_EQ(Font::fontWithName(nullptr, 12), nullptr);
    EXPECT_TRUE(isEqual(Font::fontWithName(u"DejaVuSans-Bold"_s, 13), Font::boldSystemFontOfSize(13)));
}

TEST(Fonts, TheSameFaceMeasuresAlikeByNameOrAsTheSystemFont) {
    const auto named = Font::fontWithName(u"DejaVuSans-Bold"_s, 13);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(measured(u"Bold text", named), measured(u"Bold text", Font::boldSystemFontOfSize(13)));
}

TEST(OneLineMeasurement, WidthsScaleWithTheSizeAndHeightsWithTheLines) {
    const auto small = measured(u"Pelloray", Font::systemFontOfSize(10));
    const auto large = measured(u"Pelloray", Font::systemFontOfSize(20));
    ASSERT_GT(small.width, 0);
    // Unhinted metrics at 72 dots per inch: twice the points, twice the room.
    EXPECT_NEAR(large.width, 2 * small.width, 1e-6);
    EXPECT_NEAR(large.height, 2 * small.height, 1e-6);
    // A line's height is the face's: DejaVu Sans is 1.164 em from top to bottom.
    EXPECT_NEAR(small.height, 11.64, 0.01);

    const auto bold = measured(u"Pelloray", Font::boldSystemFontOfSize(10));
    EXPECT_GT(bold.width, small.width);
    const auto twoLines = measured(u"Pelloray\nPelloray", Font::systemFontOfSize(10));
    EXPECT_EQ(twoLines.width, small.width);
    EXPECT_NEAR(twoLines.height, 2 * small.height, 1e-6);

    EXPECT_EQ(measured(u"", Font::systemFontOfSize(10)), (Size{0, 0}));
    EXPECT_EQ(sizeWithAttributes(nullptr, nullptr), (Size{0, 0}));
    // Without a font: the 12-point system font.
    EXPECT_EQ(sizeWithAttributes(u"Pelloray"_s, nullptr), measured(u"Pelloray", Font::systemFontOfSize(12)));
}

// A text store with one layout manager and one container of width.
struct Layout {
    explicit Layout(const char16_t* text, double width)
        : storage(TextStorage::withString(String::withUnits(text))),
          container(TextContainer::withContainerSize(Size{width, std::numeric_limits<double>::max()})),
          manager(LayoutManager::layoutManager()) {
        manager->addTextContainer(container);
        storage->addLayoutManager(manager);
    }
    Size laidOut() {
        manager->glyphRangeForTextContainer(container);
        return manager->usedRectForTextContainer(container).size;
    }
    Ref<TextStorage> storage;
    Ref<TextContainer> container;
    Ref<LayoutManager> manager;
};

constexpr const char16_t* kSentence = u"The quick brown fox jumps over the lazy dog, twice over, and then once more.";

TEST(LayoutManagers, TextWrapsAtTheContainersWidthBetweenWords) {
    const auto font = Font::systemFontOfSize(13);
    const auto line = measured(kSentence, font);
    for (const double width : {100.0, 180.0, 300.0}) {
        Layout layout(kSentence, width);
        layout.storage->setAttributes(inFont(font), makeRange(0, layout.storage->length()));
        const auto used = layout.laidOut();
        EXPECT_LE(used.width, width);
        EXPECT_GT(used.width, width / 2);
        const double lines = used.height / line.height;
        EXPECT_NEAR(lines, std::round(lines), 1e-6) << width;
        EXPECT_GE(lines, std::ceil(line.width / width)) << width;
    }
    // A word wider than the line is broken inside.
    Layout word(u"Wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww", 100);
    EXPECT_LE(word.laidOut().width, 100);
    // An unlimited width is one line.
    Layout wide(kSentence, std::numeric_limits<double>::max());
    EXPECT_EQ(wide.laidOut(), measured(kSentence, Font::systemFontOfSize(12)));
}

TEST(LayoutManagers, LayOutWhenAskedAndAgainAfterAnEdit) {
    Layout layout(kSentence, 150);
    const auto& container = layout.container;
    // Nothing is laid out before the glyphs are asked for.
    EXPECT_EQ(layout.manager->usedRectForTextContainer(container), Rect{});
    const auto glyphs = layout.manager->glyphRangeForTextContainer(container);
    EXPECT_EQ(glyphs.location, 0u);
    EXPECT_GT(glyphs.length, 60u);
    const auto before = layout.manager->usedRectForTextContainer(container).size;

    // An editing batch lays out anew once, when next asked, in the new font.
    layout.storage->beginEditing();
    layout.storage->setAttributes(inFont(Font::systemFontOfSize(24)), makeRange(0, layout.storage->length()));
    layout.storage->endEditing();
    EXPECT_EQ(layout.manager->usedRectForTextContainer(container), Rect{});
    EXPECT_GT(layout.laidOut().height, before.height);

    // A wider container, a new layout.
    container->setContainerSize(Size{1000, 1000});
    EXPECT_LT(layout.laidOut().height, before.height * 2);

    // Only the first container holds text.
    const auto second = TextContainer::withContainerSize(Size{150, 150});
    layout.manager->addTextContainer(second);
    EXPECT_EQ(layout.manager->glyphRangeForTextContainer(second), makeRange(0, 0));
    EXPECT_EQ(layout.manager->usedRectForTextContainer(second), Rect{});
}

// The text laid out whole as one Pango layout, with the text system's
// settings: fonts by run of UTF-16 units.
Size wholeLayout(std::u16string_view text, const std::vector<std::pair<std::size_t, Ref<Font>>>& runs, double width) {
    PangoFontMap* map = pango_cairo_font_map_new();
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 72);
    PangoContext* context = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    PangoAttrList* attributes = pango_attr_list_new();
    std::string utf8;
    std::size_t unit = 0;
    for (const auto& [length, font] : runs) {
        const auto start = utf8.size();
        utf8 += unicode::encodeUTF8(text.substr(unit, length));
        unit += length;
        PangoFontDescription* description = pango_font_description_new();
        pango_font_description_set_family(description, font->face().family.c_str());
        pango_font_description_set_weight(description, static_cast<PangoWeight>(font->face().weight));
        pango_font_description_set_absolute_size(description, font->pointSize() * PANGO_SCALE);
        PangoAttribute* attribute = pango_attr_font_desc_new(description);
        pango_font_description_free(description);
        attribute->start_index = static_cast<guint>(start);
        attribute->end_index = static_cast<guint>(utf8.size());
        pango_attr_list_insert(attributes, attribute);
    }
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    g_object_unref(context);
    g_object_unref(map);
    return Size{static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

TEST(LayoutManagers, ParagraphsTakeTheRoomTheyTakeInOneLayout) {
    // Empty paragraphs, every delimiter, and a font that changes inside a
    // paragraph and across one's end.
    const std::u16string text =
        u"First paragraph, long enough to wrap onto a second line.\n\nThird\r\nFourth, in a larger "
        u"bold face\rFifth\u2029Sixth";
    const auto regular = Font::systemFontOfSize(13), large = Font::boldSystemFontOfSize(20);
    const std::vector<std::pair<std::size_t, Ref<Font>>> runs = {
        {70, regular}, {text.size() - 70 - 3, large}, {3, regular}};
    Layout layout(text.c_str(), 200);
    std::size_t start = 0;
    for (const auto& [length, font] : runs) {
        layout.storage->setAttributes(inFont(font), makeRange(start, length));
        start += length;
    }
    const auto laidOut = layout.laidOut();
    EXPECT_EQ(laidOut, wholeLayout(text, runs, 200));

    // A line end at the very end adds an empty line in the last font (where
    // one Pango layout takes its own default font).
    Layout ended((text + u"\n").c_str(), 200);
    ended.storage->setAttributes(inFont(regular), makeRange(0, text.size() + 1));
    ended.storage->setAttributes(inFont(large), makeRange(70, text.size() - 70 - 3));
    EXPECT_EQ(ended.laidOut(), (Size{laidOut.width, laidOut.height + measured(u"x", regular).height}));
}

TEST(LayoutManagers, WithoutAStoreNothingIsLaidOut) {
    const auto manager = LayoutManager::layoutManager();
    const auto container = TextContainer::withContainerSize(Size{100, 100});
    manager->addTextContainer(container);
    EXPECT_EQ(manager->glyphRangeForTextContainer(container), makeRange(0, 0));
    EXPECT_EQ(manager->usedRectForTextContainer(container), Rect{});
    {
        const auto storage = TextStorage::withString(u"gone"_s);
        storage->addLayoutManager(manager);
        EXPECT_EQ(manager->textStorage(), storage);
    }
    // The store keeps its managers, not the other way round.
    EXPECT_EQ(manager->textStorage(), nullptr);
}

}  // namespace
