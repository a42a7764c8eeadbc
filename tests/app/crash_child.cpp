// A program that crashes on purpose, with the program's crash filter
// installed for the program folder given as its argument.
#include <QString>

#include "online/crash_handler.h"

int main(int argc, char* argv[]) {
    installCrashHandler(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
