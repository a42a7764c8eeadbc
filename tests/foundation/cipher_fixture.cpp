/*
 * Returns the plain fixture directory fixed at build time by ZOV_CIPHER_FIXTURE_DIR.
 */
#include "foundation/cipher_fixture.h"

QString cipherFixtureSourceDir() {
    return QStringLiteral(ZOV_CIPHER_FIXTURE_DIR);
}
