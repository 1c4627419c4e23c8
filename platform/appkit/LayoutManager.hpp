// Lays the text of a text store out in text containers, on the text layout
// engine, and tells the room it takes.
//
// Layout is done when it is asked for (glyphRangeForTextContainer) and kept
// until the text or the container's size changes; usedRectForTextContainer
// reports what is laid out so far. The text flows into the first container,
// at its width; its height does not cut the text short. Other containers
// stay empty.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Geometry.hpp"
#include "platform/foundation/Object.hpp"
#include "platform/foundation/Range.hpp"

namespace ns {

class TextContainer;
class TextStorage;

class LayoutManager final : public Object {
public:
    explicit LayoutManager(Passkey<LayoutManager>) {}

    static Ref<LayoutManager> layoutManager();

    void addTextContainer(const Ref<TextContainer>& container);
    const std::vector<Ref<TextContainer>>& textContainers() const noexcept { return containers_; }

    // The store whose text this lays out (which keeps this manager), or
    // absent. TextStorage::addLayoutManager sets it.
    Ref<TextStorage> textStorage() const { return storage_.lock(); }
    void setTextStorage(const Ref<TextStorage>& storage);
    // Forgets the layout: the store's text changed.
    void invalidateLayout() { layout_.reset(); }

    // Lays the text out as far as container, and answers the glyphs in it.
    Range glyphRangeForTextContainer(const Ref<TextContainer>& container);
    // The rectangle the text laid out so far takes in container, at its
    // top left; zero before any layout, and when the engine cannot run.
    Rect usedRectForTextContainer(const Ref<TextContainer>& container) const;

    std::string_view className() const override;

private:
    struct Layout {
        Size containerSize;  // the first container's, when laid out
        Size used;
        std::size_t glyphCount = 0;
    };

    bool isFirstContainer(const Ref<TextContainer>& container) const;
    Layout layOut() const;

    std::weak_ptr<TextStorage> storage_;
    std::vector<Ref<TextContainer>> containers_;
    std::optional<Layout> layout_;
};

}  // namespace ns
