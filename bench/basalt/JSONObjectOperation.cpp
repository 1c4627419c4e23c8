// Reads one JSON file with the library, for timing against Python's
// json.loads side by side (bench/basalt/compare-json):
//
//   basalt_json_object FILE   prints the number of values, of containers
//                             and of texts in the document
//
// The whole of what a caller does is timed: reading the file and turning it
// into values with JSONObject.
#include <cstdio>
#include <vector>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: basalt_json_object FILE\n", stderr);
        return 2;
    }
    auto data = basalt::contents(ns::String::withUTF8Lossy(argv[1]));
    const auto document = data ? basalt::JSONObject(data) : nullptr;
    data.reset();
    if (!document) {
        std::fprintf(stderr, "cannot read %s as JSON\n", argv[1]);
        return 1;
    }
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
    return 0;
}
