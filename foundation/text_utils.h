#pragma once

#include <QByteArray>
#include <QString>
#include <string>

// Identifiers, digests and text forms shared by every part of the program.
// Several results end up in stored files (the pen id of a stroke is the
// decimal text of stringHash31), so their exact output must not change.

// A new random UUID as 32 lower-case hexadecimal digits, no braces or hyphens.
QString newUuid();

// MD5 of the UTF-8 bytes of `text` as 32 lower-case hexadecimal digits.
QString md5Hex(const QString& text);

// h = h * 31 + b over the bytes taken as signed 8-bit values, wrapping in 32
// bits. Keys brushes in drafts: the formula is part of the draft format.
int stringHash31(const std::string& bytes);

// `text` in the locale's 8-bit encoding, cut at the first NUL.
std::string toLocalStdString(const QString& text);

// Standard base64 (RFC 4648 alphabet with + and /, = padding, no line breaks).
QString base64Encode(const QByteArray& bytes);
QString base64FromBytes(const char* data, int length);
// Decodes standard base64; characters outside the alphabet are skipped.
QByteArray base64Decode(const QString& text);

// A byte count as short text: "1.50K", "2.00M", "1.00G", or "1024bytes".
// Takes 64 bits so that folder sizes above 2 GiB never print negative.
QString formatByteSize(qint64 bytes);
