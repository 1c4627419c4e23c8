// Decoding through ICU's converters, which stop at the first byte sequence
// that is not text in their encoding; UTF-8 and ISO Latin 1 by hand, as they
// are the common cases and need no converter. Detection through ICU's
// charset detector.
#include "platform/foundation/StringEncoding.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Unicode.hpp"

namespace ns {

namespace {

struct NamedEncoding {
    NSStringEncoding encoding;
    // ICU's name of the converter, which its detector reports too.
    const char* name;
};

constexpr NamedEncoding kEncodings[] = {
    {NSASCIIStringEncoding, "US-ASCII"},
    {NSJapaneseEUCStringEncoding, "EUC-JP"},
    {NSUTF8StringEncoding, "UTF-8"},
    {NSISOLatin1StringEncoding, "ISO-8859-1"},
    {NSShiftJISStringEncoding, "Shift_JIS"},
    {NSISOLatin2StringEncoding, "ISO-8859-2"},
    {NSUnicodeStringEncoding, "UTF-16"},
    {NSWindowsCP1251StringEncoding, "windows-1251"},
    {NSWindowsCP1252StringEncoding, "windows-1252"},
    {NSWindowsCP1253StringEncoding, "windows-1253"},
    {NSWindowsCP1254StringEncoding, "windows-1254"},
    {NSWindowsCP1250StringEncoding, "windows-1250"},
    {NSISO2022JPStringEncoding, "ISO-2022-JP"},
    {NSUTF16BigEndianStringEncoding, "UTF-16BE"},
    {NSUTF16LittleEndianStringEncoding, "UTF-16LE"},
    {NSUTF32BigEndianStringEncoding, "UTF-32BE"},
    {NSUTF32LittleEndianStringEncoding, "UTF-32LE"},
};

constexpr std::size_t kDetectedPrefix = 64 * 1024;
constexpr std::int32_t kLeastConfidence = 50;

const NamedEncoding* findEncoding(NSStringEncoding encoding) {
    const auto found = std::find_if(std::begin(kEncodings), std::end(kEncodings),
                                    [encoding](const NamedEncoding& named) { return named.encoding == encoding; });
    return found == std::end(kEncodings) ? nullptr : found;
}

const NamedEncoding* findEncoding(std::string_view name) {
    const auto found = std::find_if(std::begin(kEncodings), std::end(kEncodings),
                                    [name](const NamedEncoding& named) { return name == named.name; });
    return found == std::end(kEncodings) ? nullptr : found;
}

Ref<String> convert(std::string_view bytes, const char* converterName) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(converterName, &status), ucnv_close);
    if (U_FAILURE(status)) return nullptr;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    std::u16string units(bytes.size() + 1, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        ucnv_resetToUnicode(converter.get());
        const std::int32_t length =
            ucnv_toUChars(converter.get(), units.data(), static_cast<std::int32_t>(units.size()), bytes.data(),
                          static_cast<std::int32_t>(bytes.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            units.resize(static_cast<std::size_t>(length) + 1);
            continue;
        }
        if (U_FAILURE(status)) return nullptr;
        units.resize(static_cast<std::size_t>(length));
        return String::withUnits(std::move(units));
    }
    return nullptr;
}

Ref<String> latin1(std::string_view bytes) {
    std::u16string units(bytes.size(), u'\0');
    std::transform(bytes.begin(), bytes.end(), units.begin(),
                   [](char byte) { return static_cast<char16_t>(static_cast<unsigned char>(byte)); });
    return String::withUnits(std::move(units));
}

}  // namespace

Ref<String> stringWithData(const Data& data, NSStringEncoding encoding) {
    if (encoding == NSUTF8StringEncoding) return String::withUTF8(data.view());
    if (encoding == NSISOLatin1StringEncoding) return latin1(data.view());
    const auto* named = findEncoding(encoding);
    return named ? convert(data.view(), named->name) : nullptr;
}

NSStringEncoding stringEncodingForData(const Data& data, Ref<String>* convertedString) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&status), ucsdet_close);
    if (U_FAILURE(status) || data.length() == 0) return 0;
    const auto prefix = data.view().substr(0, kDetectedPrefix);
    ucsdet_setText(detector.get(), prefix.data(), static_cast<std::int32_t>(prefix.size()), &status);
    std::int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    for (std::int32_t i = 0; U_SUCCESS(status) && i < count; ++i) {
        if (ucsdet_getConfidence(matches[i], &status) < kLeastConfidence) break;  // in falling order
        const auto* named = findEncoding(ucsdet_getName(matches[i], &status));
        if (!named) continue;
        auto text = stringWithData(data, named->encoding);
        if (!text) continue;
        if (text->hasPrefix(u"\uFEFF")) text = text->substringFromIndex(1);
        if (convertedString) *convertedString = std::move(text);
        return named->encoding;
    }
    return 0;
}

}  // namespace ns
