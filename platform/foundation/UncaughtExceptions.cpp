// Uncaught exceptions through the terminate handler, which reads the
// exception that is ending the process.
#include "platform/foundation/UncaughtExceptions.hpp"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/foundation/String.hpp"

namespace ns {

namespace {

std::atomic<NSUncaughtExceptionHandler*> installedHandler{nullptr};
// The terminate handler from before the first installation, put back when
// the handler is removed.
std::terminate_handler originalTerminate = nullptr;

std::string readableTypeName(const std::type_info* type) {
    if (!type) return "unknown exception";
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                           std::free);
    return status == 0 && demangled ? demangled.get() : type->name();
}

// Hands current to handler as a platform exception.
void report(const std::exception_ptr& current, NSUncaughtExceptionHandler* handler) {
    try {
        std::rethrow_exception(current);
    } catch (const Exception& exception) {
        handler(exception);
    } catch (const std::exception& exception) {
        handler(Exception(String::withUTF8Lossy(readableTypeName(abi::__cxa_current_exception_type())),
                          String::withUTF8Lossy(exception.what())));
    } catch (...) {
        handler(
            Exception(String::withUTF8Lossy(readableTypeName(abi::__cxa_current_exception_type())), String::empty()));
    }
}

[[noreturn]] void terminateWithHandler() {
    const auto current = std::current_exception();
    const auto handler = installedHandler.load();
    // Once only: an exception raised by the handler itself ends the process.
    installedHandler = nullptr;
    if (current && handler) report(current, handler);
    std::abort();
}

}  // namespace

void NSSetUncaughtExceptionHandler(NSUncaughtExceptionHandler* handler) {
    installedHandler = handler;
    const auto previous = std::set_terminate(handler ? terminateWithHandler : originalTerminate);
    if (previous != terminateWithHandler) originalTerminate = previous;
}

NSUncaughtExceptionHandler* NSGetUncaughtExceptionHandler() { return installedHandler; }

}  // namespace ns
