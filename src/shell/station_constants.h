#pragma once
// Numbers that the whole station shares.

namespace tolvar {

// The machine has twenty checkpoints: p1 ... p20 of plc.ini, the indicators of the row, the
// checkpoint numbers of the marks.
inline constexpr int checkpoint_count = 20;

// The key codes of the window's key handlers, whatever the toolkit calls the keys.
inline constexpr int key_enter = 13;
inline constexpr int key_escape = 27;
inline constexpr int key_up = 273;
inline constexpr int key_down = 274;

} // namespace tolvar
