// Request values and their header fields. Field names compare without regard
// to ASCII case, as HTTP compares them.
#include "platform/foundation/URLRequest.hpp"

#include <algorithm>
#include <utility>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Format.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace ns {

namespace {

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool sameFieldName(std::u16string_view a, std::u16string_view b) {
    return std::ranges::equal(a, b, [](char16_t x, char16_t y) { return asciiLower(x) == asciiLower(y); });
}

bool breaksHeaderLine(std::u16string_view text) {
    return text.find_first_of(u"\r\n\0", 0, 3) != std::u16string_view::npos;
}

bool isSendableField(std::u16string_view name, const Ref<String>& value) {
    return !name.empty() && name.find(u':') == std::u16string_view::npos && !breaksHeaderLine(name) &&
           !(value && breaksHeaderLine(value->view()));
}

}  // namespace

URLRequest::URLRequest(Ref<ns::URL> url) : url_(std::move(url)), method_(u"GET"_s) {}

Ref<URLRequest> URLRequest::requestWithURL(const Ref<ns::URL>& url) {
    return std::make_shared<URLRequest>(Passkey<URLRequest>(), url);
}

Ref<Dictionary> URLRequest::allHTTPHeaderFields() const {
    const auto fields = MutableDictionary::dictionary();
    for (const auto& field : fields_) fields->setObject(String::withUnits(field.value), field.name);
    return std::static_pointer_cast<Dictionary>(fields->copy());
}

Ref<String> URLRequest::valueForHTTPHeaderField(std::u16string_view name) const {
    const auto* field = findField(name);
    return field ? String::withUnits(field->value) : nullptr;
}

const URLRequest::HeaderField* URLRequest::findField(std::u16string_view name) const {
    const auto found =
        std::ranges::find_if(fields_, [name](const HeaderField& field) { return sameFieldName(field.name, name); });
    return found == fields_.end() ? nullptr : &*found;
}

URLRequest::HeaderField* URLRequest::findField(std::u16string_view name) {
    return const_cast<HeaderField*>(std::as_const(*this).findField(name));
}

void URLRequest::copyFieldsFrom(const URLRequest& other) {
    url_ = other.url_;
    method_ = other.method_;
    fields_ = other.fields_;
    body_ = other.body_;
    cachePolicy_ = other.cachePolicy_;
    timeoutInterval_ = other.timeoutInterval_;
}

Ref<URLRequest> URLRequest::immutableCopy() const {
    auto request = requestWithURL(url_);
    request->copyFieldsFrom(*this);
    return request;
}

Ref<MutableURLRequest> URLRequest::mutableCopy() const {
    auto request = MutableURLRequest::requestWithURL(url_);
    request->copyFieldsFrom(*this);
    return request;
}

std::string_view URLRequest::className() const { return "NSURLRequest"; }

Ref<String> URLRequest::description() const {
    return stringWithFormat("<%s: %p> { URL: %@ }", std::string(className()), static_cast<const void*>(this), url_);
}

Ref<Object> URLRequest::copy() const { return self(); }

Ref<MutableURLRequest> MutableURLRequest::requestWithURL(const Ref<ns::URL>& url) {
    return std::make_shared<MutableURLRequest>(Passkey<MutableURLRequest>(), url);
}

void MutableURLRequest::setHTTPMethod(const Ref<String>& method) {
    method_ = method && !method->isEmpty() ? method : u"GET"_s;
}

void MutableURLRequest::setValue(const Ref<String>& value, std::u16string_view name) {
    if (!isSendableField(name, value)) return;
    auto* field = findField(name);
    if (!value) {
        if (field) fields_.erase(fields_.begin() + (field - fields_.data()));
    } else if (field) {
        field->value = value->units();
    } else {
        fields_.push_back({std::u16string(name), value->units()});
    }
}

void MutableURLRequest::addValue(const Ref<String>& value, std::u16string_view name) {
    if (!value || !isSendableField(name, value)) return;
    auto* field = findField(name);
    if (!field) {
        fields_.push_back({std::u16string(name), value->units()});
        return;
    }
    field->value.push_back(u',');
    field->value.append(value->view());
}

std::string_view MutableURLRequest::className() const { return "NSMutableURLRequest"; }

Ref<Object> MutableURLRequest::copy() const { return immutableCopy(); }

}  // namespace ns
