#include "platform/capture/PipeWireStream.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace vix::capture {

namespace {

// The largest cursor bitmap the metadata leaves room for; only the position is used.
constexpr uint32_t cursorMetaSize(uint32_t pSide) {
  return uint32_t(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + pSide * pSide * 4);
}

void initPipeWire() {
  static std::once_flag once;
  std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

}  // namespace

struct PipeWireStream::Impl {
  pw_thread_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  pw_stream* stream = nullptr;
  spa_hook coreListener{};
  spa_hook streamListener{};
  pw_core_events coreEvents{};
  pw_stream_events streamEvents{};

  mutable std::mutex mutex;
  std::condition_variable arrived;
  // The newest buffer with a picture, held until a newer one comes; guarded by mutex, like
  // everything below it.
  pw_buffer* held = nullptr;
  uint32_t format = 0;
  int width = 0;
  int height = 0;
  bool dead = false;
  std::optional<QPoint> cursor;

  void markDead() {
    std::lock_guard lock(mutex);
    dead = true;
    arrived.notify_all();
  }

  void onParamChanged(uint32_t pId, const spa_pod* pParam) {
    if (!pParam || pId != SPA_PARAM_Format) return;
    uint32_t mediaType = 0, mediaSubtype = 0;
    if (spa_format_parse(pParam, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video ||
        mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
      return;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(pParam, &info) < 0) return;
    {
      std::lock_guard lock(mutex);
      format = info.format;
      width = int(info.size.width);
      height = int(info.size.height);
    }
    uint8_t storage[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
    const spa_pod* params[3];
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
    params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
        SPA_PARAM_META_size, SPA_POD_Int(int(sizeof(spa_meta_header)))));
    params[2] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
        SPA_PARAM_META_size,
        SPA_POD_CHOICE_RANGE_Int(int(cursorMetaSize(64)), int(cursorMetaSize(1)), int(cursorMetaSize(256)))));
    pw_stream_update_params(stream, params, 3);
  }

  void onStateChanged(pw_stream_state pOld, pw_stream_state pState) {
    if (pState == PW_STREAM_STATE_STREAMING) return;
    // A stream that leaves streaming has lost its producer (it does not reconnect).
    if (pState == PW_STREAM_STATE_ERROR || pState == PW_STREAM_STATE_UNCONNECTED ||
        pOld == PW_STREAM_STATE_STREAMING)
      markDead();
  }

  void onRemoveBuffer(pw_buffer* pBuffer) {
    std::lock_guard lock(mutex);
    if (held == pBuffer) held = nullptr;
  }

  void onProcess() {
    pw_buffer* newest = nullptr;
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(stream)) {
      spa_buffer* b = buffer->buffer;
      if (auto* c = static_cast<spa_meta_cursor*>(
              spa_buffer_find_meta_data(b, SPA_META_Cursor, sizeof(spa_meta_cursor)));
          c && spa_meta_cursor_is_valid(c)) {
        std::lock_guard lock(mutex);
        cursor = QPoint(c->position.x, c->position.y);
      }
      const auto* header = static_cast<spa_meta_header*>(
          spa_buffer_find_meta_data(b, SPA_META_Header, sizeof(spa_meta_header)));
      const bool picture = b->n_datas > 0 && b->datas[0].data && b->datas[0].chunk &&
                           b->datas[0].chunk->size > 0 &&
                           !(header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED));
      if (!picture) {
        pw_stream_queue_buffer(stream, buffer);
        continue;
      }
      if (newest) pw_stream_queue_buffer(stream, newest);
      newest = buffer;
    }
    if (!newest) return;
    std::lock_guard lock(mutex);
    if (held) pw_stream_queue_buffer(stream, held);
    held = newest;
    arrived.notify_all();
  }
};

