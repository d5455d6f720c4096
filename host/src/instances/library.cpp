/*
 * Loads a plug-in library and checks that its exports match the generation its description file
 * declares. open resolves the path, loads the file, looks up the factory entry and the two older
 * entry points, and reads the description from the same path with a .json extension. It then keeps
 * either the factory, for generation 3, or the two entry points, for generation 2. createModule
 * goes through the factory only, and plugin looks an id up in the description.
 */
#include "host/library.h"

#include "host/error.h"
#include "host/values.h"
#include "shared_object.h"

namespace host {

std::shared_ptr<Library> Library::open(const std::filesystem::path& given) {
    // A bare file name means the file in the current folder, as for every other
    // file a user names; the system's loader would search its library path.
    const std::filesystem::path path = given.has_parent_path() ? given : std::filesystem::path(".") / given;
    // The object exists before the checks so that each throw below frees it through the shared
    // pointer; handle_ is still null then, so the destructor closes nothing.
    std::shared_ptr<Library> library(new Library);
    library->path_ = path;
    std::error_code missing;
    if (!std::filesystem::exists(path, missing)) throw HostError(path.string() + ": no such file");

    std::string error;
    library->handle_ = shared_object::open(path, error);
    if (library->handle_ == nullptr) throw HostError(path.string() + ": cannot load: " + error);
    auto entry = reinterpret_cast<mp::MpGetFactoryFunction>(
        shared_object::symbol(library->handle_, mp::MP_GET_FACTORY_NAME));
    library->getModuleProperties_ = reinterpret_cast<SEGetModulePropertiesFunction>(
        shared_object::symbol(library->handle_, SE_GET_MODULE_PROPERTIES_NAME));
    library->makeModule_ =
        reinterpret_cast<SEMakeModuleFunction>(shared_object::symbol(library->handle_, SE_MAKE_MODULE_NAME));
    // Either entry style is enough at this stage; which one is required is decided once the
    // description names the generation.
    if (entry == nullptr && library->getModuleProperties_ == nullptr)
        throw HostError(path.string() + ": not a plug-in library (no MP_GetFactory / getModuleProperties)");

    std::filesystem::path descriptionFile = path;
    // For example, plugins/gain.so is described by plugins/gain.json.
    descriptionFile.replace_extension(".json");
    library->description_ = LibraryDescription::load(descriptionFile);

    if (library->description_.generation == 3) {
        if (entry == nullptr) throw HostError(path.string() + ": exports no MP_GetFactory");
        void* factory = nullptr;
        const int32_t status = entry(&factory);
        if (status != mp::MP_OK)
            throw HostError(path.string() + ": MP_GetFactory returned " + std::to_string(status));
        if (factory == nullptr) throw HostError(path.string() + ": MP_GetFactory answers success but gives no object");
        // The entry point hands out the factory as IMpUnknown: ask for
        // IMpFactory, which must be the same object (asked for IMpUnknown, it
        // answers what the entry point gave).
        auto* unknown = static_cast<mp::IMpUnknown*>(factory);
        void* asFactory = nullptr;
        if (unknown->queryInterface(&mp::MP_IID_FACTORY, &asFactory) != mp::MP_OK || asFactory == nullptr)
            throw HostError(path.string() + ": the object MP_GetFactory gives does not offer IMpFactory");
        void* identity = nullptr;
        // The status of this query is not tested: identity stays null on refusal, and the
        // comparison below then throws.
        static_cast<mp::IMpUnknown*>(asFactory)->queryInterface(&mp::MP_IID_UNKNOWN, &identity);
        if (identity != factory)
            throw HostError(path.string() +
                            ": the IMpFactory of the object MP_GetFactory gives is another object");
        library->factory_ = static_cast<mp::IMpFactory*>(asFactory);
        // A generation-3 library is driven only through its factory, so the older entry points are
        // dropped even when exported.
        library->getModuleProperties_ = nullptr;
        library->makeModule_ = nullptr;
    }
    if (library->description_.generation == 2 &&
        (library->getModuleProperties_ == nullptr || library->makeModule_ == nullptr))
        throw HostError(path.string() + ": exports no getModuleProperties and makeModule");
    return library;
}

Library::~Library() {
    if (handle_ != nullptr) shared_object::close(handle_);
}

int32_t Library::createModule(std::string_view pluginId, int32_t kind, mp::IMpUnknown* host, void** object) const {
    *object = nullptr;
    // A library without a factory answers MP_NOSUPPORT, with *object already null.
    if (factory_ == nullptr) return mp::MP_NOSUPPORT;
    // The id crosses the interface as UTF-16; toUtf16 throws on text that is not UTF-8.
    return factory_->createModule(toUtf16(pluginId).c_str(), kind, host, object);
}

const PluginDescription& Library::plugin(std::string_view id) const {
    const PluginDescription* plugin = description_.findPlugin(id);
    if (plugin == nullptr)
        throw HostError(path_.string() + ": no plug-in \"" + std::string(id) + "\" in its description");
    return *plugin;
}

}  // namespace host
