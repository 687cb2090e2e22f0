// STEP translation for the kit's users: the translator itself is a module loaded on the
// first translation (src/stepexchange.cpp), the conversion of its bodies to solids is here.

#include "solidinternal.hpp"
#include "stepexchange.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace brepkit {

using Internal::SolidAccess;

namespace {

constexpr const char *moduleFileName = "libbrepkitstep.so";

// The module's own references are looked up in its own libraries first. Its libraries
// (the translator's, and the image libraries that they bring) are about half of the
// process's, and their data references (virtual tables, type information) must all be
// bound when they are loaded: looked up through the program's libraries first, each walked
// past some seventy objects before its own, which was most of the loading's time. The
// program replaces no function of the libraries they share (no allocator of its own, no
// copied data), so either order binds the same definitions. The sanitizers' runtimes
// refuse this flag, as they must see every allocation.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int deepBinding = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int deepBinding = 0;
#else
constexpr int deepBinding = RTLD_DEEPBIND;
#endif
#else
constexpr int deepBinding = RTLD_DEEPBIND;
#endif

struct LoadedExchange
{
    const Internal::StepExchange *exchange = nullptr;
    std::string failure;
};

// The module beside the running program first (a copy of the program carries its own),
// else the one that the build made. It is never unloaded: values that it made (the bodies
// of a model) hold its code until their end.
const LoadedExchange &loadedExchange()
{
    static const LoadedExchange loaded = [] {
        std::vector<std::string> candidates;
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        if (!error) {
            candidates.push_back((program.parent_path() / moduleFileName).string());
        }
        candidates.emplace_back(BREPKIT_STEP_MODULE);
        LoadedExchange result;
        for (const std::string &path : candidates) {
            if (::access(path.c_str(), F_OK) != 0) {
                continue;
            }
            // Functions are bound on their first call: the translator's libraries hold tens
            // of thousands that no translation calls, and binding them all at once was about
            // a tenth of a one-part import. The module is linked with no undefined symbol,
            // so no call can find one missing.
            void *handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL | deepBinding);
            if (handle == nullptr) {
                const char *why = ::dlerror();
                result.failure = why ? why : path;
                continue;
            }
            using Entry = const Internal::StepExchange *(*)();
            const auto entry = reinterpret_cast<Entry>(::dlsym(handle, "brepkitStepExchange"));
            if (entry == nullptr) {
                result.failure = path + " has no entry point";
                continue;
            }
            result.exchange = entry();
            return result;
        }
        if (result.failure.empty()) {
            result.failure = std::string(moduleFileName) + " was not found";
        }
        return result;
    }();
    return loaded;
}

Error unloaded(const char *step)
{
    return Error{std::string(step) + ": the STEP translator could not be loaded: " + loadedExchange().failure};
}

} // namespace

namespace {

// The model of a translator's answer, its messages passed on.
Result<StepModel> answered(const Internal::StepAnswer &answer, std::ostream &messages)
{
    messages << answer.messages;
    if (!answer.modelBytes) {
        return answer.modelBytes.error();
    }
    return Internal::stepModelFromBytes(answer.modelBytes.value());
}

std::mutex &translationHere()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

Result<StepModel> readStep(std::string_view text, std::ostream &messages, const ParallelFor &parallel,
                           StepTranslationPlace place)
{
    // The translator's state is global, so this process translates one text at a time; a
    // text that comes meanwhile is translated by a worker process at the same time, and
    // here only where no worker answers.
    std::unique_lock here(translationHere(), std::defer_lock);
    const bool freeHere = place == StepTranslationPlace::firstFree && here.try_lock();
    if (place == StepTranslationPlace::workerProcess || (place == StepTranslationPlace::firstFree && !freeHere)) {
        if (const auto answer = Internal::translateInWorker(text)) {
            return answered(*answer, messages);
        }
    }
    if (!here.owns_lock()) {
        here.lock();
    }
    const Internal::StepExchange *exchange = loadedExchange().exchange;
    if (exchange == nullptr) {
        Error error = unloaded("STEP import");
        messages << error.message << '\n';
        return error;
    }
    std::ostringstream translatorMessages;
    const Result<StepModel> model = exchange->read(text, translatorMessages, parallel);
    Internal::StepAnswer answer{model ? Internal::stepModelBytes(model.value()) : Result<std::string>(model.error()),
                                std::move(translatorMessages).str()};
    here.unlock();
    return answered(answer, messages);
}

Result<std::string> writeStep(const std::vector<StepExportDefinition> &definitions, std::uint32_t root,
                              const StepHeaderTexts &header, std::ostream &messages)
{
    const Internal::StepExchange *exchange = loadedExchange().exchange;
    if (exchange == nullptr) {
        Error error = unloaded("STEP export");
        messages << error.message << '\n';
        return error;
    }
    return exchange->write(definitions, root, header, messages);
}

Result<Solid> convertStepBody(const StepBody &body, double tolerance, std::ostream &messages)
{
    return Internal::guarded("STEP body conversion", [&]() -> Result<Solid> {
        if (!body.hasFaces()) {
            messages << "STEP body conversion: the body has no faces\n";
            return Error{"STEP body conversion: the body has no faces"};
        }
        const StepBody::Impl &d = SolidAccess::impl(body);
        Solid solid = SolidAccess::make(d.shape, tolerance, {});
        if (!d.bodyColor && d.faceColors.empty()) {
            return solid;
        }
        const Solid::Impl &s = SolidAccess::impl(solid);
        std::vector<std::optional<Rgb>> colors(s.faces.Extent(), d.bodyColor);
        for (const auto &[face, color] : d.faceColors) {
            const int index = s.faces.FindIndex(face);
            if (index > 0) {
                colors[index - 1] = color;
            }
        }
        return solid.withFaceColors(std::move(colors));
    });
}

} // namespace brepkit
