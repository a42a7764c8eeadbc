#pragma once

#include <QByteArray>
#include <QString>

// Shaders, the built-in brush package and brush textures ship enciphered (AES-128, CBC,
// ISO padding) with the resource key and IV of the build (ZOV_RESOURCE_AES_KEY /
// ZOV_RESOURCE_AES_IV). That only keeps our own resources from being lifted as they are;
// the key is no secret and must never guard user data, tokens or network traffic.

// The contents of the file or resource at `path`, deciphered when `decrypt` is set and,
// with `asText` as well, cleaned into UTF-8 text. A file that cannot be opened gives a null
// array; one that is not a whole number of cipher blocks gives an empty one.
QByteArray readEncryptedFile(const QString& path, bool asText, bool decrypt);

// What readEncryptedFile does with the bytes once it has read them: decipher, keep the
// padding for binary data; for text strip the padding, cut at the first NUL and replace
// malformed UTF-8 by U+FFFD.
QByteArray decryptResourceData(const QByteArray& cipherText, bool asText);

// The inverse, for the build step that enciphers the resources (and for tests).
QByteArray encryptResourceData(const QByteArray& plain);