PipeWireStream::PipeWireStream(int pFd, uint32_t pNode) : impl_(std::make_unique<Impl>()) {
  initPipeWire();
  Impl& s = *impl_;
  s.coreEvents.version = PW_VERSION_CORE_EVENTS;
  s.coreEvents.error = [](void* data, uint32_t id, int, int, const char*) {
    if (id == PW_ID_CORE) static_cast<Impl*>(data)->markDead();
  };
  s.streamEvents.version = PW_VERSION_STREAM_EVENTS;
  s.streamEvents.state_changed = [](void* data, pw_stream_state old, pw_stream_state state, const char*) {
    static_cast<Impl*>(data)->onStateChanged(old, state);
  };
  s.streamEvents.param_changed = [](void* data, uint32_t id, const spa_pod* param) {
    static_cast<Impl*>(data)->onParamChanged(id, param);
  };
  s.streamEvents.remove_buffer = [](void* data, pw_buffer* buffer) {
    static_cast<Impl*>(data)->onRemoveBuffer(buffer);
  };
  s.streamEvents.process = [](void* data) { static_cast<Impl*>(data)->onProcess(); };

  s.loop = pw_thread_loop_new("vix-capture", nullptr);
  if (!s.loop) {
    ::close(pFd);
    s.dead = true;
    return;
  }
  s.context = pw_context_new(pw_thread_loop_get_loop(s.loop), nullptr, 0);
  if (!s.context || pw_thread_loop_start(s.loop) < 0) {
    ::close(pFd);
    s.dead = true;
    return;
  }
  pw_thread_loop_lock(s.loop);
  s.core = pw_context_connect_fd(s.context, pFd, nullptr, 0);
  if (s.core) {
    pw_core_add_listener(s.core, &s.coreListener, &s.coreEvents, &s);
    s.stream = pw_stream_new(s.core, "vix-capture",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                               PW_KEY_MEDIA_ROLE, "Screen", nullptr));
  }
  if (s.stream) {
    pw_stream_add_listener(s.stream, &s.streamListener, &s.streamEvents, &s);
    uint8_t storage[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
    spa_rectangle size{1920, 1080}, minSize{1, 1}, maxSize{16384, 16384};
    spa_fraction rate{30, 1}, minRate{0, 1}, maxRate{1000, 1};
    const spa_pod* params[1];
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType,
        SPA_POD_Id(SPA_MEDIA_TYPE_video), SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
        SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(7, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_xRGB,
                               SPA_VIDEO_FORMAT_xBGR),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &minSize, &maxSize),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &minRate, &maxRate)));
    const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                       PW_STREAM_FLAG_DONT_RECONNECT);
    if (pw_stream_connect(s.stream, PW_DIRECTION_INPUT, pNode, flags, params, 1) < 0) s.dead = true;
  } else {
    s.dead = true;
  }
  pw_thread_loop_unlock(s.loop);
}

PipeWireStream::~PipeWireStream() {
  Impl& s = *impl_;
  if (s.loop) {
    pw_thread_loop_lock(s.loop);
    if (s.stream) pw_stream_destroy(s.stream);
    if (s.core) pw_core_disconnect(s.core);
    pw_thread_loop_unlock(s.loop);
    pw_thread_loop_stop(s.loop);
  }
  if (s.context) pw_context_destroy(s.context);
  if (s.loop) pw_thread_loop_destroy(s.loop);
}

bool PipeWireStream::alive() const {
  std::lock_guard lock(impl_->mutex);
  return !impl_->dead;
}

bool PipeWireStream::waitFirstFrame(int pTimeoutMs) {
  std::unique_lock lock(impl_->mutex);
  return impl_->arrived.wait_for(lock, std::chrono::milliseconds(pTimeoutMs), [this] {
    return impl_->held != nullptr || impl_->dead;
  }) && impl_->held != nullptr;
}

std::optional<QPoint> PipeWireStream::cursor() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->cursor;
}

bool PipeWireStream::convertRow(uint32_t pFormat, const uint8_t* pSource, uint32_t* pTarget, int pWidth) {
  switch (pFormat) {
    case SPA_VIDEO_FORMAT_BGRx:
    case SPA_VIDEO_FORMAT_BGRA:
      // B, G, R, x in memory are the word 0xxxRRGGBB.
      for (int x = 0; x < pWidth; ++x) {
        uint32_t word;
        std::memcpy(&word, pSource + size_t(x) * 4, 4);
        pTarget[x] = word | 0xFF000000u;
      }
      return true;
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA:
      for (int x = 0; x < pWidth; ++x) {
        const uint8_t* p = pSource + size_t(x) * 4;
        pTarget[x] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      }
      return true;
    case SPA_VIDEO_FORMAT_xRGB:
      for (int x = 0; x < pWidth; ++x) {
        const uint8_t* p = pSource + size_t(x) * 4;
        pTarget[x] = 0xFF000000u | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
      }
      return true;
    case SPA_VIDEO_FORMAT_xBGR:
      for (int x = 0; x < pWidth; ++x) {
        const uint8_t* p = pSource + size_t(x) * 4;
        pTarget[x] = 0xFF000000u | uint32_t(p[3]) << 16 | uint32_t(p[2]) << 8 | p[1];
      }
      return true;
    default:
      return false;
  }
}

bool PipeWireStream::copyNewest(QImage& prOut) {
  Impl& s = *impl_;
  std::lock_guard lock(s.mutex);
  if (!s.held || s.width <= 0 || s.height <= 0) return false;
  const spa_data& data = s.held->buffer->datas[0];
  const int stride = data.chunk->stride > 0 ? data.chunk->stride : s.width * 4;
  const size_t offset = data.chunk->offset % data.maxsize;
  if (offset + size_t(stride) * size_t(s.height - 1) + size_t(s.width) * 4 > data.maxsize) return false;
  if (prOut.width() != s.width || prOut.height() != s.height || prOut.format() != QImage::Format_RGB32) {
    prOut = QImage(s.width, s.height, QImage::Format_RGB32);
    if (prOut.isNull()) return false;
  }
  const auto* base = static_cast<const uint8_t*>(data.data) + offset;
  for (int y = 0; y < s.height; ++y) {
    if (!convertRow(s.format, base + size_t(y) * size_t(stride),
                    reinterpret_cast<uint32_t*>(prOut.scanLine(y)), s.width))
      return false;
  }
  return true;
}

}  // namespace vix::capture
