// The output forms of finder, one item at a time:
//
//   readable  each folder, then one line per item below it: a marker, the
//             badge and the path below the folder; coloured on request;
//             names escaped for reading (Escaping.hpp)
//   plain     "<badge or ->\t<path>\n", the path escaped for a line
//   null      "<badge or ->\t<path>\0", the path as it is
//   json      one object per line: "path", "badge" (null for none),
//             "bundle"; "pathBytes" (Base64) besides a "path" with U+FFFD
//             in it when the path is not UTF-8
//
// With explanations, plain and null forms have the reason (or "-") as a
// field between the badge and the path, json has "reason", and the
// readable form shows it below the item.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace pelloray::finder {

enum class OutputForm { Readable, Plain, Null, JSON };

struct ShownItem {
    std::string_view path;          // as shown: the folder as given, then the path below it
    std::string_view relativePath;  // below the folder
    bool isBundle = false;
    std::string_view badge;             // "" for none
    std::optional<std::string> reason;  // why a bundle is not green, when asked for
};

class ItemPrinter {
public:
    ItemPrinter(std::FILE* out, OutputForm form, bool colour, bool explain)
        : out_(out), form_(form), colour_(colour), explain_(explain) {}

    // The readable form's heading of each folder.
    void beginFolder(std::string_view folder);
    void print(const ShownItem& item);
    // Whether everything printed so far was written.
    bool written() const { return !std::ferror(out_); }

private:
    void printReadable(const ShownItem& item);
    void printFields(const ShownItem& item, char end);
    void printJSON(const ShownItem& item);

    std::FILE* out_;
    OutputForm form_;
    bool colour_;
    bool explain_;
};

}  // namespace pelloray::finder
