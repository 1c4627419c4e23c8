// Interface resources read from their property lists.
#include "platform/appkit/InterfaceResource.hpp"

#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "platform/appkit/Action.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/TextWindow.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/ClassRegistry.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/MessageSending.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Unicode.hpp"

namespace ns {

namespace {

// Far above any real interface resource; a larger file is not read.
constexpr std::size_t kLargestResource = 1 << 20;

// The entry key of dictionary as a T: absent when it is missing, a failure
// when it is of another kind.
template <class T>
Result<Ref<T>> optionalEntry(const Dictionary& dictionary, std::u16string_view key, const std::string& where,
                             const char* kind) {
    const auto value = dictionary.objectForKey(key);
    if (!value) return Ref<T>();
    auto typed = cast<T>(value);
    if (!typed) return fail(where + ": " + unicode::encodeUTF8(key) + " is not " + kind);
    return typed;
}

template <class T>
Result<Ref<T>> requiredEntry(const Dictionary& dictionary, std::u16string_view key, const std::string& where,
                             const char* kind) {
    auto entry = optionalEntry<T>(dictionary, key, where, kind);
    if (entry && !*entry) return fail(where + " has no " + unicode::encodeUTF8(key));
    return entry;
}

// The members of list, each a T.
template <class T>
Result<std::vector<Ref<T>>> members(const Ref<Array>& list, const std::string& where, const char* kind) {
    std::vector<Ref<T>> typed;
    if (!list) return typed;
    for (const auto& member : *list) {
        auto value = cast<T>(member);
        if (!value) return fail(where + " holds something that is not " + kind);
        typed.push_back(std::move(value));
    }
    return typed;
}

Result<Rect> frameOf(const Ref<Array>& numbers, const std::string& where) {
    auto parts = members<Number>(numbers, where + ": Frame", "a number");
    if (!parts) return parts.failure();
    if (parts->size() != 4) return fail(where + ": Frame is not [x, y, width, height]");
    const double x = (*parts)[0]->doubleValue(), y = (*parts)[1]->doubleValue();
    const double width = (*parts)[2]->doubleValue(), height = (*parts)[3]->doubleValue();
    if (!std::isfinite(x) || !std::isfinite(y) || !(width >= 0 && width < 1e6) || !(height >= 0 && height < 1e6))
        return fail(where + ": Frame is out of range");
    return makeRect(x, y, width, height);
}

Result<unsigned long> styleOf(const Ref<Array>& names, const std::string& where) {
    static const std::map<std::u16string, unsigned long, std::less<>> kStyles = {
        {u"Titled", NSWindowStyleMaskTitled},
        {u"Closable", NSWindowStyleMaskClosable},
        {u"Miniaturizable", NSWindowStyleMaskMiniaturizable},
        {u"Resizable", NSWindowStyleMaskResizable},
    };
    auto parts = members<String>(names, where + ": Style", "a text");
    if (!parts) return parts.failure();
    unsigned long style = NSWindowStyleMaskBorderless;
    for (const auto& name : *parts) {
        const auto found = kStyles.find(name->view());
        if (found == kStyles.end()) return fail(where + ": no window style is named " + utf8(name));
        style |= found->second;
    }
    return style;
}

struct NamedWindow {
    Ref<String> name;
    Ref<Window> window;
};

Result<NamedWindow> windowOf(const Dictionary& entry, std::size_t index) {
    std::string where = "window " + std::to_string(index + 1);
    const auto name = requiredEntry<String>(entry, u"Name", where, "a text");
    if (!name) return name.failure();
    where = "window " + utf8(*name);
    const auto title = optionalEntry<String>(entry, u"Title", where, "a text");
    const auto frameNumbers = requiredEntry<Array>(entry, u"Frame", where, "a list");
    const auto styleNames = optionalEntry<Array>(entry, u"Style", where, "a list");
    const auto textLines = optionalEntry<Array>(entry, u"Text", where, "a list");
    if (!title) return title.failure();
    if (!frameNumbers) return frameNumbers.failure();
    if (!styleNames) return styleNames.failure();
    if (!textLines) return textLines.failure();
    const auto frame = frameOf(*frameNumbers, where);
    if (!frame) return frame.failure();
    const auto style = styleOf(*styleNames, where);
    if (!style) return style.failure();
    const auto lines = members<String>(*textLines, where + ": Text", "a text");
    if (!lines) return lines.failure();
    return NamedWindow{*name, windowWithLines(*title ? *title : String::empty(), *frame, *style, *lines)};
}

Result<Ref<MenuItem>> menuItemOf(const Dictionary& entry, const std::string& where) {
    const auto separator = optionalEntry<Number>(entry, u"Separator", where, "a boolean");
    if (!separator) return separator.failure();
    if (*separator && (*separator)->boolValue()) return MenuItem::separatorItem();
    const auto title = requiredEntry<String>(entry, u"Title", where, "a text");
    const auto action = requiredEntry<String>(entry, u"Action", where, "a text");
    const auto key = optionalEntry<String>(entry, u"KeyEquivalent", where, "a text");
    if (!title) return title.failure();
    if (!action) return action.failure();
    if (!key) return key.failure();
    return MenuItem::withTitle(*title, Action::named((*action)->view()), *key);
}

Result<Ref<Menu>> menuOf(const Dictionary& entry, std::size_t index) {
    std::string where = "menu " + std::to_string(index + 1);
    const auto title = requiredEntry<String>(entry, u"Title", where, "a text");
    if (!title) return title.failure();
    where = "menu " + utf8(*title);
    const auto itemList = requiredEntry<Array>(entry, u"Items", where, "a list");
    if (!itemList) return itemList.failure();
    const auto items = members<Dictionary>(*itemList, where + ": Items", "a dictionary");
    if (!items) return items.failure();
    auto menu = Menu::withTitle(*title);
    for (std::size_t i = 0; i < items->size(); ++i) {
        auto item = menuItemOf(*(*items)[i], where + ", item " + std::to_string(i + 1));
        if (!item) return item.failure();
        menu->addItem(*item);
    }
    return menu;
}

// The main menu: an item for each menu of the menu bar, holding it.
Result<Ref<Menu>> mainMenuOf(const Ref<Array>& menuList) {
    const auto entries = members<Dictionary>(menuList, "MainMenu", "a dictionary");
    if (!entries) return entries.failure();
    if (entries->empty()) return Ref<Menu>();
    auto mainMenu = Menu::withTitle(String::withUnits(u"MainMenu"));
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const auto menu = menuOf(*(*entries)[i], i);
        if (!menu) return menu.failure();
        auto holder = MenuItem::withTitle((*menu)->title(), Action(), nullptr);
        holder->setSubmenu(*menu);
        mainMenu->addItem(holder);
    }
    return mainMenu;
}

Result<void> connectOutlets(const Ref<Object>& delegate, const Ref<Dictionary>& outlets,
                            const std::vector<NamedWindow>& windows, const std::string& className) {
    if (!outlets) return {};
    for (const auto& [key, value] : outlets->entries()) {
        const auto outlet = cast<String>(key);
        const auto target = cast<String>(value);
        if (!outlet || !target) return fail("the delegate's Outlets are not texts");
        const NamedWindow* window = nullptr;
        for (const auto& candidate : windows)
            if (candidate.name->isEqual(*target)) window = &candidate;
        if (!window) return fail("the outlet " + utf8(outlet) + " names no window: " + utf8(target));
        try {
            setValueForKey(delegate, *outlet, window->window);
        } catch (const Exception&) {
            return fail("the class " + className + " has no outlet " + utf8(outlet) + " for a window");
        }
    }
    return {};
}

Result<Ref<Object>> delegateOf(const Ref<Dictionary>& entry, const std::vector<NamedWindow>& windows) {
    if (!entry) return Ref<Object>();
    const auto className = requiredEntry<String>(*entry, u"Class", "the delegate", "a text");
    if (!className) return className.failure();
    const auto outlets = optionalEntry<Dictionary>(*entry, u"Outlets", "the delegate", "a dictionary");
    if (!outlets) return outlets.failure();
    const auto name = utf8(*className);
    auto delegate = makeObjectOfClass(name);
    if (!delegate) return fail("no class is named " + name);
    if (auto connected = connectOutlets(delegate, *outlets, windows, name); !connected) return connected.failure();
    return delegate;
}

Result<Ref<Dictionary>> readResource(const Ref<String>& path) {
    const auto data = Data::dataWithContentsOfFile(path, FileReading::RegularFileOnly, kLargestResource);
    if (!data) return fail("cannot be read");
    Ref<Error> error;
    const auto plist =
        PropertyListSerialization::propertyListWithData(data, PropertyListMutability::Immutable, nullptr, &error);
    if (!plist) return fail("is not a property list" + (error ? ": " + utf8(error->localizedDescription()) : ""));
    auto dictionary = cast<Dictionary>(plist);
    if (!dictionary) return fail("is not a dictionary");
    return dictionary;
}

Result<Interface> interfaceOf(const Dictionary& resource) {
    const auto windowList = optionalEntry<Array>(resource, u"Windows", "the resource", "a list");
    const auto menuList = optionalEntry<Array>(resource, u"MainMenu", "the resource", "a list");
    const auto delegateEntry = optionalEntry<Dictionary>(resource, u"Delegate", "the resource", "a dictionary");
    if (!windowList) return windowList.failure();
    if (!menuList) return menuList.failure();
    if (!delegateEntry) return delegateEntry.failure();

    const auto windowEntries = members<Dictionary>(*windowList, "Windows", "a dictionary");
    if (!windowEntries) return windowEntries.failure();
    std::vector<NamedWindow> windows;
    for (std::size_t i = 0; i < windowEntries->size(); ++i) {
        auto window = windowOf(*(*windowEntries)[i], i);
        if (!window) return window.failure();
        windows.push_back(std::move(*window));
    }
    auto mainMenu = mainMenuOf(*menuList);
    if (!mainMenu) return mainMenu.failure();
    auto delegate = delegateOf(*delegateEntry, windows);
    if (!delegate) return delegate.failure();

    Interface interface { std::move(*delegate), {}, std::move(*mainMenu) };
    for (auto& window : windows) interface.windows.push_back(std::move(window.window));
    return interface;
}

}  // namespace

Result<Interface> loadInterface(const Ref<String>& path) {
    const auto resource = readResource(path);
    if (!resource) return fail("the interface resource " + utf8(path) + " " + resource.reason());
    auto interface = interfaceOf(**resource);
    if (!interface) return fail("the interface resource " + utf8(path) + ": " + interface.reason());
    return interface;
}

}  // namespace ns
