#pragma once

#include <QtGlobal>

// Numbers into and out of byte streams: the document package and layer-data
// files and the PSD writer are big-endian, the room message envelope is
// little-endian. Writers return a new array that the caller delete[]s.

uchar* u32ToLeBytes(int value);     // 4 bytes, least significant first
uchar* u32ToBeBytes(int value);     // 4 bytes, most significant first
uchar* u16ToBeBytes(int value);     // 2 bytes (the low 16 bits), most significant first
uchar* u64ToBeBytes(qint64 value);  // 8 bytes, most significant first

// Unchecked readers for buffers whose size the caller has already checked.
int readU32Le(const uchar* data, int offset);
int readU32Be(const uchar* data, int offset);
// The exact inverse of u64ToBeBytes: 0x80000000 reads back as 2147483648.
qint64 readI64Be(const uchar* data, int offset);

// Checked readers for data from outside (files, frames, downloads): false,
// and `out` untouched, unless the whole field lies inside the `size` bytes at
// `data`. The 32-bit forms give the unsigned value, so a length read from
// damaged data can never turn negative and slip past a size check.
bool readU32Le(const uchar* data, qint64 size, qint64 offset, quint32* out);
bool readU32Be(const uchar* data, qint64 size, qint64 offset, quint32* out);
bool readI64Be(const uchar* data, qint64 size, qint64 offset, qint64* out);
