#pragma once

#include <cstdint>

// The object-storage side of the adapter library "libQuillbridge.so": its
// export "oss" (a C function without arguments) returns an uploader object
// that stores local files under object keys in the online service's object
// store, signed with temporary credentials. The program loads the library by
// absolute path from its own folder; this header is all the two share.

// Progress of one upload: (bytes sent since the last call, bytes of the
// current file sent so far, size of the current file, the caller's user data).
// Called only while upload() runs, on its thread.
typedef void (*UploadProgressCallback)(std::int32_t increment, std::int32_t transferred,
                                       std::int32_t total, void* userData);

class ObjectStorageUploader {
public:
    // The temporary credentials, zero-terminated texts in the local 8-bit
    // encoding. The secret only signs requests: it is never sent or logged.
    virtual void setCredentials(const char* accessKeyId, const char* accessKeySecret,
                                const char* securityToken) = 0;
    // Stores the file at localPath under objectKey (both local 8-bit text).
    // Blocks until the transfer has ended; true when the store took the file.
    virtual bool upload(const char* localPath, const char* objectKey,
                        UploadProgressCallback progress, void* userData) = 0;
    // Frees the object; it is not touched afterwards.
    virtual void release() = 0;

protected:
    ~ObjectStorageUploader() = default;
};

extern "C" {
typedef ObjectStorageUploader* (*QuillbridgeOssExport)();
// The store's address ("http://host:port/store"; keys are appended after a
// '/'), for the uploaders made afterwards. Empty: every upload fails.
typedef void (*QuillbridgeOssEndpointExport)(const char* endpoint);
}
