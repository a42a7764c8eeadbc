#include "engine/render/driver_memory.h"

#include <QtGlobal>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#if defined(Q_OS_LINUX)
#include <dlfcn.h>
#include <sys/mman.h>
#endif

namespace {

std::atomic<bool> g_advise{false};

}  // namespace

namespace driver_memory {

void adviseHugePages(bool on) {
    g_advise.store(on, std::memory_order_relaxed);
}

bool advisingHugePages() {
    return g_advise.load(std::memory_order_relaxed);
}

}  // namespace driver_memory

#if ZOV_DRIVER_MEMORY_ADVICE && defined(MADV_HUGEPAGE)

// Defined here, this posix_memalign stands before the C library's for every
// library of the process (the driver is one); it calls the C library's and
// only adds the advice.
extern "C" int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    using Fn = int (*)(void**, size_t, size_t);
    static const Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "posix_memalign"));
    if (!next) {
        return ENOMEM;  // not reached: the C library always has it
    }
    const int result = next(out, alignment, size);
    constexpr size_t kHuge = size_t(2) << 20;
    if (result == 0 && size >= 4 * kHuge && g_advise.load(std::memory_order_relaxed)) {
        const quintptr begin = quintptr(*out);
        const quintptr start = (begin + kHuge - 1) & ~quintptr(kHuge - 1);
        const quintptr end = (begin + size) & ~quintptr(kHuge - 1);
        if (end > start) {
            madvise(reinterpret_cast<void*>(start), size_t(end - start), MADV_HUGEPAGE);
        }
    }
    return result;
}

#endif
