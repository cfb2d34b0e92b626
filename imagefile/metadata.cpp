/*
 * Carries metadata between in-memory image files and TImageInfo, using Exiv2 to parse and
 * serialise. The four entry points share one process-wide setup, which runs before any parsing and
 * routes the library's warnings to CaptureMessage. Blocks travel as raw bytes, so the library's
 * own types stay inside this code. Standard exceptions end here too, as a reason string or as a
 * fallback value.
 */
#include "metadata.h"

// libexiv2 0.27 hands out std::auto_ptr, deprecated since C++11.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <exception>
#include <mutex>

#include "io.h"

namespace imagefile::detail {

namespace {

// Exiv2 keeps this address for its XMP toolkit, whose shared state needs outside locking, so the
// mutex has static storage.
std::mutex gXmpMutex;

// The library passes back the pointer given at initialisation. The mutex is not recursive, so a
// nested lock on one thread would hang.
void LockXmp(void* Mutex, bool Lock) {
    auto* m = static_cast<std::mutex*>(Mutex);
    if (Lock)
        m->lock();
    else
        m->unlock();
}

// The library prints its warnings on standard error by default; they are
// collected while a load or save runs, and dropped otherwise.
void LogHandler(int, const char* Message) {
    // A null pointer must not reach std::string. "Bad tag.\n" loses both its newline and its full
    // stop.
    std::string text = Message != nullptr ? Message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '.')) text.pop_back();
    CaptureMessage(text);
}

void Initialise() {
    static std::once_flag once;
    // Threads arriving during the first call wait here, so none parses XMP before the lock is
    // installed.
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
        Exiv2::LogMsg::setHandler(LogHandler);
        Exiv2::XmpParser::initialize(LockXmp, &gXmpMutex);
    });
}

const Exiv2::ExifKey& OrientationKey() {
    static const Exiv2::ExifKey key("Exif.Image.Orientation");
    return key;
}

int OrientationOf(const Exiv2::ExifData& Exif) {
    const auto orientation = Exif.findKey(OrientationKey());
    // A tag can be present without a value, so the count is tested before conversion. The number
    // is not range-checked here; ApplyOrientation ignores anything outside 2 to 8.
    return orientation != Exif.end() && orientation->count() > 0 ? int(orientation->toLong()) : 0;
}

void ReadBlocks(Exiv2::Image& Image, TImageInfo& Info) {
    const Exiv2::ExifData& exif = Image.exifData();
    if (!exif.empty()) {
        Exiv2::Blob blob;
        // Encoding needs a definite byte order, and some images report none.
        const Exiv2::ByteOrder order =
            Image.byteOrder() == Exiv2::invalidByteOrder ? Exiv2::littleEndian : Image.byteOrder();
        Exiv2::ExifParser::encode(blob, order, exif);
        Info.Exif.assign(blob.begin(), blob.end());
        Info.Orientation = OrientationOf(exif);
    }
    // An absent block leaves its field in Info as it was.
    if (!Image.xmpPacket().empty()) Info.Xmp = Image.xmpPacket();
    if (!Image.iptcData().empty()) {
        const Exiv2::DataBuf iptc = Exiv2::IptcParser::encode(Image.iptcData());
        Info.Iptc.assign(iptc.pData_, iptc.pData_ + iptc.size_);
    }
}

// The library's reason, never empty: an empty one read as success would
// drop the blocks without a word.
std::string Reason(const std::exception& E) {
    const std::string what = E.what();
    return what.empty() ? "the metadata library gave no reason" : what;
}

}  // namespace

std::string ReadMetadata(const uint8_t* Data, size_t Size, TImageInfo& Info) {
    Initialise();
    try {
        auto image = Exiv2::ImageFactory::open(Data, static_cast<long>(Size));
        if (image.get() == nullptr) return {};
        image->readMetadata();
        ReadBlocks(*image, Info);
    } catch (const std::exception& e) {
        return Reason(e);
    }
    return {};
}

int ExifOrientation(const std::vector<uint8_t>& Exif) {
    Initialise();
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, Exif.data(), static_cast<uint32_t>(Exif.size()));
        return OrientationOf(exif);
    } catch (const std::exception&) {
    }
    return 0;
}

std::vector<uint8_t> WithExifOrientation(const std::vector<uint8_t>& Exif, int Orientation) {
    Initialise();
    try {
        Exiv2::ExifData exif;
        // The block's own byte order is kept for re-encoding.
        const Exiv2::ByteOrder order =
            Exiv2::ExifParser::decode(exif, Exif.data(), static_cast<uint32_t>(Exif.size()));
        // Indexing below would create a missing tag, so its absence is settled first.
        if (exif.findKey(OrientationKey()) == exif.end()) return Exif;
        // The 16-bit type makes the value a TIFF SHORT, the type EXIF prescribes for orientation.
        exif[OrientationKey().key()] = uint16_t(Orientation);
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, order == Exiv2::invalidByteOrder ? Exiv2::littleEndian : order, exif);
        return {blob.begin(), blob.end()};
    } catch (const std::exception&) {
    }
    return Exif;
}

std::string AddMetadata(std::vector<uint8_t>& File, const TImageInfo& Info, TMetadataKinds Kinds) {
    Initialise();
    try {
        auto image = Exiv2::ImageFactory::open(File.data(), static_cast<long>(File.size()));
        if (image.get() == nullptr) return "the format is not known to the metadata library";
        // Existing metadata is loaded first so that writing keeps the blocks not replaced below.
        image->readMetadata();
        if (Kinds.Exif && !Info.Exif.empty()) {
            Exiv2::ExifData exif;
            Exiv2::ExifParser::decode(exif, Info.Exif.data(), static_cast<uint32_t>(Info.Exif.size()));
            image->setExifData(exif);
        }
        if (Kinds.Xmp && !Info.Xmp.empty()) {
            image->setXmpPacket(Info.Xmp);
            // Writes the packet's own text instead of serialising the parsed properties again.
            image->writeXmpFromPacket(true);
        }
        if (Kinds.Iptc && !Info.Iptc.empty()) {
            Exiv2::IptcData iptc;
            Exiv2::IptcParser::decode(iptc, Info.Iptc.data(), static_cast<uint32_t>(Info.Iptc.size()));
            image->setIptcData(iptc);
        }
        image->writeMetadata();
        // The rewritten file lies in the library's memory.
        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0) return "the rewritten file could not be read back";
        const size_t size = io.size();
        const Exiv2::byte* bytes = io.mmap(false);
        // The mapped bytes are copied before they are unmapped. File is first changed here, so an
        // earlier failure leaves the encoded picture intact.
        File.assign(bytes, bytes + size);
        io.munmap();
        io.close();
    } catch (const std::exception& e) {
        return Reason(e);
    }
    return {};
}

}  // namespace imagefile::detail

#pragma GCC diagnostic pop
