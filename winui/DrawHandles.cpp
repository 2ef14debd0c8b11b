/*
 * Gives picture boxes and pictures 32-bit numbers and maps the numbers back, using two maps in one
 * function-local table. Looking up a box or picture scans its map and drops entries whose box was
 * destroyed or whose picture expired, so a new object at a reused address gets a new number.
 * Looking up a number only reads the map, and yields null for a number that is stale or unknown.
 */
#include "winui/DrawHandles.h"

#include <QPointer>

#include <map>

#include "platform/forms/PictureBox.h"

namespace vix {

namespace {

// Distinct ranges, so a bitmap handle is never taken for a device context.
constexpr int32_t kFirstHdc = 0x00D00001;
constexpr int32_t kFirstBitmap = 0x00B00001;

struct Table {
  std::map<int32_t, QPointer<forms::PictureBox>> boxes;
  std::map<int32_t, std::weak_ptr<forms::Picture>> pictures;
  int32_t nextHdc = kFirstHdc;
  int32_t nextBitmap = kFirstBitmap;
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

int32_t deviceContext(forms::PictureBox& pBox) {
  Table& t = table();
  for (auto it = t.boxes.begin(); it != t.boxes.end();) {
    if (!it->second) {
      it = t.boxes.erase(it);
    } else if (it->second == &pBox) {
      return it->first;
    } else {
      ++it;
    }
  }
  // A new box takes the next number in its range: the first is kFirstHdc, the second kFirstHdc +
  // 1.
  t.boxes.emplace(t.nextHdc, &pBox);
  return t.nextHdc++;
}

forms::PictureBox* pictureBoxOfHdc(int32_t pHdc) {
  auto it = table().boxes.find(pHdc);
  return it == table().boxes.end() ? nullptr : it->second.data();
}

int32_t bitmapHandle(const forms::PictureRef& pPicture) {
  // A null or empty picture gets 0, which lies outside both ranges, so pictureOfBitmap(0) finds
  // nothing.
  if (!pPicture || pPicture->isEmpty()) return 0;
  Table& t = table();
  for (auto it = t.pictures.begin(); it != t.pictures.end();) {
    auto held = it->second.lock();
    if (!held) {
      it = t.pictures.erase(it);
    } else if (held == pPicture) {
      return it->first;
    } else {
      ++it;
    }
  }
  t.pictures.emplace(t.nextBitmap, pPicture);
  return t.nextBitmap++;
}

forms::PictureRef pictureOfBitmap(int32_t pHandle) {
  auto it = table().pictures.find(pHandle);
  return it == table().pictures.end() ? nullptr : it->second.lock();
}

}  // namespace vix
