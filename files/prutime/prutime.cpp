// The delay support library. The two port functions exist because callers of the old
// library may look them up by name; no program reaches processor I/O ports here, so they
// touch nothing and answer 0.
#include <cstdint>
#include <thread>

#define PRUTIME_EXPORT extern "C" __attribute__((visibility("default")))

// Suspends the calling thread and hands the argument back. A negative time returns at
// once (the old library slept "for ever" on it, as the platform's sleep read it unsigned).
PRUTIME_EXPORT int16_t Port_Delay(int16_t milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  return milliseconds;
}

PRUTIME_EXPORT int16_t Port_Input(int16_t /*port*/) {
  return 0;
}

PRUTIME_EXPORT int16_t Port_Output(int16_t /*port*/, int16_t /*value*/) {
  return 0;
}
