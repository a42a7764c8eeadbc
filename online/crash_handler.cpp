#include "online/crash_handler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/setting_runtime.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

namespace {

constexpr int kMaxFrames = 64;
constexpr std::size_t kPathMax = 4096;

// Everything the handler needs, prepared before any crash can happen.
char g_dumpDir[kPathMax] = {};
long g_utcOffsetSeconds = 0;
QString g_programFolder;
alignas(16) char g_altStack[64 * 1024];

const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// A fixed buffer the handler formats into (no allocation, no locale).
struct Out {
    char buf[512];
    std::size_t n = 0;
    int fd;
    explicit Out(int f) : fd(f) {}
    void flush() {
        std::size_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(fd, buf + done, n - done);
            if (w <= 0)
                break;
            done += std::size_t(w);
        }
        n = 0;
    }
    void put(char c) {
        if (n == sizeof buf)
            flush();
        buf[n++] = c;
    }
    void str(const char* s) {
        while (*s)
            put(*s++);
    }
    void dec(unsigned long long v) {
        char tmp[24];
        int i = 0;
        do {
            tmp[i++] = char('0' + v % 10);
            v /= 10;
        } while (v);
        while (i)
            put(tmp[--i]);
    }
    void hex(unsigned long long v) {
        str("0x");
        for (int shift = 60; shift >= 0; shift -= 4)
            put("0123456789abcdef"[(v >> shift) & 0xf]);
    }
};

const char* signalName(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

// Civil date from days since 1970-01-01 (Howard Hinnant's algorithm): the
// local time without localtime(), which takes locks and reads files.
void civil(long long days, int* y, int* m, int* d) {
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    *d = int(doy - (153 * mp + 2) / 5 + 1);
    *m = int(mp < 10 ? mp + 3 : mp - 9);
    *y = int(yoe + era * 400 + (*m <= 2 ? 1 : 0));
}

void two(char* at, int v) {
    at[0] = char('0' + v / 10 % 10);
    at[1] = char('0' + v % 10);
}

// "<dir>/yyyyMMddhhmmss.dmp" into `path`; false when it does not fit.
bool dumpPath(char* path, std::size_t size) {
    const std::size_t dirLen = std::strlen(g_dumpDir);
    if (dirLen == 0 || dirLen + 1 + 18 + 1 > size)
        return false;
    std::memcpy(path, g_dumpDir, dirLen);
    char* at = path + dirLen;
    *at++ = '/';
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    const long long local = (long long)ts.tv_sec + g_utcOffsetSeconds;
    long long days = local / 86400;
    long long secs = local % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    int y, mo, d;
    civil(days, &y, &mo, &d);
    two(at, y / 100);
    two(at + 2, y % 100);
    two(at + 4, mo);
    two(at + 6, d);
    two(at + 8, int(secs / 3600));
    two(at + 10, int(secs / 60 % 60));
    two(at + 12, int(secs % 60));
    std::memcpy(at + 14, ".dmp", 5);
    return true;
}

void writeRegisters(Out& out, const void* context) {
#if defined(__x86_64__)
    if (!context)
        return;
    const auto* uc = static_cast<const ucontext_t*>(context);
    static const struct {
        const char* name;
        int index;
    } regs[] = {{"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX},
                {"rbx", REG_RBX}, {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI},
                {"rdi", REG_RDI}, {"r8", REG_R8},   {"r9", REG_R9},   {"r10", REG_R10},
                {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13}, {"r14", REG_R14},
                {"r15", REG_R15}, {"efl", REG_EFL}};
    out.str("registers:\n");
    for (const auto& r : regs) {
        out.str("  ");
        out.str(r.name);
        out.str(" ");
        out.hex((unsigned long long)uc->uc_mcontext.gregs[r.index]);
        out.put('\n');
    }
#else
    (void)out;
    (void)context;
#endif
}

// The executable mappings of /proc/self/maps, which place the return
// addresses in their libraries (names and ranges only).
void writeCodeMappings(Out& out) {
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    out.str("code mappings:\n");
    char line[512];
    std::size_t len = 0;
    char chunk[256];
    ssize_t got;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0) {
        for (ssize_t i = 0; i < got; ++i) {
            const char c = chunk[i];
            if (c != '\n') {
                if (len < sizeof line - 1)
                    line[len++] = c;
                continue;
            }
            line[len] = '\0';
            // "start-end perms offset dev inode path": keep "r-xp" lines.
            const char* perms = std::strchr(line, ' ');
            if (perms && perms[1] == 'r' && perms[3] == 'x') {
                out.str("  ");
                out.str(line);
                out.put('\n');
            }
            len = 0;
        }
    }
    ::close(fd);
}

void writeDump(int sig, const siginfo_t* info, const void* context) {
    char path[kPathMax + 32];
    if (!dumpPath(path, sizeof path))
        return;
    ::mkdir(g_dumpDir, 0700);  // EEXIST is fine
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    Out out(fd);
    out.str("zov crash dump 1\nsignal: ");
    out.dec((unsigned long long)sig);
    out.put(' ');
    out.str(signalName(sig));
    out.put('\n');
    if (info) {
        out.str("code: ");
        out.dec((unsigned long long)(unsigned)info->si_code);
        out.str("\naddress: ");
        out.hex((unsigned long long)(uintptr_t)info->si_addr);
        out.put('\n');
    }
    out.str("pid: ");
    out.dec((unsigned long long)::getpid());
    out.put('\n');
    writeRegisters(out, context);
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    out.str("backtrace:\n");
    for (int i = 0; i < count; ++i) {
        out.str("  #");
        out.dec((unsigned long long)i);
        out.put(' ');
        out.hex((unsigned long long)(uintptr_t)frames[i]);
        out.put('\n');
    }
    writeCodeMappings(out);
    out.flush();
    ::fsync(fd);
    ::close(fd);
}

void onCrashSignal(int sig, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    writeDump(sig, info, context);
    errno = savedErrno;
    // SA_RESETHAND put the default action back: raising the signal again ends
    // the process as the crash would have, with its status and core rules.
    ::raise(sig);
}

QString programFolderOf(const QString& given) {
    if (!given.isEmpty())
        return given;
    return setting::RunTime::programDir();
}

}  // namespace

