// The handlers: the library's own, then those registered, found by name,
// extension or content.
#include <algorithm>
#include <mutex>

#include "handlers.h"

namespace imagefile {

namespace {

struct TRegistry {
    std::mutex Mutex;
    // The order matters: lookups take the first match, so a built-in handler wins over one
    // registered later under the same name.
    std::vector<std::shared_ptr<const THandler>> Handlers = [] {
        std::vector<std::shared_ptr<const THandler>> h = {detail::BmpHandler(),  detail::PngHandler(),
                                                          detail::JpegHandler(), detail::TiffHandler(),
                                                          detail::WebpHandler(), detail::GifHandler()};
        for (auto& pnm : detail::PnmHandlers()) h.push_back(std::move(pnm));
        return h;
    }();
};

TRegistry& Registry() {
    // Built on first use, so a handler may be registered from another file's static initialiser.
    static TRegistry registry;
    return registry;
}

// Returns a copy so that callers run the handlers' own methods with the mutex released; a handler
// that calls back into the registry then doesn't deadlock.
std::vector<std::shared_ptr<const THandler>> Handlers() {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.Mutex);
    return r.Handlers;
}

// ".JPG" becomes "jpg"; only one leading dot is removed. The lambda takes unsigned char because
// tolower is undefined for negative values.
std::string Canonical(const std::string& Format) {
    std::string f = Format;
    if (!f.empty() && f[0] == '.') f.erase(0, 1);
    std::transform(f.begin(), f.end(), f.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return f;
}

}  // namespace

// Handler must not be null, as lookups call it unchecked. Its name and aliases must be lower case
// to be found, because FindHandler lowers only the text it is asked for.
void RegisterHandler(std::shared_ptr<const THandler> Handler) {
    TRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.Mutex);
    r.Handlers.push_back(std::move(Handler));
}

const THandler* FindHandler(const std::string& Format) {
    const std::string f = Canonical(Format);
    if (f.empty()) return nullptr;
    // Handlers are never removed, so the pointer outlives the copy.
    for (const auto& h : Handlers()) {
        const std::vector<std::string> aliases = h->Aliases();
        if (h->Name() == f || std::find(aliases.begin(), aliases.end(), f) != aliases.end()) return h.get();
    }
    return nullptr;
}

const THandler* SniffHandler(const uint8_t* Data, size_t Size) {
    for (const auto& h : Handlers())
        if (h->CanRead() && h->Sniff(Data, Size)) return h.get();
    return nullptr;
}

std::vector<TImageFormat> ImageFormats() {
    std::vector<TImageFormat> formats;
    for (const auto& h : Handlers()) {
        std::vector<std::string> names = h->Aliases();
        // The name goes ahead of the aliases, and a name already listed is skipped, so the flags
        // shown are those of the handler FindHandler would return for it.
        names.insert(names.begin(), h->Name());
        for (const auto& n : names)
            if (std::none_of(formats.begin(), formats.end(), [&](const TImageFormat& F) { return F.Name == n; }))
                formats.push_back({n, h->CanRead(), h->CanWrite()});
    }
    std::sort(formats.begin(), formats.end(), [](const auto& A, const auto& B) { return A.Name < B.Name; });
    return formats;
}

bool CanWriteFormat(const std::string& Format) {
    const THandler* h = FindHandler(Format);
    return h != nullptr && h->CanWrite();
}

}  // namespace imagefile
