// The application entry: the main interface resource loaded, the event
// loop run until the application terminates.
#include "platform/appkit/ApplicationMain.hpp"

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/InterfaceResource.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/ShutdownSignals.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Unicode.hpp"

namespace ns {

namespace {

std::string programName(const char* argv0) {
    const std::string_view path = argv0 ? argv0 : "application";
    return std::string(path.substr(path.rfind('/') + 1));
}

void report(const std::string& program, const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), text.c_str());
}

Ref<String> infoText(const Bundle& bundle, std::u16string_view key) {
    return cast<String>(bundle.objectForInfoDictionaryKey(key));
}

std::string helpText(const std::string& program, const Bundle& bundle) {
    const auto name = infoText(bundle, u"CFBundleName");
    const auto summary = infoText(bundle, u"ApplicationSummary");
    const auto shown = name ? utf8(name) : program;
    return "Usage: " + program + " [--help]\n\n" + (summary ? utf8(summary) + "\n\n" : "") + shown +
           " shows its window and its menu until it is quit. On a terminal the\n"
           "window's text is written out, and a menu command is typed by its key or\n"
           "its name, then Enter: q quits. Elsewhere the window is one line on\n"
           "standard error. SIGINT, SIGTERM and SIGHUP quit it too.\n\n"
           "Exit status: 0 once it has quit; 1 when its interface resource is\n"
           "missing or damaged; 2 for an argument it does not know.\n";
}

// The main interface resource's path: Resources/<NSMainNibFile>.plist.
Result<Ref<String>> mainInterfacePath(const Bundle& bundle) {
    const auto name = infoText(bundle, u"NSMainNibFile");
    if (!name || name->isEmpty())
        return fail("the bundle's Info.plist names no main interface resource (NSMainNibFile)");
    if (name->view().find(u'/') != std::u16string_view::npos)
        return fail("NSMainNibFile is not the name of a resource: " + utf8(name));
    auto path = bundle.pathForResource(name, String::withUnits(u"plist"));
    if (!path) return fail("the main interface resource " + utf8(name) + ".plist is missing from the bundle");
    return path;
}

// SIGINT, SIGTERM and SIGHUP, read on the main run loop while it waits for
// events: each terminates the application.
class TerminationSignals {
public:
    TerminationSignals() : descriptor_(blockShutdownSignals()) {
        // Signals that nothing would read must not be kept from ending the
        // process.
        if (descriptor_ < 0) unblockShutdownSignals(descriptor_);
    }
    ~TerminationSignals() {
        if (source_ != 0) RunLoop::mainRunLoop()->removeFileDescriptorSource(source_);
        if (descriptor_ >= 0) unblockShutdownSignals(descriptor_);
    }
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    void watch() {
        if (descriptor_ < 0) return;
        source_ = RunLoop::mainRunLoop()->addFileDescriptorSource(
            descriptor_,
            [descriptor = descriptor_] {
                if (takeShutdownSignal(descriptor) != 0) Application::sharedApplication()->terminate(nullptr);
            },
            NSDefaultRunLoopMode);
    }

private:
    int descriptor_;
    RunLoop::SourceToken source_ = 0;
};

}  // namespace

int NSApplicationMain(int argc, char* argv[]) {
    const auto program = programName(argc > 0 ? argv[0] : nullptr);
    const auto bundle = Bundle::mainBundle();
    if (argc > 1) {
        const std::string_view argument = argv[1];
        if (argument == "--help" || argument == "-h") {
            std::fputs(helpText(program, *bundle).c_str(), stdout);
            return 0;
        }
        report(program, "unknown argument " + std::string(argument) + " (see --help)");
        return 2;
    }

    // Blocked before anything can start a thread, so that every thread has
    // them blocked.
    TerminationSignals signals;
    const auto path = mainInterfacePath(*bundle);
    if (!path) {
        report(program, path.reason());
        return 1;
    }
    auto interface = loadInterface(*path);
    if (!interface) {
        report(program, interface.reason());
        return 1;
    }

    // The delegate and the menu live as long as the run, as the objects of
    // the platform's main nib do; the windows, once shown, as long as the
    // application keeps them.
    const auto application = Application::sharedApplication();
    application->setDelegate(interface->delegate);
    for (const auto& window : interface->windows) window->makeKeyAndOrderFront(nullptr);
    interface->windows.clear();
    application->setMainMenu(interface->mainMenu);
    signals.watch();
    application->finishLaunching();
    application->run();
    application->setMainMenu(nullptr);
    application->setDelegate(nullptr);
    return 0;
}

}  // namespace ns
