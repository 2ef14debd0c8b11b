/*
 * Receives a PipeWire video stream on its own thread loop and gives the program the newest whole
 * frame as an RGB32 QImage. The constructor connects through the given descriptor to one node and
 * offers raw video in six 32-bit formats. Each callback goes through entered, so a throw fails the
 * stream instead of unwinding into PipeWire. On PipeWire's thread, onParamChanged records the
 * negotiated format and size and asks for header and cursor metadata, and onProcess keeps only the
 * newest fitting buffer in held. On the program's thread, waitFirstFrame, copyNewest and the
 * status getters read that state under the same mutex.
 */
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

#include "platform/capture/CallbackGuard.h"
#include "platform/capture/StreamHealth.h"

namespace vix::capture {

namespace {

// The largest cursor bitmap the metadata leaves room for; only the position is used.
constexpr uint32_t cursorMetaSize(uint32_t pSide) {
  // Four bytes per pixel of a square bitmap of side pSide, plus both headers. A side of 64 needs
  // 16384 bytes plus the two struct sizes.
  return uint32_t(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + pSide * pSide * 4);
}

void initPipeWire() {
  static std::once_flag once;
  // PipeWire is initialised once per process and shared by every stream.
  std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

}  // namespace

struct PipeWireStream::Impl {
  pw_thread_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  pw_stream* stream = nullptr;
  spa_hook coreListener{};
  // Impl lives behind a unique_ptr, so the hooks and the this pointer given to the listeners keep
  // their addresses for the whole life of the stream.
  spa_hook streamListener{};
  pw_core_events coreEvents{};
  pw_stream_events streamEvents{};

  mutable std::mutex mutex;
  std::condition_variable arrived;
  // Everything below is written on PipeWire's thread and read on the program's: guarded by
  // mutex. The newest buffer with a picture that fits, held until a newer one comes, with
  // the format and size it came in.
  pw_buffer* held = nullptr;
  uint32_t heldFormat = 0;
  int heldWidth = 0;
  int heldHeight = 0;
  // The format as last negotiated (a renegotiation changes it while a frame is held).
  uint32_t format = 0;
  int width = 0;
  int height = 0;
  // The health record starts at construction time.
  StreamHealth health{StreamHealth::Clock::now()};
  // Empty until a buffer carries valid cursor metadata; it then keeps the last valid position,
  // even from buffers that did not fit.
  std::optional<QPoint> cursor;

  void fail() {
    std::lock_guard lock(mutex);
    health.fail();
    // Waking the waiters lets waitFirstFrame return false at once on failure instead of waiting
    // out its timeout.
    arrived.notify_all();
  }

  // A callback that threw: the stream is failed and stops, as one whose producer failed.
  void failInCallback() {
    fail();
    // Deactivating the stream stops further process callbacks for a stream already marked failed.
    if (stream) pw_stream_set_active(stream, false);
  }

