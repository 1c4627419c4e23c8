// Reads one JSON file with the library, for timing against Python's
// json.loads side by side (bench/basalt/compare-json):
//
//   basalt_json_object FILE           reads the document, and that is all
//   basalt_json_object --count FILE   also prints the number of values, of
//                                     containers and of texts in it
//
// The whole of what a caller does is timed: reading the file and turning it
// into values with JSONObject.
#include <cstdio>
#include <string_view>
#include <vector>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"

namespace {

void printCounts(const ns::Ref<ns::Object>& document) {
    std::size_t values = 0, containers = 0, texts = 0;
    std::vector<ns::Ref<ns::Object>> pending{document};
    while (!pending.empty()) {
        const auto value = std::move(pending.back());
        pending.pop_back();
        ++values;
        if (const auto list = ns::cast<ns::Array>(value)) {
            ++containers;
            pending.insert(pending.end(), list->begin(), list->end());
        } else if (const auto dictionary = ns::cast<ns::Dictionary>(value)) {
            ++containers;
            for (const auto& [key, member] : dictionary->entries()) pending.push_back(member);
        } else if (ns::isKind<ns::String>(value)) {
            ++texts;
        }
    }
    std::printf("%zu %zu %zu\n", values, containers, texts);
}

}  // namespace

int main(int argc, char** argv) {
    const bool count = argc == 3 && std::string_view(argv[1]) == "--count";
    if (argc != 2 && !count) {
        std::fputs("usage: basalt_json_object [--count] FILE\n", stderr);
        return 2;
    }
    const char* file = argv[argc - 1];
    auto data = basalt::contents(ns::String::withUTF8Lossy(file));
    const auto document = data ? basalt::JSONObject(data) : nullptr;
    data.reset();
    if (!document) {
        std::fprintf(stderr, "cannot read %s as JSON\n", file);
        return 1;
    }
    if (count) printCounts(document);
    return 0;
}
