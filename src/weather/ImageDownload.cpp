/*
 * Turns an address into bytes and the bytes into a picture; each step returns null as soon as the
 * one before it gave nothing.
 */
#include "weather/ImageDownload.h"

#include "foundation/NSData.h"
#include "foundation/NSURL.h"
#include "ui/UIImage.h"

namespace weather {

std::shared_ptr<NSData> DownloadData(const std::string& address) {
  const auto url = NSURL::initWithString(address);
  if (!url) return nullptr;
  return NSData::dataWithContentsOfURL(url);
}

std::shared_ptr<UIImage> LoadImageFromUrl(const std::string& address) {
  const auto data = DownloadData(address);
  if (!data) return nullptr;
  return UIImage::imageWithData(data);
}

}  // namespace weather
