#pragma once

#include <QString>

// Plain sources of the test resources that the build enciphers into the static library
// tst_cipher_fixture under ":/zov-test/".
QString cipherFixtureSourceDir();