QString chooseDumpDir(const QString& programFolder, const QString& dataFolder) {
    const QString inProgram = QDir(programFolder).absoluteFilePath(QStringLiteral("dmps"));
    const QFileInfo existing(inProgram);
    if (existing.isDir() ? existing.isWritable() : QFileInfo(programFolder).isWritable())
        return inProgram;
    return QDir(dataFolder).absoluteFilePath(QStringLiteral("dmps"));
}

QString dumpDir() {
    // Not created here: the handler makes it when it writes the first dump,
    // so an installation that never crashed holds no folder of ours (the
    // uninstaller removes what it installed and then the empty folder).
    return chooseDumpDir(programFolderOf(g_programFolder), setting::RunTime::computeDataDir());
}

void installCrashHandler(const QString& programFolder) {
    g_programFolder = programFolder;
    const QByteArray dir = QFile::encodeName(dumpDir());
    if (std::size_t(dir.size()) < kPathMax) {
        std::memcpy(g_dumpDir, dir.constData(), std::size_t(dir.size()));
        g_dumpDir[dir.size()] = '\0';
    }
    // The offset of local time now (the dump name needs no more precision
    // than a daylight-saving change may cost).
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    g_utcOffsetSeconds = local.tm_gmtoff;
    // backtrace() loads its unwinder on first use; that must not happen in
    // the handler.
    void* warm[2];
    backtrace(warm, 2);

    stack_t ss{};
    ss.ss_sp = g_altStack;
    ss.ss_size = sizeof g_altStack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa {};
    sa.sa_sigaction = onCrashSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    for (int sig : kSignals)
        sigaction(sig, &sa, nullptr);
}
