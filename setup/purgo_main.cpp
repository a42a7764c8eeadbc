// Uninstaller: removes the installation and its registration.
#include <QApplication>

#include "setup/zov_setup_wnd.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    int rc = 0;
    {
        ZovSetupWnd window(ZovSetupWnd::Kind::Uninstaller);
        window.show();
        rc = app.exec();
    }
    return rc;
}
