// The GNOME Files extension module: an information provider that adds the
// emblem of each bundle's badge. Other items cost one suffix test and are
// complete at once; so is a bundle whose answer, asked ahead with the rest
// of its folder, is in hand. Any other bundle is "in progress" until its
// badge arrives on the main loop, so the browser never waits for the
// extension.
#include <dlfcn.h>

#include <glib-object.h>

// The browser finds its entry points by their C names; its header declares
// them without saying so, so they are declared C first.
extern "C" {
void nautilus_module_initialize(GTypeModule* module);
void nautilus_module_shutdown();
void nautilus_module_list_types(const GType** types, int* count);
}

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <nautilus-extension.h>

#include "integrations/nautilus/BadgeProvider.hpp"
#include "integrations/nautilus/EmblemRecord.hpp"
#include "platform/findersync/BundleRule.hpp"

#ifndef PELLORAY_EXTENSION_FROM_MODULE
#error "the build must say where the extension lies from the module's folder (or where it lies)"
#endif

namespace pelloray::nautilus {

namespace {

GType providerType = 0;
BadgeProvider* badges = nullptr;
EmblemRecord* record = nullptr;

// The extension's bundle, found from where the module really is (a link to
// the module in the browser's folder leads to the installed tree).
std::string extensionBundle() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&extensionBundle), &info) == 0 || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    if (!::realpath(info.dli_fname, resolved)) return {};
    const std::string_view fromModule = PELLORAY_EXTENSION_FROM_MODULE;
    if (fromModule.starts_with('/')) return std::string(fromModule);
    std::string folder(resolved);
    folder.erase(folder.rfind('/') + 1);
    return folder.append(fromModule);
}

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct ClosureUnref {
    void operator()(GClosure* closure) const { g_closure_unref(closure); }
};

// What a bundle in progress holds until its answer.
struct InProgress {
    std::unique_ptr<NautilusInfoProvider, GObjectUnref> provider;
    std::unique_ptr<NautilusFileInfo, GObjectUnref> file;
    std::unique_ptr<GClosure, ClosureUnref> complete;
    NautilusOperationHandle* handle;
    std::string path;
};

NautilusOperationHandle* handleOf(BadgeProvider::Ticket ticket) {
    return reinterpret_cast<NautilusOperationHandle*>(static_cast<std::uintptr_t>(ticket));
}

void showEmblem(NautilusFileInfo* file, const std::string& emblem, const std::string& path) {
    if (!emblem.empty()) nautilus_file_info_add_emblem(file, emblem.c_str());
    if (record) record->add(emblem, path);
}

NautilusOperationResult updateFileInfo(NautilusInfoProvider* provider, NautilusFileInfo* file, GClosure* updateComplete,
                                       NautilusOperationHandle** handle) {
    GFile* location = nautilus_file_info_get_location(file);
    char* rawPath = location ? g_file_get_path(location) : nullptr;
    if (location) g_object_unref(location);
    std::string path = rawPath ? rawPath : "";
    g_free(rawPath);
    // The browser's own type follows links, which finder never takes for bundles.
    if (!fi::isBundlePath(path)) return NAUTILUS_OPERATION_COMPLETE;
    if (const auto emblem = badges->answerInHand(path)) {
        showEmblem(file, *emblem, path);
        return NAUTILUS_OPERATION_COMPLETE;
    }

    g_object_ref(provider);
    g_object_ref(file);
    g_closure_ref(updateComplete);
    auto state = std::make_shared<InProgress>(InProgress{std::unique_ptr<NautilusInfoProvider, GObjectUnref>(provider),
                                                         std::unique_ptr<NautilusFileInfo, GObjectUnref>(file),
                                                         std::unique_ptr<GClosure, ClosureUnref>(updateComplete),
                                                         nullptr, path});
    const auto ticket = badges->ask(std::move(path), [state](const std::string& emblem) {
        showEmblem(state->file.get(), emblem, state->path);
        nautilus_info_provider_update_complete_invoke(state->complete.get(), state->provider.get(), state->handle,
                                                      NAUTILUS_OPERATION_COMPLETE);
    });
    state->handle = handleOf(ticket);
    *handle = state->handle;
    return NAUTILUS_OPERATION_IN_PROGRESS;
}

void cancelUpdate(NautilusInfoProvider*, NautilusOperationHandle* handle) {
    badges->cancel(reinterpret_cast<std::uintptr_t>(handle));
}

void initializeInfoProvider(gpointer interface, gpointer) {
    auto* provider = static_cast<NautilusInfoProviderInterface*>(interface);
    provider->update_file_info = updateFileInfo;
    provider->cancel_update = cancelUpdate;
}

void registerProviderType(GTypeModule* module) {
    static const GTypeInfo info = {
        sizeof(GObjectClass), nullptr, nullptr, nullptr, nullptr, nullptr, sizeof(GObject), 0, nullptr, nullptr,
    };
    providerType = g_type_module_register_type(module, G_TYPE_OBJECT, "PellorayInfoProvider", &info, GTypeFlags{});
    static const GInterfaceInfo infoProvider = {initializeInfoProvider, nullptr, nullptr};
    g_type_module_add_interface(module, providerType, NAUTILUS_TYPE_INFO_PROVIDER, &infoProvider);
}

}  // namespace

}  // namespace pelloray::nautilus

extern "C" {

__attribute__((visibility("default"))) void nautilus_module_initialize(GTypeModule* module) {
    using namespace pelloray::nautilus;
    registerProviderType(module);
    badges = new BadgeProvider(extensionBundle(), g_main_context_default());
    record = EmblemRecord::fromEnvironment().release();
}

__attribute__((visibility("default"))) void nautilus_module_shutdown() {
    using namespace pelloray::nautilus;
    delete badges;
    badges = nullptr;
    delete record;
    record = nullptr;
}

__attribute__((visibility("default"))) void nautilus_module_list_types(const GType** types, int* count) {
    *types = &pelloray::nautilus::providerType;
    *count = 1;
}
}
