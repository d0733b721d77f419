#pragma once
// The pictures a PDF document has written so far: a picture met again, on
// any page, reuses its image object. Pictures are found by the 16-bit
// checksum of their data, confirmed by a 64-bit fingerprint of the same
// data, so that two different pictures whose checksums happen to agree do
// not share one image.

#include <cstdint>
#include <string_view>
#include <vector>

namespace relata {

struct TRLImageFile {
    int ImageNumber = 0; // k of the resource "/Image" k
    std::uint16_t Checksum = 0;
    std::uint64_t Fingerprint = 0;
    friend bool operator==(const TRLImageFile&, const TRLImageFile&) = default;
};

class PDFImageCache {
public:
    // The fingerprint of picture data.
    static std::uint64_t FingerprintOf(std::string_view data);

    // The image number written for the picture, or 0.
    int Find(std::uint16_t checksum, std::uint64_t fingerprint) const
    {
        for (const TRLImageFile& file : files_) {
            if (file.Checksum == checksum && file.Fingerprint == fingerprint)
                return file.ImageNumber;
        }
        return 0;
    }
    void Add(const TRLImageFile& file) { files_.push_back(file); }
    void Clear() { files_.clear(); }

private:
    std::vector<TRLImageFile> files_;
};

} // namespace relata