  void onParamChanged(uint32_t pId, const spa_pod* pParam) {
    // A cleared parameter or one that is not the format changes nothing.
    if (!pParam || pId != SPA_PARAM_Format) return;
    uint32_t mediaType = 0, mediaSubtype = 0;
    if (spa_format_parse(pParam, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video ||
        mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
      return;
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(pParam, &info) < 0) return;
    {
      std::lock_guard lock(mutex);
      // Written under the mutex because size() and onProcess read these values.
      format = info.format;
      width = int(info.size.width);
      height = int(info.size.height);
    }
    uint8_t storage[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
    const spa_pod* params[3];
    // Only plain memory or memfd buffers are offered; with MAP_BUFFERS both arrive mapped, so
    // datas[0].data is a readable pointer for fits and copyNewest.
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

  void onStateChanged(pw_stream_state pState) {
    std::lock_guard lock(mutex);
    health.changed(pState, StreamHealth::Clock::now());
    arrived.notify_all();
  }

  void onRemoveBuffer(pw_buffer* pBuffer) {
    std::lock_guard lock(mutex);
    // A buffer the stream takes away must not stay held, or copyNewest would read memory that no
    // longer belongs to the stream.
    if (held == pBuffer) held = nullptr;
  }

  // Whether a dequeued buffer holds a whole frame of pWidth x pHeight: data, a chunk whose
  // rows fit the buffer, and no mark of a corrupted frame.
  static bool fits(const spa_buffer& pBuffer, int pWidth, int pHeight) {
    // Without mapped data or a chunk, there is nothing to read.
    if (pBuffer.n_datas == 0 || !pBuffer.datas[0].data || !pBuffer.datas[0].chunk) return false;
    const auto* header = static_cast<const spa_meta_header*>(
        spa_buffer_find_meta_data(&pBuffer, SPA_META_Header, sizeof(spa_meta_header)));
    if (header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED)) return false;
    const spa_data& data = pBuffer.datas[0];
    return frameLayout(data.maxsize, data.chunk->offset, data.chunk->size, data.chunk->stride, pWidth,
                       pHeight)
        .has_value();
  }

  void onProcess() {
    std::lock_guard lock(mutex);
    pw_buffer* newest = nullptr;
    // Drains every ready buffer. Each one that does not fit, and each fitting one overtaken by a
    // newer one, is queued back at once, so only one stays out of the producer's hands.
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(stream)) {
      spa_buffer* b = buffer->buffer;
      if (auto* c = static_cast<spa_meta_cursor*>(
              spa_buffer_find_meta_data(b, SPA_META_Cursor, sizeof(spa_meta_cursor)));
          c && spa_meta_cursor_is_valid(c))
        cursor = QPoint(c->position.x, c->position.y);
      // Fit is measured against the size negotiated now.
      if (!fits(*b, width, height)) {
        pw_stream_queue_buffer(stream, buffer);
        continue;
      }
      if (newest) pw_stream_queue_buffer(stream, newest);
      newest = buffer;
    }
    // When nothing new fits, the previously held frame stays available.
    if (!newest) return;
    // The older held buffer goes back to the producer before the newer one replaces it.
    if (held) pw_stream_queue_buffer(stream, held);
    held = newest;
    // The held frame keeps the format and size it came in, so a later renegotiation cannot misread
    // it.
    heldFormat = format;
    heldWidth = width;
    heldHeight = height;
    arrived.notify_all();
  }
};

namespace {

// Each callback of ours enters through here: whatever it throws fails the stream.
template <typename State, typename Body>
void entered(void* pData, Body&& pBody) {
  // pData is the Impl pointer given when the listeners were added.
  State& state = *static_cast<State*>(pData);
  guardedCallback([&] { pBody(state); }, [&] { state.failInCallback(); });
}

}  // namespace

PipeWireStream::PipeWireStream(int pFd, uint32_t pNode) : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  // A negative descriptor leaves every handle null; the stream is simply failed, and the
  // destructor has nothing to tear down.
  if (pFd < 0) {
    s.fail();
    return;
  }
  initPipeWire();
  s.coreEvents.version = PW_VERSION_CORE_EVENTS;
  // Only an error on the core itself fails the stream; errors about other objects are ignored.
  s.coreEvents.error = [](void* data, uint32_t id, int, int, const char*) {
    entered<Impl>(data, [id](Impl& pState) {
      if (id == PW_ID_CORE) pState.fail();
    });
  };
  s.streamEvents.version = PW_VERSION_STREAM_EVENTS;
  s.streamEvents.state_changed = [](void* data, pw_stream_state, pw_stream_state state, const char*) {
    entered<Impl>(data, [state](Impl& pState) { pState.onStateChanged(state); });
  };
  s.streamEvents.param_changed = [](void* data, uint32_t id, const spa_pod* param) {
    entered<Impl>(data, [id, param](Impl& pState) { pState.onParamChanged(id, param); });
  };
  s.streamEvents.remove_buffer = [](void* data, pw_buffer* buffer) {
    entered<Impl>(data, [buffer](Impl& pState) { pState.onRemoveBuffer(buffer); });
  };
  s.streamEvents.process = [](void* data) { entered<Impl>(data, [](Impl& pState) { pState.onProcess(); }); };

  s.loop = pw_thread_loop_new("vix-capture", nullptr);
  // On these early failures the descriptor was never handed to a core, so it is closed here.
  if (!s.loop) {
    ::close(pFd);
    s.fail();
    return;
  }
  s.context = pw_context_new(pw_thread_loop_get_loop(s.loop), nullptr, 0);
  if (!s.context || pw_thread_loop_start(s.loop) < 0) {
    ::close(pFd);
    s.fail();
    return;
  }
  // The loop thread is already running, so creating and connecting the objects must hold its lock.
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
    // The preferred values are 1920x1080 at 30 frames per second; the ranges allow 1 to 16384 per
    // side and 0 to 1000 frames per second.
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
    // The stream connects by itself to pNode, maps buffers into memory, and does not reconnect
    // after that node goes away.
    const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                       PW_STREAM_FLAG_DONT_RECONNECT);
    // A failed connect only marks the stream failed; the stream object remains and the destructor
    // destroys it.
    if (pw_stream_connect(s.stream, PW_DIRECTION_INPUT, pNode, flags, params, 1) < 0) s.fail();
  } else {
    s.fail();
  }
  pw_thread_loop_unlock(s.loop);
}

PipeWireStream::~PipeWireStream() {
  Impl& s = *impl_;
  if (s.loop) {
    // The stream and core are torn down under the loop's lock, and the thread is stopped before
    // the context it runs is destroyed.
    pw_thread_loop_lock(s.loop);
    if (s.stream) pw_stream_destroy(s.stream);
    if (s.core) pw_core_disconnect(s.core);
    pw_thread_loop_unlock(s.loop);
    pw_thread_loop_stop(s.loop);
  }
  if (s.context) pw_context_destroy(s.context);
  if (s.loop) pw_thread_loop_destroy(s.loop);
}

// Alive until a failure, whether reported by the core or the stream or raised in a callback.
bool PipeWireStream::alive() const {
  std::lock_guard lock(impl_->mutex);
  return !impl_->health.failed();
}

