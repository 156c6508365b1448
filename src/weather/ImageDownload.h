#pragma once

#include <memory>
#include <string>

class NSData;
class UIImage;

namespace weather {

// The bytes at the address, downloaded synchronously on the calling thread; nullptr when the
// address is no URL or the download fails.
std::shared_ptr<NSData> DownloadData(const std::string& address);
// The picture at the address; nullptr when DownloadData gives nothing or the bytes are no
// picture.
std::shared_ptr<UIImage> LoadImageFromUrl(const std::string& address);

}  // namespace weather
