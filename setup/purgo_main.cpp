// Uninstaller: removes the installation and its registration.
int main() {
    return 0;
}
