// Sine and Kaiser-Bessel-derived window slopes (alpha 4 for 2048, 6 for 256 samples).
#pragma once

namespace meliora {

enum WindowShape { sine_window_shape = 0, kbd_window_shape = 1 };

// The rising half of a window: N/2 values (1024 long, 128 short); the falling half is the same
// slope read backwards. shape: 0 sine, 1 KBD.
const float* window_slope(int shape, bool short_window);

}  // namespace meliora
