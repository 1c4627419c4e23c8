// Writing items in the four output forms.
#include "tools/finder/ItemPrinter.hpp"

#include "platform/foundation/Base64.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/Null.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Unicode.hpp"
#include "tools/finder/Escaping.hpp"

namespace pelloray::finder {

namespace {

// ANSI colours of the three badges; faint for none.
std::string_view colourOf(std::string_view badge) {
    if (badge == "green") return "\033[32m";
    if (badge == "yellow") return "\033[33m";
    if (badge == "red") return "\033[31m";
    return "\033[2m";
}

void write(std::FILE* out, std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), out); }

ns::Ref<ns::Object> textOrNull(std::string_view utf8) {
    return utf8.empty() ? ns::Ref<ns::Object>(ns::Null::null()) : ns::String::withUTF8Lossy(utf8);
}

}  // namespace

void ItemPrinter::beginFolder(std::string_view folder) {
    if (form_ != OutputForm::Readable) return;
    const std::string shown = escapedForReading(folder);
    if (colour_)
        std::fprintf(out_, "\033[1m%s\033[0m\n", shown.c_str());
    else
        std::fprintf(out_, "%s\n", shown.c_str());
}

void ItemPrinter::print(const ShownItem& item) {
    switch (form_) {
        case OutputForm::Readable: return printReadable(item);
        case OutputForm::Plain: return printFields(item, '\n');
        case OutputForm::Null: return printFields(item, '\0');
        case OutputForm::JSON: return printJSON(item);
    }
}

void ItemPrinter::printReadable(const ShownItem& item) {
    const std::string_view badge = item.badge.empty() ? "-" : item.badge;
    const char* marker = item.badge.empty() ? " " : "\u25CF";
    const std::string path = escapedForReading(item.relativePath);
    if (colour_)
        std::fprintf(out_, "  %s%s %-6.*s\033[0m  %s\n", colourOf(item.badge).data(), marker,
                     static_cast<int>(badge.size()), badge.data(), path.c_str());
    else
        std::fprintf(out_, "  %s %-6.*s  %s\n", marker, static_cast<int>(badge.size()), badge.data(), path.c_str());
    if (explain_ && item.reason) std::fprintf(out_, "             %s\n", escapedForReading(*item.reason).c_str());
}

void ItemPrinter::printFields(const ShownItem& item, char end) {
    write(out_, item.badge.empty() ? "-" : item.badge);
    std::fputc('\t', out_);
    if (explain_) {
        write(out_, item.reason ? escapedForLine(*item.reason) : "-");
        std::fputc('\t', out_);
    }
    write(out_, end == '\0' ? std::string(item.path) : escapedForLine(item.path));
    std::fputc(end, out_);
}

void ItemPrinter::printJSON(const ShownItem& item) {
    auto fields = ns::MutableDictionary::dictionary();
    fields->setObject(ns::String::withUTF8Lossy(item.path), u"path");
    if (!ns::unicode::decodeUTF8(item.path))
        fields->setObject(ns::base64EncodedString(*ns::Data::withString(item.path)), u"pathBytes");
    fields->setObject(textOrNull(item.badge), u"badge");
    fields->setObject(ns::Number::numberWithBool(item.isBundle), u"bundle");
    if (explain_) fields->setObject(item.reason ? textOrNull(*item.reason) : ns::Null::null(), u"reason");
    // Every value is a text with a UTF-8 form, a boolean or null.
    const auto line =
        ns::JSONSerialization::dataWithJSONObject(fields, ns::NSJSONWritingWithoutEscapingSlashes, nullptr);
    write(out_, line->view());
    std::fputc('\n', out_);
}

}  // namespace pelloray::finder
