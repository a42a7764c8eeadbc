// Installer: extracts the payload appended to this file and registers zov.
#include <QApplication>

#include "setup/zov_setup_wnd.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    int rc = 0;
    {
        ZovSetupWnd window(ZovSetupWnd::Kind::Installer);
        window.show();
        rc = app.exec();
    }
    return rc;
}
