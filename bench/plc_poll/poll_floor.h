#pragma once
// The floor of the status poll: blocking socket calls in C, nothing else.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Connects to 127.0.0.1:`port`, makes `reads` one-word 4E reads of D100 (a 27-byte request
// and a 17-byte answer each, the answer's serial checked) and closes. 0 on success.
int floor_poll(uint16_t port, int reads);

#ifdef __cplusplus
}
#endif
