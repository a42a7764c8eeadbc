#pragma once

// Huge pages for the OpenGL driver's large allocations.
//
// A software driver (llvmpipe) keeps every texture in system memory that it
// allocates when the texture is made and clears at once: for a canvas-sized
// layer that is tens of megabytes of fresh memory, and the kernel's first
// touch of each 4 KiB page of it costs more than all the driver's copying
// and drawing (on virtual machines a great deal more). Opening a work of
// twenty 4000 × 4000 layers spent most of its time there.
//
// Once switched on, every aligned allocation of at least 8 MiB in the
// process (the driver asks for texture storage through posix_memalign)
// is marked for transparent huge pages before it is returned, so it faults
// in 2 MiB at a time. Advice only: a kernel without transparent huge pages,
// or one set never to use them, keeps working as before; nothing else of
// the allocation changes. Linux only; elsewhere this does nothing.
// Sanitizer runtimes bring their own posix_memalign; replacing it there
// would hand their memory to the C library, so those builds leave it alone.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || \
    __has_feature(thread_sanitizer)
#define ZOV_DRIVER_MEMORY_ADVICE 0
#endif
#endif
#if !defined(ZOV_DRIVER_MEMORY_ADVICE) && \
    (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__))
#define ZOV_DRIVER_MEMORY_ADVICE 0
#endif
#if !defined(ZOV_DRIVER_MEMORY_ADVICE) && defined(__linux__)
#define ZOV_DRIVER_MEMORY_ADVICE 1
#endif
#if !defined(ZOV_DRIVER_MEMORY_ADVICE)
#define ZOV_DRIVER_MEMORY_ADVICE 0
#endif

namespace driver_memory {

void adviseHugePages(bool on);
bool advisingHugePages();

}  // namespace driver_memory
