// Fonts, and the look-up of installed faces by PostScript name through
// fontconfig.
#include "platform/appkit/Font.hpp"

#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include <fontconfig/fontconfig.h>

#include "platform/foundation/String.hpp"

namespace ns {

namespace {

constexpr double kUserFontSize = 12;

const Font::Face kSystemFace{"DejaVu Sans", 400, Font::Face::Slant::Roman, 100};
const Font::Face kBoldSystemFace{"DejaVu Sans", 700, Font::Face::Slant::Roman, 100};

Font::Face::Slant slantOf(int fontconfigSlant) {
    if (fontconfigSlant == FC_SLANT_ITALIC) return Font::Face::Slant::Italic;
    if (fontconfigSlant == FC_SLANT_OBLIQUE) return Font::Face::Slant::Oblique;
    return Font::Face::Slant::Roman;
}

// The first installed face named exactly postScriptName. fontconfig
// matches such names without regard to case and blanks, so its answers are
// checked.
std::optional<Font::Face> installedFace(const std::string& postScriptName) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(postScriptName.c_str()));
    FcObjectSet* properties = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
    FcFontSet* faces = FcFontList(nullptr, pattern, properties);
    FcObjectSetDestroy(properties);
    FcPatternDestroy(pattern);
    std::optional<Font::Face> found;
    for (int i = 0; faces && i < faces->nfont && !found; ++i) {
        const FcPattern* face = faces->fonts[i];
        FcChar8* name = nullptr;
        FcChar8* family = nullptr;
        if (FcPatternGetString(face, FC_POSTSCRIPT_NAME, 0, &name) != FcResultMatch ||
            postScriptName != reinterpret_cast<const char*>(name) ||
            FcPatternGetString(face, FC_FAMILY, 0, &family) != FcResultMatch)
            continue;
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, width = FC_WIDTH_NORMAL;
        FcPatternGetInteger(face, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(face, FC_SLANT, 0, &slant);
        FcPatternGetInteger(face, FC_WIDTH, 0, &width);
        found = Font::Face{reinterpret_cast<const char*>(family), FcWeightToOpenType(weight), slantOf(slant), width};
    }
    if (faces) FcFontSetDestroy(faces);
    return found;
}

// Faces already looked up, found or not: a text field that shrinks its
// font asks for the same name once a point.
std::optional<Font::Face> cachedFace(const std::string& postScriptName) {
    static std::mutex mutex;
    static std::map<std::string, std::optional<Font::Face>, std::less<>> known;
    const std::lock_guard lock(mutex);
    const auto entry = known.find(postScriptName);
    if (entry != known.end()) return entry->second;
    return known.emplace(postScriptName, installedFace(postScriptName)).first->second;
}

}  // namespace

Font::Font(Passkey<Font>, Ref<String> name, double pointSize, Face face)
    : name_(std::move(name)), pointSize_(pointSize), face_(std::move(face)) {}

Ref<Font> Font::systemFontOfSize(double size) {
    return std::make_shared<Font>(Passkey<Font>(), u"DejaVuSans"_s, size > 0 ? size : systemFontSize(), kSystemFace);
}

Ref<Font> Font::boldSystemFontOfSize(double size) {
    return std::make_shared<Font>(Passkey<Font>(), u"DejaVuSans-Bold"_s, size > 0 ? size : systemFontSize(),
                                  kBoldSystemFace);
}

Ref<Font> Font::fontWithName(const Ref<String>& name, double size) {
    if (!name) return nullptr;
    auto face = cachedFace(name->UTF8String());
    if (!face) return nullptr;
    return std::make_shared<Font>(Passkey<Font>(), name, size > 0 ? size : kUserFontSize, std::move(*face));
}

std::string_view Font::className() const { return "NSFont"; }

Ref<String> Font::description() const {
    char size[32];
    std::snprintf(size, sizeof size, " %.2f pt.", pointSize_);
    return String::withUTF8Lossy(name_->UTF8String() + size);
}

bool Font::isEqual(const Object& other) const {
    const auto* font = dynamic_cast<const Font*>(&other);
    return font && font->pointSize_ == pointSize_ && font->name_->isEqualToString(*name_);
}

std::size_t Font::hash() const { return name_->hash() ^ std::hash<double>{}(pointSize_); }

}  // namespace ns
