// Where large buffers live in the real-mode memory block. The load area sits
// after the data, outside what the .COM file holds; natively it is an
// ordinary array.
#pragma once

#if defined(__i386__) && defined(VT3_REALMODE)
#define VT3_LOAD_AREA __attribute__((section(".loadarea")))
#else
#define VT3_LOAD_AREA
#endif
