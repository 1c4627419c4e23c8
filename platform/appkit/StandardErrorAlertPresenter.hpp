// The presenter for a process nobody can be asked in: it writes each alert
// to a stream (standard error by default) and answers its default button at
// once.
#pragma once

#include "platform/appkit/AlertPresenter.hpp"

namespace ns {

class StandardErrorAlertPresenter final : public AlertPresenter {
public:
    explicit StandardErrorAlertPresenter(int output) : output_(output) {}

    // Writes the alert, then "Answered: 1. <default button> (nobody to
    // ask)", and answers 0.
    std::size_t present(const AlertContent& alert) override;

private:
    int output_;
};

}  // namespace ns
