#pragma once

// The C interface of the instant-messaging library "libimsdk.so", loaded by
// the program at run time. Texts are NUL-terminated UTF-8; JSON texts are
// those of the messaging library the program was written for. Requests answer
// 0 when they were accepted and report their outcome later through their
// callback, on the library's own thread (code 0: done).

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*TIMCommCallback)(int32_t code, const char* desc, const char* json_params,
                                const void* user_data);
typedef void (*TIMRecvNewMsgCallback)(const char* json_msg_array, const void* user_data);

enum TIMConvType {
    kTIMConv_Invalid = 0,
    kTIMConv_C2C = 1,
    kTIMConv_Group = 2,
    kTIMConv_System = 3
};

// Results of the calls themselves.
enum TIMResult {
    TIM_SUCC = 0,
    TIM_ERR_SDKUNINIT = -1,
    TIM_ERR_NOTLOGIN = -2,
    TIM_ERR_JSON = -3,
    TIM_ERR_PARAM = -4,
    TIM_ERR_CONV = -5,
    TIM_ERR_GROUP = -6
};

// Codes of callbacks the library itself gives (the relay gives the rest).
enum { TIM_CODE_NETWORK = 6012 };

int TIMInit(uint64_t sdk_app_id, const char* json_sdk_config);
int TIMUninit(void);
int TIMSetConfig(const char* json_config, TIMCommCallback cb, const void* user_data);
void TIMAddRecvNewMsgCallback(TIMRecvNewMsgCallback cb, const void* user_data);
void TIMRemoveRecvNewMsgCallback(TIMRecvNewMsgCallback cb);
int TIMLogin(const char* user_id, const char* user_sig, TIMCommCallback cb, const void* user_data);
int TIMGroupJoin(const char* group_id, const char* hello_msg, TIMCommCallback cb,
                 const void* user_data);
int TIMGroupQuit(const char* group_id, TIMCommCallback cb, const void* user_data);
int TIMMsgSendNewMsg(const char* conv_id, enum TIMConvType conv_type, const char* json_msg_param,
                     TIMCommCallback cb, const void* user_data);

// Where the relay is: a ws:// or wss:// address. Ours alone (the library the
// program was written for has its address built in); set before TIMLogin.
int imsdkSetServer(const char* url);

#ifdef __cplusplus
}
#endif
