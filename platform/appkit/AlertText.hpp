// An alert written as text, for the presenters that show alerts on a
// stream: the title line, the text below it, the controls of its accessory
// and its suppression check box (ViewText.hpp), and the buttons numbered
// from 1, the default one marked.
#pragma once

#include <string>

#include "platform/appkit/AlertPresenter.hpp"

namespace ns::detail {

// "Title\nText\n  1. OK (default)\n  2. Cancel\n", in UTF-8; an empty text
// leaves out its line.
std::string alertText(const AlertContent& alert);
// Writes all of text to fd; false when the stream fails.
bool writeAll(int fd, const std::string& text);

}  // namespace ns::detail