bool PipeWireStream::stalled(std::chrono::milliseconds pBound) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->health.stalled(pBound, StreamHealth::Clock::now());
}

bool PipeWireStream::waitFirstFrame(int pTimeoutMs) {
  std::unique_lock lock(impl_->mutex);
  // The wait ends on the first held frame or on failure. The result is true only when a frame is
  // held, so both a timeout and a failure return false.
  return impl_->arrived.wait_for(lock, std::chrono::milliseconds(pTimeoutMs), [this] {
    return impl_->held != nullptr || impl_->health.failed();
  }) && impl_->held != nullptr;
}

std::optional<QPoint> PipeWireStream::cursor() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->cursor;
}

QSize PipeWireStream::size() const {
  std::lock_guard lock(impl_->mutex);
  // The negotiated size, which can differ from that of the held frame after a renegotiation.
  return QSize(impl_->width, impl_->height);
}

std::optional<FrameLayout> PipeWireStream::frameLayout(uint32_t pMaxSize, uint32_t pOffset, uint32_t pSize,
                                                       int32_t pStride, int pWidth, int pHeight) {
  // A negative stride is refused; a stride of 0 means rows packed back to back.
  if (pMaxSize == 0 || pWidth <= 0 || pHeight <= 0 || pStride < 0) return std::nullopt;
  const size_t row = size_t(pWidth) * 4;
  const size_t stride = pStride == 0 ? row : size_t(pStride);
  if (stride < row) return std::nullopt;
  // From the first row's start to the last row's end; 64-bit, so no product wraps.
  const uint64_t span = uint64_t(stride) * uint64_t(pHeight - 1) + row;
  // The chunk must cover the span, and the chunk must end within the buffer.
  if (pSize < span || uint64_t(pOffset) + pSize > pMaxSize) return std::nullopt;
  return FrameLayout{pOffset, stride};
}

bool PipeWireStream::convertRow(uint32_t pFormat, const uint8_t* pSource, uint32_t* pTarget, int pWidth) {
  switch (pFormat) {
    case SPA_VIDEO_FORMAT_BGRx:
    case SPA_VIDEO_FORMAT_BGRA:
      // B, G, R, x in memory are the word 0xxxRRGGBB.
      for (int x = 0; x < pWidth; ++x) {
        uint32_t word;
        std::memcpy(&word, pSource + size_t(x) * 4, 4);
        // The fourth byte is ignored, and alpha is always set opaque, as Format_RGB32 expects.
        pTarget[x] = word | 0xFF000000u;
      }
      return true;
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA:
      for (int x = 0; x < pWidth; ++x) {
        const uint8_t* p = pSource + size_t(x) * 4;
        // R, G, B, x in memory: the first byte becomes red in bits 16 to 23.
        pTarget[x] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      }
      return true;
    case SPA_VIDEO_FORMAT_xRGB:
      for (int x = 0; x < pWidth; ++x) {
        const uint8_t* p = pSource + size_t(x) * 4;
        // x, R, G, B in memory: the first byte is skipped.
        pTarget[x] = 0xFF000000u | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
      }
      return true;
    case SPA_VIDEO_FORMAT_xBGR:
      for (int x = 0; x < pWidth; ++x) {
        const uint8_t* p = pSource + size_t(x) * 4;
        // x, B, G, R in memory: the last byte becomes red.
        pTarget[x] = 0xFF000000u | uint32_t(p[3]) << 16 | uint32_t(p[2]) << 8 | p[1];
      }
      return true;
    default:
      // Any other format makes copyNewest return false.
      return false;
  }
}

bool PipeWireStream::copyNewest(QImage& prOut) {
  Impl& s = *impl_;
  std::lock_guard lock(s.mutex);
  // Without a held frame, prOut is left untouched.
  if (!s.held) return false;
  // Only a frame that fits is held; the layout is taken again from the chunk it came with.
  const spa_data& data = s.held->buffer->datas[0];
  const std::optional<FrameLayout> layout = frameLayout(data.maxsize, data.chunk->offset, data.chunk->size,
                                                        data.chunk->stride, s.heldWidth, s.heldHeight);
  if (!layout) return false;
  // The image is reallocated only when its size or format differs, so repeated copies of one
  // stream reuse the same image.
  if (prOut.width() != s.heldWidth || prOut.height() != s.heldHeight ||
      prOut.format() != QImage::Format_RGB32) {
    prOut = QImage(s.heldWidth, s.heldHeight, QImage::Format_RGB32);
    if (prOut.isNull()) return false;
  }
  const auto* base = static_cast<const uint8_t*>(data.data) + layout->offset;
  for (int y = 0; y < s.heldHeight; ++y) {
    // A false return stops at the first row, with prOut already resized; every row reads its bytes
    // at offset plus y times stride.
    if (!convertRow(s.heldFormat, base + size_t(y) * layout->stride,
                    reinterpret_cast<uint32_t*>(prOut.scanLine(y)), s.heldWidth))
      return false;
  }
  return true;
}

}  // namespace vix::capture
