// Layout managers over the text layout engine.
#include "platform/appkit/LayoutManager.hpp"

#include "platform/appkit/Font.hpp"
#include "platform/appkit/TextContainer.hpp"
#include "platform/appkit/TextLayoutEngine.hpp"
#include "platform/appkit/TextStorage.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

// The font of text that has none, as on the platform: 12 points.
constexpr double kDefaultFontSize = 12;

}  // namespace

Ref<LayoutManager> LayoutManager::layoutManager() { return std::make_shared<LayoutManager>(Passkey<LayoutManager>()); }

void LayoutManager::addTextContainer(const Ref<TextContainer>& container) {
    if (!container) return;
    containers_.push_back(container);
    layout_.reset();
}

void LayoutManager::setTextStorage(const Ref<TextStorage>& storage) {
    storage_ = storage;
    layout_.reset();
}

bool LayoutManager::isFirstContainer(const Ref<TextContainer>& container) const {
    return container && !containers_.empty() && containers_.front() == container;
}

Range LayoutManager::glyphRangeForTextContainer(const Ref<TextContainer>& container) {
    if (!isFirstContainer(container)) return makeRange(0, 0);
    if (!layout_ || layout_->containerSize != container->containerSize()) layout_ = layOut();
    return makeRange(0, layout_->glyphCount);
}

Rect LayoutManager::usedRectForTextContainer(const Ref<TextContainer>& container) const {
    if (!isFirstContainer(container) || !layout_) return Rect{};
    return Rect{Point{0, 0}, layout_->used};
}

std::string_view LayoutManager::className() const { return "NSLayoutManager"; }

LayoutManager::Layout LayoutManager::layOut() const {
    Layout layout{containers_.front()->containerSize(), Size{}, 0};
    const auto storage = textStorage();
    if (!storage) return layout;
    std::vector<detail::FontRun> runs;
    Ref<Font> fallback;
    storage->enumerateAttributesInRange(makeRange(0, storage->length()),
                                        [&](const Ref<Dictionary>& attributes, Range range) {
                                            auto font = attributes->objectForKeyAs<Font>(NSFontAttributeName);
                                            if (!font) {
                                                if (!fallback) fallback = Font::systemFontOfSize(kDefaultFontSize);
                                                font = fallback;
                                            }
                                            runs.push_back({range.length, std::move(font)});
                                        });
    const auto laidOut = detail::layOutText(storage->string()->view(), runs, layout.containerSize.width);
    if (laidOut) {
        layout.used = laidOut->used;
        layout.glyphCount = laidOut->glyphCount;
    }
    return layout;
}

}  // namespace ns
