// The table of numbered images.
#include <map>
#include <new>
#include <utility>

#include "pictures/picture.h"

namespace {
// Every function here shares this one table. It is created on the first call and maps an image
// number to its picture.
std::map<std::int64_t, Picture>& Images() {
    static std::map<std::int64_t, Picture> images;
    return images;
}
}  // namespace

bool CreateBlankImage(std::int64_t id, std::int64_t width, std::int64_t height) {
    Picture picture;
    bool made = false;
    // The pixels are allocated only when PictureSizeWithin accepts the size. They hold
    // width*height entries, each set to 0. For example, 4 by 3 gives 12 zero pixels.
    if (PictureSizeWithin(width, height)) {
        try {
            picture.Pixels.assign(static_cast<std::size_t>(width * height), 0u);
            picture.Width = width;
            picture.Height = height;
            made = true;
        } catch (const std::bad_alloc&) {
            // When allocation fails, `made` stays false and the picture keeps its default fields.
            picture.Pixels.clear();
        }
    }
    // The picture is stored whether or not it was made. A failed create still replaces any earlier
    // image with this number, and the call returns false.
    Images()[id] = std::move(picture);
    return made;
}

bool ImageExists(std::int64_t id) { return Images().count(id) != 0; }

std::int64_t QueryImageWidth(std::int64_t id) {
    auto it = Images().find(id);
    // An unknown number reads as width 0; the height query below does the same.
    return it == Images().end() ? 0 : it->second.Width;
}

std::int64_t QueryImageHeight(std::int64_t id) {
    auto it = Images().find(id);
    return it == Images().end() ? 0 : it->second.Height;
}

std::int64_t QueryImageFileWidth(std::int64_t id) {
    auto it = Images().find(id);
    if (it == Images().end()) return 0;
    // A FileWidth above zero wins; otherwise Width is used. For example, FileWidth 0 and Width 640
    // give 640.
    return it->second.FileWidth > 0 ? it->second.FileWidth : it->second.Width;
}

std::int64_t QueryImageFileHeight(std::int64_t id) {
    auto it = Images().find(id);
    if (it == Images().end()) return 0;
    return it->second.FileHeight > 0 ? it->second.FileHeight : it->second.Height;
}

void FreeImage(std::int64_t id) { Images().erase(id); }

void FreeAllImages() { Images().clear(); }

Picture* GetNativeImageHandle(std::int64_t id) {
    auto it = Images().find(id);
    // The pointer is into the map's node. It lasts until FreeImage or FreeAllImages erases the
    // entry. A later SetImage or CreateBlankImage with the same number replaces the picture it
    // points to.
    return it == Images().end() ? nullptr : &it->second;
}

void SetImage(std::int64_t id, Picture picture) { Images()[id] = std::move(picture); }
