// What a program that runs with gained rights (file capabilities, as LumScreenServer has
// cap_net_bind_service) keeps of its caller's environment before Qt starts: nothing that makes
// Qt, or the libraries its plugins bring in, load code of the caller's choosing. The dynamic
// loader already drops LD_PRELOAD and its kin in that mode; Qt reads its own variables anyway.
//
// Dropped: the plugin folders (QT_PLUGIN_PATH, QT_QPA_PLATFORM_PLUGIN_PATH), every variable
// that names a plugin or a library to load (platform theme, style, input method, generic and
// printer plugins, the xcb, Wayland and EGLFS integrations, Vulkan's library and layers, the
// testability plugin, tslib), and those of GTK, GIO and GdkPixbuf that name modules, which the
// GTK platform theme loads. QT_QPA_PLATFORM stays only as a plain "xcb", "wayland" or
// "offscreen" (the installed plugins of that name, without arguments).
#pragma once

#include <string>
#include <vector>

namespace vix::forms {

// The names dropped (QT_QPA_PLATFORM aside), in the order they are looked for.
const std::vector<std::string>& codeLoadingVariables();

// When pSecure, removes from the environment every variable of codeLoadingVariables() and a
// QT_QPA_PLATFORM other than the plain names above; returns the names it removed, in that
// order with QT_QPA_PLATFORM last.
std::vector<std::string> dropCodeLoadingVariables(bool pSecure);

}  // namespace vix::forms
