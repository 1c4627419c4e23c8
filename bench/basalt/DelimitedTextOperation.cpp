// Reads one delimited-text file with the library, for timing against
// Python's csv module side by side (bench/basalt/compare-delimited-text):
//
//   basalt_delimited_text FILE   prints the number of rows and of fields
//
// The whole of what a caller does is timed: reading the file, decoding it
// and parsing it into rows of fields.
#include <cstdio>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: basalt_delimited_text FILE\n", stderr);
        return 2;
    }
    auto data = basalt::contents(ns::String::withUTF8Lossy(argv[1]));
    const auto text = data ? ns::String::withUTF8(data->view()) : nullptr;
    data.reset();  // the bytes are not needed once decoded
    if (!text) {
        std::fprintf(stderr, "cannot read %s as UTF-8 text\n", argv[1]);
        return 1;
    }
    const auto rows = basalt::parsedDSVWithDelimiter(text, ns::String::withUnits(u","));
    std::size_t fields = 0;
    for (const auto& row : *rows) fields += ns::cast<ns::Array>(row)->count();
    std::printf("%zu %zu\n", rows->count(), fields);
    return 0;
}
