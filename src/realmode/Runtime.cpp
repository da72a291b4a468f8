// The few library routines and compiler helpers the program's code calls
// when it runs without a C library. Block moves use the string instructions
// with 32-bit offsets; every address of the program is below 64 KB.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memset(void* dest, int value, size_t count) {
    void* d = dest;
    asm volatile("rep stosb %%al, %%es:(%%edi)" : "+D"(d), "+c"(count) : "a"(value) : "memory");
    return dest;
}

void* memcpy(void* dest, const void* src, size_t count) {
    void* d = dest;
    asm volatile("rep movsb (%%esi), %%es:(%%edi)" : "+D"(d), "+S"(src), "+c"(count) : : "memory");
    return dest;
}

void* memmove(void* dest, const void* src, size_t count) {
    if (dest <= src || count == 0) return memcpy(dest, src, count);
    // Overlapping with the source first: copy from the top down.
    void* d = static_cast<uint8_t*>(dest) + count - 1;
    const void* s = static_cast<const uint8_t*>(src) + count - 1;
    asm volatile("std\n\trep movsb (%%esi), %%es:(%%edi)\n\tcld"
                 : "+D"(d), "+S"(s), "+c"(count)
                 :
                 : "memory");
    return dest;
}

int memcmp(const void* a, const void* b, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(a);
    const uint8_t* q = static_cast<const uint8_t*>(b);
    for (; count; --count, ++p, ++q)
        if (*p != *q) return *p < *q ? -1 : 1;
    return 0;
}

size_t strlen(const char* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Static objects are never destroyed: the process ends through DOS.
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) {
    return 0;
}

void __cxa_pure_virtual() {
    asm volatile("movw $0x4C00, %%ax\n\tint $0x21" ::: "eax");
    __builtin_unreachable();
}

}  // extern "C"

// Nothing is ever allocated; virtual destructors still name these.
void operator delete(void*) noexcept {}
void operator delete(void*, size_t) noexcept {}
