/* A test fixture for GPU-less machines, loaded (LD_PRELOAD) into xdg-desktop-portal-wlr by
 * scripts/wayland-session only where the machine has no DRM render node.
 *
 * Why: xdg-desktop-portal-wlr 0.7 (Debian 12) refuses every screen cast whose screencopy
 * frames announce no DMA-BUF format, although without a GBM device it then negotiates and
 * streams shared memory only. A compositor that renders in software (sway with the pixman
 * renderer) announces shared memory alone, so every Start fails with "unable to receive a
 * valid format from wlr_screencopy". 0.8 dropped that check.
 *
 * What: the portal's listener on each zwlr_screencopy_frame_v1 is wrapped; a frame that ends
 * its buffer announcements (buffer_done) without a linux_dmabuf event gets one, with the
 * shared-memory buffer's format and size, just before buffer_done. Nothing else changes:
 * without a GBM device the portal never allocates a DMA-BUF, so the frames still travel in
 * shared memory. A frame that did announce DMA-BUF passes untouched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdbool.h>
#include <stdint.h>
#include <string.h>

/* From libwayland-client, which the portal has loaded already. */
struct wl_proxy;
const char* wl_proxy_get_class(struct wl_proxy* proxy);
uint32_t wl_proxy_get_version(struct wl_proxy* proxy);

/* The events of zwlr_screencopy_frame_v1 version 3, in protocol order. */
struct frame_listener {
  void (*buffer)(void* data, void* frame, uint32_t format, uint32_t width, uint32_t height, uint32_t stride);
  void (*flags)(void* data, void* frame, uint32_t flags);
  void (*ready)(void* data, void* frame, uint32_t sec_hi, uint32_t sec_lo, uint32_t nsec);
  void (*failed)(void* data, void* frame);
  void (*damage)(void* data, void* frame, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
  void (*linux_dmabuf)(void* data, void* frame, uint32_t format, uint32_t width, uint32_t height);
  void (*buffer_done)(void* data, void* frame);
};

struct wrapped {
  const struct frame_listener* inner;
  void* data;
  bool dmabuf;
  uint32_t format, width, height;
};

/* Frames live for one copy each and a cast has at most a few in flight: a ring suffices. */
#define RING 64
static struct wrapped ring[RING];
static unsigned next_slot;

/* wl_shm formats are DRM fourcc codes except the first two. */
static uint32_t drm_format(uint32_t shm) {
  if (shm == 0) return 0x34325241; /* AR24 */
  if (shm == 1) return 0x34325258; /* XR24 */
  return shm;
}

static void on_buffer(void* data, void* frame, uint32_t format, uint32_t width, uint32_t height,
                      uint32_t stride) {
  struct wrapped* w = data;
  w->format = drm_format(format);
  w->width = width;
  w->height = height;
  if (w->inner->buffer) w->inner->buffer(w->data, frame, format, width, height, stride);
}
static void on_flags(void* data, void* frame, uint32_t flags) {
  struct wrapped* w = data;
  if (w->inner->flags) w->inner->flags(w->data, frame, flags);
}
static void on_ready(void* data, void* frame, uint32_t sec_hi, uint32_t sec_lo, uint32_t nsec) {
  struct wrapped* w = data;
  if (w->inner->ready) w->inner->ready(w->data, frame, sec_hi, sec_lo, nsec);
}
static void on_failed(void* data, void* frame) {
  struct wrapped* w = data;
  if (w->inner->failed) w->inner->failed(w->data, frame);
}
static void on_damage(void* data, void* frame, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  struct wrapped* w = data;
  if (w->inner->damage) w->inner->damage(w->data, frame, x, y, width, height);
}
static void on_linux_dmabuf(void* data, void* frame, uint32_t format, uint32_t width, uint32_t height) {
  struct wrapped* w = data;
  w->dmabuf = true;
  if (w->inner->linux_dmabuf) w->inner->linux_dmabuf(w->data, frame, format, width, height);
}
static void on_buffer_done(void* data, void* frame) {
  struct wrapped* w = data;
  if (!w->dmabuf && w->format && w->inner->linux_dmabuf)
    w->inner->linux_dmabuf(w->data, frame, w->format, w->width, w->height);
  if (w->inner->buffer_done) w->inner->buffer_done(w->data, frame);
}

static const struct frame_listener wrapper = {on_buffer, on_flags,        on_ready,      on_failed,
                                              on_damage, on_linux_dmabuf, on_buffer_done};

int wl_proxy_add_listener(struct wl_proxy* proxy, void (**implementation)(void), void* data) {
  static int (*real)(struct wl_proxy*, void (**)(void), void*);
  if (!real)
    real = (int (*)(struct wl_proxy*, void (**)(void), void*))dlsym(RTLD_NEXT, "wl_proxy_add_listener");
  if (strcmp(wl_proxy_get_class(proxy), "zwlr_screencopy_frame_v1") != 0 || wl_proxy_get_version(proxy) < 3)
    return real(proxy, implementation, data);
  struct wrapped* w = &ring[next_slot++ % RING];
  memset(w, 0, sizeof(*w));
  w->inner = (const struct frame_listener*)implementation;
  w->data = data;
  return real(proxy, (void (**)(void)) & wrapper, w);
}
