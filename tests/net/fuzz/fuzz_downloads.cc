// libFuzzer entry for the two readers of downloaded bytes: the first byte picks the catalogue's
// XML reader (even) or the bounded image decoder (odd); the rest is the download.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/image/image_decode.h"
#include "platform/net/xml_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        net::XmlDocument doc = net::XmlDocument::Parse(body);
        if (doc.ok()) {
            net::XmlNode android = doc.Path("MoreGames/Android");
            (void)android.Child("AccountName").Text();
            for (net::XmlNode g : android.Children("Game"))
                for (const char* n : {"GameName", "GameIcon", "GameScreenshot", "PlayStoreLink", "GameRatting"})
                    (void)g.Child(n).Text();
        }
    } else {
        image::DecodeLimits limits;
        limits.maxWidth = limits.maxHeight = 512;  // keeps each run cheap; the bound is what is tested
        image::DecodedImage img = image::DecodeImage(body.data(), body.size(), limits);
        if (img.ok && img.rgba.size() != size_t(img.width) * size_t(img.height) * 4) __builtin_trap();
    }
    return 0;
}
