/*
 * Lists the environment variables that can make Qt, or the GTK libraries its platform theme brings
 * in, load code, and removes those that are set when secure mode is asked for. QT_QPA_PLATFORM is
 * handled apart: it survives only as one of three exact names, so a value with arguments or naming
 * any other platform is removed.
 */
#include "platform/forms/SecureEnvironment.h"

#include <cstdlib>

namespace vix::forms {

const std::vector<std::string>& codeLoadingVariables() {
  // A function-local static: built once on first use and shared by every caller afterwards.
  static const std::vector<std::string> names = {
      // Qt's plugin folders and the plugins named by variable.
      "QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE",
      "QT_QPA_GENERIC_PLUGINS", "QT_IM_MODULE", "QT_IM_MODULES", "QT_PRINTER_MODULE", "QT_LOAD_TESTABILITY",
      "QT_XCB_GL_INTEGRATION", "QT_QPA_EGLFS_INTEGRATION", "QT_WAYLAND_SHELL_INTEGRATION",
      "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "QT_WAYLAND_SERVER_BUFFER_INTEGRATION",
      "QT_WAYLAND_HARDWARE_INTEGRATION", "QT_WAYLAND_INPUTDEVICE_INTEGRATION", "QT_WAYLAND_DECORATION",
      "QT_WAYLAND_SHAREDTEXTURE_SEARCH_PATH", "QT_QUICK_BACKEND", "QT_VULKAN_LIB",
      "QT_VULKAN_INSTANCE_LAYERS", "QT_QPA_TSLIB", "QT_QPA_EGLFS_TSLIB", "QT_QPA_FB_TSLIB", "TSLIB_PLUGINDIR",
      // What the GTK platform theme's libraries load.
      "GTK_MODULES", "GTK3_MODULES", "GTK_PATH", "GTK_IM_MODULE", "GTK_IM_MODULE_FILE", "GTK_EXE_PREFIX",
      "GIO_EXTRA_MODULES", "GIO_MODULE_DIR", "GDK_PIXBUF_MODULEDIR", "GDK_PIXBUF_MODULE_FILE"};
  return names;
}

std::vector<std::string> dropCodeLoadingVariables(bool pSecure) {
  std::vector<std::string> dropped;
  // Outside secure mode the environment is left alone and the result is empty.
  if (!pSecure) return dropped;
  for (const std::string& name : codeLoadingVariables()) {
    // Only variables that are actually set are removed and reported, so even in secure mode the
    // result can be empty.
    if (std::getenv(name.c_str())) {
      ::unsetenv(name.c_str());
      dropped.push_back(name);
    }
  }
  if (const char* platform = std::getenv("QT_QPA_PLATFORM")) {
    const std::string value = platform;
    // The comparison is exact, so "xcb:option=value" or "wayland-egl" does not match and the
    // variable is removed.
    if (value != "xcb" && value != "wayland" && value != "offscreen") {
      ::unsetenv("QT_QPA_PLATFORM");
      dropped.push_back("QT_QPA_PLATFORM");
    }
  }
  return dropped;
}

}  // namespace vix::forms
