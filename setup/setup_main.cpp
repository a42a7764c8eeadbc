// Installer: extracts the payload appended to this file and registers zov.
int main() {
    return 0;
}
