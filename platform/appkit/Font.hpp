// Fonts: an installed face, known by its PostScript name, at a size in
// points. Text is laid out at 72 dots per inch, so a point is one unit of
// the text system. The system fonts are DejaVu Sans and DejaVu Sans Bold.
#pragma once

#include <string>

#include "platform/foundation/Object.hpp"

namespace ns {

class Font final : public Object {
public:
    // What the layout asks the font engine for: the face's family and its
    // place in it.
    struct Face {
        std::string family;  // UTF-8, as fontconfig names it
        int weight = 400;    // OpenType weight: 400 regular, 700 bold
        enum class Slant { Roman, Italic, Oblique } slant = Slant::Roman;
        int width = 100;  // fontconfig width: 100 normal, 75 condensed
        bool operator==(const Face&) const = default;
    };

    Font(Passkey<Font>, Ref<String> name, double pointSize, Face face);

    static Ref<Font> systemFontOfSize(double size);
    static Ref<Font> boldSystemFontOfSize(double size);
    // The size of the controls' text, 13 points.
    static double systemFontSize() { return 13; }
    // The installed face whose PostScript name is name, at size; a size of 0
    // or less is the user font size, 12 points. Absent when no installed
    // face has that name.
    static Ref<Font> fontWithName(const Ref<String>& name, double size);

    const Ref<String>& fontName() const noexcept { return name_; }
    double pointSize() const noexcept { return pointSize_; }
    const Face& face() const noexcept { return face_; }

    std::string_view className() const override;
    // "DejaVuSans 13.00 pt."
    Ref<String> description() const override;
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;

private:
    Ref<String> name_;
    double pointSize_;
    Face face_;
};

}  // namespace ns
